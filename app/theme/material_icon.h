#pragma once

// Icons drawn from the bundled Material Symbols fonts by glyph name ("home", "push_pin"). A
// sorted table made with the fonts (tools/icon-fonts) gives each name's code point, and the
// font's character map its glyph: no text is laid out to find an icon.
//
// Names may carry the usual style suffix: "home_rounded" is the filled rounded icon (the
// default), "home_outlined" the unfilled one; "delete_outline" falls back to "delete" unfilled.

#include "app_export.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRawFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace tavik {

enum class IconStyle {
    Rounded,   // filled, rounded corners
    Outlined,  // unfilled, rounded corners
};

struct TAVIK_APP_EXPORT IconGlyph
{
    QString family;      // the icon font that holds the glyph
    char32_t code = 0;   // its code point; 0 when the name is unknown
    quint32 index = 0;   // glyph index in that font
    bool isValid() const { return code != 0 && index != 0; }
};

// Finds the glyph for a name (with the style suffixes above). Needs the bundled fonts (they are
// loaded on first use).
TAVIK_APP_EXPORT IconGlyph resolveIcon(const QString &name, IconStyle style = IconStyle::Rounded);
TAVIK_APP_EXPORT bool hasIcon(const QString &name);

// Draws the icon's em square centred in `rect`, as large as the smaller side. Unknown names draw
// nothing and answer false.
TAVIK_APP_EXPORT bool paintIcon(QPainter &painter, const QRectF &rect, const QString &name,
                                const QColor &color, IconStyle style = IconStyle::Rounded);

// The icon as a transparent pixmap of size x size logical pixels.
TAVIK_APP_EXPORT QPixmap iconPixmap(const QString &name, int size, const QColor &color,
                                    qreal devicePixelRatio = 1.0, IconStyle style = IconStyle::Rounded);

// The icon for Qt's own widgets (actions, tool buttons), drawn at whatever size they ask; the
// disabled mode uses the muted text colour.
TAVIK_APP_EXPORT QIcon materialIcon(const QString &name, const QColor &color,
                                    IconStyle style = IconStyle::Rounded);

}  // namespace tavik
