// The start's helper thread: it registers the first screens' fonts (and loads the secret store's
// library and the TLS backend) while the GUI thread builds the window. A GUI-thread call made
// meanwhile waits for it and finds the fonts registered, each file once.
// A process of its own: every other test registers the fonts on the GUI thread.

#include "app_entry.h"
#include "theme/fonts.h"
#include "theme/material_icon.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSslSocket>
#include <QTest>

using namespace tavik;

class TestStartupWarmUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fontsComeFromTheHelperOnce();
};

void TestStartupWarmUp::fontsComeFromTheHelperOnce()
{
    QVERIFY(!QFontDatabase::families().contains(familyInter()));
    int count = 0;
    {
        const StartupWarmUp warmUp;
        // At once, as start-up does: the helper is most likely registering right now.
        const BundledFonts first = loadFirstFrameFonts();
        QVERIFY(first.poppins && first.inter && first.symbolsRounded && first.symbolsRoundedFilled);
        QVERIFY(resolveIcon(QStringLiteral("home")).isValid());
        count = QFontDatabase::families().size();
    }
    // The helper is done: it registered nothing after the GUI thread's call, and not the
    // Files editor's monospace.
    const QStringList families = QFontDatabase::families();
    QCOMPARE(families.size(), count);
    QVERIFY(!families.contains(familyRobotoMono()));
    QVERIFY(QSslSocket::supportsSsl());
    QVERIFY(loadBundledFonts().all());
}

QTEST_MAIN(TestStartupWarmUp)
#include "test_startup_warm_up.moc"
