// The root view: the choice of the window's content as a table, and the view itself over a
// controller wired like the app's: screens are kept while their key stays, replaced when it
// changes, panels replace everything, and a screen that throws gives way to the error view.

#include "screens/root/error_view.h"
#include "screens/root/root_choice.h"
#include "screens/root/root_screens.h"
#include "screens/root/root_view.h"
#include "services/panels/panel_controller.h"
#include "services/permissions/permisos_service.h"
#include "tests/support/controller_fixture.h"
#include "theme/box_shadow.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace tavik;
using namespace tavik::testing;

Q_DECLARE_METATYPE(tavik::PanelTipo)
Q_DECLARE_METATYPE(tavik::ConnState)

class TestRootView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choice_data();
    void choice();
    void pushedStatusKeepsTheScreen();
    void pairingKeyFollowsTheRobot();
    void panelReplacesAndGivesBack();
    void closedPanelGivesMemoryBack_data();
    void closedPanelGivesMemoryBack();
    void throwingScreenShowsTheErrorView();
    void fadeRunsThenLeavesOneScreen();
    void firstScreenIsTheRightOne_data();
    void firstScreenIsTheRightOne();
};

void TestRootView::choice_data()
{
    QTest::addColumn<PanelTipo>("tipo");
    QTest::addColumn<QString>("robot");
    QTest::addColumn<bool>("falta");
    QTest::addColumn<bool>("permisos");
    QTest::addColumn<ConnState>("conn");
    QTest::addColumn<QString>("key");
    const QString id = QStringLiteral("tavik-0a1b2c");
    QTest::newRow("no robot id: setup, whatever else") << PanelTipo::ninguno << QString() << true << true
                                                       << ConnState::connected << QStringLiteral("setup");
    QTest::newRow("pairing needed: keyed by the robot") << PanelTipo::ninguno << id << true << true
                                                        << ConnState::connected << QStringLiteral("vinc-tavik-0a1b2c");
    QTest::newRow("permissions before the shell") << PanelTipo::ninguno << id << false << true << ConnState::connected
                                                  << QStringLiteral("permisos");
    QTest::newRow("connected: shell") << PanelTipo::ninguno << id << false << false << ConnState::connected
                                      << QStringLiteral("shell");
    QTest::newRow("connecting") << PanelTipo::ninguno << id << false << false << ConnState::connecting
                                << QStringLiteral("connecting");
    QTest::newRow("disconnected") << PanelTipo::ninguno << id << false << false << ConnState::disconnected
                                  << QStringLiteral("connecting");
    QTest::newRow("results panel over setup") << PanelTipo::resultados << QString() << false << false
                                              << ConnState::disconnected << QStringLiteral("resultados");
    QTest::newRow("tidy panel") << PanelTipo::ordenar << id << true << true << ConnState::connected
                                << QStringLiteral("ordenar");
    QTest::newRow("confirm panel") << PanelTipo::confirmar << id << false << false << ConnState::connected
                                   << QStringLiteral("confirmar");
    QTest::newRow("delete panel") << PanelTipo::borrar << id << false << false << ConnState::connected
                                  << QStringLiteral("borrar");
}

void TestRootView::choice()
{
    QFETCH(PanelTipo, tipo);
    QFETCH(QString, robot);
    QFETCH(bool, falta);
    QFETCH(bool, permisos);
    QFETCH(ConnState, conn);
    QFETCH(QString, key);
    const RootChoice c = RootChoice::elegir(RootInputs{tipo, robot, falta, permisos, conn});
    QCOMPARE(c.key, key);
    QCOMPARE(c.isPanel(), tipo != PanelTipo::ninguno);
}

namespace {

// A controller, panel, permissions and pairing wired like the app's, and a root view over them
// whose screens count how often each was built.
struct Root {
    ControllerFixture f;
    PanelController panel;
    PermisosService permisos{&f.prefs.prefs()};
    AppContext context;
    QHash<QString, int> built;
    QString throwOn;
    std::unique_ptr<RootView> view;

