// The music and system orders with the macOS form: every osascript run byte for byte (program,
// arguments, time limit) through the fake runner, the host's answers through a fake channel,
// and every answer of the orders.

#include "engine/method_channel.h"
#include "platform/control_equipo_mac.h"
#include "services/orders/ordenes_musica.h"
#include "services/orders/ordenes_sistema.h"
#include "services/orders/pc_actions.h"
#include "services/orders/pc_resultado.h"
#include "services/workspace/workspace_canal.h"
#include "tests/support/fake_process_runner.h"
#include "tests/support/fake_workspace_canal.h"
#include "utils/json.h"

#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;
using tavik::ControlEquipoMac;
using tavik::PcActions;
using tavik::PcResultado;
using tavik::ProcessRequest;
using tavik::testing::FakeProcessRunner;
using tavik::testing::FakeWorkspaceCanal;
using tavik::testing::ScriptedAnswer;
namespace r = tavik::respuestas;

// Lets PcResultado travel inside a QVariant, which addColumn and QFETCH need. The macro
// specializes a Qt template, so it has to stand at global scope and before the first use of the
// type in a test table.
Q_DECLARE_METATYPE(PcResultado)

namespace {

// Both questions are also lookup keys: the fake runner compares whole script texts. If the wording
// sent by the production code differs by one character, the row's scripted answer is not found and
// the runner falls back to exit 0 with no output.
const QString kSpotifyCorre = u"tell application \"System Events\" to (name of processes) contains \"Spotify\""_s;
const QString kMusicCorre = u"tell application \"System Events\" to (name of processes) contains \"Music\""_s;

// What the fake runner answers for each script; a script not listed ends with exit 0.
using Guion = QList<std::pair<QString, ScriptedAnswer>>;
}  // namespace
// The anonymous namespace is closed and reopened around this line because the macro must be at
// global scope. The alias is needed too: written out, the pair type has a comma that the
// preprocessor would take as a second macro argument.
Q_DECLARE_METATYPE(Guion)
namespace {

// One complete set of orders wired to fakes. A test fills guion and the channel answers, calls
// run(), then reads back what happened through scripts() and canal.methods(). Members are built in
// declaration order, so registry must come before canal and actions before equipo, each being
// passed to the next one's constructor.
struct Rig {
    Rig()
    {
        actions.setRunner(&runner);
        instalarOrdenesMusica(actions, tavik::CanalWorkspace(&registry), equipo);
        instalarOrdenesSistema(actions, equipo);
        // The handler looks into guion on each request, so a test may fill or replace it after the
        // Rig is built. It captures this, so a Rig must stay at the address where it was
        // constructed.
        runner.setHandler([this](const ProcessRequest &req) {
            // value(1) gives an empty string when there are fewer than two arguments, where at(1)
            // would assert; scripts() reports the malformed request later.
            const QString script = req.arguments.value(1);
            for (const auto &[s, a] : std::as_const(guion))
                if (s == script)
                    return a;
            return ScriptedAnswer::output();
        });
    }

    // Turns the callback answer of ejecutar into a return value by running the event loop for up
    // to 5 seconds. With no answer in that time the optional stays empty, which equals no
    // PcResultado, so the caller's QCOMPARE fails instead of hanging.
    std::optional<PcResultado> run(const QString &accion, const QString &que)
    {
        std::optional<PcResultado> answer;
        actions.ejecutar(accion, tavik::Json{{"que", que.toStdString()}}, &actions,
                         [&](const PcResultado &res) { answer = res; });
        (void)QTest::qWaitFor([&] { return answer.has_value(); }, 5000);
        return answer;
    }

    // Reduces each request to its script text, in the order run. A request that is not exactly
    // "osascript -e <script>" replaces the whole list with one marker text, so the comparison with
    // the expected scripts fails and rows need not repeat program and flag.
    QStringList scripts() const
    {
        QStringList out;
        for (const ProcessRequest &req : runner.requests()) {
            if (req.program != u"osascript"_s || req.arguments.size() != 2 || req.arguments.at(0) != u"-e"_s)
                return {u"unexpected request"_s};
            out.append(req.arguments.at(1));
        }
        return out;
    }

    engine::ChannelRegistry registry;
    FakeWorkspaceCanal canal{registry};
    FakeProcessRunner runner;
    PcActions actions;
    ControlEquipoMac equipo{actions};
    Guion guion;
};

}  // namespace

class TestOrdenesEquipo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void musica_data();
    void musica();
    void playAfterAKeyWorked();
    void sistema_data();
    void sistema();
    void avisoRequest();
    void scriptTexts();
};

