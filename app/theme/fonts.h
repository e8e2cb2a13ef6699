#pragma once

// The type families that ship inside the app (Qt resources under ":/tavik/fonts/").

#include "app_export.h"

#include <QString>
#include <QStringList>

namespace tavik {

inline QString familyPoppins() { return QStringLiteral("Poppins"); }
inline QString familyInter() { return QStringLiteral("Inter"); }
inline QString familyRobotoMono() { return QStringLiteral("Roboto Mono"); }
// Icon fonts: the outlined (unfilled) and the filled instance of the rounded symbols.
inline QString familySymbolsRounded() { return QStringLiteral("Material Symbols Rounded"); }
inline QString familySymbolsRoundedFilled() { return QStringLiteral("Material Symbols Rounded Filled"); }

struct TAVIK_APP_EXPORT BundledFonts
{
    bool poppins = false;
    bool inter = false;
    bool robotoMono = false;
    bool symbolsRounded = false;
    bool symbolsRoundedFilled = false;

    bool all() const { return poppins && inter && robotoMono && symbolsRounded && symbolsRoundedFilled; }
    // The families that did not load (empty when all did).
    QStringList missing() const;
};

// Registers every bundled font file with the application's font database. Needs a
// QGuiApplication. Safe to call any number of times: each file is registered once.
TAVIK_APP_EXPORT BundledFonts loadBundledFonts();
// The same for the files the first screens draw with (all but the Files editor's monospace),
// so that the rest can be registered once the first frame is out. The answer names the
// families not registered yet as missing.
TAVIK_APP_EXPORT BundledFonts loadFirstFrameFonts();

}  // namespace tavik
