/*
 * Gives a button its label line, size and highlight state, leaving the background to subclasses.
 * sizeHint() and paintLabel() use the same font and metrics, so at its hinted width the label is
 * drawn whole.
 */
#include "widgets/label_button.h"
#include "widgets/enter_clicks.h"

#include <QKeyEvent>

#include <cmath>

namespace tavik {

LabelButton::LabelButton(const QString &label, const QFont &font, int height, const IconLabelMetrics &metrics,
                         QWidget *parent)
    : QAbstractButton(parent), m_label(label), m_height(height), m_metrics(metrics)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(font);
    // The hint is the widest a layout makes it; it may be narrower, and the label is then cut.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(height);
    setAccessibleName(label);
}

void LabelButton::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    // The hint depends on the label, so the layout has to ask again.
    updateGeometry();
    update();
}

void LabelButton::setIconName(const QString &icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

QSize LabelButton::sizeHint() const
{
    // Rounded up: 80.3 truncated to 80 would cut the label with an ellipsis.
    return QSize(int(std::ceil(iconLabelWidth(font(), m_label, m_icon, m_metrics))), m_height);
}

void LabelButton::keyPressEvent(QKeyEvent *event)
{
    // Keys not taken as a click, such as Space, keep the base class's handling.
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

bool LabelButton::isHighlighted() const
{
    return isEnabled() && (isDown() || underMouse() || hasFocus());
}

void LabelButton::paintLabel(QPainter &painter, const QColor &color) const
{
    paintIconLabel(painter, size(), font(), m_label, m_icon, color, m_metrics);
}

}  // namespace tavik
