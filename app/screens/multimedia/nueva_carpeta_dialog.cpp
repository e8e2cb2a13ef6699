/*
 * Builds the dialog's field and buttons, and sends each way of answering through finish, which
 * carries either the typed text or an invalid QVariant.
 */
#include "screens/multimedia/nueva_carpeta_dialog.h"

#include "theme/tavik_theme.h"
#include "widgets/text_button.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tavik {

NuevaCarpetaDialog *NuevaCarpetaDialog::open(QWidget *anchor)
{
    if (!anchor)
        return nullptr;
    return new NuevaCarpetaDialog(anchor);
}

NuevaCarpetaDialog::NuevaCarpetaDialog(QWidget *anchor)
    : InWindowDialog(anchor, QStringLiteral("Nueva carpeta")), m_field(new QLineEdit),
      m_cancel(new TextButton(QStringLiteral("Cancelar"))), m_create(new TextButton(QStringLiteral("Crear")))
{
    m_field->setAccessibleName(QStringLiteral("Nombre de la carpeta"));
    m_field->setMinimumHeight(44);
    m_cancel->setColor(tavik::color(ColorRole::TextMuted));
    body()->addWidget(m_field);
    addButton(m_cancel);
    addButton(m_create);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { finish(QVariant()); });
    // The text goes out as typed. Even an empty text makes a valid QVariant, so the receiver can
    // tell it from a cancel by isValid().
    connect(m_create, &QAbstractButton::clicked, this, [this] { finish(m_field->text()); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { finish(m_field->text()); });
    start(m_field);
}

}  // namespace tavik
