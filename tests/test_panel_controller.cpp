// The floating-panel mode: the window steps each open and close asks of the window manager, in
// order, also when an open and a close overlap; the sound; the placement; the delete options.

#include "tests/support/fake_process_runner.h"
#include "tests/support/fake_window_manager.h"
#include "platform/sonido.h"
#include "services/panels/panel_controller.h"
#include "utils/json.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tavik;
using tavik::testing::FakeProcessRunner;
using tavik::testing::FakeWindowManager;

namespace {

// Counts alerts instead of playing them, so a test can tell one alert from two.
class CountingSound : public Sonido {
public:
    void avisoPanel() override { ++played; }
    int played = 0;
};

// A result entry with only the fields these tests need. The path is never looked up on disk here,
// so "/w/a.txt" need not exist.
WsFile file(const QString &path, bool dir = false)
{
    WsFile f;
    f.path = path;
    f.isDir = dir;
    f.insideWorkspace = true;
    return f;
}

// The open sequence of a panel of `size` at x (area from the fake: top 25), without and with
// the frame reading that only an open from normal mode does.
QStringList openSteps(const QString &bounds, bool minimized = false)
{
    // The tests compare this list as a whole with the fake's call log, so a step that is missing,
    // extra or moved fails. The frame is set after the title bar is hidden and before the window
    // is shown.
    QStringList s{QStringLiteral("setResizable 0"), QStringLiteral("setTitleBarHidden 1"),
                  QStringLiteral("setBounds ") + bounds, QStringLiteral("setAlwaysOnTop 1")};
    // A minimised window is brought back before show and focus, and after its bounds are already
    // those of the panel.
    if (minimized)
        s << QStringLiteral("restore");
    s << QStringLiteral("show") << QStringLiteral("focus");
    return s;
}

// Undoes the flags that openSteps sets. The frame is given back only once the title bar and
// resizing are restored, and hide comes last, for a window that was hidden before the panel
// opened. An empty `frame` leaves out setBounds.
QStringList closeSteps(const QString &frame, bool hide = false)
{
    QStringList s{QStringLiteral("setAlwaysOnTop 0"), QStringLiteral("setTitleBarHidden 0"),
                  QStringLiteral("setResizable 1")};
    if (!frame.isEmpty())
        s << QStringLiteral("setBounds ") + frame;
    if (hide)
        s << QStringLiteral("hide");
    return s;
}

}  // namespace

// Most tests pair a PanelController with a fake window manager that logs its calls. Showing or
// closing a panel changes the mode at once, while the window steps run later from the event loop,
// so the tests check the mode directly and wait for ventanaAjustada before they read the log.
class TestPanelController : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowSteps_data();
    void windowSteps();
    void closeWithoutPanelTouchesNothing();
    void windowCloseLeavesPanelMode();
    void failedStepEndsOnlyItsSequence();
    void withoutWindowManagerTheModeStillChanges();
    void placement_data();
    void placement();
    void sizes();
    void opcionFromJson_data();
    void opcionFromJson();
    void macSound();
    void linuxSound_data();
    void linuxSound();

private:
    // One test object serves all test functions, so this count would carry over from one to the
    // next without the reset in init(). As a member it also outlives the pointer that init() hands
    // to the controller.
    CountingSound m_sound;
};

// Qt Test runs this before each test function and again before each data row, so every row counts
// its sounds from zero.
void TestPanelController::init()
{
    m_sound.played = 0;
    PanelController::setSonido(&m_sound);
}

// The sound is static state of PanelController, shared by all its instances. Clearing it here also
// drops the pointer that macSound() sets to its own local object, and it happens even when a test
// stops early on a failed check.
void TestPanelController::cleanup()
{
    PanelController::setSonido(nullptr);
}

