// The fonts at start: the first screens' families are registered before the first frame, the
// Files editor's monospace only afterwards (or when the editor is opened first), each file once.
// A process of its own: every other test registers all the fonts at once.

#include "theme/fonts.h"
#include "theme/material_icon.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTest>

using namespace tavik;

class TestFontsFirstFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void monospaceWaitsForTheRest();
};

void TestFontsFirstFrame::monospaceWaitsForTheRest()
{
    QVERIFY(!QFontDatabase::families().contains(familyInter()));
    // Drawing an icon needs only the first screens' fonts.
    QVERIFY(resolveIcon(QStringLiteral("home")).isValid());
    const BundledFonts first = loadFirstFrameFonts();
    QVERIFY(first.poppins && first.inter && first.symbolsRounded && first.symbolsRoundedFilled);
    QVERIFY(!first.robotoMono);
    QStringList families = QFontDatabase::families();
    for (const QString &f : {familyPoppins(), familyInter(), familySymbolsRounded(), familySymbolsRoundedFilled()})
        QVERIFY2(families.contains(f), qPrintable(f));
    QVERIFY(!families.contains(familyRobotoMono()));

    const BundledFonts all = loadBundledFonts();
    QVERIFY2(all.all(), qPrintable(all.missing().join(QStringLiteral(", "))));
    families = QFontDatabase::families();
    QVERIFY(families.contains(familyRobotoMono()));
    // Asking again registers nothing new.
    const int count = families.size();
    QVERIFY(loadFirstFrameFonts().all());
    QVERIFY(loadBundledFonts().all());
    QCOMPARE(QFontDatabase::families().size(), count);
}

QTEST_MAIN(TestFontsFirstFrame)
#include "test_fonts_first_frame.moc"
