/*
 * Measures and paints one line of optional glyph and text. Both functions add up the same metrics,
 * so an area as wide as iconLabelWidth() says leaves paintIconLabel() room for the uncut text.
 */
#include "widgets/icon_label.h"

#include "theme/material_icon.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QSize>

namespace tavik {

qreal iconLabelWidth(const QFont &font, const QString &text, const QString &icon, const IconLabelMetrics &metrics)
{
    const QFontMetricsF fm(font);
    qreal w = fm.horizontalAdvance(text) + 2 * metrics.padX;
    if (!icon.isEmpty())
        w += metrics.iconSize + metrics.gap;
    return w;
}

void paintIconLabel(QPainter &p, const QSize &size, const QFont &font, const QString &text, const QString &icon,
                    const QColor &color, const IconLabelMetrics &metrics)
{
    qreal x = metrics.padX;
    if (!icon.isEmpty()) {
        const int s = metrics.iconSize;
        paintIcon(p, QRectF(x, (size.height() - s) / 2.0, s, s), icon, color);
        x += s + metrics.gap;
    }
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(color);
    // The room left between `x` and the right padding: in a 100 wide area with padX 12, iconSize
    // 18 and gap 8, x is 38 and the text gets 50.
    const QString shown = fm.elidedText(text, Qt::ElideRight, size.width() - x - metrics.padX);
    // drawText() at a point takes the baseline, hence the ascent added to the top of the centred
    // text.
    p.drawText(QPointF(x, (size.height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent()), shown);
}

}  // namespace tavik
