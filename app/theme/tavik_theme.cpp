/*
 * Fills one map of colours and one of text styles by role, then derives from them what Qt's stock
 * widgets read: a palette and a style sheet. Colours are set first, because the text styles and
 * the glow copy theirs out of the colour map. theme() holds the one shared instance, and the free
 * functions color() and textStyle() read from it. applyTavikTheme() registers the fonts before it
 * hands style, palette, font and style sheet to the application. A changed colour reaches both
 * painted and stock widgets, since both start from the same map.
 */
#include "theme/tavik_theme.h"

#include "theme/fonts.h"

#include <QApplication>
#include <QStyleFactory>

namespace tavik {

namespace {

// Called once for kCardShadow and again for each theme built. The theme does not copy the global,
// so it can be built during another file's static initialisation, when kCardShadow may not be
// constructed yet.
QList<BoxShadow> makeCardShadow()
{
    // Painting order: the black shadow first, the gold one over it. The gold's negative spread
    // shrinks its shape by 8 on each side.
    return {
        BoxShadow{withOpacity(QColor::fromRgba(0xFF000000), 0.4), QPointF(0, 16), 32, 0},
        BoxShadow{withOpacity(QColor::fromRgba(0xFFC6A15B), 0.08), QPointF(0, 24), 32, -8},
    };
}

// "rgba(r, g, b, a)" for the style sheet.
QString css(const QColor &c)
{
    // All four channels are whole numbers from 0 to 255, alpha included: the hairline 0x14FFFFFF
    // becomes "rgba(255, 255, 255, 20)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

}  // namespace

const QList<BoxShadow> kCardShadow = makeCardShadow();

// Scales the alpha the colour already has instead of replacing it: the muted text colour, at about
// 45 %, becomes about 22.5 % with an opacity of 0.5. The colour is taken by value, so the caller's
// own stays as it was.
QColor withOpacity(QColor c, qreal opacity)
{
    // The clamp keeps the product within 0 to 1, the range setAlphaF() accepts, for an opacity
    // below 0 or above 1.
    c.setAlphaF(float(qBound<qreal>(0, c.alphaF() * opacity, 1)));
    return c;
}

TavikTheme buildTavikTheme()
{
    TavikTheme t;
    // A new ColorRole needs an entry here: color() answers a role without one with an invalid
    // QColor, and nothing reports it.
    auto &c = t.m_colors;
    // The hex values read AARRGGBB. fromRgba() keeps the top byte as alpha, while the QColor
    // constructor that takes a QRgb would drop it and make the translucent roles below opaque.
    c[ColorRole::Gold] = QColor::fromRgba(0xFFC6A15B);
    c[ColorRole::InkOnGold] = QColor::fromRgba(0xFF1A1508);
    c[ColorRole::Sky] = QColor::fromRgba(0xFF4FC3F7);
    c[ColorRole::OnSky] = QColor::fromRgba(0xFF000000);
    c[ColorRole::Error] = QColor::fromRgba(0xFFEF5350);
    c[ColorRole::OnError] = QColor::fromRgba(0xFF000000);
    c[ColorRole::Warning] = QColor::fromRgba(0xFFF5A623);
    c[ColorRole::Success] = QColor::fromRgba(0xFF3DB87A);
    c[ColorRole::OnSuccess] = QColor::fromRgba(0xFF000000);
    c[ColorRole::PageBackground] = QColor::fromRgba(0xFF080706);
    c[ColorRole::SchemeBackground] = QColor::fromRgba(0xFF121212);
    c[ColorRole::CardFill] = QColor::fromRgba(0xFF0C0A07);
    c[ColorRole::FieldFill] = QColor::fromRgba(0xFF14110B);
    c[ColorRole::DisabledFill] = QColor::fromRgba(0xFF2A2C34);
    c[ColorRole::SwitchThumbOff] = QColor::fromRgba(0xFF6B6880);
    // White at 0x14, 20 of 255 or about 8 %, so the line lightens whatever fill lies beneath it.
    c[ColorRole::Hairline] = QColor::fromRgba(0x14FFFFFF);
    c[ColorRole::CardBorder] = QColor::fromRgba(0x33D8B876);
    c[ColorRole::TextPrimary] = QColor::fromRgba(0xFFFFFFFF);
    // Secondary and muted text are white at 0xB8 (about 72 %) and 0x73 (about 45 %). Being
    // translucent, they pick up some of the background they are drawn on.
    c[ColorRole::TextSecondary] = QColor::fromRgba(0xB8FFFFFF);
    c[ColorRole::TextMuted] = QColor::fromRgba(0x73FFFFFF);
    c[ColorRole::GoldGradientTop] = QColor::fromRgba(0xFFE6C883);
    c[ColorRole::GoldGradientMid] = QColor::fromRgba(0xFFD8B876);
    c[ColorRole::GoldGradientBottom] = QColor::fromRgba(0xFFC29D55);
    // Stored opaque; the glow's 40 % is applied once, where m_goldGlow is built below.
    c[ColorRole::GoldGlow] = QColor::fromRgba(0xFFD8B876);
    // The same red, green and blue as Gold, at 0x1F (about 12 %). It is written out by hand, so a
    // new Gold has to be repeated here and in the gold card shadow.
    c[ColorRole::SliderOverlay] = QColor::fromRgba(0x1FC6A15B);
    c[ColorRole::Shadow] = QColor::fromRgba(0xFF000000);
    c[ColorRole::Scrim] = QColor::fromRgba(0x8A000000);
    // Notices use the inverse of the surface: a light bar with dark text.
    c[ColorRole::NoticeFill] = QColor::fromRgba(0xFFFFFFFF);
    c[ColorRole::NoticeText] = QColor::fromRgba(0xFF080706);
    c[ColorRole::Lavender] = QColor::fromRgba(0xFF9B7FE8);
    c[ColorRole::StartupErrorBackground] = QColor::fromRgba(0xFF1A1A2E);

    const QString poppins = familyPoppins();
    const QString inter = familyInter();
    const QColor white = c[ColorRole::TextPrimary];
    const QColor secondary = c[ColorRole::TextSecondary];
    const QColor muted = c[ColorRole::TextMuted];
    auto &s = t.m_text;
    // The values are positional: family, size, weight, letter spacing, line height, colour. The
    // line height multiplies the size, so these lines lie 34 * 1.05 = 35.7 pixels apart.
    s[TextRole::HeadingLarge] = TextStyle{poppins, 34, 800, -0.8, 1.05, white};
    s[TextRole::HeadingMedium] = TextStyle{poppins, 28, 800, -0.5, 1.08, white};
    // Where the theme leaves a letter spacing or a line height to the toolkit, the role keeps
    // the toolkit's own value for it (the Material 3 type scale); body small is that role whole,
    // in the scheme's text colour on the surface.
    s[TextRole::TitleLarge] = TextStyle{poppins, 20, 700, -0.2, 1.27, white};
    s[TextRole::TitleMedium] = TextStyle{poppins, 16, 600, 0.15, 1.5, white};
    s[TextRole::BodyLarge] = TextStyle{inter, 15, 400, 0.5, 1.4, secondary};
    s[TextRole::BodyMedium] = TextStyle{inter, 14, 400, 0.25, 1.4, secondary};
    s[TextRole::BodySmall] = TextStyle{inter, 12, 400, 0.4, 1.33, white};
    s[TextRole::LabelLarge] = TextStyle{inter, 13, 600, 0.2, 1.43, muted};
    s[TextRole::LabelSmall] = TextStyle{inter, 11, 700, 0.5, 1.45, muted};
    // With a line height of 0, lineSpacing() asks the font's own metrics instead of multiplying
    // the size.
    s[TextRole::ButtonLabel] = TextStyle{poppins, 16, 700, -0.2, 0, c[ColorRole::InkOnGold]};
    s[TextRole::SectionTitle] = TextStyle{poppins, 18, 700, -0.3, 0, white};
    s[TextRole::SectionSubtitle] = TextStyle{inter, 13, 500, 0, 0, secondary};
    s[TextRole::PageTitle] = TextStyle{poppins, 26, 800, -0.5, 1.15, white};
    s[TextRole::PageSubtitle] = TextStyle{inter, 14, 400, 0, 0, secondary};
    // A fractional size is set on the font in points: at 96 DPI, 12.5 pixels become 12.5 * 72 / 96
    // = 9.375 points.
    s[TextRole::PageNote] = TextStyle{inter, 12.5, 400, 0, 1.4, muted};
    s[TextRole::SettingsSection] = TextStyle{poppins, 12.5, 700, 1.1, 0, white};
    s[TextRole::PillLabel] = TextStyle{inter, 11, 700, 0.1, 0, white};
    s[TextRole::ChipLabel] = TextStyle{inter, 13, 600, 0.2, 0, secondary};
    s[TextRole::NoticeLabel] = TextStyle{inter, 14, 400, 0, 0, c[ColorRole::NoticeText]};
    s[TextRole::Mono] = TextStyle{familyRobotoMono(), 13, 400, 0, 1.5, white};

    t.m_cardShadow = makeCardShadow();
    t.m_goldGlow = BoxShadow{withOpacity(c[ColorRole::GoldGlow], ThemeMetrics::glowAlpha), QPointF(0, 8), 20, 0};
    return t;
}

// A role missing from the map gives an invalid colour, not a failure.
QColor TavikTheme::color(ColorRole role) const
{
    return m_colors.value(role);
}

// A role missing from the map gives a default TextStyle: no family, size 14, weight 400 and an
// invalid colour.
TextStyle TavikTheme::text(TextRole role) const
{
    return m_text.value(role);
}

QPalette TavikTheme::palette() const
{
    QPalette p;
    const QColor white = color(ColorRole::TextPrimary);
    const QColor muted = color(ColorRole::TextMuted);
    // Every group first gets the same colours, so an inactive window looks like the active one.
    // The disabled colours are set after the loop, which would otherwise overwrite them.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, color(ColorRole::PageBackground));
        p.setColor(group, QPalette::WindowText, white);
        p.setColor(group, QPalette::Base, color(ColorRole::FieldFill));
        p.setColor(group, QPalette::AlternateBase, color(ColorRole::CardFill));
        p.setColor(group, QPalette::Text, white);
        p.setColor(group, QPalette::PlaceholderText, muted);
        p.setColor(group, QPalette::Button, color(ColorRole::FieldFill));
        p.setColor(group, QPalette::ButtonText, white);
        p.setColor(group, QPalette::BrightText, color(ColorRole::Error));
        p.setColor(group, QPalette::Highlight, color(ColorRole::Gold));
        p.setColor(group, QPalette::HighlightedText, color(ColorRole::InkOnGold));
        p.setColor(group, QPalette::Link, color(ColorRole::Gold));
        p.setColor(group, QPalette::LinkVisited, color(ColorRole::Gold));
        p.setColor(group, QPalette::ToolTipBase, color(ColorRole::FieldFill));
        p.setColor(group, QPalette::ToolTipText, white);
        p.setColor(group, QPalette::Light, color(ColorRole::DisabledFill));
        p.setColor(group, QPalette::Midlight, color(ColorRole::DisabledFill));
        p.setColor(group, QPalette::Mid, color(ColorRole::FieldFill));
        p.setColor(group, QPalette::Dark, color(ColorRole::SchemeBackground));
        p.setColor(group, QPalette::Shadow, color(ColorRole::Shadow));
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, muted);
    p.setColor(QPalette::Disabled, QPalette::Text, muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
    p.setColor(QPalette::Disabled, QPalette::Button, color(ColorRole::DisabledFill));
    p.setColor(QPalette::Disabled, QPalette::Highlight, color(ColorRole::DisabledFill));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, muted);
    return p;
}

QString TavikTheme::styleSheet() const
{
    const QString fill = css(color(ColorRole::FieldFill));
    const QString hairline = css(color(ColorRole::Hairline));
    const QString gold = css(color(ColorRole::Gold));
    const QString ink = css(color(ColorRole::InkOnGold));
    const QString white = css(color(ColorRole::TextPrimary));
    const QString muted = css(color(ColorRole::TextMuted));
    const QString track = css(color(ColorRole::DisabledFill));
    const QString overlay = css(color(ColorRole::SliderOverlay));
    const QString goldSoft = css(withOpacity(color(ColorRole::Gold), 0.14));
    // Style sheet lengths are written as whole pixels here; a fractional fieldRadius would lose
    // its fraction.
    const int radius = int(ThemeMetrics::fieldRadius);

    // Style sheet borders are whole pixels: the focused field's 1.5-unit gold border is drawn
    // 2 pixels wide, with 1 pixel less padding so that the text does not move.
    QString out;
    // Each arg() call fills the lowest numbers still open, so the order of the chain matters: the
    // three strings take %1 to %3, the radius %4, and the last four strings %5 to %8. Border plus
    // padding is 11 pixels above and 15 at the side, both with focus (2 + 9, 2 + 13) and without
    // (1 + 10, 1 + 14).
    out += QStringLiteral(
               "QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox {"
               " background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
               " padding: 10px 14px; selection-background-color: %5; selection-color: %6; }"
               "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus,"
               " QComboBox:focus { border: 2px solid %5; padding: 9px 13px; }"
               "QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled,"
               " QAbstractSpinBox:disabled, QComboBox:disabled { color: %7; }"
               "QComboBox::drop-down { border: none; width: 28px; }"
               "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
               " selection-background-color: %8; selection-color: %2; outline: none; }")
               .arg(fill, white, hairline)
               .arg(radius)
               .arg(gold, ink, muted, goldSoft);
    // The negative margins let the handle stand out from the 4 pixel groove: 4 + 2 * 7 = 18, its
    // height. On hover the 6 pixel border makes it 30 high, hence 4 + 2 * 13 = 30, and the -6 at
    // the sides takes up the added width. Change border, size and margins together.
    out += QStringLiteral(
               "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
               "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
               "QSlider::add-page:horizontal { background: %1; border-radius: 2px; }"
               "QSlider::handle:horizontal { background: %2; width: 18px; height: 18px;"
               " margin: -7px 0; border-radius: 9px; }"
               "QSlider::handle:horizontal:hover { border: 6px solid %3; margin: -13px -6px; }"
               "QSlider::sub-page:horizontal:disabled, QSlider::handle:horizontal:disabled {"
               " background: %4; }")
               .arg(track, gold, overlay, muted);
    // The 10 pixel bar less its 2 pixel margins leaves a handle 6 wide, which the radius of 3
    // rounds off fully. The minimum lengths keep it large enough to grab in long content, and the
    // zero-sized line controls remove the arrow buttons.
    out += QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
               "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }"
               "QScrollBar::handle { background: %1; border-radius: 3px; min-height: 24px;"
               " min-width: 24px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
               .arg(css(withOpacity(color(ColorRole::TextPrimary), 0.18)));
    // The selected item's fill is gold at 14 %, faint enough for the item to keep its white text.
    out += QStringLiteral(
               "QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 6px 8px; }"
               "QMenu { background: %1; color: %2; border: 1px solid %3; padding: 6px; }"
               "QMenu::item { padding: 8px 18px; border-radius: 8px; }"
               "QMenu::item:selected { background: %4; }"
               "QMenu::item:disabled { color: %5; }"
               "QMenu::separator { height: 1px; background: %3; margin: 6px 4px; }")
               .arg(fill, white, hairline, goldSoft, muted);
    return out;
}

// The local static is built by the first call, even when several threads make it at once, and the
// reference stays valid until the process ends its statics.
const TavikTheme &theme()
{
    static const TavikTheme instance = buildTavikTheme();
    return instance;
}

QColor color(ColorRole role)
{
    return theme().color(role);
}

// The opacity multiplies the role's own alpha, so 1 leaves a translucent role translucent.
QColor color(ColorRole role, qreal opacity)
{
    return withOpacity(theme().color(role), opacity);
}

TextStyle textStyle(TextRole role)
{
    return theme().text(role);
}

bool applyTavikTheme(QApplication &app, bool allFonts)
{
    BundledFonts fonts = allFonts ? loadBundledFonts() : loadFirstFrameFonts();
    // Counts Roboto Mono as loaded, since all() would otherwise answer false for a font that was
    // not asked for yet.
    if (!allFonts)
        fonts.robotoMono = true;  // registered once the first frame is out
    const TavikTheme &t = theme();
    // Fusion draws the stock widgets from the palette alone, the same on every platform.
    if (auto *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // Set after the style, so that this palette is the one in force. If Fusion cannot be created,
    // the current style stays and the palette, font and style sheet are still installed.
    app.setPalette(t.palette());
    app.setFont(t.text(TextRole::BodyMedium).font());
    app.setStyleSheet(t.styleSheet());
    return fonts.all();
}

}  // namespace tavik
