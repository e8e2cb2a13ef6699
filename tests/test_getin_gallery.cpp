// Renders the first-run, pairing, connecting and shell screens in each of their states, wide and
// narrow, to PNG under <build>/gallery/getin for review, and checks that each image was drawn.

#include "screens/connecting/connecting_screen.h"
#include "screens/pairing/vinculo_screen.h"
#include "screens/setup/desktop_setup_screen.h"
#include "screens/shell/desktop_shell.h"
#include "screens/shell/shell_nav_item.h"
#include "screens/shell/shell_sidebar.h"
#include "services/controller/tavik_controller.h"
#include "tests/support/screen_fixture.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/gold_button.h"
#include "widgets/tavik_text_field.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QTest>

#include <functional>

using namespace tavik;
using namespace tavik::testing;

namespace {

// The folder comes from TAVIK_TEST_BUILD_DIR; when the variable is unset or empty, the system's
// temporary folder takes its place, so the binary also runs by hand. Nothing is created here:
// save() makes the path before writing.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    return QDir(base).filePath(QStringLiteral("gallery/getin"));
}

// Saves the widget at `size` and checks that something was drawn on the dark page.
void save(QWidget &w, const QSize &size, const QString &name)
{
    // Sized before it is shown, so the first layout is already made for the size asked for. The
    // second round of events takes what the first one left queued, such as a repaint asked for by
    // a handler.
    w.resize(size);
    w.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QImage img = w.grab().toImage();
    // A check that fails in this helper returns from save() alone: the test is marked as failed,
    // but the caller goes on to its next picture.
    QVERIFY(QDir().mkpath(galleryDir()));
    const QString path = QDir(galleryDir()).filePath(name + QStringLiteral(".png"));
    QVERIFY2(img.save(path, "PNG"), qPrintable(path));
    // Samples one pixel in four along both axes: a 1200x800 image gives 300 x 200 = 60,000
    // samples. An empty page has one colour or a few, so at least nine different ones are asked
    // for.
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            colours.insert(img.pixel(x, y));
    QVERIFY2(colours.size() > 8, qPrintable(path));
}

}  // namespace

class TestGetinGallery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The theme belongs to the application, so it is applied once, before the first screen is
    // built. If this fails, QTest runs none of the pictures.
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }
    void setup();
    void pairing();
    void connecting();
    void shell();
};

void TestGetinGallery::setup()
{
    // Declared before the screens here and in the other tests, so it is destroyed after them: they
    // are built on its context.
    ScreenFixture s;
    QVERIFY(s.start());
    {
        DesktopSetupScreen screen(s.ctx);
        save(screen, QSize(1200, 800), QStringLiteral("setup_wide"));
        // The text stays in the same screen for both pictures that follow, the narrow one and the
        // short one.
        screen.idField()->setText(QStringLiteral("d9b4"));
        save(screen, QSize(460, 760), QStringLiteral("setup_narrow_typed"));
        save(screen, QSize(900, 540), QStringLiteral("setup_short_scrolls"));
    }
}

