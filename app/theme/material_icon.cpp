#include "theme/material_icon.h"

#include "theme/fonts.h"
#include "theme/tavik_theme.h"

#include <QGlyphRun>
#include <QHash>
#include <QIconEngine>
#include <QPainter>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tavik {

namespace {

QString familyFor(IconStyle style)
{
    return style == IconStyle::Outlined ? familySymbolsRounded() : familySymbolsRoundedFilled();
}

QFont iconFont(const QString &family, qreal pixels)
{
    QFont f(family);
    f.setFamilies({family});
    setFontPixelSizeF(f, pixels);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// The icon names of the fonts, sorted, with their code points (tools/icon-fonts).
struct IconCode
{
    quint32 offset;  // of the name in kIconNames
    char32_t code;
};
#include "theme/material_symbols_table.inc"

std::string_view iconNameAt(const IconCode &entry)
{
    return std::string_view(kIconNames + entry.offset);
}

// The code point of an icon name (letters in either case, as the fonts read them); 0 when the
// fonts have no icon of that name.
char32_t codePointOf(QStringView name)
{
    char key[64];
    if (name.isEmpty() || name.size() >= qsizetype(sizeof key))
        return 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c > 0x7f)
            return 0;
        key[i] = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    const std::string_view wanted(key, size_t(name.size()));
    const auto end = std::end(kIconCodes);
    const auto it = std::lower_bound(std::begin(kIconCodes), end, wanted,
                                     [](const IconCode &e, std::string_view n) { return iconNameAt(e) < n; });
    return it != end && iconNameAt(*it) == wanted ? it->code : 0;
}

QRawFont rawFontFor(const QString &family, qreal pixels)
{
    // One font per size drawn; the screens use a handful of sizes.
    static QHash<QString, QRawFont> cache;
    const QString key = family + QLatin1Char('@') + QString::number(pixels);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() >= 32)
        cache.clear();
    QRawFont raw = QRawFont::fromFont(iconFont(family, pixels));
    // QRawFont keeps the size it was created with only as a hint; set it exactly.
    raw.setPixelSize(pixels);
    cache.insert(key, raw);
    return raw;
}

// The glyph of a code point in a font (its character map; the filled font maps each code point
// to its filled glyph).
quint32 glyphIndex(const QRawFont &font, char32_t code)
{
    const QList<quint32> indexes = font.glyphIndexesForString(QString::fromUcs4(&code, 1));
    return indexes.size() == 1 ? indexes.first() : 0;
}

// The size of the font that resolveIcon reads glyph indexes from (the most common icon size).
constexpr qreal kLookupPixels = 24;

class MaterialIconEngine : public QIconEngine
{
public:
    MaterialIconEngine(QString name, QColor color, IconStyle style)
        : m_name(std::move(name)), m_color(std::move(color)), m_style(style)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const QColor c = mode == QIcon::Disabled ? tavik::color(ColorRole::TextMuted) : m_color;
        paintIcon(*painter, rect, m_name, c, m_style);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new MaterialIconEngine(m_name, m_color, m_style); }
    QString key() const override { return QStringLiteral("tavik-material"); }

private:
    QString m_name;
    QColor m_color;
    IconStyle m_style;
};

}  // namespace

IconGlyph resolveIcon(const QString &rawName, IconStyle style)
{
    loadFirstFrameFonts();
    QString name = rawName.trimmed();
    if (name.endsWith(QLatin1String("_rounded"))) {
        name.chop(8);
    } else if (name.endsWith(QLatin1String("_outlined"))) {
        name.chop(9);
        style = IconStyle::Outlined;
    } else if (name.endsWith(QLatin1String("_sharp"))) {
        name.chop(6);
    }
    QString family = familyFor(style);
    char32_t code = codePointOf(name);
    if (code == 0 && name.endsWith(QLatin1String("_outline"))) {
        name.chop(8);
        family = familyFor(IconStyle::Outlined);
        code = codePointOf(name);
    }
    if (code == 0)
        return {};
    return IconGlyph{family, code, glyphIndex(rawFontFor(family, kLookupPixels), code)};
}

bool hasIcon(const QString &name)
{
    return resolveIcon(name).isValid();
}

bool paintIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color,
               IconStyle style)
{
    const IconGlyph glyph = resolveIcon(name, style);
    const qreal size = std::min(rect.width(), rect.height());
    if (!glyph.isValid() || size <= 0)
        return false;
    const QRawFont font = rawFontFor(glyph.family, size);
    const quint32 index = glyphIndex(font, glyph.code);
    if (index == 0)
        return false;
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({index});
    run.setPositions({QPointF(0, 0)});
    // The icon fonts draw each glyph inside the em square standing on the baseline.
    const QPointF topLeft = rect.center() - QPointF(size / 2, size / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color);
    painter.drawGlyphRun(topLeft + QPointF(0, size), run);
    painter.restore();
    return true;
}

QPixmap iconPixmap(const QString &name, int size, const QColor &color, qreal dpr, IconStyle style)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintIcon(p, QRectF(0, 0, size, size), name, color, style);
    return pm;
}

QIcon materialIcon(const QString &name, const QColor &color, IconStyle style)
{
    return QIcon(new MaterialIconEngine(name, color, style));
}

}  // namespace tavik