// Operations, one letter each: r results, o tidied, c confirm, b delete, x close, '.' let every
// pending window step run. The window starts at 100,120 1000x700 on an area 0,25 1440x875.
void TestPanelController::windowSteps_data()
{
    QTest::addColumn<QString>("ops");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("sounds");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QRect>("finalFrame");

    const QRect normal(100, 120, 1000, 700);
    const QString saved = QStringLiteral("100,120 1000x700");
    // Panels are centred across the area and sit at its top edge, y 25. For a width of 560, x is
    // (1440 - 560) / 2 = 440; a width of 600 gives 420 and one of 520 gives 460.
    const QString results = QStringLiteral("440,25 560x430");
    const QString tidied = QStringLiteral("420,25 600x460");
    const QString confirm = QStringLiteral("460,25 520x330");

    QTest::newRow("open") << "r." << true << false << openSteps(results) << 1 << int(PanelTipo::resultados)
                          << QRect(440, 25, 560, 430);
    QTest::newRow("open then close") << "r.x." << true << false << openSteps(results) + closeSteps(saved) << 1
                                     << int(PanelTipo::ninguno) << normal;
    // The close is asked before any step of the open has run. The open is neither cancelled nor
    // shortened: all its steps run, then those of the close.
    QTest::newRow("close during open") << "rx." << true << false << openSteps(results) + closeSteps(saved) << 1
                                       << int(PanelTipo::ninguno) << normal;
    // The second open arrives while the close is pending and waits its turn. It counts as a new
    // opening, because the mode was already ninguno when it was asked, hence the second sound.
    QTest::newRow("open during close") << "r.xo." << true << false
                                       << openSteps(results) + closeSteps(saved) + openSteps(tidied) << 2
                                       << int(PanelTipo::ordenar) << QRect(420, 25, 600, 460);
    // Four requests are queued before the event loop runs once. Each keeps its full sequence in
    // the order asked, so requests that cancel out are not merged.
    QTest::newRow("open, close, open, close at once")
        << "rxbx." << true << false
        << openSteps(results) + closeSteps(saved) + openSteps(QStringLiteral("440,25 560x460")) + closeSteps(saved)
        << 2 << int(PanelTipo::ninguno) << normal;
    // The final close must restore 100,120 and not 460,25, the place of the confirm panel: the
    // frame is saved when leaving normal mode, not at each panel. Going from panel to panel is
    // also silent.
    QTest::newRow("switch keeps the first frame and plays once")
        << "c.o.x." << true << false << openSteps(confirm) + openSteps(tidied) + closeSteps(saved) << 1
        << int(PanelTipo::ninguno) << normal;
    // The same rule when the second panel is asked before the first has moved the window.
    QTest::newRow("switch during open") << "co.x." << true << false
                                        << openSteps(confirm) + openSteps(tidied) + closeSteps(saved) << 1
                                        << int(PanelTipo::ninguno) << normal;
    // Opening shows the window although it was hidden, so the close has to end with hide to bring
    // back the earlier state.
    QTest::newRow("hidden window hides again") << "r.x." << false << false
                                               << openSteps(results) + closeSteps(saved, true) << 1
                                               << int(PanelTipo::ninguno) << normal;
    QTest::newRow("minimised window is restored first") << "r." << true << true << openSteps(results, true) << 1
                                                        << int(PanelTipo::resultados) << QRect(440, 25, 560, 430);
    // The second 'x' adds no calls, since the mode is already ninguno.
    QTest::newRow("second close does nothing") << "r.x.x." << true << false << openSteps(results) + closeSteps(saved)
                                               << 1 << int(PanelTipo::ninguno) << normal;
}

