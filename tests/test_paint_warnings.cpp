// Every screen of the app painted, with the toolkit's warnings watched: the shared widgets'
// gallery, then the real start-up over the fake service with its demo data, and in one window
// every root screen (setup, pairing, connecting, shell), every section of the shell, every
// floating panel, with the real cross-fades between them. Any "QPainter::" warning (what Qt
// prints when a graphics effect is nested in another, or a device gets two painters) fails the
// test. Each screen's picture is written under the build folder (gallery/screens).

#include "app_entry.h"
#include "engine/window_manager.h"
#include "screens/root/root_view.h"
#include "screens/shell/desktop_shell.h"
#include "screens/shell/shell_sections.h"
#include "services/controller/tavik_controller.h"
#include "services/pairing/vinculo.h"
#include "services/panels/panel_controller.h"
#include "startup/arranque.h"
#include "tests/support/fake_process_runner.h"
#include "tests/support/fake_secret_store.h"
#include "tests/support/demo_fixture.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/temp_preferences.h"
#include "tests/support/test_env.h"
#include "theme/tavik_theme.h"
#include "utils/desktop_nav.h"
#include "widgets/widget_gallery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QVBoxLayout>

using namespace tavik;
using namespace tavik::testing;
using Json = nlohmann::ordered_json;

namespace {

const QString kId = QStringLiteral("tavik-0a1b2c");

// Every message with "QPainter::" in it, while alive.
class PainterWarnings {
public:
    PainterWarnings()
    {
        s_seen.clear();
        s_previous = qInstallMessageHandler(&PainterWarnings::handle);
    }
    ~PainterWarnings() { qInstallMessageHandler(s_previous); }
    static QStringList seen() { return s_seen; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QLatin1String("QPainter::")))
            s_seen << message;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_seen;
};

// The fake service answering with the demo fixture of tools/fake-service; its estado greets
// every link.
bool installFixture(FakeService &service)
{
    tavik::testing::DemoFixture fixture;
    try {
        fixture = tavik::testing::DemoFixture::load(QFINDTESTDATA("../tools/fake-service/fixture.json"));
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
        return false;
    }
    fixture.install(service);
    const QByteArray greeting = QByteArray::fromStdString(Json{{"t", "estado"}, {"estado", fixture.estado}}.dump());
    service.setGreeting([greeting](const LinkHandshake &) { return QList<QByteArray>{greeting}; });
    return true;
}

QString galleryDir()
{
    const QString base = qEnvironmentVariable("TAVIK_TEST_BUILD_DIR");
    const QString dir = (base.isEmpty() ? QDir::tempPath() : base) + QStringLiteral("/gallery/screens");
    QDir().mkpath(dir);
    return dir;
}

// The graphics effects below `root` that sit inside another one (Qt does not support that).
QStringList nestedEffects(QWidget *root)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->graphicsEffect())
            continue;
        for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
            if (up->graphicsEffect())
                out << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" inside ")
                        + QString::fromLatin1(up->metaObject()->className());
    }
    return out;
}

}  // namespace

class TestPaintWarnings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }
    void widgetGallery();
    void everyScreenOfTheApp();
};

void TestPaintWarnings::widgetGallery()
{
    PainterWarnings warnings;
    QTemporaryDir dir;
    QString error;
    QVERIFY2(!WidgetGallery::renderAll(dir.path(), &error).isEmpty(), qPrintable(error));
    QVERIFY2(PainterWarnings::seen().isEmpty(), qPrintable(PainterWarnings::seen().join(QLatin1Char('\n'))));
}

