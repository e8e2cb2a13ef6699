/*
 * Paints a rounded card behind the widgets callers add to its body layout, and offers a gold fill
 * for other shapes.
 */
#include "screens/planner/planner_box.h"

#include "theme/tavik_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavik {

PlannerBox::PlannerBox(const QMargins &inner, QWidget *parent) : QWidget(parent)
{
    _body = new QVBoxLayout(this);
    _body->setContentsMargins(inner);
    _body->setSpacing(0);
}

void PlannerBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 px pen centred on this edge covers the outermost
    // pixels whole: the left stroke spans 0 to 1 instead of being cut in half.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, ThemeMetrics::cardRadius, ThemeMetrics::cardRadius);
    p.fillPath(shape, color(ColorRole::CardFill));
    p.setPen(QPen(color(ColorRole::CardBorder), 1));
    p.drawPath(shape);
}

void fillGoldGradient(QPainter &painter, const QPainterPath &shape)
{
    const QRectF r = shape.boundingRect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, color(ColorRole::GoldGradientTop));
    g.setColorAt(0.5, color(ColorRole::GoldGradientMid));
    g.setColorAt(1, color(ColorRole::GoldGradientBottom));
    painter.fillPath(shape, g);
}

}  // namespace tavik