// Each row gives the order, three host answers and the runner's script answers, then what must
// come out: the result, the scripts run, the channel methods called, both in order, and the final
// value of teclasFuncionan.
void TestOrdenesEquipo::musica_data()
{
    QTest::addColumn<QString>("que");
    QTest::addColumn<QVariant>("sonando");      // "audioEstado"'s "sonando"; invalid: no answer
    QTest::addColumn<QVariant>("tecla");        // "mediaKey"; invalid: no answer
    QTest::addColumn<QVariant>("accesible");    // "accesibilidad"; invalid: no answer
    QTest::addColumn<Guion>("guion");
    QTest::addColumn<PcResultado>("answer");
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<QStringList>("canal");
    QTest::addColumn<bool>("teclas");

    // A default-constructed QVariant is invalid, which musica() reads as "leave this method
    // without an answer". That differs from QVariant(false), an answer that says no.
    const QVariant no;
    const QString up = u"set volume output volume (output volume of (get volume settings) + 12)"_s;
    const QString down = u"set volume output volume (output volume of (get volume settings) - 12)"_s;
    const QString mute = u"set volume with output muted"_s;
    const QStringList audioKey{u"audioEstado"_s, u"mediaKey"_s};
    const QStringList keyOnly{u"mediaKey"_s};
    const QStringList keyAx{u"mediaKey"_s, u"accesibilidad"_s};
    const ScriptedAnswer yes = ScriptedAnswer::output("true\n");
    const ScriptedAnswer notRunning = ScriptedAnswer::output("false\n");

    QTest::newRow("vol+") << u"vol+"_s << no << no << no << Guion{} << r::listo() << QStringList{up} << QStringList{} << false;
    QTest::newRow("vol- fails") << u"vol-"_s << no << no << no << Guion{{down, ScriptedAnswer::exit(1)}} << r::noPude()
                                << QStringList{down} << QStringList{} << false;
    // A time limit and a failure give different results: exit 1 above is noPude, a timeout is
    // noPudeRevisa.
    QTest::newRow("mute times out") << u"mute"_s << no << no << no << Guion{{mute, ScriptedAnswer::timedOut()}}
                                    << r::noPudeRevisa() << QStringList{mute} << QStringList{} << false;
    QTest::newRow("unknown") << u"subir"_s << no << no << no << Guion{} << r::noEntendi() << QStringList{}
                             << QStringList{} << false;
    QTest::newRow("other case") << u"Play"_s << no << no << no << Guion{} << r::noEntendi() << QStringList{}
                                << QStringList{} << false;
    // The host would accept the key here, yet mediaKey is not in the expected calls: "play" stops
    // as soon as audioEstado says nothing sounds.
    QTest::newRow("play, nothing sounding") << u"play"_s << QVariant(false) << QVariant(true) << no << Guion{}
                                            << r::nadaSonando() << QStringList{} << QStringList{u"audioEstado"_s} << false;
    QTest::newRow("play, no audio answer") << u"play"_s << no << QVariant(true) << no << Guion{} << r::nadaSonando()
                                           << QStringList{} << QStringList{u"audioEstado"_s} << false;
    // The number 1 is not taken as true, so the order ends as if nothing were sounding.
    QTest::newRow("play, sonando not a flag") << u"play"_s << QVariant(1) << QVariant(true) << no << Guion{}
                                              << r::nadaSonando() << QStringList{} << QStringList{u"audioEstado"_s} << false;
    QTest::newRow("play, sounding, key posted") << u"play"_s << QVariant(true) << QVariant(true) << no << Guion{}
                                                << r::listo() << QStringList{} << audioKey << true;
    QTest::newRow("pausa never asks the audio state") << u"pausa"_s << QVariant(false) << QVariant(true) << no << Guion{}
                                                      << r::listo() << QStringList{} << keyOnly << true;
    // A refused key leads to the players, Spotify first. Music is running and takes the command,
    // so accesibilidad is not asked although the row has an answer for it.
    QTest::newRow("next, key refused, Spotify off, Music on")
        << u"next"_s << no << QVariant(false) << QVariant(true)
        << Guion{{kSpotifyCorre, notRunning}, {kMusicCorre, yes}} << r::listo()
        << QStringList{kSpotifyCorre, kMusicCorre, u"tell application \"Music\" to next track"_s} << keyOnly << false;
    QTest::newRow("prev, key not answered, Spotify on")
        << u"prev"_s << no << no << no << Guion{{kSpotifyCorre, yes}} << r::listo()
        << QStringList{kSpotifyCorre, u"tell application \"Spotify\" to previous track"_s} << keyOnly << false;
    // A player that fails with exit 1 does not end the order; the next one gets its turn, and the
    // result is that of the player that worked.
    QTest::newRow("pausa, Spotify command fails, Music does it")
        << u"pausa"_s << no << QVariant(false) << no
        << Guion{{kSpotifyCorre, yes}, {u"tell application \"Spotify\" to pause"_s, ScriptedAnswer::exit(1)}, {kMusicCorre, yes}}
        << r::listo()
        << QStringList{kSpotifyCorre, u"tell application \"Spotify\" to pause"_s, kMusicCorre,
                       u"tell application \"Music\" to pause"_s}
        << keyOnly << false;
    // A timeout, unlike exit 1, ends the order at once: Music is not even asked whether it runs.
    // The next row shows the same for the question to System Events.
    QTest::newRow("next, player command times out")
        << u"next"_s << no << QVariant(false) << no
        << Guion{{kSpotifyCorre, yes}, {u"tell application \"Spotify\" to next track"_s, ScriptedAnswer::timedOut()}}
        << r::noPudeRevisa() << QStringList{kSpotifyCorre, u"tell application \"Spotify\" to next track"_s} << keyOnly
        << false;
    QTest::newRow("next, asking System Events times out")
        << u"next"_s << no << QVariant(false) << no << Guion{{kSpotifyCorre, ScriptedAnswer::timedOut()}}
        << r::noPudeRevisa() << QStringList{kSpotifyCorre} << keyOnly << false;
    // Only when neither player could do it is accesibilidad asked, and its answer picks the
    // result: true gives noPude, while false or no answer gives noPudeRevisa, as the next two rows
    // show.
    QTest::newRow("no player, accessibility granted")
        << u"next"_s << no << QVariant(false) << QVariant(true) << Guion{{kSpotifyCorre, notRunning}, {kMusicCorre, notRunning}}
        << r::noPude() << QStringList{kSpotifyCorre, kMusicCorre} << keyAx << false;
    // A question that cannot start or exits with 1 counts as "player not running", so the search
    // goes on to the next player.
    QTest::newRow("no player, accessibility not granted")
        << u"prev"_s << no << QVariant(false) << QVariant(false)
        << Guion{{kSpotifyCorre, ScriptedAnswer::cannotStart()}, {kMusicCorre, ScriptedAnswer::exit(1)}}
        << r::noPudeRevisa() << QStringList{kSpotifyCorre, kMusicCorre} << keyAx << false;
    QTest::newRow("no player, accessibility not answered")
        << u"next"_s << no << QVariant(false) << no << Guion{{kSpotifyCorre, notRunning}, {kMusicCorre, notRunning}}
        << r::noPudeRevisa() << QStringList{kSpotifyCorre, kMusicCorre} << keyAx << false;
    QTest::newRow("mediaKey answered 1, not true")
        << u"next"_s << no << QVariant(1) << QVariant(true) << Guion{{kSpotifyCorre, notRunning}, {kMusicCorre, notRunning}}
        << r::noPude() << QStringList{kSpotifyCorre, kMusicCorre} << keyAx << false;
}

