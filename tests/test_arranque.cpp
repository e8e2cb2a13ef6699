// Start-up in process, over a real window and the fake service: the first page, the service
// graph, the root view and the foreground checks; a preferences store that cannot open, errors
// that escape asynchronous steps before and after start-up; the orders' four callbacks; and the
// gallery of the start-up error screen and the error view.

#include "app_entry.h"
#include "engine/window_manager.h"
#include "screens/root/error_view.h"
#include "screens/root/root_view.h"
#include "services/controller/tavik_controller.h"
#include "services/link/pc_link_service.h"
#include "services/mail/correo_popup.h"
#include "services/orders/pc_actions.h"
#include "services/pairing/vinculo.h"
#include "services/panels/panel_controller.h"
#include "startup/arranque.h"
#include "startup/startup_error_screen.h"
#include "theme/tavik_theme.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/fake_process_runner.h"
#include "tests/support/fake_secret_store.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/temp_preferences.h"
#include "tests/support/test_env.h"
#include "utils/desktop_nav.h"
#include "utils/unhandled.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

#include <unistd.h>

using namespace tavik;
using namespace tavik::testing;
using Json = nlohmann::ordered_json;

class TestArranque : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void noRobotIdShowsSetupAndOpensNoLink();
    void storedRobotAndTokenConnect();
    void silentSecretStoreDoesNotHoldStartUp();
    void firstScreenIsTheRightOne_data();
    void firstScreenIsTheRightOne();
    void unreachableLinkEndsTheWaitAtOnce_data();
    void unreachableLinkEndsTheWaitAtOnce();
    void waitForTheLinkShowsThePageBackground();
    void firstFrameReportNamesItsScreen();
    void failingPreferencesShowOnlyTheErrorScreen();
    void asyncErrorBeforeStartShowsTheErrorScreen();
    void asyncErrorAfterStartOnlyLogs();
    void throwingViewShowsTheErrorViewInItsPlace();
    void orderCallbacks();
    void screenOpensAfterTheAnswer();
    void windowShownCountsAsActive();
    void gallery();
};

namespace {

const QString kId = QStringLiteral("tavik-0a1b2c");

// The host's side: a window with a content area and its window manager, and start-up over them
// with test facilities.
struct App {
    TestEnv env;
    FakeService service;
    TempPreferences prefs;
    FakeSecretStore *secrets = nullptr;
    FakeUrlLauncher *urls = nullptr;
    std::unique_ptr<QWidget> window;
    QWidget *content = nullptr;
    std::unique_ptr<engine::WidgetWindowManager> wm;
    engine::ChannelRegistry registry;
    Arranque *arranque = nullptr;
    QString secretValue;
    FakeSecretStore::Silent secretsSilent = FakeSecretStore::Silent::none;
    std::optional<std::chrono::milliseconds> plazoSecretos;
    bool failPrefs = false;
    std::function<void(RootScreens &)> screens;
    // How long the first screen waits for the link (unset: start-up's own default).
    std::optional<std::chrono::milliseconds> esperaEnlace;
    // The names of the root screens built, in order.
    std::shared_ptr<QStringList> built = std::make_shared<QStringList>();

