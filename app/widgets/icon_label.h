#pragma once

// One line of an optional glyph followed by a text, as chips, text buttons and pills draw it:
// `padX` before the glyph and after the text, the `iconSize` glyph and a `gap` before the text,
// both centred vertically; the text is cut with an ellipsis when it does not fit.

#include <QString>

class QColor;
class QFont;
class QPainter;
class QSize;

namespace tavik {

struct IconLabelMetrics {
    int padX = 0;
    int iconSize = 0;
    int gap = 0;
};

// The natural width of the line (unrounded): the text, the padding on both sides and, when
// there is a glyph, the glyph and the gap.
qreal iconLabelWidth(const QFont &font, const QString &text, const QString &icon, const IconLabelMetrics &metrics);

// Paints the line from the left edge of an area of `size`, glyph and text in `color`.
void paintIconLabel(QPainter &painter, const QSize &size, const QFont &font, const QString &text,
                    const QString &icon, const QColor &color, const IconLabelMetrics &metrics);

}  // namespace tavik
