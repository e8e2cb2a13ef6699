/*
 * Checks the look of the app by its results: colours, text styles, fonts, icons and box shadows
 * are read back from the theme calls, or painted into images whose pixels are then examined.
 * initTestCase() applies the theme to the running application once, and the tests that read the
 * application palette, stock widgets or resolved fonts depend on it. Table-driven tests come in
 * pairs: a _data function fills the rows, and its partner runs once for each row. Enum roles
 * travel through the tables as int and are cast back after fetching. Two small helpers reduce a
 * painted image to a bounding box or a pixel count.
 */
#include "theme/box_shadow.h"
#include "theme/fonts.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "widgets/styled_label.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

using namespace tavik;

// Lets a BoxShadow be a test table column. The macro has to stand outside any namespace, with the
// type's full name, and before the first addColumn<BoxShadow>() or QFETCH that uses it.
Q_DECLARE_METATYPE(tavik::BoxShadow)

namespace {

// The bounding box of the pixels with any opacity.
QRect opaqueBounds(const QImage &image)
{
    // Starts as a null rectangle, and uniting a null rectangle with another gives the other, so
    // the first visible pixel sets the box. A fully transparent image leaves it null.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    // Right and bottom are inclusive, as QRect counts them: a glyph touching the last column of a
    // 48 pixel image has right() 47, not 48.
    return box;
}

// Counts the pixels with any opacity. Each comparison adds 0 or 1, so a faint antialiased edge
// pixel weighs as much as a solid one: the result measures covered area, not darkness.
int opaqueCount(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared,
// after initTestCase(). A slot whose name ends in _data is not run as a test; it supplies the rows
// of the slot it is named after.
class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void palette_data();
    void palette();
    void textRoles_data();
    void textRoles();
    void cardShadowAndGlow();
    void fontsLoadOnceFromResources();
    void themedTextUsesBundledFamilies_data();
    void themedTextUsesBundledFamilies();
    void fractionalSizesStayExact();
    void appliedToTheWholeApplication();
    void iconNamesResolveThroughLigatures_data();
    void iconNamesResolveThroughLigatures();
    void iconTableNamesTheFontsCodePoints_data();
    void iconTableNamesTheFontsCodePoints();
    void iconsRenderCentredAndDistinct();
    void unknownIconDrawsNothing();
    void shadowFallsBelowTheBoxAndFades();
    void shadowNinePatchMatchesTheWholeImage_data();
    void shadowNinePatchMatchesTheWholeImage();
    void shadowCacheStaysWithinItsBudget();
};

void TestTheme::initTestCase()
{
    // A failure here makes Qt Test skip all the other tests, so none of them reports confusing
    // differences against an unthemed application.
    QVERIFY(applyTavikTheme(*qApp));
}

void TestTheme::palette_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<uint>("argb");
    // Values are written as 0xAARRGGBB, the layout of QRgb, so the opacity is part of what is
    // compared. The hairline's 0x14 is 20 of 255, about 8 %, and the card border's 0x33 is 51 of
    // 255, exactly 20 %.
    auto row = [](const char *name, ColorRole role, uint argb) { QTest::newRow(name) << int(role) << argb; };
    row("gold accent", ColorRole::Gold, 0xFFC6A15B);
    row("dark ink on gold", ColorRole::InkOnGold, 0xFF1A1508);
    row("secondary sky", ColorRole::Sky, 0xFF4FC3F7);
    row("on secondary black", ColorRole::OnSky, 0xFF000000);
    row("error", ColorRole::Error, 0xFFEF5350);
    row("on error black", ColorRole::OnError, 0xFF000000);
    row("warning orange", ColorRole::Warning, 0xFFF5A623);
    row("success green", ColorRole::Success, 0xFF3DB87A);
    row("page background", ColorRole::PageBackground, 0xFF080706);
    row("scheme background", ColorRole::SchemeBackground, 0xFF121212);
    row("card fill", ColorRole::CardFill, 0xFF0C0A07);
    row("field fill", ColorRole::FieldFill, 0xFF14110B);
    row("disabled fill", ColorRole::DisabledFill, 0xFF2A2C34);
    row("switch thumb off", ColorRole::SwitchThumbOff, 0xFF6B6880);
    row("hairline", ColorRole::Hairline, 0x14FFFFFF);
    row("card border", ColorRole::CardBorder, 0x33D8B876);
    row("primary text", ColorRole::TextPrimary, 0xFFFFFFFF);
    row("secondary text", ColorRole::TextSecondary, 0xB8FFFFFF);
    row("muted text", ColorRole::TextMuted, 0x73FFFFFF);
    row("gradient top", ColorRole::GoldGradientTop, 0xFFE6C883);
    row("gradient mid", ColorRole::GoldGradientMid, 0xFFD8B876);
    row("gradient bottom", ColorRole::GoldGradientBottom, 0xFFC29D55);
    row("glow", ColorRole::GoldGlow, 0xFFD8B876);
    row("slider overlay", ColorRole::SliderOverlay, 0x1FC6A15B);
}