    App()
    {
        service.start();
        ServiceConfig::setCurrent(ServiceConfig{service.baseUrl(), QString()});
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        content = new QWidget(window.get());
        layout->addWidget(content);
        wm = std::make_unique<engine::WidgetWindowManager>(window.get());
    }
    ~App()
    {
        window.reset();
        ServiceConfig::setCurrent(ServiceConfig::fromEnvironment());
    }
    bool start()
    {
        ArranqueOpciones o;
        o.abrirPreferencias = [this]() -> std::unique_ptr<Preferences> {
            if (failPrefs)
                throw std::runtime_error("preferences unavailable");
            return prefs.reopen();
        };
        o.secretos = [this]() {
            auto s = std::make_unique<FakeSecretStore>();
            if (!secretValue.isEmpty())
                s->setValue(Vinculo::kSecretKey, secretValue);
            s->setSilent(secretsSilent);
            secrets = s.get();
            return s;
        };
        o.urls = [this]() {
            auto u = std::make_unique<FakeUrlLauncher>();
            urls = u.get();
            return u;
        };
        o.procesos = []() { return std::make_unique<FakeProcessRunner>(); };
        o.link.primeraEspera = std::chrono::milliseconds(20);
        o.link.esperaMaxima = std::chrono::milliseconds(20);
        o.chequeos.reintento = std::chrono::milliseconds(10);
        o.fadeMs = 0;
        if (esperaEnlace)
            o.esperaEnlace = *esperaEnlace;
        o.plazoSecretos = plazoSecretos;
        countBuilt(o.pantallas);
        if (screens)
            screens(o.pantallas);
        const bool ok = arrancarApp(engine::HostContext{&registry, wm.get(), content}, std::move(o));
        arranque = content->findChild<Arranque *>();
        window->show();
        return ok;
    }
    void countBuilt(RootScreens &s)
    {
        const auto counted = [order = built](const QString &name, ScreenFactory make) {
            return [order, name, make](AppContext &c, QWidget *parent) {
                order->append(name);
                return make(c, parent);
            };
        };
        s.setup = counted(QStringLiteral("setup"), s.setup);
        s.permisos = counted(QStringLiteral("permisos"), s.permisos);
        s.shell = counted(QStringLiteral("shell"), s.shell);
        s.connecting = counted(QStringLiteral("connecting"), s.connecting);
        s.pairing = [order = built, make = s.pairing](AppContext &c, QWidget *parent, const QString &id,
                                                      std::function<void()> noEsMio, std::function<void()> ahoraNo) {
            order->append(QStringLiteral("pairing"));
            return make(c, parent, id, std::move(noEsMio), std::move(ahoraNo));
        };
    }
    bool waitStarted() { return QTest::qWaitFor([this]() { return arranque->started() || arranque->failed(); }, 5000) && arranque->started(); }
    QString shown() const
    {
        // The root's choice, named like the empty pages of screens still to come.
        return arranque->root() && arranque->root()->current()
                   ? QStringLiteral("root-") + RootChoice::nombre(arranque->root()->choice().kind)
                   : QString();
    }
};

}  // namespace

void TestArranque::init()
{
    DesktopNav::instancia().reiniciar();
}

void TestArranque::noRobotIdShowsSetupAndOpensNoLink()
{
    App app;
    QVERIFY(app.start());
    // The first page is up before anything else happened.
    QVERIFY(!app.arranque->started());
    QVERIFY(app.arranque->host());
    QVERIFY(app.waitStarted());
    QCOMPARE(app.shown(), QStringLiteral("root-setup"));
    AppContext &c = app.arranque->context();
    QVERIFY(c.controller && c.vinculo && c.panel && c.link && c.device && c.actions && c.musica && c.permisos);
    QVERIFY(c.prefs && c.http && c.urls && c.processes && c.windowManager && c.channels && c.nav && c.clock);
    QVERIFY(c.organizer && c.workspace && c.correoWeb && c.mail && c.notifications && c.imagen);
    QCOMPARE(Vinculo::i(), c.vinculo);
    QTRY_VERIFY(c.controller->prefsLoaded());
    // The checks retry for the id meanwhile; nothing device-scoped goes out and no link opens.
    QTest::qWait(100);  // observation window for an absence
    QCOMPARE(app.service.linkConnectionCount(), 0);
    // Only the phone-notification catalogue, which names no robot, may be asked for.
    for (const auto &request : app.service.requests())
        QCOMPARE(request.path, QStringLiteral("/api/v1/notifications/catalog"));
}

