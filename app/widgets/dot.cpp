/*
 * Fills an antialiased ellipse over a widget fixed at `diameter` square, and setColor() asks for a
 * repaint only when the colour really differs.
 */
#include "widgets/dot.h"

#include <QPainter>

namespace tavik {

Dot::Dot(const QColor &color, int diameter, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedSize(diameter, diameter);
}

void Dot::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void Dot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(QRectF(rect()));
}

}  // namespace tavik
