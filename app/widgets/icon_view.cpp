/*
 * Paints a stored glyph name, colour and style over a fixed square. The setters only store their
 * value and schedule a repaint, so several changes in one turn can share it; a new size also
 * resizes the widget.
 */
#include "widgets/icon_view.h"

#include "theme/tavik_theme.h"

#include <QPainter>

namespace tavik {

// An invalid `color` becomes the theme's secondary text colour here, once: the result is stored,
// not looked up at each paint.
IconView::IconView(const QString &name, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_name(name), m_size(size),
      m_color(color.isValid() ? color : tavik::color(ColorRole::TextSecondary))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(size, size);
}

void IconView::setIconName(const QString &name)
{
    m_name = name;
    update();
}

void IconView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void IconView::setIconSize(int size)
{
    m_size = size;
    setFixedSize(size, size);
    update();
}

void IconView::setIconStyle(IconStyle style)
{
    m_style = style;
    update();
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintIcon(p, rect(), m_name, m_color, m_style);
}

}  // namespace tavik