void TestArranque::storedRobotAndTokenConnect()
{
    App app;
    app.prefs->setString(QStringLiteral("robotDeviceId"), kId);
    app.prefs->setInteger(QStringLiteral("permisosVersion"), 2);
    app.secretValue = QStringLiteral("{\"tavik-0a1b2c\":\"tok-1\"}");
    app.service.setGreeting([](const LinkHandshake &) {
        return QList<QByteArray>{QByteArray(R"({"t":"estado","estado":{"dev":"tavik-0a1b2c"}})")};
    });
    QVERIFY(app.start());
    QVERIFY(app.waitStarted());
    QVERIFY(app.service.waitForLinkCount(1));
    QCOMPARE(app.service.handshakes().first().header("Authorization"), QByteArray("Bearer tok-1"));
    QCOMPARE(app.service.handshakes().first().query.queryItemValue(QStringLiteral("device")), kId);
    QTRY_VERIFY(!app.service.requestsTo(QStringLiteral("/correo/popup")).isEmpty());
    QTRY_VERIFY(!app.service.requestsTo(QStringLiteral("/musica/pendiente")).isEmpty());
    QCOMPARE(app.service.requestsTo(QStringLiteral("/correo/popup")).first().header("Authorization"),
             QByteArray("Bearer tok-1"));
    // The pushed status connects: the shell shows.
    QTRY_COMPARE(app.shown(), QStringLiteral("root-shell"));
}

// A secret store that never answers holds start-up only for its bound: the token still kept in
// the old preference connects the link, and the preference keeps it.
void TestArranque::silentSecretStoreDoesNotHoldStartUp()
{
    App app;
    app.prefs->setString(QStringLiteral("robotDeviceId"), kId);
    app.prefs->setInteger(QStringLiteral("permisosVersion"), 2);
    const QString legacy = QStringLiteral("{\"tavik-0a1b2c\":\"tok-old\"}");
    app.prefs->setString(QStringLiteral("vinculo_tokens"), legacy);
    app.secretsSilent = FakeSecretStore::Silent::all;
    app.plazoSecretos = std::chrono::milliseconds(100);
    app.service.setGreeting([](const LinkHandshake &) {
        return QList<QByteArray>{QByteArray(R"({"t":"estado","estado":{"dev":"tavik-0a1b2c"}})")};
    });
    QVERIFY(app.start());
    QVERIFY(app.waitStarted());
    QVERIFY(app.service.waitForLinkCount(1));
    QCOMPARE(app.service.handshakes().first().header("Authorization"), QByteArray("Bearer tok-old"));
    QTRY_COMPARE(app.shown(), QStringLiteral("root-shell"));
    AppContext &c = app.arranque->context();
    QVERIFY(!c.vinculo->recordado());
    QCOMPARE(c.prefs->string(QStringLiteral("vinculo_tokens"), QString()), legacy);
}

void TestArranque::firstScreenIsTheRightOne_data()
{
    QTest::addColumn<bool>("robot");
    QTest::addColumn<bool>("token");
    QTest::addColumn<QStringList>("built");
    QTest::newRow("nothing stored") << false << false << QStringList{QStringLiteral("setup")};
    QTest::newRow("stored id, no token") << true << false << QStringList{QStringLiteral("pairing")};
    QTest::newRow("stored id and token") << true << true << QStringList{QStringLiteral("shell")};
}

// The first screen built, and so the first one drawn, is the one the stored state calls for:
// never the setup screen fading into the pairing screen, nor the connecting screen before the
// shell when the link answers at once. Nothing is drawn before it.
void TestArranque::firstScreenIsTheRightOne()
{
    QFETCH(bool, robot);
    QFETCH(bool, token);
    QFETCH(QStringList, built);
    App app;
    if (robot)
        app.prefs->setString(QStringLiteral("robotDeviceId"), kId);
    app.prefs->setInteger(QStringLiteral("permisosVersion"), 2);
    if (token)
        app.secretValue = QStringLiteral("{\"tavik-0a1b2c\":\"tok-1\"}");
    app.service.setGreeting([](const LinkHandshake &) {
        return QList<QByteArray>{QByteArray(R"({"t":"estado","estado":{"dev":"tavik-0a1b2c"}})")};
    });
    QVERIFY(app.start());
    QVERIFY(app.arranque->host()->isHidden());
    QVERIFY(app.waitStarted());
    QVERIFY(app.arranque->host()->isVisible());
    QCOMPARE(*app.built, built);
    QCOMPARE(app.arranque->root()->current()->isVisible(), true);
    QTest::qWait(100);  // observation window: no other screen follows
    QCOMPARE(*app.built, built);
    if (token)
        QCOMPARE(app.service.linkConnectionCount(), 1);
    if (!robot)
        QCOMPARE(app.service.linkConnectionCount(), 0);
}

