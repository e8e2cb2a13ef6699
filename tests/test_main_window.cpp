// The application executable's window and presence: the window's size rule, the close button that
// never closes, the start-up order (channel before the app's entry point), the menu-bar item's
// menu, bringing the window back, quitting, and the messages of later launches.

#include "engine/host_context.h"
#include "host/app_delegate.h"
#include "host/host_app.h"
#include "host/main_window.h"
#include "tests/support/fake_host_platform.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using tavik::AppDelegate;
using tavik::HostApp;
using tavik::MainWindow;
using tavik::testing::FakeHostPlatform;

namespace {

// Exercises the executable's shell in layers: the frame rule as plain arithmetic, a lone
// MainWindow, an AppDelegate attached to a window, and a whole HostApp over a fake platform. The
// windows are real Qt widgets, so tests that depend on what is on screen wait for exposure or
// activation first. Where a test must survive a quit request, a counter stands in for the way out;
// the two tests that really quit run the event loop under a guard timer. Messages of later
// launches go in through `command`, and both the reply and the window's state are checked.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Rounds position and size each on its own: y 84.9 with height 1245.2 becomes y 85 with height
// 1245. Expected frames must go through this before they are compared with a widget's integer
// geometry.
QRect rounded(const QRectF &r)
{
    return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frame_data()
    {
        QTest::addColumn<QRectF>("available");
        QTest::addColumn<QRectF>("expected");

        // The window takes 88% of each side and is centred: 1200 x 0.88 = 1056, which leaves (1200
        // - 1056) / 2 = 72 at the left; 800 x 0.88 = 704 leaves 48 above.
        QTest::newRow("1200 x 800") << QRectF(0, 0, 1200, 800) << QRectF(72, 48, 1056, 704);
        // 88% of 2560 is 2252.8, above the upper bound, so the width is 1700 and x is (2560 -
        // 1700) / 2 = 430. The height keeps its 88%.
        QTest::newRow("wide: width lowered to 1700") << QRectF(0, 0, 2560, 1415) << QRectF(430, 84.9, 1700, 1245.2);
        // 88% of 1024 is 901.12, below the lower bound, so the width rises to 1000 and 12 is left
        // on each side.
        QTest::newRow("small: width raised to 1000") << QRectF(0, 0, 1024, 743) << QRectF(12, 44.58, 1000, 653.84);
        // The area's own width wins over the lower bound: 792 would rise to 1000, but is cut to
        // 900, so x is 0.
        QTest::newRow("narrower than 1000: as wide as the area") << QRectF(0, 0, 900, 600) << QRectF(0, 36, 900, 528);
        // The area's origin is added after centring: (434 - 381.92) / 2 = 26.04, moved down by 16.
        // Leaving it out would put the window partly under the panel.
        QTest::newRow("1440 x 900 at scale 2, below a top panel")
            << QRectF(0, 16, 720, 434) << QRectF(0, 16 + 26.04, 720, 381.92);
        QTest::newRow("narrow second screen") << QRectF(1920, 0, 800, 600) << QRectF(1920, 36, 800, 528);
        // Only the width has bounds. 88% of 1900 is 1672, inside them, and the height follows the
        // area up to 2640.
        QTest::newRow("height never bounded") << QRectF(0, 0, 1900, 3000) << QRectF(114, 180, 1672, 2640);
        QTest::newRow("area below a top panel") << QRectF(1920, 32, 1920, 1048)
                                               << QRectF(1920 + 115.2, 32 + 62.88, 1689.6, 922.24);
    }
    void frame()
    {
        QFETCH(QRectF, available);
        QFETCH(QRectF, expected);
        const QRectF frame = tavik::mainWindowFrame(available);
        // The products have no exact binary form, hence a tolerance. Each part is checked alone so
        // that a failure prints the number that is off.
        QVERIFY2(qAbs(frame.x() - expected.x()) < 1e-6, qPrintable(QString::number(frame.x())));
        QVERIFY2(qAbs(frame.y() - expected.y()) < 1e-6, qPrintable(QString::number(frame.y())));
        QVERIFY2(qAbs(frame.width() - expected.width()) < 1e-6, qPrintable(QString::number(frame.width())));
        QVERIFY2(qAbs(frame.height() - expected.height()) < 1e-6, qPrintable(QString::number(frame.height())));
    }

    void placedOnItsScreen()
    {
        MainWindow window;
        window.placeOnScreen();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The full geometry is compared while the window is still hidden; once shown, only its
        // size is.
        QCOMPARE(window.geometry(), rounded(tavik::mainWindowFrame(QRectF(available))));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Showing keeps the size (the offscreen platform nudges a window that overhangs its small
        // screen back by its frame; the position on a real display is checked under Xvfb).
        QCOMPARE(window.size(), rounded(tavik::mainWindowFrame(QRectF(available))).size());
        QCOMPARE(window.windowTitle(), s("Tavik"));
    }

    void fitsASmallScreen_data()
    {
        QTest::addColumn<QRect>("available");
        // The null rectangle is a marker: this row uses the real primary screen through
        // placeOnScreen(), the others give their area to placeIn().
        QTest::newRow("the test screen") << QRect();
        QTest::newRow("1440 x 900 at scale 2") << QRect(0, 16, 720, 434);
        QTest::newRow("narrow second screen") << QRect(1920, 0, 800, 600);
        QTest::newRow("tiny") << QRect(0, 0, 480, 320);
    }
    void fitsASmallScreen()
    {
        // A content that asks for more room than the screen has: the window still lies inside the
        // screen's area, and can be made no larger than it.
        QFETCH(QRect, available);
        MainWindow window;
        auto *layout = new QVBoxLayout(window.contentParent());
        auto *content = new QWidget;
        // Wider than each area in the table. Through the layout this minimum would normally become
        // the window's own and push it past the screen.
        content->setMinimumSize(1100, 700);
        layout->addWidget(content);
        if (available.isNull()) {
            available = QGuiApplication::primaryScreen()->availableGeometry();
            // On a screen wide enough for the content the case would pass without testing
            // anything.
            QVERIFY2(available.width() < 1000, "the test screen is expected narrower than 1000");
            window.placeOnScreen();
        } else {
            window.placeIn(available);
        }
        QVERIFY2(available.contains(window.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(
                                                            window.x()).arg(window.y()).arg(window.width()).arg(window.height())));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Asked again after showing, because that is when the layout is activated and the
        // content's minimum could take hold.
        QVERIFY(window.minimumWidth() <= available.width());
        QVERIFY(window.minimumHeight() <= available.height());
        QVERIFY(window.width() <= available.width());
        QVERIFY(window.height() <= available.height());
    }

    void closeButtonHidesOrMinimises_data()
    {
        QTest::addColumn<bool>("canHide");
        QTest::newRow("with a way back: hidden") << true;
        QTest::newRow("without one: minimised") << false;
    }
    void closeButtonHidesOrMinimises()
    {
        QFETCH(bool, canHide);
        // Goes null if the window is destroyed. With WA_DeleteOnClose an accepted close would
        // delete the window, so a pointer that is still set shows the close was really refused.
        QPointer<MainWindow> window = new MainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setCanHide([canHide]() { return canHide; });
        auto *label = new QLabel(s("contenido"), window->contentParent());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!window->close());
        QCoreApplication::processEvents();
        QVERIFY(!window.isNull());
        // Qt counts a minimised window as visible, so the two checks agree: hidden gives false and
        // false, minimised gives true and true.
        QCOMPARE(window->isVisible(), !canHide);
        QCOMPARE(window->isMinimized(), !canHide);
        QCOMPARE(label->text(), s("contenido"));
        // The window has no parent and has refused to close, so the test must free it.
        delete window;
    }

    void startUpOrder()
    {
        FakeHostPlatform platform;
        bool entryRan = false;
        // Lets the entry point reach its host. It is filled after construction and before start(),
        // which is enough only because the entry point runs inside start() and not in the
        // constructor.
        HostApp *hostSeen = nullptr;
        HostApp host(platform, [&](const engine::HostContext &context) {
            entryRan = true;
            // The channel is served and the window sized before the app's entry point runs.
            [&]() {
                // A failed check does a bare `return`, which would not fit a lambda that returns
                // bool; the inner lambda returns nothing. The entry point still returns true then,
                // and the failure stays recorded.
                QVERIFY(context.registry && context.registry->hasHandler(engine::kWorkspaceChannel));
                QVERIFY(context.windowManager);
                QCOMPARE(context.contentParent, hostSeen->window()->contentParent());
                const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
                QCOMPARE(hostSeen->window()->geometry(), rounded(tavik::mainWindowFrame(QRectF(available))));
                // Showing the window and installing the status item come after the entry point, so
                // the content is in place before anything is seen.
                QVERIFY(!hostSeen->window()->isVisible());
                QVERIFY(!hostSeen->delegate()->statusItem());
            }();
            // The content parent owns the label, which keeps it alive after the entry point
            // returns and lets findChild reach it below.
            new QLabel(s("Tavik"), context.contentParent);
            return true;
        });
        hostSeen = &host;
        host.start();
        QVERIFY(entryRan);
        QVERIFY(host.window()->isVisible());
        QVERIFY(host.delegate()->statusItem());
        QCOMPARE(host.window()->contentParent()->findChild<QLabel *>()->text(), s("Tavik"));

        // The app's calls reach the host's channel.
        std::optional<engine::MethodReply> reply;
        host.registry()->send(engine::kWorkspaceChannel, s("accesibilidad"), {},
                              [&reply](const engine::MethodReply &r) { reply = r; });
        QTRY_VERIFY(reply.has_value());
        QCOMPARE(reply->value, QVariant(true));
    }

    // The audio system is asked about only once the window's first frame is out: the link may
    // open, and ask, before it.
    void audioWaitsForTheFirstFrame()
    {
        FakeHostPlatform platform;
        HostApp host(platform, {});
        host.start();
        // Must be read straight after start(), before the event loop runs and a first frame can
        // release the hold.
        QVERIFY(platform.audioHeld);
        QVERIFY(QTest::qWaitForWindowExposed(host.window()));
        QTRY_VERIFY(!platform.audioHeld);
    }

    void menuBarItem()
    {
        MainWindow window;
        AppDelegate delegate(&window, []() {});
        delegate.instalarIconoDeBarra();
        QVERIFY(delegate.statusItem());
        QCOMPARE(delegate.statusItem()->contextMenu(), delegate.menu());
        QCOMPARE(delegate.statusItem()->toolTip(), s("Tavik"));
        QVERIFY(!delegate.statusItem()->icon().isNull());
        // The separator is an action too and counts as one of the three, so the quit entry is at
        // index 2.
        const QList<QAction *> entries = delegate.menu()->actions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->text(), s("Abrir Tavik"));
        QVERIFY(entries[0]->shortcut().isEmpty());
        QVERIFY(entries[1]->isSeparator());
        QCOMPARE(entries[2]->text(), s("Salir de Tavik"));
        QCOMPARE(entries[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // Ctrl+Q also works inside the window.
        QVERIFY(window.actions().contains(entries[2]));

        // Installing again replaces the item; there is still one menu with the same entries.
        delegate.instalarIconoDeBarra();
        QCOMPARE(delegate.menu()->actions().size(), 3);
    }

    void abrirBringsTheWindowBack()
    {
        MainWindow window;
        AppDelegate delegate(&window, []() {});
        delegate.instalarIconoDeBarra();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The entry has to undo three states in turn: hidden, minimised, and minimised from
        // maximised.
        window.hide();
        delegate.accionAbrir()->trigger();
        QVERIFY(window.isVisible());
        window.showMinimized();
        QVERIFY(window.isMinimized());
        delegate.accionAbrir()->trigger();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        // A maximised window comes back maximised.
        window.showMaximized();
        // Minimising keeps the maximised flag next to the new one. Restoring with showNormal()
        // would clear both and bring back a smaller window.
        window.showMinimized();
        delegate.accionAbrir()->trigger();
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isMaximized());
        // Again while visible: still the one window, visible.
        delegate.reabrir();
        QVERIFY(window.isVisible());
        QCOMPARE(QApplication::topLevelWidgets().count(&window), 1);
    }

    void salirEndsTheEventLoopThoughTheWindowRefusesToClose()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppDelegate delegate(&window);  // the real way out
        delegate.instalarIconoDeBarra();
        // Queued so that it fires inside exec(); an exit requested before the loop starts would
        // have no effect on it.
        QTimer::singleShot(0, &delegate, [&delegate]() { delegate.accionSalir()->trigger(); });
        QTimer guard;
        guard.setSingleShot(true);
        // If the quit were swallowed, exec() would never return. The guard ends it after five
        // seconds with 7, so the comparison with 0 fails instead of the run hanging.
        QObject::connect(&guard, &QTimer::timeout, &window, []() { QCoreApplication::exit(7); });
        guard.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(window.isVisible());
    }