void TestTheme::palette()
{
    QFETCH(int, role);
    QFETCH(uint, argb);
    // The same value is asked for twice, from the theme that buildTavikTheme() returns and through
    // the free color() function, so the two ways of reading a colour cannot drift apart. rgba()
    // keeps the alpha, which rgb() would replace with 255.
    QCOMPARE(buildTavikTheme().color(ColorRole(role)).rgba(), QRgb(argb));
    QCOMPARE(color(ColorRole(role)).rgba(), QRgb(argb));
}

void TestTheme::textRoles_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("size");
    QTest::addColumn<int>("weight");
    QTest::addColumn<qreal>("spacing");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<uint>("argb");
    const QString poppins = QStringLiteral("Poppins");
    const QString inter = QStringLiteral("Inter");
    // Sizes and letter spacing are in pixels and the line height is a multiple of the size. A
    // height of 0 stands for a role without a line height of its own, and the line spacing check
    // is then left out.
    auto row = [](const char *name, TextRole role, QString family, qreal size, int weight, qreal spacing,
                  qreal height, uint argb) {
        QTest::newRow(name) << int(role) << family << size << weight << spacing << height << argb;
    };
    row("large heading", TextRole::HeadingLarge, poppins, 34, 800, -0.8, 1.05, 0xFFFFFFFF);
    row("medium heading", TextRole::HeadingMedium, poppins, 28, 800, -0.5, 1.08, 0xFFFFFFFF);
    // A spacing or line height the theme leaves open keeps the toolkit's type-scale value.
    row("title large", TextRole::TitleLarge, poppins, 20, 700, -0.2, 1.27, 0xFFFFFFFF);
    row("title medium", TextRole::TitleMedium, poppins, 16, 600, 0.15, 1.5, 0xFFFFFFFF);
    row("body large", TextRole::BodyLarge, inter, 15, 400, 0.5, 1.4, 0xB8FFFFFF);
    row("body medium", TextRole::BodyMedium, inter, 14, 400, 0.25, 1.4, 0xB8FFFFFF);
    row("body small (toolkit default)", TextRole::BodySmall, inter, 12, 400, 0.4, 1.33, 0xFFFFFFFF);
    row("label large", TextRole::LabelLarge, inter, 13, 600, 0.2, 1.43, 0x73FFFFFF);
    row("label small", TextRole::LabelSmall, inter, 11, 700, 0.5, 1.45, 0x73FFFFFF);
    row("button label", TextRole::ButtonLabel, poppins, 16, 700, -0.2, 0, 0xFF1A1508);
    row("section title", TextRole::SectionTitle, poppins, 18, 700, -0.3, 0, 0xFFFFFFFF);
    row("section subtitle", TextRole::SectionSubtitle, inter, 13, 500, 0, 0, 0xB8FFFFFF);
    row("page title", TextRole::PageTitle, poppins, 26, 800, -0.5, 1.15, 0xFFFFFFFF);
    row("page subtitle", TextRole::PageSubtitle, inter, 14, 400, 0, 0, 0xB8FFFFFF);
    // The 12.5 pixel sizes, here and in the settings section, are the ones a whole-number pixel
    // size could not hold; fractionalSizesStayExact() checks what becomes of them in the QFont.
    row("page note", TextRole::PageNote, inter, 12.5, 400, 0, 1.4, 0x73FFFFFF);
    row("settings section", TextRole::SettingsSection, poppins, 12.5, 700, 1.1, 0, 0xFFFFFFFF);
    row("pill", TextRole::PillLabel, inter, 11, 700, 0.1, 0, 0xFFFFFFFF);
    row("mono", TextRole::Mono, QStringLiteral("Roboto Mono"), 13, 400, 0, 1.5, 0xFFFFFFFF);
}

