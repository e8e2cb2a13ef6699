#pragma once

// The app's one dark theme: named colour roles, named text styles, component metrics and the
// card shadow. Screens and widgets take every colour and size from here (never a raw value).
//
//   const auto &t = tavik::theme();
//   painter.setBrush(t.color(tavik::ColorRole::CardFill));
//   label->setFont(t.text(tavik::TextRole::TitleMedium).font());

#include "app_export.h"
#include "theme/box_shadow.h"
#include "theme/text_style.h"

#include <QColor>
#include <QMap>
#include <QList>
#include <QPalette>
#include <QString>

class QApplication;

namespace tavik {

enum class ColorRole {
    Gold,               // primary accent; focus; selection; "on", "healthy"
    InkOnGold,          // text, icons and spinner on gold; switch thumb when on
    Sky,                // secondary accent
    OnSky,              // text on the secondary accent
    Error,              // faults, losses, low battery
    OnError,            // text on the error colour
    Warning,            // stale, at risk, waiting for the owner
    Success,            // income, charging, done
    OnSuccess,          // text on the success colour
    PageBackground,     // scaffold and surface
    SchemeBackground,   // background of the colour scheme
    CardFill,
    FieldFill,          // text-field fill; alternative card fill
    DisabledFill,       // disabled fill; inactive track
    SwitchThumbOff,
    Hairline,           // dividers, card and field borders
    CardBorder,         // border of TavikCard
    TextPrimary,        // white
    TextSecondary,
    TextMuted,          // labels, hints, disabled text; what is off or only informs
    GoldGradientTop,    // GoldButton gradient stops 0, 0.5, 1
    GoldGradientMid,
    GoldGradientBottom,
    GoldGlow,           // base colour of the GoldButton glow (drawn at 40 %)
    SliderOverlay,      // touch overlay of sliders
    Shadow,             // black, the base of the card shadow
    Scrim,              // behind modal sheets
    NoticeFill,         // default notice (snackbar) fill
    NoticeText,         // text on the default notice
    Lavender,           // topic labels (the theme of an idea)
    StartupErrorBackground,  // the start-up error screen (shown when the app could not start)
};

enum class TextRole {
    // The table of the theme's text roles.
    HeadingLarge,       // Poppins 34 / 800 / -0.8 / 1.05, white
    HeadingMedium,      // Poppins 28 / 800 / -0.5 / 1.08, white
    TitleLarge,         // Poppins 20 / 700 / -0.2 / 1.27, white
    TitleMedium,        // Poppins 16 / 600 / 0.15 / 1.5, white
    BodyLarge,          // Inter 15 / 400 / 0.5 / 1.4, secondary
    BodyMedium,         // Inter 14 / 400 / 0.25 / 1.4, secondary (the application font)
    BodySmall,          // Inter 12 / 400 / 0.4 / 1.33, white (kept at the toolkit default)
    LabelLarge,         // Inter 13 / 600 / 0.2 / 1.43, muted
    LabelSmall,         // Inter 11 / 700 / 0.5 / 1.45, muted
    // Styles of the shared widgets.
    ButtonLabel,        // GoldButton label: Poppins 16 / 700 / -0.2
    SectionTitle,       // SectionHeader title: Poppins 18 / 700 / -0.3, white
    SectionSubtitle,    // SectionHeader subtitle: 13 / 500, secondary
    PageTitle,          // PageHeader title: Poppins 26 / 800 / -0.5 / 1.15, white (size per page)
    PageSubtitle,       // PageHeader subtitle: 14, secondary
    PageNote,           // PageHeader note: 12.5 / line 1.4, muted
    SettingsSection,    // SeccionAjustes title: Poppins 12.5 / 700 / 1.1, white
    PillLabel,          // Pill text: 11 / 700 / 0.1 (in the pill's colour)
    ChipLabel,          // Chip label: Inter 13 / 600 / 0.2
    NoticeLabel,        // notice text: Inter 14 / 400
    Mono,               // Roboto Mono 13 / line 1.5, white (text editor)
};

// Sizes of the theme's components, in logical pixels.
struct TAVIK_APP_EXPORT ThemeMetrics
{
    static constexpr qreal cardRadius = 20;
    static constexpr qreal cardBorderWidth = 1;
    static constexpr qreal cardHighlightBorderWidth = 1.5;
    static constexpr qreal fieldRadius = 14;
    static constexpr qreal fieldBorderWidth = 1;
    static constexpr qreal fieldFocusBorderWidth = 1.5;
    static constexpr qreal dividerThickness = 1;
    static constexpr int buttonHeight = 56;
    static constexpr qreal buttonRadius = 20;
    static constexpr int buttonIconSize = 20;
    static constexpr int buttonIconGap = 8;
    static constexpr int buttonSpinnerSize = 22;
    static constexpr qreal buttonSpinnerStroke = 2.5;
    static constexpr qreal buttonBorderAlphaEnabled = 0.22;
    static constexpr qreal buttonBorderAlphaDisabled = 0.06;
    static constexpr qreal buttonSplashAlpha = 0.15;
    static constexpr qreal buttonHighlightAlpha = 0.08;
    static constexpr qreal glowAlpha = 0.4;
    static constexpr qreal pillFillAlpha = 0.14;
    static constexpr qreal pillBorderAlpha = 0.25;
    static constexpr int pillPaddingX = 10;
    static constexpr int pillPaddingY = 4;
    static constexpr int pillIconSize = 12;
    static constexpr int pillIconGap = 5;
    static constexpr qreal softIconFillAlpha = 0.12;
    static constexpr qreal softIconBorderAlpha = 0.18;
    static constexpr int sheetRadius = 28;
    static constexpr int sheetMaxWidth = 640;
    static constexpr int noticeRadius = 12;
    static constexpr int noticeDurationMs = 4000;
    static constexpr int switchWidth = 51;
    static constexpr int switchHeight = 31;
    static constexpr int fabElevation = 4;
};

class TAVIK_APP_EXPORT TavikTheme
{
public:
    QColor color(ColorRole role) const;
    TextStyle text(TextRole role) const;

