/*
 * Measures and draws a badge in two static functions, naturalSize() and paint(), which the
 * widget's sizeHint() and paintEvent() call with its own font, text and icon. Both hand the same
 * kLine metrics to the icon label helpers, so a change to the spacing reaches measuring and
 * drawing together. Setters that can alter the size ask for a new layout as well as a repaint.
 */
#include "widgets/pill.h"

#include "theme/tavik_theme.h"
#include "widgets/icon_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavik {

namespace {
constexpr IconLabelMetrics kLine{.padX = ThemeMetrics::pillPaddingX,
                                 .iconSize = ThemeMetrics::pillIconSize,
                                 .gap = ThemeMetrics::pillIconGap};
}  // namespace

Pill::Pill(const QString &text, const QColor &c, const QString &icon, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(c.isValid() ? c : tavik::color(ColorRole::Gold)), m_icon(icon)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Set on the widget because sizeHint() and paintEvent() both read font().
    setFont(textStyle(TextRole::PillLabel).font());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Pill::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Pill::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    // Colour has no part in the size, so a repaint is enough.
    m_color = c;
    update();
}

void Pill::setIconName(const QString &icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    updateGeometry();
    update();
}

QColor Pill::fillColor() const
{
    return withOpacity(m_color, ThemeMetrics::pillFillAlpha);
}

QColor Pill::borderColor() const
{
    return withOpacity(m_color, ThemeMetrics::pillBorderAlpha);
}

QSize Pill::sizeHint() const
{
    return naturalSize(font(), m_text, m_icon);
}

QSize Pill::naturalSize(const QFont &font, const QString &text, const QString &icon)
{
    const qreal w = iconLabelWidth(font, text, icon, kLine);
    // The icon's height counts even without an icon, so in one font pills with and without one are
    // equally tall. Fractions round up so that the content is not cut.
    const qreal h =
        std::max<qreal>(QFontMetricsF(font).height(), ThemeMetrics::pillIconSize) + 2 * ThemeMetrics::pillPaddingY;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QSize Pill::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // Lets a layout squeeze a long pill down to twice its height: a hint of 90 by 20 gives 40 by
    // 20, while 30 by 20 stays as it is.
    return QSize(std::min(hint.width(), hint.height() * 2), hint.height());
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect(), font(), m_text, m_color, m_icon);
}

void Pill::paint(QPainter &p, const QRect &rect, const QFont &font, const QString &text, const QColor &color,
                 const QString &icon)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Half a unit in, the 1-unit border falls inside the rectangle: 60 by 20 becomes 59 by 19,
    // with a radius of 9.5.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    p.setPen(QPen(withOpacity(color, ThemeMetrics::pillBorderAlpha), 1));
    p.setBrush(withOpacity(color, ThemeMetrics::pillFillAlpha));
    p.drawRoundedRect(box, radius, radius);
    // The label helper gets only a size, so the origin moves to the rectangle's corner; restore()
    // undoes this for callers that go on painting.
    p.translate(rect.topLeft());
    paintIconLabel(p, rect.size(), font, text, icon, color, kLine);
    p.restore();
}

}  // namespace tavik
