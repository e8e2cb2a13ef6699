// A process that uses the shared widgets without ever installing the theme (a tool, another
// test) still draws them with the bundled families.

#include "theme/fonts.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/styled_label.h"

#include <QApplication>
#include <QFontInfo>
#include <QTest>

using namespace tavik;

// Checks that a StyledLabel and a GoldButton get the bundled font families although nothing here
// applies the theme to the application. A data row passes a text role as an int, the test turns it
// into a TextStyle, and QFontInfo then reports the font really matched, where QFont would only
// repeat the family asked for.
class TestWidgetsFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void themedTextLoadsTheBundledFonts_data();
    void themedTextLoadsTheBundledFonts();
};

void TestWidgetsFonts::themedTextLoadsTheBundledFonts_data()
{
    QTest::addColumn<int>("role");
    QTest::newRow("Poppins title") << int(TextRole::SectionTitle);
    QTest::newRow("Inter body") << int(TextRole::BodyMedium);
    QTest::newRow("Roboto Mono") << int(TextRole::Mono);
}

void TestWidgetsFonts::themedTextLoadsTheBundledFonts()
{
    QFETCH(int, role);
    const TextStyle style = textStyle(TextRole(role));
    StyledLabel label(QStringLiteral("Tavik"), style);
    const QFontInfo info(label.font());
    QCOMPARE(info.family(), style.family);
    QCOMPARE(info.weight(), style.weight);

    GoldButton button(QStringLiteral("Guardar"), [] {});
    QCOMPARE(QFontInfo(button.font()).family(), familyPoppins());
    // Called last, so the widgets above cannot owe their fonts to this call.
    QVERIFY(loadBundledFonts().all());
}

QTEST_MAIN(TestWidgetsFonts)
#include "test_widgets_fonts.moc"
