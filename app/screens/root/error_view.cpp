/*
 * Joins the fixed sentence and the error into one string at construction, which the wrapped label
 * and the accessible name both use.
 */
#include "screens/root/error_view.h"

#include "theme/tavik_theme.h"
#include "widgets/styled_label.h"

#include <QVBoxLayout>

namespace tavik {

const QString ErrorView::kMensaje = QStringLiteral("Tavik tuvo un problema al iniciar.");

ErrorView::ErrorView(const QString &error, QWidget *parent)
    : QWidget(parent), m_texto(kMensaje + QStringLiteral("\n\n") + error)
{
    setObjectName(QStringLiteral("errorView"));
    // Without this a plain child widget would not paint the Window colour set below.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, color(ColorRole::PageBackground));
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *label = new StyledLabel(m_texto, textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary)).withSize(14),
                                  this);
    label->setWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("errorText"));
    // Equal stretches above and below hold the label in the vertical middle.
    layout->addStretch(1);
    layout->addWidget(label);
    layout->addStretch(1);
    setAccessibleName(m_texto);
}

}  // namespace tavik
