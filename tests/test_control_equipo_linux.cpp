// The Linux stand-in of the music and system steps: pactl requests byte for byte, power orders
// never carried out, no scriptable players, and the confirmation window (non-modal, answered
// once, giving up by itself), rendered for the gallery.

#include "platform/aviso_con_cuenta.h"
#include "platform/control_equipo_linux.h"
#include "services/orders/ordenes_sistema.h"
#include "services/orders/pc_actions.h"
#include "services/orders/pc_resultado.h"
#include "tests/support/fake_process_runner.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "utils/json.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using tavik::AvisoConCuenta;
using tavik::ControlEquipoLinux;
using tavik::Osa;
using tavik::PcActions;
using tavik::PcResultado;
using tavik::ProcessRequest;
using tavik::testing::FakeProcessRunner;
using tavik::testing::ScriptedAnswer;

// Tests the Linux control class with a fake process runner, so no real command changes the volume.
// Volume orders reach the runner, whose handler scripts the outcome, and the recorded requests are
// compared argument by argument. Player and power orders have to fail without a single request.
// The confirmation window is opened for real and answered by click, key, closing or its own timer.
// Answers arrive through callbacks, so the tests spin the event loop until they land.
Q_DECLARE_METATYPE(tavik::Osa)
Q_DECLARE_METATYPE(tavik::testing::ScriptedAnswer)