void TestTheme::textRoles()
{
    QFETCH(int, role);
    QFETCH(QString, family);
    QFETCH(qreal, size);
    QFETCH(int, weight);
    QFETCH(qreal, spacing);
    QFETCH(qreal, height);
    QFETCH(uint, argb);
    const TextStyle s = textStyle(TextRole(role));
    QCOMPARE(s.family, family);
    QCOMPARE(s.size, size);
    QCOMPARE(s.weight, weight);
    // Comparison of floating-point values is relative, so a row with 0 is matched by zero itself
    // and not by a merely small spacing.
    QCOMPARE(s.letterSpacing, spacing);
    QCOMPARE(s.lineHeight, height);
    QCOMPARE(s.color.rgba(), QRgb(argb));

    // The style's own fields were compared above; from here on it is the QFont made from them,
    // which is what widgets and painters receive.
    const QFont f = s.font();
    QCOMPARE(f.family(), family);
    QCOMPARE(int(f.weight()), weight);
    // Without spacing the font may keep Qt's default spacing type, which is a percentage, so the
    // type is checked just for the rows that set a spacing.
    if (spacing != 0) {
        QCOMPARE(f.letterSpacingType(), QFont::AbsoluteSpacing);
        // Qt keeps letter spacing in 1/64 pixel steps.
        QVERIFY(qAbs(f.letterSpacing() - spacing) < 1.0 / 64);
    }
    // For example, body medium gives 14 * 1.4 = 19.6 pixels and the large heading 34 * 1.05 =
    // 35.7: the result stays fractional rather than being rounded to whole pixels.
    if (height > 0)
        QCOMPARE(s.lineSpacing(), size * height);
}

void TestTheme::cardShadowAndGlow()
{
    // The order matters as well as the number: black first, gold second. The shadow tests further
    // down pick their shadow by these positions.
    QCOMPARE(kCardShadow.size(), 2);
    const BoxShadow black = kCardShadow.at(0);
    QCOMPARE(black.color.rgb(), QColor(Qt::black).rgb());
    // Colour and opacity are compared apart, since rgb() ignores the alpha. The opacity is a
    // fraction turned into 8 bits: 0.4 * 255 = 102, and 0.08 * 255 = 20.4, which rounds to 20.
    QCOMPARE(black.color.alpha(), qRound(0.4 * 255));
    QCOMPARE(black.offset, QPointF(0, 16));
    QCOMPARE(black.blur, 32.0);
    QCOMPARE(black.spread, 0.0);
    const BoxShadow gold = kCardShadow.at(1);
    QCOMPARE(gold.color.rgb(), color(ColorRole::Gold).rgb());
    QCOMPARE(gold.color.alpha(), qRound(0.08 * 255));
    QCOMPARE(gold.offset, QPointF(0, 24));
    QCOMPARE(gold.blur, 32.0);
    QCOMPARE(gold.spread, -8.0);
    QCOMPARE(theme().cardShadow(), kCardShadow);

    const BoxShadow glow = theme().goldGlow();
    QCOMPARE(glow.color.rgb(), color(ColorRole::GoldGlow).rgb());
    QCOMPARE(glow.color.alpha(), qRound(0.4 * 255));
    QCOMPARE(glow.offset, QPointF(0, 8));
    QCOMPARE(glow.blur, 20.0);
}