    // The card shadow (two shadows, in painting order) and the GoldButton's glow.
    QList<BoxShadow> cardShadow() const { return m_cardShadow; }
    BoxShadow goldGlow() const { return m_goldGlow; }

    // The palette of the whole app (the dark colour scheme on Qt's colour roles).
    QPalette palette() const;
    // Style sheet for the stock widgets that stay unpainted by the app (text fields, sliders,
    // scroll bars, menus, tool tips), built from the roles above.
    QString styleSheet() const;

    const QMap<ColorRole, QColor> &colors() const { return m_colors; }
    const QMap<TextRole, TextStyle> &textStyles() const { return m_text; }

private:
    friend TAVIK_APP_EXPORT TavikTheme buildTavikTheme();
    QMap<ColorRole, QColor> m_colors;
    QMap<TextRole, TextStyle> m_text;
    QList<BoxShadow> m_cardShadow;
    BoxShadow m_goldGlow;
};

// Builds the complete theme (pure: no application object needed).
TAVIK_APP_EXPORT TavikTheme buildTavikTheme();

// The theme of this process, built once on first use.
TAVIK_APP_EXPORT const TavikTheme &theme();

// Shorthands for theme().color(role) and theme().text(role).
TAVIK_APP_EXPORT QColor color(ColorRole role);
TAVIK_APP_EXPORT QColor color(ColorRole role, qreal opacity);
TAVIK_APP_EXPORT TextStyle textStyle(TextRole role);

// A colour at a fraction of its own opacity (0.4 = 40 %).
TAVIK_APP_EXPORT QColor withOpacity(QColor c, qreal opacity);

// The shadows of every TavikCard: black at 40 %, 0 across, 16 down, blur 32; gold at 8 %,
// 0 across, 24 down, blur 32, spread -8.
TAVIK_APP_EXPORT extern const QList<BoxShadow> kCardShadow;

// Loads the bundled fonts and installs the theme on the whole application: style, palette,
// application font (body medium) and the style sheet of the stock widgets. Returns whether
// every bundled family loaded.
// With `allFonts` false only the fonts of the first screens are registered now (see
// loadFirstFrameFonts); the answer is then about those.
TAVIK_APP_EXPORT bool applyTavikTheme(QApplication &app, bool allFonts = true);

}  // namespace tavik