void TestArranque::unreachableLinkEndsTheWaitAtOnce_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("nothing listens") << QStringLiteral("down");
    QTest::newRow("link refused") << QStringLiteral("refused");
}

// With a stored pairing the first screen waits for the link's first status, but not for a link
// that cannot open: its first failed attempt brings the connecting screen, long before the wait
// would end.
void TestArranque::unreachableLinkEndsTheWaitAtOnce()
{
    QFETCH(QString, link);
    App app;
    app.prefs->setString(QStringLiteral("robotDeviceId"), kId);
    app.prefs->setInteger(QStringLiteral("permisosVersion"), 2);
    app.secretValue = QStringLiteral("{\"tavik-0a1b2c\":\"tok-1\"}");
    app.esperaEnlace = std::chrono::minutes(1);
    if (link == QLatin1String("down")) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        ServiceConfig::setCurrent(ServiceConfig{QStringLiteral("http://127.0.0.1:%1").arg(port), QString()});
    } else {
        app.service.setRejectLinks(true);
    }
    QVERIFY(app.start());
    QVERIFY(app.waitStarted());
    QCOMPARE(*app.built, QStringList{QStringLiteral("connecting")});
    QCOMPARE(app.shown(), QStringLiteral("root-connecting"));
}

// While the first screen waits for a link that opened but has sent no status yet, nothing is
// built and the window shows only the page's background; at the end of the wait the connecting
// screen comes.
void TestArranque::waitForTheLinkShowsThePageBackground()
{
    App app;
    app.prefs->setString(QStringLiteral("robotDeviceId"), kId);
    app.prefs->setInteger(QStringLiteral("permisosVersion"), 2);
    app.secretValue = QStringLiteral("{\"tavik-0a1b2c\":\"tok-1\"}");
    app.esperaEnlace = std::chrono::seconds(3);
    QVERIFY(app.start());
    QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));
    QTRY_VERIFY(app.service.linkOpen());
    QVERIFY(!app.arranque->started() && !app.arranque->root());
    QVERIFY(app.built->isEmpty());
    const QImage page = app.window->grab().toImage();
    const QRgb background = color(ColorRole::PageBackground).rgb();
    int other = 0;
    for (int y = 0; y < page.height(); y += 7)
        for (int x = 0; x < page.width(); x += 7)
            other += page.pixel(x, y) != background;
    QCOMPARE(other, 0);
    QTRY_VERIFY_WITH_TIMEOUT(app.arranque->started(), 15000);
    QCOMPARE(*app.built, QStringList{QStringLiteral("connecting")});
}