void TestTheme::fontsLoadOnceFromResources()
{
    // The theme has already been applied by initTestCase(), so this call also has to report a full
    // set when the fonts may be registered already.
    const BundledFonts first = loadBundledFonts();
    QVERIFY2(first.all(), qPrintable(first.missing().join(QStringLiteral(", "))));
    const QStringList families = QFontDatabase::families();
    for (const QString &f : {familyPoppins(), familyInter(), familyRobotoMono(), familySymbolsRounded(),
                             familySymbolsRoundedFilled()})
        QVERIFY2(families.contains(f), qPrintable(f));
    // Calling again registers nothing new.
    const int count = QFontDatabase::families().size();
    QVERIFY(loadBundledFonts().all());
    QCOMPARE(QFontDatabase::families().size(), count);
    // The licence files travel with the fonts.
    for (const char *licence : {":/tavik/fonts/poppins/OFL.txt", ":/tavik/fonts/inter/OFL.txt",
                                ":/tavik/fonts/roboto_mono/OFL.txt", ":/tavik/fonts/material_symbols/LICENSE"})
        QVERIFY2(QFile::exists(QString::fromLatin1(licence)), licence);
    // Poppins comes in every weight the theme uses.
    const QList<int> weights = {600, 700, 800};
    // QFontInfo describes the face that was matched, not the one asked for. If a weight had no
    // face of its own, the nearest one would be chosen and its different weight would show up
    // here.
    for (int w : weights) {
        QFont f(familyPoppins());
        f.setWeight(QFont::Weight(w));
        f.setPixelSize(20);
        QCOMPARE(QFontInfo(f).weight(), w);
    }
}

void TestTheme::themedTextUsesBundledFamilies_data()
{
    // The rows cover the three text families: Poppins for heading, title and settings, Inter for
    // body and label, Roboto Mono for mono. The settings row also has a fractional size, so its
    // font is set up by the other route.
    QTest::addColumn<int>("role");
    QTest::newRow("heading") << int(TextRole::HeadingLarge);
    QTest::newRow("title") << int(TextRole::TitleMedium);
    QTest::newRow("body") << int(TextRole::BodyMedium);
    QTest::newRow("label") << int(TextRole::LabelSmall);
    QTest::newRow("settings") << int(TextRole::SettingsSection);
    QTest::newRow("mono") << int(TextRole::Mono);
}

void TestTheme::themedTextUsesBundledFamilies()
{
    QFETCH(int, role);
    const TextStyle style = textStyle(TextRole(role));
    // The font is read back from a real label, so the check covers the way from the style through
    // the widget to the font Qt resolves.
    StyledLabel label(QStringLiteral("Tavik"), style);
    const QFontInfo info(label.font());
    // The resolved family, not the requested one: a fallback would name another family.
    QCOMPARE(info.family(), style.family);
    QCOMPARE(info.weight(), style.weight);
}

void TestTheme::fractionalSizesStayExact()
{
    const QFont f = textStyle(TextRole::PageNote).font();
    // QFont takes pixel sizes as integers, so 12.5 can survive only as a point size; pixelSize()
    // then returns -1.
    QVERIFY(f.pixelSize() <= 0);  // given as a point size
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // Turns points back into pixels at the screen's own density. At 96 dpi, 12.5 pixels are 9.375
    // points, and 9.375 * 96 / 72 * 100 = 1250. Rounding after the factor of 100 compares to a
    // hundredth of a pixel.
    QCOMPARE(qRound(f.pointSizeF() * dpi / 72.0 * 100), 1250);
    // A whole size keeps the plain pixel route, which does not depend on the screen's density.
    const QFont whole = textStyle(TextRole::BodyMedium).font();
    QCOMPARE(whole.pixelSize(), 14);
}