    void otherQuitRequestsEndTheApplication()
    {
        // The session ending or any other part asking the application to quit: the window's refusal
        // to close must not cancel it.
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppDelegate delegate(&window);
        delegate.instalarIconoDeBarra();
        // In Qt 6 quit() first asks the windows to close and gives up if one refuses, unlike
        // exit(), which ends the loop directly.
        QTimer::singleShot(0, &delegate, []() { QCoreApplication::quit(); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &window, []() { QCoreApplication::exit(7); });
        guard.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    void ctrlQInTheWindowQuits()
    {
        MainWindow window;
        int terminated = 0;
        // The status item is deliberately not installed here: the shortcut must work from the
        // delegate's construction alone, also where there is no tray.
        AppDelegate delegate(&window, [&terminated]() { ++terminated; });
        window.show();
        window.activateWindow();
        // Qt delivers a window shortcut only to the active window, so the key has to wait for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(terminated, 1);
    }

    void laterLaunches_data()
    {
        QTest::addColumn<bool>("testControl");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("answer");

        QTest::newRow("show") << false << QByteArray("show") << QByteArray("ok");
        QTest::newRow("show, test control") << true << QByteArray("show") << QByteArray("ok");
        // This row and the next two are commands that exist only under test control. Without it
        // they get the same answer as garbage, which does not reveal that they exist.
        QTest::newRow("quit refused outside tests") << false << QByteArray("quit") << QByteArray("unknown");
        QTest::newRow("close refused outside tests") << false << QByteArray("close") << QByteArray("unknown");
        QTest::newRow("report refused outside tests") << false << QByteArray("report") << QByteArray("unknown");
        QTest::newRow("garbage") << true << QByteArray("rm -rf /") << QByteArray("unknown");
        QTest::newRow("empty") << true << QByteArray() << QByteArray("unknown");
    }
    void laterLaunches()
    {
        QFETCH(bool, testControl);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, answer);
        FakeHostPlatform platform;
        int terminated = 0;
        HostApp host(platform, {}, testControl, [&terminated]() { ++terminated; });
        host.start();
        // Starts hidden, so that visibility afterwards tells whether the message brought the
        // window back.
        host.window()->hide();
        QCOMPARE(host.command(message), answer);
        QCoreApplication::processEvents();
        QCOMPARE(host.window()->isVisible(), message == "show");
        // Read after events have run, so a quit that was refused but still queued would be
        // counted.
        QCOMPARE(terminated, 0);
    }

    void testControlMessages()
    {
        FakeHostPlatform platform;
        int terminated = 0;
        HostApp host(platform, {}, true, [&terminated]() { ++terminated; });
        host.start();
        QVERIFY(QTest::qWaitForWindowExposed(host.window()));
        // Taken after exposure, since showing may move the window and the report gives where it is
        // now.
        const QRect geometry = host.window()->geometry();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const auto text = [](const QRect &r) {
            return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toLatin1();
        };
        // The whole line is compared, so field order, separators and the 1/0 flags are part of the
        // format. The last field depends on the test platform having no tray.
        QCOMPARE(host.command("report"), "visible=1 minimized=0 geometry=" + text(geometry) + " available=" + text(available)
                                             + " tray=0");
        // No tray here: the close button minimises so the window stays reachable.
        QCOMPARE(host.command("close"), QByteArray("ok"));
        QVERIFY(host.window()->isMinimized());
        QVERIFY(host.command("report").startsWith("visible=1 minimized=1 "));
        QCOMPARE(host.command("show"), QByteArray("ok"));
        QVERIFY(!host.window()->isMinimized());
        // "quit" answers first, then quits through the menu's entry.
        QCOMPARE(host.command("quit"), QByteArray("ok"));
        // The caller needs its answer before the process goes, so nothing may have ended yet; the
        // retrying check below then runs the loop until the quit arrives, once.
        QCOMPARE(terminated, 0);
        QTRY_COMPARE(terminated, 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
