/*
 * Builds a section head from a divider, a title in capitals and a text button, and toggles the
 * divider and button as the section's place and action change. The raw title and the capitals
 * shown are held apart, so a new title has to update both. A click runs the stored callback first
 * and then emits the signal, provided the section outlived the callback.
 */
#include "widgets/seccion_ajustes.h"

#include "theme/tavik_theme.h"
#include "utils/unhandled.h"
#include "widgets/divider.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tavik {

SeccionAjustes::SeccionAjustes(const QString &titulo, bool primera, QWidget *parent)
    : QWidget(parent), m_titulo(titulo), m_primera(primera), m_divider(new Divider(32, this)),
      m_title(new StyledLabel(titulo.toUpper(), TextRole::SettingsSection, this)),
      m_action(new TextButton(QString(), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(0);
    column->addWidget(m_divider);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    column->addLayout(row);
    // A hidden widget takes no room in a box layout, so the first section starts directly at its
    // title.
    m_divider->setVisible(!primera);
    m_action->hide();
    connect(m_action, &QAbstractButton::clicked, this, [this] {
        if (!m_onAction)
            return;
        // The callback may replace m_onAction through setAction() or delete this section; the
        // local copy keeps the running function alive in both cases.
        auto action = m_onAction;
        QPointer<SeccionAjustes> self(this);  // the action may rebuild the view around it
        guarded([&] { action(); });
        // The pointer turns null if the callback deleted the section, and then there is nothing
        // left to emit from.
        if (self)
            emit actionTriggered();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SeccionAjustes::setTitulo(const QString &titulo)
{
    m_titulo = titulo;
    m_title->setText(titulo.toUpper());
}

QString SeccionAjustes::shownTitle() const
{
    return m_title->text();
}

void SeccionAjustes::setPrimera(bool primera)
{
    m_primera = primera;
    m_divider->setVisible(!primera);
}

void SeccionAjustes::setAction(const QString &text, std::function<void()> onTap)
{
    // Empty text drops the callback even when one was passed, so hasAction() turns false as the
    // button disappears.
    m_onAction = text.isEmpty() ? std::function<void()>() : std::move(onTap);
    m_action->setLabel(text);
    m_action->setVisible(!text.isEmpty());
}

QString SeccionAjustes::actionText() const
{
    // isHidden() reflects the button's own hide or show, whereas isVisible() would also be false
    // while a parent is not shown yet.
    return m_action->isHidden() ? QString() : m_action->label();
}

}  // namespace tavik