void TestTheme::appliedToTheWholeApplication()
{
    // These read the application-wide palette that applyTavikTheme() set in initTestCase().
    // Widgets that the app does not style itself take their colours from it.
    QCOMPARE(QApplication::palette().color(QPalette::Window), color(ColorRole::PageBackground));
    QCOMPARE(QApplication::palette().color(QPalette::WindowText), color(ColorRole::TextPrimary));
    QCOMPARE(QApplication::palette().color(QPalette::Base), color(ColorRole::FieldFill));
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), color(ColorRole::Gold));
    QCOMPARE(QApplication::palette().color(QPalette::HighlightedText), color(ColorRole::InkOnGold));
    QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::Text), color(ColorRole::TextMuted));
    // A stock label picks up the body font (Inter), really resolved to the bundled family.
    QLabel label(QStringLiteral("Hola"));
    QCOMPARE(QFontInfo(label.font()).family(), familyInter());
    QCOMPARE(QFontInfo(label.font()).pixelSize(), 14);
    // A stock text field is drawn with the field fill and a hairline, from the style sheet.
    QLineEdit field;
    // The field is empty, so the pixel at its middle, (100, 22), shows the fill and not a letter
    // or the border.
    field.resize(200, 44);
    const QImage img = field.grab().toImage();
    QCOMPARE(QColor(img.pixel(100, 22)).rgb(), color(ColorRole::FieldFill).rgb());
}

void TestTheme::iconNamesResolveThroughLigatures_data()
{
    QTest::addColumn<QString>("name");
    // "same" names an icon that must give the same glyph index. It is empty for the outlined rows:
    // an index is valid within one font only, and the plain name resolves in the filled font.
    QTest::addColumn<QString>("same");
    QTest::addColumn<QString>("family");
    const QString filled = familySymbolsRoundedFilled();
    const QString outlined = familySymbolsRounded();
    QTest::newRow("plain name is the filled rounded icon") << "home" << "home" << filled;
    QTest::newRow("_rounded suffix") << "home_rounded" << "home" << filled;
    QTest::newRow("_outlined suffix") << "home_outlined" << "" << outlined;
    QTest::newRow("_outline falls back to the unfilled base") << "info_outline" << "" << outlined;
    QTest::newRow("digits form a ligature too") << "10k" << "10k" << filled;
    QTest::newRow("underscored name") << "push_pin" << "push_pin" << filled;
    QTest::newRow("letters in either case, as the fonts read them") << "Push_PIN" << "push_pin" << filled;
}

void TestTheme::iconNamesResolveThroughLigatures()
{
    QFETCH(QString, name);
    QFETCH(QString, same);
    QFETCH(QString, family);
    const IconGlyph glyph = resolveIcon(name);
    // Validity comes first, since the family and index of an unresolved icon would say nothing
    // useful.
    QVERIFY(glyph.isValid());
    QCOMPARE(glyph.family, family);
    if (!same.isEmpty())
        QCOMPARE(glyph.index, resolveIcon(same).index);
}

void TestTheme::iconTableNamesTheFontsCodePoints_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("code");
    // The code points the icon package's own ligatures give these names.
    const std::pair<const char *, uint> known[] = {
        {"home", 0xE88A}, {"settings", 0xE8B8}, {"push_pin", 0xF10D}, {"10k", 0xE951}, {"delete", 0xE872},
        {"favorite", 0xE87D}, {"storefront", 0xEA12}, {"folder", 0xE2C7}, {"library_music", 0xE030},
        {"account_balance_wallet", 0xE850}, {"lightbulb", 0xE0F0}, {"mail", 0xE0BE}, {"event", 0xE24F},
        {"grass", 0xF205}, {"sentiment_satisfied_alt", 0xE0ED},
        {"signal_cellular_connected_no_internet_0_bar", 0xF0AC}, {"zoom_out_map", 0xE56B}};
    for (const auto &[name, code] : known)
        QTest::newRow(name) << QString::fromLatin1(name) << code;
}