void TestOrdenesEquipo::musica()
{
    QFETCH(QString, que);
    QFETCH(QVariant, sonando);
    QFETCH(QVariant, tecla);
    QFETCH(QVariant, accesible);
    QFETCH(Guion, guion);
    QFETCH(PcResultado, answer);
    QFETCH(QStringList, scripts);
    QFETCH(QStringList, canal);
    QFETCH(bool, teclas);

    // A new Rig for each row matters because teclasFuncionan outlives a single order; a shared one
    // would let a row with a working key change how later "play" rows run.
    Rig rig;
    rig.guion = guion;
    if (sonando.isValid())
        rig.canal.answerValue(u"audioEstado"_s, QVariantMap{{u"sonando"_s, sonando}, {u"clase"_s, u"musica"_s}});
    if (tecla.isValid())
        rig.canal.answerValue(u"mediaKey"_s, tecla);
    if (accesible.isValid())
        rig.canal.answerValue(u"accesibilidad"_s, accesible);

    QCOMPARE(rig.run(u"musica"_s, que), answer);
    QCOMPARE(rig.scripts(), scripts);
    QCOMPARE(rig.canal.methods(), canal);
    QCOMPARE(rig.actions.teclasFuncionan, teclas);
    // The questions to System Events, the player commands and the volume scripts share one time
    // limit. A row that runs no script passes this loop with nothing to check.
    for (const ProcessRequest &req : rig.runner.requests())
        QCOMPARE(req.timeoutMs, PcActions::kLimiteOsascriptMs);
    // "next" must send key 17 and "prev" 18; "play" and "pausa" both send 16. Whether the key was
    // asked for at all is settled by the comparison of methods above.
    for (const auto &call : rig.canal.callsOf(u"mediaKey"_s)) {
        const int expected = que == u"next"_s ? 17 : que == u"prev"_s ? 18 : 16;
        QCOMPARE(call.arguments, QVariant(QVariantMap{{u"key"_s, qint64(expected)}}));
    }
    // accesibilidad takes no arguments; an invalid variant and a null one are both accepted as
    // none.
    for (const auto &call : rig.canal.callsOf(u"accesibilidad"_s))
        QVERIFY(!call.arguments.isValid() || call.arguments.isNull());
}

