#pragma once

// One named text style of the theme: family, size in logical pixels, weight (100..900),
// letter spacing in logical pixels, line height as a multiple of the size (0 = the font's own)
// and colour.

#include "app_export.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace tavik {

struct TAVIK_APP_EXPORT TextStyle
{
    QString family;
    qreal size = 14;
    int weight = 400;
    qreal letterSpacing = 0;
    qreal lineHeight = 0;
    QColor color;

    // The font for this style. Fractional sizes are kept exact through a point size computed
    // for the primary screen's logical DPI; whole sizes are set as pixel sizes.
    QFont font() const;

    // Distance from one baseline to the next when several lines are laid out.
    qreal lineSpacing() const;

    TextStyle withColor(const QColor &c) const;
    TextStyle withSize(qreal s) const;
    TextStyle withWeight(int w) const;

    bool operator==(const TextStyle &other) const = default;
};

// Sets a size in logical pixels on a font (see TextStyle::font()).
TAVIK_APP_EXPORT void setFontPixelSizeF(QFont &font, qreal pixels);

}  // namespace tavik