    // With `viewFirst` the view is built before the controller has read its preferences, as
    // start-up does.
    bool start(const QString &robotId = {}, bool withToken = false, bool viewFirst = false)
    {
        if (!robotId.isEmpty())
            f.prefs->setString(QStringLiteral("robotDeviceId"), robotId);
        if (withToken)
            f.secrets.setValue(Vinculo::kSecretKey, QStringLiteral("{\"%1\":\"tok\"}").arg(robotId));
        f.prefs->setInteger(QStringLiteral("permisosVersion"), 2);
        permisos.init();
        bool loaded = false;
        f.vinculo->cargar(nullptr, [&loaded]() { loaded = true; });
        if (!QTest::qWaitFor([&]() { return loaded; }, 5000))
            return false;
        if (viewFirst)
            f.create();
        else if (!f.start())
            return false;
        context.controller = f.controller.get();
        context.vinculo = f.vinculo.get();
        context.panel = &panel;
        context.permisos = &permisos;
        RootScreens s;
        const auto counted = [this](const QString &name) {
            return [this, name](AppContext &, QWidget *parent) -> QWidget * {
                if (name == throwOn)
                    throw std::runtime_error("screen failed");
                ++built[name];
                return paginaVacia(name, parent);
            };
        };
        s.setup = counted(QStringLiteral("setup"));
        s.permisos = counted(QStringLiteral("permisos"));
        s.shell = counted(QStringLiteral("shell"));
        s.connecting = counted(QStringLiteral("connecting"));
        s.resultados = counted(QStringLiteral("resultados"));
        s.ordenar = counted(QStringLiteral("ordenar"));
        s.confirmar = counted(QStringLiteral("confirmar"));
        s.borrar = counted(QStringLiteral("borrar"));
        s.pairing = [this](AppContext &, QWidget *parent, const QString &id, std::function<void()> noEsMio,
                           std::function<void()> ahoraNo) -> QWidget * {
            ++built[QStringLiteral("pairing ") + id];
            onNoEsMio = noEsMio;
            onAhoraNo = ahoraNo;
            return paginaVacia(QStringLiteral("pairing"), parent);
        };
        view = std::make_unique<RootView>(context, s);
        view->setFadeMs(0);
        view->resize(800, 600);
        view->show();
        return true;
    }
    QString shown() const { return view->current() ? view->current()->objectName() : QString(); }
    std::function<void()> onNoEsMio;
    std::function<void()> onAhoraNo;
};

const QString kId = QStringLiteral("tavik-0a1b2c");

}  // namespace

void TestRootView::pushedStatusKeepsTheScreen()
{
    Root r;
    QVERIFY(r.start(kId, true));
    QTRY_COMPARE(r.shown(), QStringLiteral("root-connecting"));
    r.f.device.emitStatus(DeviceStatus{.conn = ConnState::connected, .deviceId = kId});
    QTRY_COMPARE(r.shown(), QStringLiteral("root-shell"));
    QPointer<QWidget> shell = r.view->current();
    // Statuses keep coming; the controller notifies each time; the shell stays the same widget.
    for (int i = 0; i < 5; ++i) {
        DeviceStatus s{.conn = ConnState::connected, .deviceId = kId};
        s.battery = 50 + i;
        r.f.device.emitStatus(s);
    }
    QSignalSpy changed(r.f.controller.get(), &TavikController::changed);
    QTRY_VERIFY(changed.count() >= 5);
    QCOMPARE(r.view->current(), shell.data());
    QCOMPARE(r.built.value(QStringLiteral("shell")), 1);
    // Once connected the link state stays connected when the link drops: no switch either.
}

void TestRootView::pairingKeyFollowsTheRobot()
{
    Root r;
    QVERIFY(r.start());
    QCOMPARE(r.shown(), QStringLiteral("root-setup"));
    r.f.controller->setRobotId(kId);
    QTRY_COMPARE(r.view->choice().key, QStringLiteral("vinc-tavik-0a1b2c"));
    QCOMPARE(r.built.value(QStringLiteral("pairing tavik-0a1b2c")), 1);
    // Another robot: a new pairing screen.
    r.f.controller->setRobotId(QStringLiteral("tavik-ffffff"));
    QTRY_COMPARE(r.built.value(QStringLiteral("pairing tavik-ffffff")), 1);
    // "Ahora no" moves on at once (to the connecting screen here).
    r.onAhoraNo();
    QTRY_COMPARE(r.shown(), QStringLiteral("root-connecting"));
    QVERIFY(r.f.vinculo->saltado(QStringLiteral("tavik-ffffff")));
    // "Este no es mi Tavik" brings back the setup screen (from a fresh pairing screen).
    r.f.controller->setRobotId(kId);
    QTRY_COMPARE(r.built.value(QStringLiteral("pairing tavik-0a1b2c")), 2);
    r.onNoEsMio();
    QTRY_COMPARE(r.shown(), QStringLiteral("root-setup"));
    QCOMPARE(r.f.controller->robotId(), QString());
}