// Three orders on one Rig, because the behaviour depends on teclasFuncionan carrying over from one
// order to the next. audioEstado says false throughout, so "play" could only get past it by
// skipping the question.
void TestOrdenesEquipo::playAfterAKeyWorked()
{
    Rig rig;
    rig.canal.answerValue(u"audioEstado"_s, QVariantMap{{u"sonando"_s, false}});
    rig.canal.answerValue(u"mediaKey"_s, true);
    QCOMPARE(rig.run(u"musica"_s, u"next"_s), r::listo());
    QVERIFY(rig.actions.teclasFuncionan);
    // Drops the calls recorded for "next" so that the list below holds those of "play" alone. The
    // true answer for mediaKey must still be in force, since "play" is expected to succeed with
    // it.
    rig.canal.clear();
    // Once a key worked, "play" posts the key even though nothing sounds.
    QCOMPARE(rig.run(u"musica"_s, u"play"_s), r::listo());
    QCOMPARE(rig.canal.methods(), QStringList{u"mediaKey"_s});
    // And it stays set when a later key fails.
    rig.canal.answerValue(u"mediaKey"_s, false);
    rig.canal.answerValue(u"accesibilidad"_s, true);
    // These outputs have no trailing newline, unlike the ones in the table, and must be read as
    // "not running" all the same.
    rig.guion = {{kSpotifyCorre, ScriptedAnswer::output("false")}, {kMusicCorre, ScriptedAnswer::output("false")}};
    // noPude, not nadaSonando, shows that "play" again skipped the audio question: it tried the
    // key, found no player, and then learned that accessibility is granted.
    QCOMPARE(rig.run(u"musica"_s, u"play"_s), r::noPude());
    QVERIFY(rig.actions.teclasFuncionan);
}