void TestPanelController::windowSteps()
{
    QFETCH(QString, ops);
    QFETCH(bool, visible);
    QFETCH(bool, minimized);
    QFETCH(QStringList, calls);
    QFETCH(int, sounds);
    QFETCH(int, tipo);
    QFETCH(QRect, finalFrame);

    FakeWindowManager window;
    window.visible = visible;
    window.minimized = minimized;
    // Declared after the window it points to, so it is destroyed first.
    PanelController panel;
    panel.setWindowManager(&window);
    QSignalSpy changed(&panel, &PanelController::changed);
    QSignalSpy adjusted(&panel, &PanelController::ventanaAjustada);

    for (const QChar op : ops) {
        switch (op.toLatin1()) {
        case 'r':
            // Two files with one label; the results themselves do not affect the window steps.
            panel.mostrarResultados({file(QStringLiteral("/w/a.txt")), file(QStringLiteral("/w/b.txt"))},
                                    QStringLiteral("informe"));
            // The mode is set and told before any window step.
            QCOMPARE(panel.tipo(), PanelTipo::resultados);
            break;
        case 'o':
            panel.mostrarOrden();
            break;
        case 'c':
            panel.pedirPermiso();
            break;
        case 'b':
            panel.mostrarBorrar(QStringLiteral("Borrar"), {});
            break;
        case 'x':
            // The mode and the results are cleared within the call, even while window steps are
            // still pending.
            panel.cerrar();
            QCOMPARE(panel.tipo(), PanelTipo::ninguno);
            QVERIFY(panel.resultados().isEmpty());
            break;
        case '.':
            // Waiting needs a new signal, so with nothing pending it would run into the 2 s limit
            // and fail, as at the last '.' of "r.x.x.". One wait covers the whole queue: "rxbx."
            // has a single '.' for four sequences and must still end with ajustando() false.
            if (panel.ajustando())
                QVERIFY(adjusted.wait(2000));
            break;
        }
    }
    QVERIFY(!panel.ajustando());
    QCOMPARE(window.calls, calls);
    QCOMPARE(m_sound.played, sounds);
    QCOMPARE(int(panel.tipo()), tipo);
    QCOMPARE(window.frame, finalFrame);
    // The flags follow from the final mode alone, whichever way the row reached it.
    const bool isPanel = tipo != int(PanelTipo::ninguno);
    QCOMPARE(window.onTop, isPanel);
    QCOMPARE(window.titleBarHidden, isPanel);
    QCOMPARE(window.resizable, !isPanel);
    // An open panel is always visible; after a close the window is as visible as it was at the
    // start.
    QCOMPARE(window.visible, isPanel || visible);
    // The saved frame and visibility are not cleared by a close, so every row, open or closed at
    // the end, expects the values of the starting window.
    QCOMPARE(panel.marcoGuardado(), std::optional<QRect>(QRect(100, 120, 1000, 700)));
    QCOMPARE(panel.estabaVisible(), visible);
    QVERIFY(!changed.isEmpty());
}

void TestPanelController::closeWithoutPanelTouchesNothing()
{
    FakeWindowManager window;
    PanelController panel;
    panel.setWindowManager(&window);
    QSignalSpy changed(&panel, &PanelController::changed);
    panel.cerrar();
    // Gives a step queued by mistake the chance to run and show up in the log.
    QCoreApplication::processEvents();
    QVERIFY(window.calls.isEmpty());
    QVERIFY(changed.isEmpty());
    QVERIFY(!panel.ajustando());
    QCOMPARE(m_sound.played, 0);
    QVERIFY(!panel.marcoGuardado());
    // With no panel ever opened there is no saved frame, and the earlier visibility reads as true.
    QVERIFY(panel.estabaVisible());
}

void TestPanelController::windowCloseLeavesPanelMode()
{
    FakeWindowManager window;
    PanelController panel;
    panel.setWindowManager(&window);
    QSignalSpy adjusted(&panel, &PanelController::ventanaAjustada);
    panel.mostrarResultados({file(QStringLiteral("/w/a.txt"))}, QStringLiteral("a"));
    QVERIFY(adjusted.wait(2000));
    // Drops the steps of the open, so that the next comparison sees only those of the close.
    window.calls.clear();

    // Alt+F4 on the panel: the host hides the window itself; the panel gives the frame back.
    emit window.closeRequested();
    // Set by hand, as the host would do it, before the queued close steps run in the wait below.
    // Those steps contain no show, so the window must still be hidden at the end.
    window.visible = false;
    QCOMPARE(panel.tipo(), PanelTipo::ninguno);
    QVERIFY(adjusted.wait(2000));
    QCOMPARE(window.calls, closeSteps(QStringLiteral("100,120 1000x700")));
    QVERIFY(!window.titleBarHidden);
    QVERIFY(!window.onTop);
    QVERIFY(window.resizable);
    QCOMPARE(window.frame, QRect(100, 120, 1000, 700));
    QVERIFY(!window.visible);

    // A close with no panel shown touches nothing; nor does one of a manager no longer in use.
    window.calls.clear();
    emit window.closeRequested();
    QCoreApplication::processEvents();
    QVERIFY(window.calls.isEmpty());
    FakeWindowManager other;
    // Changing the manager must also drop the connection to the old one: its closeRequested leaves
    // the new panel open, while the same signal from `other` closes it.
    panel.setWindowManager(&other);
    panel.mostrarOrden();
    QVERIFY(adjusted.wait(2000));
    emit window.closeRequested();
    QCOMPARE(panel.tipo(), PanelTipo::ordenar);
    emit other.closeRequested();
    QCOMPARE(panel.tipo(), PanelTipo::ninguno);
}