namespace {

// Turns the asynchronous order into a plain call: it spins the event loop until the callback fills
// the result. After 5 s without an answer it returns empty, which matches no expected Osa.
std::optional<Osa> volumen(ControlEquipoLinux &equipo, const QString &que)
{
    std::optional<Osa> out;
    equipo.volumen(que, nullptr, [&](Osa o) { out = o; });
    (void)QTest::qWaitFor([&] { return out.has_value(); }, 5000);
    return out;
}

// Reduces the requests to their arguments after checking program and time limit. A mismatch
// returns a marker list that equals no expected row, so the caller's comparison fails and prints
// it; QVERIFY cannot be used in a function that returns a value.
QList<QStringList> argumentsOf(const FakeProcessRunner &runner)
{
    QList<QStringList> out;
    for (const ProcessRequest &r : runner.requests()) {
        if (r.program != u"pactl"_s || r.timeoutMs != PcActions::kLimiteOsascriptMs)
            return {{u"unexpected request"_s}};
        out.append(r.arguments);
    }
    return out;
}

QString galleryDir()
{
    const QByteArray build = qgetenv("TAVIK_TEST_BUILD_DIR");
    // Static, so the folder lasts until the program ends; a plain local would delete it on return,
    // before the picture is saved.
    static QTemporaryDir temp;
    const QString base = build.isEmpty() ? temp.path() : QString::fromLocal8Bit(build);
    const QString dir = base + u"/gallery/orders"_s;
    // Saving a picture does not create missing folders.
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

class TestControlEquipoLinux : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void volume_data();
    void volume();
    void percentage_data();
    void percentage();
    void nothingElseRuns();
    void avisoAnswers_data();
    void avisoAnswers();
    void avisoGoneWithCaller();
    void sistemaOnLinux();
    void gallery();
};

void TestControlEquipoLinux::initTestCase()
{
    tavik::applyTavikTheme(*qApp);
}

void TestControlEquipoLinux::volume_data()
{
    QTest::addColumn<QString>("que");
    QTest::addColumn<QByteArray>("level");   // what get-sink-volume prints
    QTest::addColumn<ScriptedAnswer>("set"); // how the change ends
    QTest::addColumn<Osa>("osa");
    QTest::addColumn<QList<QStringList>>("requests");

    const QStringList get{u"get-sink-volume"_s, u"@DEFAULT_SINK@"_s};
    const QByteArray at50 = "Volume: front-left: 32768 /  50% / -18.06 dB,   front-right: 32768 /  50% / -18.06 dB\n";
    const QByteArray at95 = "Volume: front-left: 62259 /  95% / -1.34 dB,   front-right: 62259 /  95% / -1.34 dB\n";
    const QByteArray at120 = "Volume: mono: 78643 / 120% / 4.75 dB\n";
    // Going up reads the level first and then sets an absolute value: 50 + 12 = 62.
    QTest::newRow("up from 50") << u"vol+"_s << at50 << ScriptedAnswer::output() << Osa::ok
                                << QList<QStringList>{get, {u"set-sink-volume"_s, u"@DEFAULT_SINK@"_s, u"62%"_s}};
    // 95 + 12 = 107, which is cut to 100.
    QTest::newRow("up stops at 100") << u"vol+"_s << at95 << ScriptedAnswer::output() << Osa::ok
                                     << QList<QStringList>{get, {u"set-sink-volume"_s, u"@DEFAULT_SINK@"_s, u"100%"_s}};
    // The cut at 100 must not turn "up" into "down": a sink already at 120 is set to 120 again.
    QTest::newRow("up above 100 keeps it") << u"vol+"_s << at120 << ScriptedAnswer::output() << Osa::ok
                                           << QList<QStringList>{get, {u"set-sink-volume"_s, u"@DEFAULT_SINK@"_s, u"120%"_s}};
    // Without a readable percentage there is nothing to add to, so the order fails after the read
    // and no change is sent.
    QTest::newRow("up, unreadable level") << u"vol+"_s << QByteArray("no sink") << ScriptedAnswer::output() << Osa::fallo
                                          << QList<QStringList>{get};
    // Going down is a relative step and needs no read, so the level column stays empty.
    QTest::newRow("down") << u"vol-"_s << QByteArray() << ScriptedAnswer::output() << Osa::ok
                          << QList<QStringList>{{u"set-sink-volume"_s, u"@DEFAULT_SINK@"_s, u"-12%"_s}};
    QTest::newRow("down fails") << u"vol-"_s << QByteArray() << ScriptedAnswer::exit(1) << Osa::fallo
                                << QList<QStringList>{{u"set-sink-volume"_s, u"@DEFAULT_SINK@"_s, u"-12%"_s}};
    // A timeout is reported as sinPermiso, apart from the fallo of a command that ends with an
    // error. Mute sends a fixed 1 and not a toggle, so repeating it keeps the sound off.
    QTest::newRow("mute times out") << u"mute"_s << QByteArray() << ScriptedAnswer::timedOut() << Osa::sinPermiso
                                    << QList<QStringList>{{u"set-sink-mute"_s, u"@DEFAULT_SINK@"_s, u"1"_s}};
    // The order is matched as a whole: "vol++" does not pass for "vol+".
    QTest::newRow("unknown runs nothing") << u"vol++"_s << QByteArray() << ScriptedAnswer::output() << Osa::fallo
                                          << QList<QStringList>{};
}

void TestControlEquipoLinux::volume()
{
    QFETCH(QString, que);
    QFETCH(QByteArray, level);
    QFETCH(ScriptedAnswer, set);
    QFETCH(Osa, osa);
    QFETCH(QList<QStringList>, requests);

    FakeProcessRunner runner;
    runner.setHandler([&](const ProcessRequest &req) {
        // The read gets the level text and other commands get the scripted ending; value(0) gives
        // an empty string when there are no arguments.
        return req.arguments.value(0) == u"get-sink-volume"_s ? ScriptedAnswer::output(level) : set;
    });
    ControlEquipoLinux equipo(runner);
    QCOMPARE(volumen(equipo, que), std::optional<Osa>(osa));
    QCOMPARE(argumentsOf(runner), requests);
}

void TestControlEquipoLinux::percentage_data()
{
    QTest::addColumn<QByteArray>("salida");
    QTest::addColumn<int>("expected");  // -1: none
    // The padding before the number is skipped. Both channels agree, so the row does not settle
    // which one is read.
    QTest::newRow("stereo") << QByteArray("Volume: front-left: 1 /  7% / x,   front-right: 1 /  7% / x") << 7;
    // Numbers alone are not enough: without a percent sign there is no reading.
    QTest::newRow("none") << QByteArray("Volume: 0 / 0 dB") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestControlEquipoLinux::percentage()
{
    QFETCH(QByteArray, salida);
    QFETCH(int, expected);
    // -1 can stand for "none" because no row expects a negative percentage.
    QCOMPARE(ControlEquipoLinux::leerPorcentaje(salida).value_or(-1), expected);
}

void TestControlEquipoLinux::nothingElseRuns()
{
    FakeProcessRunner runner;
    ControlEquipoLinux equipo(runner);
    QList<Osa> seen;
    equipo.reproductorCorre(u"Spotify"_s, nullptr, [&](Osa o) { seen << o; });
    equipo.ordenReproductor(u"Music"_s, u"next track"_s, nullptr, [&](Osa o) { seen << o; });
    for (const QString &que : {u"apagar"_s, u"reiniciar"_s, u"suspender"_s, u"bloquear"_s})
        equipo.sistema(que, nullptr, [&](Osa o) { seen << o; });
    QVERIFY(seen.isEmpty());  // never from inside the call
    // Two player orders and four power orders, so six answers, one for each call.
    QTRY_COMPARE(seen.size(), 6);
    QCOMPARE(seen, QList<Osa>(6, Osa::fallo));
    // Checked after the answers are in, so a process started on the way to one of them would show.
    QVERIFY(runner.requests().isEmpty());
}

void TestControlEquipoLinux::avisoAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("si");
    QTest::newRow("Ahora clicked") << u"ahora"_s << true;
    QTest::newRow("Cancelar clicked") << u"cancelar"_s << false;
    QTest::newRow("Return is Ahora") << u"return"_s << true;
    QTest::newRow("Escape") << u"escape"_s << false;
    QTest::newRow("window closed") << u"close"_s << false;
    // Silence means yes: when the countdown runs out, the answer is the same as "Ahora".
    QTest::newRow("left alone, gives up") << u"wait"_s << true;
}

void TestControlEquipoLinux::avisoAnswers()
{
    QFETCH(QString, how);
    QFETCH(bool, si);
    FakeProcessRunner runner;
    ControlEquipoLinux equipo(runner);
    // The long wait keeps the countdown from answering ahead of the click or key under test; the
    // "wait" row shortens it and does nothing else.
    equipo.setEsperaAvisoMs(how == u"wait"_s ? 50 : 60000);
    QList<bool> answers;
    equipo.avisoConCuenta(u"Tavik va a apagar la computadora."_s, nullptr, [&](bool s) { answers << s; });
    // A QPointer turns null when the window is deleted, which is how the test sees it go.
    QPointer<AvisoConCuenta> aviso = equipo.avisoAbierto();
    QVERIFY(aviso);
    QVERIFY(aviso->isVisible());
    QVERIFY(!aviso->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(aviso->botonAhora()->accessibleName(), u"Ahora"_s);
    QCOMPARE(aviso->botonCancelar()->accessibleName(), u"Cancelar"_s);
    if (how == u"ahora"_s)
        QTest::mouseClick(aviso->botonAhora(), Qt::LeftButton);
    else if (how == u"cancelar"_s)
        QTest::mouseClick(aviso->botonCancelar(), Qt::LeftButton);
    else if (how == u"return"_s)
        QTest::keyClick(aviso, Qt::Key_Return);
    else if (how == u"escape"_s)
        QTest::keyClick(aviso, Qt::Key_Escape);
    else if (how == u"close"_s)
        aviso->close();
    // Compares the whole list, so both the value and a single answer are required.
    QTRY_COMPARE(answers, QList<bool>{si});
    QTRY_VERIFY(aviso.isNull());  // gone once answered
    QTest::qWait(80);             // and answered once only, whatever the timer does
    QCOMPARE(answers.size(), 1);
}

void TestControlEquipoLinux::avisoGoneWithCaller()
{
    FakeProcessRunner runner;
    ControlEquipoLinux equipo(runner);
    // On the heap so that it can be destroyed while the question is still open.
    auto caller = std::make_unique<QObject>();
    int answers = 0;
    equipo.avisoConCuenta(u"x"_s, caller.get(), [&](bool) { ++answers; });
    QPointer<AvisoConCuenta> aviso = equipo.avisoAbierto();
    QVERIFY(aviso);
    // Losing the caller closes the window without an answer, not even a "no": the callback may
    // refer to things that went with the caller.
    caller.reset();
    QTRY_VERIFY(aviso.isNull());
    QCOMPARE(answers, 0);
}

// The order on Linux: the question is asked, and "Ahora" still shuts nothing down.
void TestControlEquipoLinux::sistemaOnLinux()
{
    FakeProcessRunner runner;
    // Both objects share the runner, so a process started by either would be recorded.
    PcActions actions(&runner);
    ControlEquipoLinux equipo(runner);
    // No button is pressed: after 10 ms the countdown confirms by itself.
    equipo.setEsperaAvisoMs(10);
    tavik::instalarOrdenesSistema(actions, equipo);
    std::optional<PcResultado> answer;
    actions.ejecutar(u"sistema"_s, tavik::Json{{"que", "apagar"}}, nullptr, [&](const PcResultado &r) { answer = r; });
    QTRY_VERIFY(answer.has_value());
    // The question was answered yes, yet the reply is noPude, because the power order itself fails
    // on Linux.
    QCOMPARE(*answer, tavik::respuestas::noPude());
    QVERIFY(runner.requests().isEmpty());
}

void TestControlEquipoLinux::gallery()
{
    // Width 0 keeps the natural size; 560 shows how the text wraps in a wider window.
    for (const auto &[name, width] : {std::pair{"aviso_apagar", 0}, std::pair{"aviso_reiniciar_wide", 560}}) {
        AvisoConCuenta aviso(QString::fromLatin1(name).contains(u"apagar"_s) ? tavik::avisoSistema(u"apagar"_s)
                                                                             : tavik::avisoSistema(u"reiniciar"_s),
                             60000);
        // The window lives on the stack, so Qt must not delete it when it closes.
        aviso.setAttribute(Qt::WA_DeleteOnClose, false);
        aviso.show();
        if (width > 0)
            aviso.resize(width, aviso.height());
        aviso.adjustSize();
        // adjustSize() has just undone the first resize, so the width is set again.
        // heightForWidth() is -1 when the height does not depend on the width, and then the
        // current height stays.
        if (width > 0)
            aviso.resize(width, aviso.heightForWidth(width) > 0 ? aviso.heightForWidth(width) : aviso.height());
        QVERIFY(QTest::qWaitForWindowExposed(&aviso));
        const QString path = galleryDir() + u"/"_s + QString::fromLatin1(name) + u".png"_s;
        QVERIFY(aviso.grab().save(path));
        aviso.responder(false);
    }
}

QTEST_MAIN(TestControlEquipoLinux)
#include "test_control_equipo_linux.moc"