// Shutting down and restarting run two scripts, the warning dialog and then the action; suspending
// and locking run the action alone. The scripts column therefore shows whether the action was
// reached.
void TestOrdenesEquipo::sistema_data()
{
    QTest::addColumn<QString>("que");
    QTest::addColumn<Guion>("guion");
    QTest::addColumn<PcResultado>("answer");
    QTest::addColumn<QStringList>("scripts");

    const QString apagar = u"tell application \"System Events\" to shut down"_s;
    const QString reiniciar = u"tell application \"System Events\" to restart"_s;
    const QString suspender = u"tell application \"System Events\" to sleep"_s;
    const QString bloquear = u"tell application \"System Events\" to keystroke \"q\" using {control down, command down}"_s;
    // The dialog closes by itself after 12 seconds, and that counts as consent, as the "gave up"
    // row shows.
    const QString avisoApagar = u"display dialog \"Tavik va a apagar la computadora.\" buttons {\"Cancelar\", \"Ahora\"} "
                                "default button \"Ahora\" with icon caution giving up after 12"_s;
    const QString avisoReiniciar = u"display dialog \"Tavik va a reiniciar la computadora.\" buttons {\"Cancelar\", "
                                   "\"Ahora\"} default button \"Ahora\" with icon caution giving up after 12"_s;

    QTest::newRow("apagar, Ahora") << u"apagar"_s << Guion{{avisoApagar, ScriptedAnswer::output("button returned:Ahora, gave up:false\n")}}
                                   << r::chao() << QStringList{avisoApagar, apagar};
    QTest::newRow("apagar, gave up") << u"apagar"_s << Guion{{avisoApagar, ScriptedAnswer::output("button returned:, gave up:true\n")}}
                                     << r::chao() << QStringList{avisoApagar, apagar};
    // Cancelling reaches the code as a failed script, so a nonzero exit from the dialog means
    // claro and no shutdown.
    QTest::newRow("apagar, Cancelar (error)") << u"apagar"_s << Guion{{avisoApagar, ScriptedAnswer::exit(1, "User canceled. (-128)")}}
                                              << r::claro() << QStringList{avisoApagar};
    // Exit 0 alone is not consent: the output is also searched for the cancel button.
    QTest::newRow("apagar, Cancelar in output") << u"apagar"_s << Guion{{avisoApagar, ScriptedAnswer::output("button returned:Cancelar\n")}}
                                                << r::claro() << QStringList{avisoApagar};
    // A dialog that gives no result, by timeout or because osascript cannot start, also stops the
    // shutdown. Here a timeout means claro, whereas a timeout of the action itself gives
    // noPudeRevisa.
    QTest::newRow("apagar, dialog never ends") << u"apagar"_s << Guion{{avisoApagar, ScriptedAnswer::timedOut()}}
                                               << r::claro() << QStringList{avisoApagar};
    QTest::newRow("apagar, osascript missing") << u"apagar"_s << Guion{{avisoApagar, ScriptedAnswer::cannotStart()}}
                                               << r::claro() << QStringList{avisoApagar};
    // The dialog is not listed, so it ends with exit 0 and empty output, which lets the order go
    // on to the action. The "reiniciar" rows depend on this as well.
    QTest::newRow("apagar, script fails") << u"apagar"_s << Guion{{apagar, ScriptedAnswer::exit(1)}} << r::noPude()
                                          << QStringList{avisoApagar, apagar};
    // Success here is listo, while a shutdown that goes through answers chao.
    QTest::newRow("reiniciar") << u"reiniciar"_s << Guion{} << r::listo() << QStringList{avisoReiniciar, reiniciar};
    QTest::newRow("reiniciar, times out") << u"reiniciar"_s << Guion{{reiniciar, ScriptedAnswer::timedOut()}}
                                          << r::noPudeRevisa() << QStringList{avisoReiniciar, reiniciar};
    QTest::newRow("suspender, no dialog") << u"suspender"_s << Guion{} << r::listo() << QStringList{suspender};
    QTest::newRow("bloquear") << u"bloquear"_s << Guion{} << r::listo() << QStringList{bloquear};
    QTest::newRow("bloquear fails") << u"bloquear"_s << Guion{{bloquear, ScriptedAnswer::exit(1)}} << r::noPude()
                                    << QStringList{bloquear};
    QTest::newRow("Apagar is not a command") << u"Apagar"_s << Guion{} << r::noEntendi() << QStringList{};
    QTest::newRow("empty") << u""_s << Guion{} << r::noEntendi() << QStringList{};
}

void TestOrdenesEquipo::sistema()
{
    QFETCH(QString, que);
    QFETCH(Guion, guion);
    QFETCH(PcResultado, answer);
    QFETCH(QStringList, scripts);
    Rig rig;
    rig.guion = guion;
    QCOMPARE(rig.run(u"sistema"_s, que), answer);
    QCOMPARE(rig.scripts(), scripts);
    // System orders work through osascript alone; no host method may be called for them.
    QVERIFY(rig.canal.calls().isEmpty());
}

void TestOrdenesEquipo::avisoRequest()
{
    Rig rig;
    // The Rig's own handler is removed so that the request takes the queued answer.
    rig.runner.setHandler({});
    rig.runner.enqueue(ScriptedAnswer::exit(1));
    QCOMPARE(rig.run(u"sistema"_s, u"apagar"_s), r::claro());
    QCOMPARE(rig.runner.requests().size(), 1);
    const ProcessRequest &req = rig.runner.requests().constFirst();
    QCOMPARE(req.program, u"osascript"_s);
    // The warning has its own limit, longer than its 12 seconds on screen: 17000 ms leaves 5
    // seconds for osascript to start and report. A limit under 12 seconds would turn each
    // unanswered dialog into a cancelled order.
    QCOMPARE(req.timeoutMs, 17000);
    QCOMPARE(req.arguments.size(), 2);
}

// Checks the text builders directly, without a Rig. An unknown command, including one in the wrong
// case, gives an empty script.
void TestOrdenesEquipo::scriptTexts()
{
    QCOMPARE(ControlEquipoMac::scriptVolumen(u"VOL+"_s), QString());
    QCOMPARE(ControlEquipoMac::scriptSistema(u"dormir"_s), QString());
    QCOMPARE(tavik::avisoSistema(u"apagar"_s), u"Tavik va a apagar la computadora."_s);
    // The player command goes into the script as given. No table row sends "playpause" to a
    // player, so its text is checked here.
    QCOMPARE(ControlEquipoMac::scriptReproductor(u"Music"_s, u"playpause"_s), u"tell application \"Music\" to playpause"_s);
}

// The guiless main creates a QCoreApplication, which gives run() its event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestOrdenesEquipo)
#include "test_ordenes_equipo.moc"