void TestPanelController::failedStepEndsOnlyItsSequence()
{
    FakeWindowManager window;
    // Both opening and closing call this step, so each sequence breaks at its second call.
    window.failOn(QStringLiteral("setTitleBarHidden"));
    PanelController panel;
    panel.setWindowManager(&window);
    QSignalSpy adjusted(&panel, &PanelController::ventanaAjustada);
    panel.mostrarResultados({file(QStringLiteral("/w/a"))}, QStringLiteral("a"));
    QVERIFY(adjusted.wait(2000));
    // The failing call is logged too, and nothing after it runs. The mode stays resultados, and
    // ventanaAjustada still arrives, so a failure does not leave the controller adjusting for
    // ever.
    QCOMPARE(window.calls, (QStringList{QStringLiteral("setResizable 0"), QStringLiteral("setTitleBarHidden 1")}));
    QCOMPARE(panel.tipo(), PanelTipo::resultados);

    // The close runs its own steps; its own failing step ends it there.
    window.calls.clear();
    // The broken open does not block the queue: the close starts from its own first step.
    panel.cerrar();
    QVERIFY(adjusted.wait(2000));
    QCOMPARE(window.calls, (QStringList{QStringLiteral("setAlwaysOnTop 0"), QStringLiteral("setTitleBarHidden 0")}));
    QCOMPARE(panel.tipo(), PanelTipo::ninguno);
}

void TestPanelController::withoutWindowManagerTheModeStillChanges()
{
    PanelController panel;
    QSignalSpy adjusted(&panel, &PanelController::ventanaAjustada);
    // The fields are given by position: id, dom, label, cuando.
    const QList<OpcionBorrar> opciones{{QStringLiteral("1"), QStringLiteral("fin"), QStringLiteral("Luz"), QStringLiteral("ayer")}};
    panel.mostrarBorrar(QStringLiteral("¿Cuál borro?"), opciones);
    QCOMPARE(panel.tipo(), PanelTipo::borrar);
    QCOMPARE(panel.opciones(), opciones);
    // The signal comes even with no window to adjust, so code that waits for it works without a
    // manager.
    QVERIFY(adjusted.wait(2000));
    panel.cerrar();
    QVERIFY(adjusted.wait(2000));
    // Words and options stay until the next panel of their kind.
    QCOMPARE(panel.etiqueta(), QStringLiteral("¿Cuál borro?"));
    QCOMPARE(panel.opciones(), opciones);
}

// The expected x is the area's left edge plus half the spare width, and y is the area's top edge.
// On the second display that is 1920 + (1280 - 600) / 2 = 2260; above and left it is -1280 + (1280
// - 520) / 2 = -900.
void TestPanelController::placement_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("menu bar on top") << QRect(0, 25, 1440, 875) << QSize(560, 430) << QPoint(440, 25);
    QTest::newRow("second display to the right") << QRect(1920, 0, 1280, 1024) << QSize(600, 460) << QPoint(2260, 0);
    QTest::newRow("display above and left") << QRect(-1280, -800, 1280, 800) << QSize(520, 330) << QPoint(-900, -800);
    // Half of 881 is 440.5; the fraction is dropped.
    QTest::newRow("odd width") << QRect(0, 0, 1441, 900) << QSize(560, 430) << QPoint(440, 0);
    // The spare width is negative, (400 - 560) / 2 = -80, and is not clamped to the area, so the
    // panel sticks out equally on both sides.
    QTest::newRow("window wider than the area") << QRect(0, 0, 400, 300) << QSize(560, 430) << QPoint(-80, 0);
}

void TestPanelController::placement()
{
    QFETCH(QRect, area);
    QFETCH(QSize, size);
    QFETCH(QPoint, topLeft);
    QCOMPARE(PanelController::colocacion(area, size), topLeft);
}

void TestPanelController::sizes()
{
    QCOMPARE(PanelController::tamano(PanelTipo::resultados), QSize(560, 430));
    QCOMPARE(PanelController::tamano(PanelTipo::ordenar), QSize(600, 460));
    QCOMPARE(PanelController::tamano(PanelTipo::confirmar), QSize(520, 330));
    QCOMPARE(PanelController::tamano(PanelTipo::borrar), QSize(560, 460));
    // No panel gets the same size as the results panel instead of an empty one.
    QCOMPARE(PanelController::tamano(PanelTipo::ninguno), QSize(560, 430));
}

