/*
 * Paints one filled strip in a widget of fixed height that stretches sideways.
 */
#include "widgets/divider.h"

#include "theme/tavik_theme.h"

#include <QPainter>

namespace tavik {

Divider::Divider(int height, QWidget *parent)
    : QWidget(parent), m_height(height), m_thickness(ThemeMetrics::dividerThickness),
      m_color(tavik::color(ColorRole::Hairline))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
}

void Divider::setBoxHeight(int height)
{
    // paintEvent() and the size hints read m_height, so it must change together with the fixed
    // height.
    m_height = height;
    setFixedHeight(height);
    update();
}

void Divider::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    update();
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // m_thickness is a qreal, so the halving keeps fractions: a 16 box with a line of 1 starts at
    // 7.5.
    p.fillRect(QRectF(0, (m_height - m_thickness) / 2, width(), m_thickness), m_color);
}

}  // namespace tavik