void TestGetinGallery::pairing()
{
    ScreenFixture s;
    QVERIFY(s.start());
    const QString device = QStringLiteral("tavik-0a1b2c");
    // The answer about the owner is put in place before the screen is built, because the screen
    // asks for it without being shown: the cases below wait for its mode before save() shows it.
    auto make = [&](const CannedAnswer &estado) {
        s.f.service.setAnswer("POST", QStringLiteral("/vinculo/estado"), estado);
        return std::make_unique<VinculoScreen>(s.ctx, device, [] {}, [] {});
    };
    {
        // With no answer coming there is no mode to wait for, so the picture is taken at once.
        auto screen = make(CannedAnswer::silence());
        save(*screen, QSize(1100, 760), QStringLiteral("pairing_cargando"));
    }
    {
        auto screen = make(CannedAnswer::json(nlohmann::ordered_json::object(), 500));
        // The answer arrives through the event loop, so the mode is polled instead of compared
        // once. Here an HTTP 500 with an empty object has to end in sinRed.
        QTRY_COMPARE(screen->modo(), VinculoModo::sinRed);
        save(*screen, QSize(1100, 760), QStringLiteral("pairing_sin_red"));
    }
    {
        auto screen = make(CannedAnswer::json({{"dueno", false}}));
        QTRY_COMPARE(screen->modo(), VinculoModo::crear);
        save(*screen, QSize(1100, 760), QStringLiteral("pairing_crear"));
        screen->pinField()->setText(QStringLiteral("4829"));
        screen->pin2Field()->setText(QStringLiteral("4829"));
        screen->emailField()->setText(QStringLiteral("ana@correo.co"));
        // Clicks whichever gold buttons the present mode shows. isVisibleTo() leaves out those
        // hidden inside the screen, which would belong to another mode.
        for (GoldButton *b : screen->findChildren<GoldButton *>())
            if (b->isVisibleTo(screen.get()))
                b->click();
        save(*screen, QSize(1100, 760), QStringLiteral("pairing_crear_error"));
        save(*screen, QSize(440, 640), QStringLiteral("pairing_crear_narrow"));
    }
    {
        auto screen = make(CannedAnswer::json({{"dueno", true}, {"email", "d***@x.co"}}));
        QTRY_COMPARE(screen->modo(), VinculoModo::entrar);
        save(*screen, QSize(1100, 760), QStringLiteral("pairing_entrar"));
        // Set after the screen has reached entrar and before the click, so that this click gets
        // the 429.
        s.f.service.setAnswer("POST", QStringLiteral("/vinculo/entrar"),
                              CannedAnswer::json({{"error", "bloqueado"}, {"segundos", 600}}, 429));
        screen->pinField()->setText(QStringLiteral("111111"));
        for (GoldButton *b : screen->findChildren<GoldButton *>())
            if (b->isVisibleTo(screen.get()))
                b->click();
        // The refusal comes back later than the click. Without this wait the picture could be
        // taken before the error text is there.
        QTRY_VERIFY(!screen->errorText().isEmpty());
        save(*screen, QSize(1100, 760), QStringLiteral("pairing_entrar_error"));
        // Silence replaces the refusal, so the second attempt stays pending and the busy state
        // holds while the picture is taken. busy() is checked without polling: the click itself
        // has to set it.
        s.f.service.setAnswer("POST", QStringLiteral("/vinculo/entrar"), CannedAnswer::silence());
        for (GoldButton *b : screen->findChildren<GoldButton *>())
            if (b->isVisibleTo(screen.get()))
                b->click();
        QVERIFY(screen->busy());
        save(*screen, QSize(1100, 760), QStringLiteral("pairing_entrar_busy"));
    }
    {
        auto screen = make(CannedAnswer::json({{"dueno", true}}));
        QTRY_COMPARE(screen->modo(), VinculoModo::entrar);
        s.f.service.setAnswer("POST", QStringLiteral("/vinculo/recuperar"), CannedAnswer::json({{"email", "a***@correo.co"}}));
        // Found by its accessible name, which must match to the letter. If that name changes,
        // nothing is clicked and the wait for codigo below runs out.
        for (QAbstractButton *b : screen->findChildren<QAbstractButton *>())
            if (b->accessibleName() == QStringLiteral("Olvidé el PIN"))
                b->click();
        QTRY_COMPARE(screen->modo(), VinculoModo::codigo);
        screen->codeField()->setText(QStringLiteral("482915"));
        save(*screen, QSize(1100, 820), QStringLiteral("pairing_codigo"));
    }
}