// `fields` lists id, dom, label and cuando in that order. A missing key gives an empty text.
void TestPanelController::opcionFromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("empty map") << QByteArray("{}") << QStringList{{}, {}, {}, {}};
    QTest::newRow("number id") << QByteArray(R"({"id":7})") << QStringList{QStringLiteral("7"), {}, {}, {}};
    QTest::newRow("all texts") << QByteArray(R"({"id":"r1","dom":"fin","label":"Luz","cuando":"ayer"})")
                               << QStringList{QStringLiteral("r1"), QStringLiteral("fin"), QStringLiteral("Luz"),
                                              QStringLiteral("ayer")};
    // Null counts as missing, while other types are kept as their JSON text, so an id sent as the
    // number 7 becomes "7".
    QTest::newRow("null and other types") << QByteArray(R"({"id":null,"dom":true,"label":1.5,"cuando":[1]})")
                                          << QStringList{{}, QStringLiteral("true"), QStringLiteral("1.5"),
                                                         QStringLiteral("[1]")};
    // An array has no keys to read and gives an empty option, not an error.
    QTest::newRow("not a map") << QByteArray("[1,2]") << QStringList{{}, {}, {}, {}};
}

void TestPanelController::opcionFromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, fields);
    const OpcionBorrar o = OpcionBorrar::fromJson(Json::parse(json.toStdString()));
    QCOMPARE((QStringList{o.id, o.dom, o.label, o.cuando}), fields);
}

void TestPanelController::macSound()
{
    FakeProcessRunner runner;
    // Every start fails, as on a machine without the program.
    runner.setDefault(tavik::testing::ScriptedAnswer::cannotStart());
    SonidoMac mac(&runner);
    PanelController::setSonido(&mac);
    PanelController::sonar();
    QCOMPARE(runner.requests().size(), 1);
    QCOMPARE(runner.requests().first(),
             (ProcessRequest{QStringLiteral("afplay"), {QStringLiteral("/System/Library/Sounds/Glass.aiff")}, 0}));
    // A sound that cannot start is ignored; the panel opens all the same.
    PanelController panel;
    // Opening the panel plays through the same static sound, which makes the second request.
    panel.mostrarOrden();
    QCOMPARE(panel.tipo(), PanelTipo::ordenar);
    QCOMPARE(runner.requests().size(), 2);
    // Runs what is still queued while the panel, the sound and the runner all exist.
    QTest::qWait(0);
}

void TestPanelController::linuxSound_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("soundFile");
    QTest::addColumn<QStringList>("started");  // program then arguments; empty: nothing
    const QString canberra = QStringLiteral("canberra-gtk-play");
    const QString paplay = QStringLiteral("paplay");
    // With both programs installed canberra is chosen, and it is given an event name instead of a
    // file.
    QTest::newRow("canberra") << QStringList{canberra, paplay} << true
                              << QStringList{canberra, QStringLiteral("-i"), SonidoLinux::kEvento};
    QTest::newRow("paplay with the theme's file") << QStringList{paplay} << true
                                                  << QStringList{paplay, SonidoLinux::kArchivo};
    // paplay needs the file, so without it nothing is started at all.
    QTest::newRow("paplay without the file") << QStringList{paplay} << false << QStringList{};
    QTest::newRow("nothing installed") << QStringList{} << true << QStringList{};
}

void TestPanelController::linuxSound()
{
    QFETCH(QStringList, installed);
    QFETCH(bool, soundFile);
    QFETCH(QStringList, started);
    FakeProcessRunner runner;
    // The program lookup and the file check are passed in, so the result does not depend on what
    // the test machine has installed.
    SonidoLinux linux(
        &runner, [installed](const QString &p) { return installed.contains(p) ? QStringLiteral("/usr/bin/") + p : QString(); },
        [soundFile](const QString &) { return soundFile; });
    linux.avisoPanel();
    // Returns here because first() below must not be called on an empty list.
    if (started.isEmpty()) {
        QVERIFY(runner.requests().isEmpty());
        return;
    }
    QCOMPARE(runner.requests().size(), 1);
    // By name through PATH, never the absolute path found.
    QCOMPARE(runner.requests().first().program, started.first());
    QCOMPARE(runner.requests().first().arguments, started.mid(1));
}

// Supplies main() and runs the private slots as tests, except init, cleanup and the _data
// functions, which it calls around them. The moc include below is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestPanelController)
#include "test_panel_controller.moc"