// The name table gives each name its code point, and both fonts draw a glyph there (the fonts
// keep only what their character maps reach).
void TestTheme::iconTableNamesTheFontsCodePoints()
{
    QFETCH(QString, name);
    QFETCH(uint, code);
    // The style is given as an argument here, while the names carry no suffix, so one name must
    // reach the same code point in the filled and in the outlined font.
    for (const IconStyle style : {IconStyle::Rounded, IconStyle::Outlined}) {
        const IconGlyph glyph = resolveIcon(name, style);
        QVERIFY(glyph.isValid());
        QCOMPARE(uint(glyph.code), code);
        QFont font(glyph.family);
        // A single family and no font merging keep Qt from quietly taking the glyph from some
        // other font. The family name of the raw font is then checked, because matching could
        // still have picked a substitute.
        font.setFamilies({glyph.family});
        font.setPixelSize(24);
        font.setStyleStrategy(QFont::NoFontMerging);
        const QRawFont raw = QRawFont::fromFont(font);
        QCOMPARE(raw.familyName(), glyph.family);
        // The code is the character and the index is the glyph's place in this font. An index that
        // leads to an empty outline would draw nothing, even though the name resolved.
        QVERIFY(!raw.pathForGlyph(glyph.index).isEmpty());
    }
}

void TestTheme::iconsRenderCentredAndDistinct()
{
    const QColor white(Qt::white);
    const QImage home = iconPixmap(QStringLiteral("home"), 48, white).toImage();
    const QImage gear = iconPixmap(QStringLiteral("settings"), 48, white).toImage();
    // A floor of 200 out of 48 * 48 = 2304 pixels rules out an empty or nearly empty picture,
    // without tying the test to the exact shape.
    QVERIFY(opaqueCount(home) > 200);
    QVERIFY(opaqueCount(gear) > 200);
    QVERIFY(home != gear);
    QVERIFY(resolveIcon(QStringLiteral("home")).index != resolveIcon(QStringLiteral("settings")).index);
    // The filled and the outlined forms differ.
    const QImage outline = iconPixmap(QStringLiteral("home"), 48, white, 1.0, IconStyle::Outlined).toImage();
    // The outlined house has a hollow body, so it must cover fewer pixels than the filled one; two
    // equal pictures would mean that the style argument had no effect.
    QVERIFY(opaqueCount(outline) < opaqueCount(home));

    // The glyph sits inside the em square, centred (the gear is symmetric).
    const QRect box = opaqueBounds(gear);
    QVERIFY(QRect(0, 0, 48, 48).contains(box));
    QVERIFY(box.left() > 0 && box.top() > 0 && box.right() < 47 && box.bottom() < 47);
    // Compares the free columns on both sides: with left 4 and right 43, both margins are 4. One
    // pixel of difference is allowed for antialiasing and rounding.
    QVERIFY(qAbs(box.left() - (47 - box.right())) <= 1);
    QVERIFY(qAbs(box.top() - (47 - box.bottom())) <= 1);

    // Painted in the requested colour.
    const QImage gold = iconPixmap(QStringLiteral("settings"), 48, color(ColorRole::Gold)).toImage();
    // Goes down the middle column until it meets a fully opaque pixel. Edge pixels are partly
    // transparent, which makes their colour inexact, so they are passed over. The box measured on
    // the white gear fits, as the icon and size are the same. If no solid pixel is found, the
    // alpha check below fails first.
    QColor px(0, 0, 0, 0);
    for (int y = box.top(); y <= box.bottom() && px.alpha() < 255; ++y)
        px = QColor::fromRgba(gold.pixel(box.center().x(), y));
    QCOMPARE(px.alpha(), 255);
    QCOMPARE(px.rgb(), color(ColorRole::Gold).rgb());
}