// The test-only report line that the start-up benchmark reads: it names the screen of the
// window's first frame, once that frame is painted, even when the screen covers the whole page.
void TestArranque::firstFrameReportNamesItsScreen()
{
    App app;
    app.prefs->setString(QStringLiteral("robotDeviceId"), kId);
    app.prefs->setInteger(QStringLiteral("permisosVersion"), 2);
    app.secretValue = QStringLiteral("{\"tavik-0a1b2c\":\"tok-1\"}");
    app.service.setGreeting([](const LinkHandshake &) {
        return QList<QByteArray>{QByteArray(R"({"t":"estado","estado":{"dev":"tavik-0a1b2c"}})")};
    });
    app.esperaEnlace = std::chrono::minutes(1);
    QTemporaryFile report;
    QVERIFY(report.open());
    // Standard error goes to the file while start-up runs.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    QVERIFY(saved >= 0);
    ::dup2(report.handle(), STDERR_FILENO);
    qputenv("TAVIK_REPORT_FIRST_FRAME", "1");
    const bool started = app.start() && app.waitStarted();
    const auto lines = [&report]() {
        QFile f(report.fileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // Checked below, once the error stream is put back.
    (void)QTest::qWaitFor([&]() { return lines().contains(QLatin1String("tavik: first frame")); }, 5000);
    qunsetenv("TAVIK_REPORT_FIRST_FRAME");
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QVERIFY(started);
    const QStringList frames = lines().split(QLatin1Char('\n')).filter(QStringLiteral("tavik: first frame"));
    QCOMPARE(frames, QStringList{QStringLiteral("tavik: first frame (shell)")});
}

void TestArranque::failingPreferencesShowOnlyTheErrorScreen()
{
    App app;
    app.failPrefs = true;
    LogCapture log;
    QVERIFY(app.start());
    QTRY_VERIFY(app.arranque->failed());
    QVERIFY(!app.arranque->started());
    QVERIFY(!app.arranque->root());
    auto *screen = app.arranque->errorScreen();
    QVERIFY(screen && screen->isVisible());
    QCOMPARE(screen->error(), QStringLiteral("preferences unavailable"));
    QCOMPARE(app.content->findChildren<RootView *>().size(), 0);
    QVERIFY(!log.startingWith(QStringLiteral("Startup error: preferences unavailable")).isEmpty());
    QTest::qWait(50);  // observation window: nothing else starts
    QCOMPARE(app.service.requests().size(), 0);
    QCOMPARE(app.service.linkConnectionCount(), 0);
}

void TestArranque::asyncErrorBeforeStartShowsTheErrorScreen()
{
    App app;
    LogCapture log;
    QVERIFY(app.start());
    // Before the tokens are loaded, a step started earlier fails.
    reportUnhandled(QStringLiteral("late failure"));
    QVERIFY(app.arranque->failed());
    QCOMPARE(app.arranque->errorScreen()->error(), QStringLiteral("late failure"));
    QVERIFY(!log.startingWith(QStringLiteral("Unhandled async error: late failure")).isEmpty());
    QTest::qWait(50);  // the rest of start-up does not go on
    QVERIFY(!app.arranque->root());
    QVERIFY(!app.arranque->started());
}

void TestArranque::asyncErrorAfterStartOnlyLogs()
{
    App app;
    QVERIFY(app.start());
    QVERIFY(app.waitStarted());
    LogCapture log;
    reportUnhandled(QStringLiteral("after start"));
    QVERIFY(!log.startingWith(QStringLiteral("Unhandled async error: after start")).isEmpty());
    QVERIFY(!app.arranque->failed());
    QVERIFY(!app.arranque->errorScreen());
    QCOMPARE(app.shown(), QStringLiteral("root-setup"));
}

void TestArranque::throwingViewShowsTheErrorViewInItsPlace()
{
    App app;
    app.screens = [](RootScreens &s) {
        s.setup = [](AppContext &, QWidget *) -> QWidget * { throw std::runtime_error("setup broke"); };
    };
    QVERIFY(app.start());
    QVERIFY(app.waitStarted());
    auto *error = qobject_cast<ErrorView *>(app.arranque->root()->current());
    QVERIFY(error);
    QCOMPARE(error->texto(), QStringLiteral("Tavik tuvo un problema al iniciar.\n\nsetup broke"));
    QVERIFY(!app.arranque->errorScreen());
    // The rest works: a panel still replaces it, and closing brings the error view back.
    app.arranque->context().panel->mostrarResultados({}, QStringLiteral("x"));
    QCOMPARE(app.shown(), QStringLiteral("root-resultados"));
    app.arranque->context().panel->cerrar();
    QVERIFY(qobject_cast<ErrorView *>(app.arranque->root()->current()));
}

void TestArranque::orderCallbacks()
{
    App app;
    QVERIFY(app.start());
    QVERIFY(app.waitStarted());
    AppContext &c = app.arranque->context();
    PcActions &a = *c.actions;
    QVERIFY(!a.teclasFuncionan);
    // Delete choice: the panel with the options read from the objects.
    bool done = false;
    a.elegirBorrar(QStringLiteral("¿Qué borro?"), Json::array({Json{{"id", "r1"}, {"label", "Yoga"}}}),
                   [&done]() { done = true; });
    QVERIFY(done);
    QCOMPARE(c.panel->tipo(), PanelTipo::borrar);
    QCOMPARE(c.panel->opciones().size(), 1);
    QCOMPARE(c.panel->opciones().first().label, QStringLiteral("Yoga"));
    QCOMPARE(app.shown(), QStringLiteral("root-borrar"));
    // Open a screen: answered at once; on the next turn the panel closes, the request is
    // recorded, the window shows.
    app.window->hide();
    const qint64 tick = DesktopNav::instancia().tick();
    done = false;
    a.abrirPantalla(QStringLiteral("ideas"), Json{{"pantalla", "ideas"}}, [&done]() { done = true; });
    QVERIFY(done);
    QCOMPARE(DesktopNav::instancia().tick(), tick);
    QTRY_COMPARE(DesktopNav::instancia().tick(), tick + 1);
    QCOMPARE(c.panel->tipo(), PanelTipo::ninguno);
    QCOMPARE(DesktopNav::instancia().destino(), QStringLiteral("ideas"));
    QVERIFY(app.window->isVisible());
    // Results panel.
    a.mostrarResultados({}, QStringLiteral("fotos"));
    QCOMPARE(c.panel->consulta(), QStringLiteral("fotos"));
    // Confirmation: no, at once.
    std::optional<bool> answer;
    a.confirmar(QStringLiteral("¿Envío?"), [&answer](bool si) { answer = si; });
    QCOMPARE(answer, std::optional<bool>(false));
}

// The order to open a screen is answered before the screen is asked for, and so before any
// section is built for it: neither the order nor the ones behind it wait for a build.
void TestArranque::screenOpensAfterTheAnswer()
{
    App app;
    QVERIFY(app.start());
    QVERIFY(app.waitStarted());
    PcActions &a = *app.arranque->context().actions;
    QStringList seen;
    QObject listener;
    // The shell builds the section when the request is recorded (tickChanged).
    QObject::connect(&DesktopNav::instancia(), &DesktopNav::tickChanged, &listener,
                     [&seen]() { seen << QStringLiteral("pantalla"); });
    std::optional<PcResultado> answer;
    a.ejecutar(QStringLiteral("abrir_pantalla"), Json{{"pantalla", "ideas"}}, &listener, [&](const PcResultado &r) {
        answer = r;
        seen << QStringLiteral("respuesta");
    });
    QTRY_COMPARE(seen.size(), 2);
    QCOMPARE(seen, (QStringList{QStringLiteral("respuesta"), QStringLiteral("pantalla")}));
    QCOMPARE(*answer, PcResultado::vacio());
    QCOMPARE(DesktopNav::instancia().destino(), QStringLiteral("ideas"));
}

void TestArranque::windowShownCountsAsActive()
{
    App app;
    QVERIFY(app.start());
    QVERIFY(app.waitStarted());
    QSignalSpy active(&app.arranque->context(), &AppContext::appBecameActive);
    app.window->hide();
    app.window->show();
    QVERIFY(active.wait(2000));
    // Several reasons in one turn make one signal.
    app.arranque->senalActiva();
    app.arranque->senalActiva();
    QTRY_COMPARE(active.count(), 2);
    QTest::qWait(20);
    QCOMPARE(active.count(), 2);
}

void TestArranque::gallery()
{
    const QString base = qEnvironmentVariable("TAVIK_TEST_BUILD_DIR");
    QTemporaryDir tmp;
    const QString dir = (base.isEmpty() ? tmp.path() : base) + QStringLiteral("/gallery/startup");
    QVERIFY(QDir().mkpath(dir));
    for (const QSize size : {QSize(1100, 720), QSize(480, 360)}) {
        StartupErrorScreen screen(
            QStringLiteral("preferences unavailable: the file could not be opened for reading"),
            QStringLiteral("arranque: preferencias"));
        screen.resize(size);
        QVERIFY(screen.grab().save(dir + QStringLiteral("/startup_error_%1.png").arg(size.width())));
        ErrorView view(QStringLiteral("setup broke"));
        view.resize(size);
        QVERIFY(view.grab().save(dir + QStringLiteral("/error_view_%1.png").arg(size.width())));
    }
}

QTEST_MAIN(TestArranque)
#include "test_arranque.moc"
