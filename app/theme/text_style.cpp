#include "theme/text_style.h"

#include "theme/fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tavik {

void setFontPixelSizeF(QFont &font, qreal pixels)
{
    if (pixels <= 0)
        return;
    if (std::abs(pixels - std::round(pixels)) < 0.01) {
        font.setPixelSize(int(std::lround(pixels)));
        return;
    }
    // QFont has no fractional pixel size; a point size at the screen's logical DPI resolves to
    // the same fractional pixel size when the text is drawn on that screen.
    qreal dpi = 96;
    if (auto *screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    font.setPointSizeF(pixels * 72.0 / dpi);
}

QFont TextStyle::font() const
{
    // Any process that draws themed text gets the bundled families, even one that never
    // installed the theme (a tool, a test); after the first call this is a flag check.
    loadBundledFonts();
    QFont f(family);
    f.setFamilies({family});
    setFontPixelSizeF(f, size);
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // Hinting distorts Poppins' and Inter's shapes at these sizes; the theme draws them unhinted.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

qreal TextStyle::lineSpacing() const
{
    if (lineHeight > 0)
        return size * lineHeight;
    return QFontMetricsF(font()).lineSpacing();
}

TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(qreal sz) const
{
    TextStyle s = *this;
    s.size = sz;
    return s;
}

TextStyle TextStyle::withWeight(int w) const
{
    TextStyle s = *this;
    s.weight = w;
    return s;
}

}  // namespace tavik