void TestTheme::unknownIconDrawsNothing()
{
    // Three ways of not being an icon: a well-formed but unknown name, an empty string and a
    // single letter.
    QVERIFY(!hasIcon(QStringLiteral("not_an_icon_name")));
    QVERIFY(!hasIcon(QString()));
    QVERIFY(!hasIcon(QStringLiteral("a")));
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Without the fill, the count at the end could find
    // opacity that nobody painted.
    img.fill(Qt::transparent);
    QPainter p(&img);
    // Painting an unknown name reports false and must leave the picture untouched, so a caller can
    // rely on the return value to tell that nothing was drawn.
    QVERIFY(!paintIcon(p, QRectF(0, 0, 32, 32), QStringLiteral("not_an_icon_name"), Qt::white));
    p.end();
    QCOMPARE(opaqueCount(img), 0);
}

void TestTheme::shadowFallsBelowTheBoxAndFades()
{
    QImage img(300, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // The box covers y from 60 to 160, and the probes go down its middle column, x = 150, far from
    // the rounded corners. Rows 170 and 50 both lie 10 pixels outside the box, so a difference
    // between them comes from the offset alone.
    const QRectF box(100, 60, 100, 100);
    paintBoxShadow(p, box, 20, kCardShadow.at(0));
    p.end();
    auto alphaAt = [&](int x, int y) { return qAlpha(img.pixel(x, y)); };
    // Offset 16 down: more shadow just below the box than just above it.
    QVERIFY(alphaAt(150, 170) > alphaAt(150, 50));
    // Fades with distance, and is gone past its extent.
    QVERIFY(alphaAt(150, 175) > alphaAt(150, 200));
    // extent() says how far the shadow reaches beyond the box on each side. The probe is two rows
    // further down, so that rounding of the last row does not matter.
    const QMarginsF extent = kCardShadow.at(0).extent();
    QCOMPARE(alphaAt(150, int(box.bottom() + extent.bottom()) + 2), 0);
    // Under the middle of the box it reaches the colour's own opacity (40 %).
    QVERIFY(qAbs(alphaAt(150, 120) - 102) <= 3);
}

void TestTheme::shadowNinePatchMatchesTheWholeImage_data()
{
    // The rows vary what decides how a shadow can be cut up: boxes long in both directions, in
    // one, or barely long enough, then a full circle (radius 28 on a 56 pixel box), no blur, both
    // signs of spread, and fractional sizes and positions.
    QTest::addColumn<QSizeF>("box");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<BoxShadow>("shadow");
    QTest::addColumn<QPointF>("shift");
    const BoxShadow black = kCardShadow.at(0);
    const BoxShadow gold = kCardShadow.at(1);
    const BoxShadow glow = theme().goldGlow();
    QTest::newRow("card, large") << QSizeF(520, 340) << 20.0 << black << QPointF();
    QTest::newRow("card gold spread, large") << QSizeF(520, 340) << 20.0 << gold << QPointF();
    QTest::newRow("card, wide and low") << QSizeF(700, 90) << 20.0 << black << QPointF();
    QTest::newRow("card, narrow and tall") << QSizeF(80, 600) << 20.0 << gold << QPointF();
    QTest::newRow("card, just long enough") << QSizeF(157, 157) << 20.0 << black << QPointF();
    QTest::newRow("gold button glow") << QSizeF(320, 56) << 20.0 << glow << QPointF();
    QTest::newRow("fab, round") << QSizeF(56, 56) << 28.0 << BoxShadow{QColor(0, 0, 0, 115), QPointF(0, 4), 10, 0} << QPointF();
    QTest::newRow("no blur") << QSizeF(300, 200) << 12.0 << BoxShadow{QColor(0, 0, 0, 200), QPointF(2, 3), 0, 4} << QPointF();
    // A box at a fractional position, like the robot's ground shadow.
    QTest::newRow("fractional position") << QSizeF(120.4, 19.2) << 9.6
                                         << BoxShadow{QColor(0, 0, 0, 38), QPointF(0, 0), 8, 2} << QPointF(0.4, 0.6);
    QTest::newRow("fractional, half pixels") << QSizeF(300.5, 80.5) << 20.0 << black << QPointF(0.5, 0.5);
}

// The nine-patch is an optimisation only: every pixel equals the shadow rendered in one piece.
void TestTheme::shadowNinePatchMatchesTheWholeImage()
{
    QFETCH(QSizeF, box);
    QFETCH(qreal, radius);
    QFETCH(BoxShadow, shadow);
    QFETCH(QPointF, shift);
    // Two pixels more than the shadow needs on each side, so that neither way of painting is
    // clipped by the image edge, and stray pixels just outside the shadow would be seen.
    const QMarginsF reach = shadow.extent() + QMarginsF(2, 2, 2, 2);
    const QRectF at(QPointF(reach.left(), reach.top()) + shift, box);
    // The extra pixel makes room for the shift, which moves the box by up to 0.6 pixels right and
    // down without changing its size.
    const QSize size = at.marginsAdded(reach).size().toSize() + QSize(1, 1);
    QImage pieces(size, QImage::Format_ARGB32_Premultiplied);
    QImage whole(size, QImage::Format_ARGB32_Premultiplied);
    pieces.fill(Qt::transparent);
    whole.fill(Qt::transparent);
    {
        // Each painter lives in its own block, so it has finished with its image before the pixels
        // are compared.
        QPainter p(&pieces);
        p.setRenderHint(QPainter::Antialiasing);  // as cards paint
        paintBoxShadow(p, at, radius, shadow);
    }
    {
        // The antialiasing hint is left off here on purpose of comparison: the painted shadow has
        // to come out the same whether or not the caller has set it.
        QPainter p(&whole);
        paintBoxShadowWhole(p, at, radius, shadow);
    }
    int differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (pieces.pixel(x, y) != whole.pixel(x, y) && differing++ == 0)
                first = QPoint(x, y);
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, first at %2,%3")
                                            .arg(differing).arg(first.x()).arg(first.y())));
    // Two blank images would also be equal, so this makes sure that a shadow was painted at all.
    QVERIFY(opaqueCount(whole) > 0);
}