void TestPaintWarnings::everyScreenOfTheApp()
{
    TestEnv env;
    DesktopNav::instancia().reiniciar();
    FakeService service;
    QVERIFY(service.start());
    QVERIFY(installFixture(service));
    ServiceConfig::setCurrent(ServiceConfig{service.baseUrl(), QString()});
    TempPreferences prefs;
    prefs->setString(QStringLiteral("robotDeviceId"), kId);
    prefs->setInteger(QStringLiteral("permisosVersion"), 2);

    PainterWarnings warnings;
    auto window = std::make_unique<QWidget>();
    window->resize(1200, 800);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(window.get());
    layout->addWidget(content);
    engine::WidgetWindowManager wm(window.get());
    engine::ChannelRegistry registry;
    ArranqueOpciones o;
    o.abrirPreferencias = [&prefs]() { return prefs.reopen(); };
    o.secretos = []() {
        auto s = std::make_unique<FakeSecretStore>();
        s->setValue(Vinculo::kSecretKey, QStringLiteral("{\"tavik-0a1b2c\":\"tok-1\"}"));
        return s;
    };
    o.urls = []() { return std::make_unique<FakeUrlLauncher>(); };
    o.procesos = []() { return std::make_unique<FakeProcessRunner>(); };
    o.fadeMs = 80;  // the real cross-fades, shortened
    QVERIFY(arrancarApp(engine::HostContext{&registry, &wm, content}, std::move(o)));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *arranque = content->findChild<Arranque *>();
    QVERIFY(arranque);
    QTRY_VERIFY_WITH_TIMEOUT(arranque->started(), 10000);
    RootView *root = arranque->root();
    AppContext &c = arranque->context();
    QTRY_COMPARE_WITH_TIMEOUT(root->choice().kind, RootKind::shell, 10000);

    int shots = 0;
    const auto shoot = [&](const QString &name) {
        QTRY_VERIFY(!root->fading());
        QTest::qWait(150);  // the screen's first loads answer and paint
        QCOMPARE(nestedEffects(window.get()), QStringList());
        QVERIFY(window->grab().save(QDir(galleryDir()).filePath(name + QStringLiteral(".png"))));
        ++shots;
    };

    // Every section of the shell, through the robot's open-screen requests, twice.
    for (int round = 0; round < 2; ++round) {
        for (const ShellSection &section : shellSections()) {
            DesktopNav::instancia().abrir(section.label.toLower(), Json::object());
            auto *shell = qobject_cast<DesktopShell *>(root->current());
            QVERIFY(shell);
            QTRY_COMPARE(shell->selectedLabel(), section.label);
            if (round == 0)
                shoot(QStringLiteral("shell_") + section.label.toLower().replace(QLatin1Char(' '), QLatin1Char('_')));
        }
    }
    // The floating panels, one after another, and back.
    c.panel->mostrarResultados({}, QStringLiteral("fotos"));
    shoot(QStringLiteral("panel_resultados"));
    c.panel->mostrarOrden();
    shoot(QStringLiteral("panel_ordenar"));
    c.panel->pedirPermiso();
    shoot(QStringLiteral("panel_confirmar"));
    c.panel->mostrarBorrar(QStringLiteral("¿Qué borro?"),
                           {OpcionBorrar::fromJson(Json{{"id", "r1"}, {"label", "Yoga"}}),
                            OpcionBorrar::fromJson(Json{{"id", "r2"}, {"label", "Comprar pan"}})});
    shoot(QStringLiteral("panel_borrar"));
    c.panel->cerrar();
    QTRY_COMPARE(root->choice().kind, RootKind::shell);
    // The other root screens, each faded into from the one before.
    c.controller->setRobotId(QString());
    QTRY_COMPARE(root->choice().kind, RootKind::setup);
    shoot(QStringLiteral("root_setup"));
    // Another robot, never paired here, whose link does not open: the demo answers every id
    // with its own robot's, and greets every link with its status.
    service.setRejectLinks(true);
    service.setJson("POST", QStringLiteral("/vinculo/estado"),
                    Json{{"device", "tavik-ffffff"}, {"dueno", true}, {"email", "d•••@ejemplo.com"}});
    c.controller->setRobotId(QStringLiteral("tavik-ffffff"));
    QTRY_COMPARE(root->choice().kind, RootKind::pairing);
    shoot(QStringLiteral("root_pairing"));
    c.vinculo->saltar(QStringLiteral("tavik-ffffff"));
    QTRY_COMPARE(root->choice().kind, RootKind::connecting);
    shoot(QStringLiteral("root_connecting"));
    service.setRejectLinks(false);
    service.setJson("POST", QStringLiteral("/vinculo/estado"),
                    Json{{"device", kId.toStdString()}, {"dueno", true}, {"email", "d•••@ejemplo.com"}});
    c.controller->setRobotId(kId);
    QTRY_COMPARE_WITH_TIMEOUT(root->choice().kind, RootKind::shell, 10000);
    shoot(QStringLiteral("root_shell_again"));

    QVERIFY(shots >= 17);
    QVERIFY2(PainterWarnings::seen().isEmpty(), qPrintable(PainterWarnings::seen().join(QLatin1Char('\n'))));
    window.reset();
    ServiceConfig::setCurrent(ServiceConfig::fromEnvironment());
}

QTEST_MAIN(TestPaintWarnings)
#include "test_paint_warnings.moc"
