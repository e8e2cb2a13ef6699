/*
 * Builds the delete confirmation on top of an in-window dialog base: the quoted text, then the two
 * buttons, each of which ends the dialog through finish() with its own answer. Callers come in
 * through open(), since the constructor is private.
 */
#include "screens/ideas/borrar_idea_dialog.h"

#include "theme/tavik_theme.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QVBoxLayout>

namespace tavik {

BorrarIdeaDialog *BorrarIdeaDialog::open(QWidget *anchor, const QString &texto)
{
    if (!anchor)
        return nullptr;
    return new BorrarIdeaDialog(anchor, texto);
}

BorrarIdeaDialog::BorrarIdeaDialog(QWidget *anchor, const QString &texto)
    : InWindowDialog(anchor, QStringLiteral("Borrar idea")),
      m_content(new StyledLabel(QStringLiteral("\"") + texto + QStringLiteral("\""), TextRole::BodyMedium)),
      m_cancel(new TextButton(QStringLiteral("Cancelar"))), m_delete(new TextButton(QStringLiteral("Borrar")))
{
    m_content->setWrap(true);
    m_content->setMaxLines(8);
    m_cancel->setColor(tavik::color(ColorRole::TextMuted));
    m_delete->setColor(tavik::color(ColorRole::Error));
    body()->addWidget(m_content);
    addButton(m_cancel);
    addButton(m_delete);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { finish(true); });
    // Comes last, once the content, both buttons and their connections are in place.
    start(m_cancel);
}

}  // namespace tavik