void TestTheme::shadowCacheStaysWithinItsBudget()
{
    // The cache is shared by the whole process and earlier tests have painted shadows, so it is
    // emptied before anything is measured.
    clearBoxShadowCache();
    QImage img(900, 700, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    // Cards of every size share the same two images.
    for (int w = 200; w <= 800; w += 37)
        for (int h = 180; h <= 600; h += 53)
            for (const BoxShadow &s : kCardShadow)
                paintBoxShadow(p, QRectF(60, 40, w, h), ThemeMetrics::cardRadius, s);
    // By now 17 widths, 8 heights and 2 shadows have made 272 paints. They must fit in 1 MiB
    // together, which at 4 bytes a pixel is the room of a single 512 by 512 image, so storing one
    // image per box size would not pass.
    const std::size_t cards = boxShadowCacheBytes();
    QVERIFY(cards > 0);
    QVERIFY2(cards < 1024 * 1024, qPrintable(QString::number(cards)));
    // Boxes too small to stretch get images of their own; the cache never passes its budget.
    for (int w = 20; w < 140; w += 3)
        for (int h = 20; h < 140; h += 7)
            paintBoxShadow(p, QRectF(60, 40, w, h), 8, BoxShadow{QColor(0, 0, 0, 90), QPointF(0, 6), 24, 0});
    // The small boxes come in 40 widths and 18 heights, 720 sizes in all. The limit is the cache's
    // own constant, so the check follows if the budget is changed.
    QVERIFY(boxShadowCacheBytes() <= kBoxShadowCacheBudget);
    p.end();
    clearBoxShadowCache();
    QCOMPARE(boxShadowCacheBytes(), std::size_t(0));
}

// Creates the QApplication that qApp and the widgets need, then runs the tests. The moc file is
// included below because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestTheme)
#include "test_theme.moc"
