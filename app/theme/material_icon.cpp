#include "theme/material_icon.h"

#include "theme/fonts.h"
#include "theme/tavik_theme.h"

#include <QGlyphRun>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QTextLayout>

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

// Shapes `name` with the icon font; the glyph index when it forms one ligature glyph.
quint32 shapeName(const QString &name, const QString &family)
{
    if (name.size() < 2)
        return 0;
    QTextLayout layout(name, iconFont(family, 48));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return 0;
    const QGlyphRun &run = runs.first();
    if (run.rawFont().familyName() != family || run.glyphIndexes().size() != 1)
        return 0;
    return run.glyphIndexes().first();
}

quint32 cachedIndex(const QString &name, const QString &family)
{
    static QHash<QString, quint32> cache;
    const QString key = family + QLatin1Char('/') + name;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const quint32 index = shapeName(name, family);
    cache.insert(key, index);
    return index;
}

QRawFont rawFontFor(const QString &family, qreal pixels)
{
    static QHash<QString, QRawFont> cache;
    const QString key = family + QLatin1Char('@') + QString::number(pixels);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QRawFont raw = QRawFont::fromFont(iconFont(family, pixels));
    // QRawFont keeps the size it was created with only as a hint; set it exactly.
    raw.setPixelSize(pixels);
    cache.insert(key, raw);
    return raw;
}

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
    loadBundledFonts();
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
    quint32 index = cachedIndex(name, family);
    if (index == 0 && name.endsWith(QLatin1String("_outline"))) {
        name.chop(8);
        family = familyFor(IconStyle::Outlined);
        index = cachedIndex(name, family);
    }
    return index ? IconGlyph{family, index} : IconGlyph{};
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
    QGlyphRun run;
    run.setRawFont(rawFontFor(glyph.family, size));
    run.setGlyphIndexes({glyph.index});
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