void TestRootView::panelReplacesAndGivesBack()
{
    Root r;
    QVERIFY(r.start());
    QCOMPARE(r.shown(), QStringLiteral("root-setup"));
    r.panel.mostrarResultados({}, QStringLiteral("fotos"));
    QCOMPARE(r.shown(), QStringLiteral("root-resultados"));
    r.panel.mostrarBorrar(QStringLiteral("Borrar"), {OpcionBorrar{}});
    QCOMPARE(r.shown(), QStringLiteral("root-borrar"));
    r.panel.cerrar();
    QCOMPARE(r.shown(), QStringLiteral("root-setup"));
    QCOMPARE(r.built.value(QStringLiteral("setup")), 2);
}

void TestRootView::closedPanelGivesMemoryBack_data()
{
    QTest::addColumn<QString>("panel");
    QTest::newRow("results") << QStringLiteral("resultados");
    QTest::newRow("delete choice") << QStringLiteral("borrar");
}

// Once the results or the delete-choice panel closes, the heap it freed goes back to the system
// (once, after the change has settled), as when a section of the shell is left; the shadow
// pictures its cards left in the cache go too.
void TestRootView::closedPanelGivesMemoryBack()
{
    QFETCH(QString, panel);
    Root r;
    QVERIFY(r.start());
    QSignalSpy devuelta(r.view.get(), &RootView::memoriaDevuelta);
    if (panel == QStringLiteral("resultados"))
        r.panel.mostrarResultados({}, QStringLiteral("fotos"));
    else
        r.panel.mostrarBorrar(QStringLiteral("Borrar"), {OpcionBorrar{}});
    QCOMPARE(r.shown(), QStringLiteral("root-") + panel);
    {
        QImage card(400, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&card);
        paintBoxShadow(p, QRectF(40, 40, 300, 200), 16, BoxShadow{QColor(0, 0, 0, 60), QPointF(0, 8), 30, 0});
    }
    QVERIFY(boxShadowCacheBytes() > 0);
    r.panel.cerrar();
    QCOMPARE(r.shown(), QStringLiteral("root-setup"));
    QVERIFY(devuelta.wait(5000));
    QCOMPARE(devuelta.size(), 1);
    QCOMPARE(boxShadowCacheBytes(), std::size_t(0));
}

void TestRootView::throwingScreenShowsTheErrorView()
{
    Root r;
    r.throwOn = QStringLiteral("setup");
    QVERIFY(r.start());
    auto *error = qobject_cast<ErrorView *>(r.view->current());
    QVERIFY(error);
    QCOMPARE(error->texto(), QStringLiteral("Tavik tuvo un problema al iniciar.\n\nscreen failed"));
    QCOMPARE(error->geometry(), r.view->rect());
    // The rest keeps working: the next screen is built as usual.
    r.f.controller->setRobotId(kId);
    QTRY_COMPARE(r.shown(), QStringLiteral("root-pairing"));
}

void TestRootView::fadeRunsThenLeavesOneScreen()
{
    Root r;
    QVERIFY(r.start());
    r.view->setFadeMs(60);
    QPointer<QWidget> setup = r.view->current();
    r.f.controller->setRobotId(kId);
    QTRY_VERIFY(r.view->fading());
    // The new screen is live at once; the old one's last picture fades out over it.
    QCOMPARE(r.shown(), QStringLiteral("root-pairing"));
    QPointer<QWidget> overlay = r.view->findChild<QWidget *>(QStringLiteral("rootCrossFade"));
    QVERIFY(overlay && overlay->isVisible());
    QTRY_VERIFY(setup.isNull());
    QTRY_VERIFY(!r.view->fading());
    // Nothing of the fade is left: no picture, no effect.
    QVERIFY(overlay.isNull());
    QVERIFY(!r.view->current()->graphicsEffect());
    QCOMPARE(r.view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

void TestRootView::firstScreenIsTheRightOne_data()
{
    QTest::addColumn<bool>("token");
    QTest::addColumn<QString>("first");
    QTest::newRow("stored id, no token") << false << QStringLiteral("root-pairing");
    QTest::newRow("stored id and token") << true << QStringLiteral("root-connecting");
}

// The view is up before the stored robot id is read: it shows nothing until then, and its first
// screen is the right one, without a fade (never "Conecta tu Tavik" first).
void TestRootView::firstScreenIsTheRightOne()
{
    QFETCH(bool, token);
    QFETCH(QString, first);
    Root r;
    QVERIFY(r.start(kId, token, true));
    r.view->setFadeMs(RootView::kFadeMs);
    QSignalSpy changed(r.view.get(), &RootView::screenChanged);
    QVERIFY(!r.view->current());
    QVERIFY(r.f.waitLoaded());
    QTRY_VERIFY(r.view->current());
    QCOMPARE(r.shown(), first);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(r.built.value(QStringLiteral("setup")), 0);
    QVERIFY(!r.view->fading());
}

QTEST_MAIN(TestRootView)
#include "test_root_view.moc"
