// The connecting screen: its texts for each link state and robot name, the first connection
// attempt after the first frame, and the 2-second retry throttle under an injected clock.

#include "screens/connecting/connecting_model.h"
#include "screens/connecting/connecting_pulse.h"
#include "screens/connecting/connecting_screen.h"
#include "services/controller/tavik_controller.h"
#include "tests/support/screen_fixture.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

using namespace tavik;
using namespace tavik::testing;

// Tests the connecting screen from its plain functions up to the live widget. Texts, shown name,
// retry throttle and ring geometry are checked as values. The widget tests push link states
// through the fixture's fake device, wait for the controller or the screen to follow, and count
// connection attempts in connectCount. Time for the retry test comes from a manual clock, while
// the frame rate is measured in real time.
Q_DECLARE_METATYPE(tavik::ConnState)

namespace {

// Installs a manual clock for the test's lifetime.
struct ClockGuard {
    // The time is fixed, so elapsed time in a test is exactly what the test adds to it.
    ManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::LocalTime)};
    // The installed clock is a member of this guard, so the guard has to outlive whatever still
    // reads the current clock.
    ClockGuard() { Clock::setCurrent(&clock); }
    ~ClockGuard() { Clock::setCurrent(nullptr); }
};

}  // namespace

class TestConnectingScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }
    void texts_data();
    void texts();
    void nombreVisible_data();
    void nombreVisible();
    void throttle_data();
    void throttle();
    void firstFrameConnectsWhenDisconnected();
    void firstFrameLeavesAConnectingLinkAlone();
    void retryButtonIsThrottled();
    void followsTheLinkState();
    void extraButtonRunsItsAction();
    void pulse();
    void pulseFrameRate();
};

void TestConnectingScreen::texts_data()
{
    QTest::addColumn<ConnState>("conn");
    QTest::addColumn<bool>("remoto");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("frase");
    QTest::addColumn<bool>("pulso");
    QTest::addColumn<bool>("reintentar");
    const QString keep = QStringLiteral("Manteniendo el enlace con tu robot.");
    // The robot's name goes into the title while scanning; the connecting title leaves it out.
    QTest::newRow("scanning") << ConnState::scanning << true << QStringLiteral("Buscando a Rocco") << keep << true << false;
    QTest::newRow("connecting") << ConnState::connecting << true << QStringLiteral("Conectando…") << keep << true << false;
    QTest::newRow("disconnected, internet")
        << ConnState::disconnected << true << QStringLiteral("Sin conexión")
        << QStringLiteral("No se pudo alcanzar a Rocco por internet. Revisa que esté encendido y con WiFi.") << false << true;
    // Same state as the row above: remoto changes the sentence alone, from internet and WiFi to
    // being switched on and close by.
    QTest::newRow("disconnected, nearby")
        << ConnState::disconnected << false << QStringLiteral("Sin conexión")
        << QStringLiteral("No se pudo enlazar con Rocco. Asegúrate de que esté encendido y cerca.") << false << true;
    // Retry is not simply the opposite of the pulse: a connected link has both off, even though it
    // shares the disconnected texts.
    QTest::newRow("connected: other state, no retry")
        << ConnState::connected << true << QStringLiteral("Sin conexión")
        << QStringLiteral("No se pudo alcanzar a Rocco por internet. Revisa que esté encendido y con WiFi.") << false << false;
}

void TestConnectingScreen::texts()
{
    QFETCH(ConnState, conn);
    QFETCH(bool, remoto);
    QFETCH(QString, titulo);
    QFETCH(QString, frase);
    QFETCH(bool, pulso);
    QFETCH(bool, reintentar);
    const ConnectingTextos t = ConnectingModel::textos(conn, QStringLiteral("Rocco"), remoto);
    QCOMPARE(t.titulo, titulo);
    QCOMPARE(t.frase, frase);
    QCOMPARE(t.pulsoActivo, pulso);
    QCOMPARE(t.reintentar, reintentar);
}

