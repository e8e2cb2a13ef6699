/*
 * Paints a glyph centred on a tinted disc, with fill, border and glyph all derived from one
 * colour. Setters store the new value and request a repaint, and paintEvent() works everything out
 * again from the fields.
 */
#include "widgets/soft_icon.h"

#include "theme/tavik_theme.h"

#include <QPainter>

namespace tavik {

// An invalid colour, the default argument, becomes the theme's gold. The qualified tavik::color is
// needed because the member color() hides the free function.
SoftIcon::SoftIcon(const QString &icon, const QColor &c, int diameter, int iconSize, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_color(c.isValid() ? c : tavik::color(ColorRole::Gold)),
      m_diameter(diameter), m_iconSize(iconSize)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(diameter, diameter);
}

void SoftIcon::setIconName(const QString &icon)
{
    m_icon = icon;
    update();
}

void SoftIcon::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    update();
}

void SoftIcon::setSizes(int diameter, int iconSize)
{
    m_diameter = diameter;
    m_iconSize = iconSize;
    setFixedSize(diameter, diameter);
    // A change of icon size alone leaves the widget's size as it was, so the repaint is requested
    // explicitly.
    update();
}

void SoftIcon::setIconStyle(IconStyle style)
{
    m_style = style;
    update();
}

QColor SoftIcon::fillColor() const
{
    return withOpacity(m_color, ThemeMetrics::softIconFillAlpha);
}

QColor SoftIcon::borderColor() const
{
    return withOpacity(m_color, ThemeMetrics::softIconBorderAlpha);
}

void SoftIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the outline, so half a unit of inset keeps the whole 1-unit border inside:
    // at diameter 44 the circle runs from 0.5 to 43.5.
    const QRectF circle = QRectF(0, 0, m_diameter, m_diameter).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(fillColor());
    p.drawEllipse(circle);
    // Taken as qreal so that an odd difference is halved exactly: 44 and 22 give an offset of 11,
    // 45 and 22 give 11.5.
    const qreal s = m_iconSize;
    paintIcon(p, QRectF((m_diameter - s) / 2, (m_diameter - s) / 2, s, s), m_icon, m_color, m_style);
}

}  // namespace tavik