void TestGetinGallery::connecting()
{
    ScreenFixture s;
    QVERIFY(s.start());
    {
        ConnectingScreen screen(s.ctx);
        // Taken before any status is sent, so this is the screen as it starts.
        save(screen, QSize(1100, 720), QStringLiteral("connecting_disconnected"));
        s.f.device.emitStatus(DeviceStatus{.conn = ConnState::connecting});
        // Waits for the controller to hold the new state before drawing; a picture taken right
        // after emitStatus() could still show the previous one.
        QTRY_COMPARE(s.f.controller->status().conn, ConnState::connecting);
        save(screen, QSize(1100, 720), QStringLiteral("connecting_connecting"));
        s.f.device.emitStatus(DeviceStatus{.conn = ConnState::scanning, .deviceId = QStringLiteral("tavik-0a1b2c")});
        QTRY_COMPARE(s.f.controller->status().conn, ConnState::scanning);
        save(screen, QSize(1100, 720), QStringLiteral("connecting_scanning"));
    }
    {
        // Disconnected again, but now with a device id and before the second screen is built, so
        // that screen starts from this status instead of changing to it.
        s.f.device.emitStatus(DeviceStatus{.conn = ConnState::disconnected, .deviceId = QStringLiteral("tavik-0a1b2c")});
        QTRY_COMPARE(s.f.controller->status().conn, ConnState::disconnected);
        ConnectingScreen screen(s.ctx, false, QStringLiteral("Usar otro Tavik"), [] {});
        save(screen, QSize(1100, 720), QStringLiteral("connecting_nearby_with_action"));
        save(screen, QSize(380, 620), QStringLiteral("connecting_narrow"));
    }
}

void TestGetinGallery::shell()
{
    // A fixed time, 9:00, makes the age of a status the same on every run. The clock is set before
    // the fixture is built.
    ManualClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::LocalTime));
    Clock::setCurrent(&clock);
    ScreenFixture s;
    QVERIFY(s.start());
    auto push = [&](const DeviceStatus &st) {
        s.f.device.emitStatus(st);
        // Compares the whole status and not just the connection, so the battery, place and other
        // fields have arrived too before a shell is built.
        QTRY_COMPARE(s.f.controller->status(), st);
    };
    const DeviceStatus online{.conn = ConnState::connected, .battery = 82, .charging = true,
                              .firmware = QStringLiteral("2.0.3"), .name = QStringLiteral("Rocco"),
                              .mood = Mood::happy, .wifiConnected = true, .place = QStringLiteral("Bogotá"),
                              .atHome = true, .deviceId = QStringLiteral("tavik-0a1b2c"), .color = QStringLiteral("dorado"),
                              .ancsReady = true, .reportedAt = clock.now()};
    {
        push(online);
        DesktopShell shell(s.ctx);
        save(shell, QSize(1280, 820), QStringLiteral("shell_online"));
        // Focus goes to item 5 while 3 is selected, so that the two marks can be told apart in one
        // picture.
        shell.sidebar()->navItems()[5]->setFocus();
        shell.select(3);
        save(shell, QSize(1280, 820), QStringLiteral("shell_finanzas_selected"));
        save(shell, QSize(1000, 600), QStringLiteral("shell_height_600"));
        save(shell, QSize(1000, 500), QStringLiteral("shell_height_500"));
    }
    {
        DeviceStatus stale = online;
        // 3000 seconds are 50 minutes, so this status was reported at 8:10 on a clock that says
        // 9:00.
        stale.reportedAt = clock.now().addSecs(-3000);
        stale.mood = Mood::sleepy;
        stale.durmiendo = true;
        stale.place = QStringLiteral("Oficina de la calle 93 con carrera 11");
        stale.atHome = false;
        stale.color = QStringLiteral("blanco");
        push(stale);
        DesktopShell shell(s.ctx);
        save(shell, QSize(1280, 820), QStringLiteral("shell_stale_asleep_long_place"));
    }
    {
        // Designated initialisers must follow the order in which the fields are declared, so a new
        // one cannot go just anywhere. Those left out, such as mood and reportedAt, keep their
        // defaults.
        DeviceStatus down{.conn = ConnState::disconnected, .battery = 12, .charging = false,
                          .firmware = QString(), .updateAvailable = QStringLiteral("2.1.0"), .name = QString(),
                          .wifiConnected = false, .place = QString(), .ancsReady = false};
        push(down);
        DesktopShell shell(s.ctx);
        save(shell, QSize(1280, 820), QStringLiteral("shell_offline_low_battery_update"));
        save(shell, QSize(760, 900), QStringLiteral("shell_narrow"));
    }
    // The clock is a local variable, so the global pointer to it is cleared before the function
    // returns.
    Clock::setCurrent(nullptr);
}

QTEST_MAIN(TestGetinGallery)
#include "test_getin_gallery.moc"