void TestConnectingScreen::nombreVisible_data()
{
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("robotId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Each of the next rows blanks the winner of the one before, which pins the order: device id,
    // robot id, name, then the fixed text.
    QTest::newRow("device id first") << QStringLiteral("tavik-0a1b2c") << QStringLiteral("d9b4") << QStringLiteral("Rocco")
                                     << QStringLiteral("tavik-0a1b2c");
    QTest::newRow("then the robot id") << QString() << QStringLiteral("d9b4") << QStringLiteral("Rocco") << QStringLiteral("d9b4");
    QTest::newRow("then the name") << QString() << QString() << QStringLiteral("Rocco") << QStringLiteral("Rocco");
    QTest::newRow("nothing") << QString() << QString() << QString() << QStringLiteral("tu Tavik");
}

void TestConnectingScreen::nombreVisible()
{
    QFETCH(QString, deviceId);
    QFETCH(QString, robotId);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    DeviceStatus s;
    s.deviceId = deviceId;
    s.name = name;
    QCOMPARE(ConnectingModel::nombreVisible(s, robotId), shown);
}

void TestConnectingScreen::throttle_data()
{
    QTest::addColumn<QList<qint64>>("pressesMs");  // times of the presses, from a start
    QTest::addColumn<QList<bool>>("accepted");
    QTest::newRow("first always") << QList<qint64>{0} << QList<bool>{true};
    QTest::newRow("twice at once") << QList<qint64>{0, 0} << QList<bool>{true, false};
    // Together with the next row this pins the limit: 1999 ms is refused and exactly 2000 ms is
    // accepted.
    QTest::newRow("1.999 s later") << QList<qint64>{0, 1999} << QList<bool>{true, false};
    QTest::newRow("2 s later") << QList<qint64>{0, 2000} << QList<bool>{true, true};
    // 2500 is accepted because it is 2500 ms after 0; counted from the refused press at 1500 it
    // would be only 1000 ms. From 2500 on, 3000 and 4499 are 500 and 1999 ms later and refused,
    // and 4500 is 2000 ms later and accepted.
    QTest::newRow("counted from the last accepted")
        << QList<qint64>{0, 1500, 2500, 3000, 4499, 4500} << QList<bool>{true, false, true, false, false, true};
    // A press an hour before the last accepted one is taken, so setting the clock back cannot lock
    // the button for that hour. It also becomes the new reference: the third press is 1000 ms
    // after it and refused.
    QTest::newRow("clock set back") << QList<qint64>{0, -3600000, -3599000} << QList<bool>{true, true, false};
}

void TestConnectingScreen::throttle()
{
    QFETCH(QList<qint64>, pressesMs);
    QFETCH(QList<bool>, accepted);
    const QDateTime start(QDate(2026, 3, 14), QTime(9, 0), Qt::LocalTime);
    // One throttle serves the whole row, since each verdict depends on the presses before it.
    RetryThrottle t;
    for (int i = 0; i < pressesMs.size(); ++i)
        QVERIFY2(t.aceptar(start.addMSecs(pressesMs[i])) == accepted[i], qPrintable(QString::number(i)));
}

void TestConnectingScreen::firstFrameConnectsWhenDisconnected()
{
    ScreenFixture s;
    QVERIFY(s.start());
    // The precondition of the test: with another link state the screen would have no reason to
    // connect.
    QCOMPARE(s.f.controller->status().conn, ConnState::disconnected);
    ConnectingScreen screen(s.ctx);
    QCOMPARE(s.f.device.connectCount, 0);  // not before the first frame
    screen.show();
    QTRY_COMPARE(s.f.device.connectCount, 1);
    // Once per screen.
    screen.hide();
    screen.show();
    // Gives a second attempt the chance to run; without this the count could be read too early and
    // pass.
    QCoreApplication::processEvents();
    QCOMPARE(s.f.device.connectCount, 1);
}

void TestConnectingScreen::firstFrameLeavesAConnectingLinkAlone()
{
    ScreenFixture s;
    QVERIFY(s.start());
    s.f.device.emitStatus(DeviceStatus{.conn = ConnState::connecting});
    // The controller has to know the state before the screen is built, or the screen could still
    // see a disconnected link and start an attempt.
    QTRY_COMPARE(s.f.controller->status().conn, ConnState::connecting);
    ConnectingScreen screen(s.ctx);
    screen.show();
    // Once the title has changed, the screen has taken in the state, so the zero below is not just
    // a screen that has yet to start.
    QTRY_COMPARE(screen.titleLabel()->text(), QStringLiteral("Conectando…"));
    QCoreApplication::processEvents();
    QCOMPARE(s.f.device.connectCount, 0);
}

void TestConnectingScreen::retryButtonIsThrottled()
{
    // Declared first and so destroyed last, after the screen and the fixture that may read the
    // clock.
    ClockGuard time;
    ScreenFixture s;
    QVERIFY(s.start());
    ConnectingScreen screen(s.ctx);
    screen.show();
    QTRY_COMPARE(s.f.device.connectCount, 1);  // the first attempt
    // The link reports down again: "Reintentar" is offered.
    s.f.device.emitStatus(DeviceStatus{.conn = ConnState::disconnected});
    QTRY_VERIFY(screen.retryButton()->isVisible());
    QCOMPARE(screen.retryButton()->accessibleName(), QStringLiteral("Reintentar"));

    // The manual clock has not moved since the automatic first attempt, so this click also shows
    // that the attempt does not start the throttle.
    QTest::mouseClick(screen.retryButton(), Qt::LeftButton);  // the first press is always taken
    QCOMPARE(s.f.device.connectCount, 2);
    // connect() reports the link as connecting: the button goes; presses come from the keyboard
    // or a stale click while it goes, and the throttle holds them all.
    QVERIFY(!screen.retry());
    // Brings the time to 1999 ms after the accepted click; the single millisecond added further
    // down reaches the 2000 that is accepted.
    time.clock.set(time.clock.now().addMSecs(1999));
    QVERIFY(!screen.retry());
    QCOMPARE(s.f.device.connectCount, 2);
    time.clock.set(time.clock.now().addMSecs(1));
    // The button is offered only while the link is down, so the state has to drop again before the
    // key press.
    s.f.device.emitStatus(DeviceStatus{.conn = ConnState::disconnected});
    QTRY_VERIFY(screen.retryButton()->isVisible());
    screen.retryButton()->setFocus();
    // The keyboard goes through the same throttle as the mouse, and at 2000 ms the press is
    // accepted.
    QTest::keyClick(screen.retryButton(), Qt::Key_Space);
    QCOMPARE(s.f.device.connectCount, 3);
}

void TestConnectingScreen::followsTheLinkState()
{
    ScreenFixture s;
    QVERIFY(s.start());
    ConnectingScreen screen(s.ctx);
    screen.show();
    // Waits out the automatic attempt first, so the connecting state it reports cannot arrive
    // after the states pushed below and replace them.
    QTRY_COMPARE(s.f.device.connectCount, 1);
    s.f.device.emitStatus(DeviceStatus{.conn = ConnState::scanning, .name = QString()});
    // The status carries no id and no name, so the title falls back to "tu Tavik".
    QTRY_COMPARE(screen.titleLabel()->text(), QStringLiteral("Buscando a tu Tavik"));
    QCOMPARE(screen.sentenceLabel()->text(), QStringLiteral("Manteniendo el enlace con tu robot."));
    QVERIFY(!screen.retryButton()->isVisible());
    QVERIFY(screen.pulse()->isActive());
    // Active follows the link state; animating also needs the widget to be visible, as pulse()
    // shows.
    QVERIFY(screen.pulse()->isAnimating());

    s.f.device.emitStatus(DeviceStatus{.conn = ConnState::disconnected, .name = QString(), .deviceId = QStringLiteral("tavik-0a1b2c")});
    QTRY_COMPARE(screen.titleLabel()->text(), QStringLiteral("Sin conexión"));
    // The device id now takes the place of the name, and a screen built with the context alone
    // uses the internet sentence.
    QCOMPARE(screen.sentenceLabel()->text(),
             QStringLiteral("No se pudo alcanzar a tavik-0a1b2c por internet. Revisa que esté encendido y con WiFi."));
    QVERIFY(screen.retryButton()->isVisible());
    QVERIFY(!screen.pulse()->isActive());
    QVERIFY(!screen.pulse()->isAnimating());
    // Without a label and an action there is no extra button at all, so callers have to check for
    // null.
    QVERIFY(!screen.accionButton());
}

void TestConnectingScreen::extraButtonRunsItsAction()
{
    ScreenFixture s;
    QVERIFY(s.start());
    int runs = 0;
    ConnectingScreen screen(s.ctx, false, QStringLiteral("Usar otro Tavik"), [&runs] { ++runs; });
    screen.show();
    QVERIFY(screen.accionButton());
    QCOMPARE(screen.accionButton()->label(), QStringLiteral("Usar otro Tavik"));
    QTest::mouseClick(screen.accionButton(), Qt::LeftButton);
    QCOMPARE(runs, 1);
}

void TestConnectingScreen::pulse()
{
    // Two rings half a cycle apart, growing from 60 to 120 and fading.
    QCOMPARE(ConnectingPulse::ringDiameter(0, 0), 60.0);
    // The second argument shifts the ring within its cycle: half of the growth from 60 to 120 is
    // 30, giving 90.
    QCOMPARE(ConnectingPulse::ringDiameter(0, 0.5), 90.0);
    // The phase wraps round: 0.75 + 0.5 = 1.25, which becomes 0.25, and 60 + 0.25 * 60 = 75.
    QCOMPARE(ConnectingPulse::ringDiameter(0.75, 0.5), 75.0);
    QCOMPARE(ConnectingPulse::ringOpacity(0, 0), 0.35);
    // Half of 0.35. The tolerance is there because the product need not be exact in floating
    // point.
    QVERIFY(qAbs(ConnectingPulse::ringOpacity(0.5, 0) - 0.175) < 1e-9);
    ConnectingPulse remote(true);
    ConnectingPulse nearby(false);
    QCOMPARE(remote.iconName(), QStringLiteral("wifi_off"));
    QCOMPARE(nearby.iconName(), QStringLiteral("bluetooth_disabled"));
    remote.setActive(true);
    nearby.setActive(true);
    QCOMPARE(remote.iconName(), QStringLiteral("wifi_find"));
    QCOMPARE(nearby.iconName(), QStringLiteral("bluetooth_searching"));
    // An icon is looked up by name, so this catches one that is missing from the icon set.
    for (const QString &icon : {QStringLiteral("wifi_find"), QStringLiteral("wifi_off"), QStringLiteral("bluetooth_searching"),
                                QStringLiteral("bluetooth_disabled")})
        QVERIFY2(hasIcon(icon), qPrintable(icon));
    QVERIFY(!remote.isAnimating());  // not visible
    remote.show();
    QTRY_VERIFY(remote.isAnimating());
    remote.hide();
    // Checked with no wait: hiding stops the animation within the call.
    QVERIFY(!remote.isAnimating());
}

namespace {

// Counts paint events and still draws through the base class, so the rate measured is that of the
// real drawing.
class CountingPulse : public ConnectingPulse {
public:
    using ConnectingPulse::ConnectingPulse;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        ConnectingPulse::paintEvent(event);
    }
};

}  // namespace

// While the owner waits, the rings grow at no more than 12 frames a second.
void TestConnectingScreen::pulseFrameRate()
{
    CountingPulse pulse(true);
    pulse.setActive(true);
    pulse.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pulse));
    QTRY_VERIFY(pulse.isAnimating());
    QElapsedTimer elapsed;
    // Reset once the window is exposed and the animation runs, so the paints of showing it do not
    // count.
    pulse.paints = 0;
    elapsed.start();
    QTest::qWait(1000);
    // qWait can overrun, so the limit is worked out from the time that really passed and not from
    // 1000.
    const qint64 ms = elapsed.elapsed();
    QVERIFY2(pulse.paints > 0, "the rings do not move");
    // The division rounds down and the interval can begin and end between frames; the 2 extra
    // paints make room for that and for a stray repaint.
    QVERIFY2(pulse.paints <= ms / ConnectingPulse::kFrameMs + 2, qPrintable(QString::number(pulse.paints)));
}

QTEST_MAIN(TestConnectingScreen)
#include "test_connecting_screen.moc"
