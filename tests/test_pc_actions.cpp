// The dispatch of the robot's PC orders: names, the argument rule, the handler seam, the two
// orders answered by the dispatcher, and the osascript runner with its standard answers.

#include "platform/process_runner.h"
#include "services/orders/pc_actions.h"
#include "services/orders/pc_resultado.h"
#include "tests/support/fake_process_runner.h"
#include "utils/json.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using tavik::Json;
using tavik::Osa;
using tavik::PcActions;
using tavik::PcResultado;
using tavik::testing::FakeProcessRunner;
using tavik::testing::ScriptedAnswer;

Q_DECLARE_METATYPE(tavik::Osa)
Q_DECLARE_METATYPE(tavik::PcResultado)

namespace {

Json parse(const char *text)
{
    return tavik::json::parse(QByteArray(text));
}

// Runs one order and waits for its answer.
std::optional<PcResultado> run(PcActions &actions, const QString &accion, const Json &args)
{
    // Stays empty when nothing arrives within the five seconds waited below, so a comparison with
    // an expected PcResultado then fails instead of hanging.
    std::optional<PcResultado> answer;
    bool synchronous = true;
    actions.ejecutar(accion, args, &actions, [&](const PcResultado &r) {
        // An order must be answered once. qFatal ends the whole test program, so a second answer
        // that arrives during the wait cannot pass unnoticed as an overwrite of the first.
        if (answer)
            qFatal("answered twice");
        answer = r;
    });
    // Read before any event is processed: a value here means the callback ran inside ejecutar.
    // Callers may rely on the answer coming on a later turn of the event loop, even when the order
    // is refused at once.
    synchronous = answer.has_value();
    if (synchronous)
        qFatal("answered from inside ejecutar");
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, 5000);
    return answer;
}

// Returns what osascript reports, or an empty optional when nothing came in time. timeoutMs bounds
// only this wait; the limit put on the script itself belongs to PcActions and is changed with
// setLimiteOsascriptMs.
std::optional<Osa> runScript(PcActions &actions, const QString &script, bool esperaTrue, int timeoutMs = 5000)
{
    std::optional<Osa> outcome;
    actions.osascript(script, esperaTrue, nullptr, [&](Osa o) { outcome = o; });
    (void)QTest::qWaitFor([&] { return outcome.has_value(); }, timeoutMs);
    return outcome;
}

// The failure expected wherever an order cannot be carried out: an unknown name, no handler, a
// handler that throws, or arguments of the wrong shape. It is kept in one place so that these
// cases must all give the same answer.
const PcResultado kNoPude = PcResultado::noPudeHacerlo();

// Puts a stand-in "osascript" first on PATH for one test, and takes it away again.
class FakeOsascriptOnPath {
public:
    explicit FakeOsascriptOnPath(const QByteArray &body)
        : m_oldPath(qgetenv("PATH"))
    {
        if (!body.isEmpty()) {
            QFile script(m_dir.filePath(QStringLiteral("osascript")));
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\n" + body);
            // Closing writes out the buffered text and releases the file; Linux refuses to execute
            // a file that is still open for writing.
            script.close();
            // A new file has no execute bit, and without it the system would not run the script.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Without a body, PATH holds only an empty folder: no osascript there, as on Linux.
        qputenv("PATH", body.isEmpty() ? m_dir.path().toUtf8() : m_dir.path().toUtf8() + ':' + m_oldPath);
    }
    // Runs before the members are destroyed, so PATH stops naming the temporary folder before
    // QTemporaryDir deletes it.
    ~FakeOsascriptOnPath() { qputenv("PATH", m_oldPath); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

}  // namespace

// Qt Test runs these slots in the order declared and pairs each one with the slot of the same name
// plus _data, calling it once per row. The first group covers the dispatch of orders, the second
// the script runs and the answer texts.
class TestPcActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theTenOrders();
    void missingHandler_data();
    void missingHandler();
    void argumentRule_data();
    void argumentRule();
    void namesAreExact_data();
    void namesAreExact();
    void handlerFailures();
    void laterAnswerAndGoneCaller();
    void abrirPantalla();
    void elegirBorrar_data();
    void elegirBorrar();
    void callbackFailuresAreIgnored();

    void osascriptRequest();
    void osascriptOutcomes_data();
    void osascriptOutcomes();
    void respuesta_data();
    void respuesta();
    void answerTexts_data();
    void answerTexts();
    void osascriptRealProcess();
    void osascriptBoundHoldsWithoutTheRunner();
    void osascriptMissingProgram();
};

void TestPcActions::theTenOrders()
{
    // Compares the list as a whole, so a renamed, added, missing or moved order fails here.
    QCOMPARE(PcActions::acciones(),
             (QStringList{u"buscar_archivo"_s, u"abrir"_s, u"musica"_s, u"abrir_url"_s, u"sistema"_s, u"ordenar"_s,
                          u"abrir_pantalla"_s, u"elegir_borrar"_s, u"correo"_s, u"whatsapp"_s}));
    PcActions actions;
    // Never answers, which is fine because this test only registers handlers and runs no order.
    auto noop = [](const QStringList &, PcActions::Respuesta) {};
    // Only the orders that have a handler of their own take one.
    for (const QString &name : PcActions::acciones()) {
        // These two are served through the abrirPantalla and elegirBorrar callbacks, so
        // setManejador must refuse them and tieneManejador must stay false. For the other eight
        // both must be true.
        const bool own = name == QLatin1String("abrir_pantalla") || name == QLatin1String("elegir_borrar");
        QCOMPARE(actions.setManejador(name, noop), !own);
        QCOMPARE(actions.tieneManejador(name), !own);
    }
    // Names outside the list are refused at registration, and a difference in case is enough:
    // "Abrir" is not "abrir".
    QVERIFY(!actions.setManejador(QStringLiteral("Abrir"), noop));
    QVERIFY(!actions.setManejador(QStringLiteral("bailar"), noop));
    QVERIFY(!actions.tieneManejador(QStringLiteral("bailar")));
    // An empty function is accepted for a known name, but it removes the handler the loop above
    // registered, so the order counts as having none again.
    QVERIFY(actions.setManejador(QStringLiteral("abrir"), {}));
    QVERIFY(!actions.tieneManejador(QStringLiteral("abrir")));
}

// One row for each order that needs a handler, taken from acciones() so that a new order is
// covered without touching this table. The two with callbacks are left out because without one
// they succeed with an empty answer.
void TestPcActions::missingHandler_data()
{
    QTest::addColumn<QString>("accion");
    for (const QString &name : PcActions::acciones())
        if (name != QLatin1String("abrir_pantalla") && name != QLatin1String("elegir_borrar"))
            QTest::newRow(name.toUtf8().constData()) << name;
}

void TestPcActions::missingHandler()
{
    QFETCH(QString, accion);
    PcActions actions;
    // The name is valid and the arguments are an object, so the lack of a handler is the only
    // reason left for the failure.
    QCOMPARE(run(actions, accion, Json::object()), kNoPude);
}

// Each row gives the raw JSON of an order and the exact list of texts its handler must receive.
// The list has a fixed length per order: a key that is absent or null still takes its place as an
// empty text.
void TestPcActions::argumentRule_data()
{
    QTest::addColumn<QString>("accion");
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QStringList>("expected");
    // Values that are not text are turned into text: the number 2024 becomes "2024", the flag true
    // becomes "true" and 1.5 stays "1.5".
    QTest::newRow("number as decimal text") << "buscar_archivo" << QByteArray(R"({"q":2024})") << QStringList{u"2024"_s};
    QTest::newRow("missing is empty") << "buscar_archivo" << QByteArray("{}") << QStringList{u""_s};
    QTest::newRow("null is empty") << "buscar_archivo" << QByteArray(R"({"q":null})") << QStringList{u""_s};
    QTest::newRow("flag as text") << "buscar_archivo" << QByteArray(R"({"q":true})") << QStringList{u"true"_s};
    QTest::newRow("fraction") << "buscar_archivo" << QByteArray(R"({"q":1.5})") << QStringList{u"1.5"_s};
    QTest::newRow("not trimmed, case kept") << "musica" << QByteArray(R"({"que":" Play "})") << QStringList{u" Play "_s};
    // The position comes from the order, not from the JSON: tipo is written first here, yet q
    // ("Fotos") arrives first and tipo ("carpeta") second. The key x is not a parameter of abrir
    // and is dropped.
    QTest::newRow("two in table order") << "abrir" << QByteArray(R"({"tipo":"carpeta","q":"Fotos","x":1})")
                                        << QStringList{u"Fotos"_s, u"carpeta"_s};
    QTest::newRow("abrir_url") << "abrir_url" << QByteArray(R"({"titulo":"T","url":"https://a.b"})")
                               << QStringList{u"https://a.b"_s, u"T"_s};
    QTest::newRow("ordenar") << "ordenar" << QByteArray(R"({"carpeta":"descargas"})") << QStringList{u"descargas"_s};
    // Same rule with three parameters: the handler gets para, asunto, cuerpo, although the JSON
    // starts with cuerpo.
    QTest::newRow("correo, three") << "correo" << QByteArray(R"({"cuerpo":"c","para":"ana@x.y","asunto":"s"})")
                                   << QStringList{u"ana@x.y"_s, u"s"_s, u"c"_s};
    QTest::newRow("whatsapp") << "whatsapp" << QByteArray(R"({"para":"Ana","texto":"¡Hola!"})")
                              << QStringList{u"Ana"_s, u"¡Hola!"_s};
    QTest::newRow("sistema") << "sistema" << QByteArray(R"({"que":"apagar"})") << QStringList{u"apagar"_s};
}

// The handler copies its list and answers at once with the empty success, so the test checks two
// things: that the answer passes through unchanged and that the arguments were read by the rule.
void TestPcActions::argumentRule()
{
    QFETCH(QString, accion);
    QFETCH(QByteArray, args);
    QFETCH(QStringList, expected);

    PcActions actions;
    QStringList seen;
    QVERIFY(actions.setManejador(accion, [&](const QStringList &a, PcActions::Respuesta r) {
        seen = a;
        r(PcResultado::vacio());
    }));
    QCOMPARE(run(actions, accion, tavik::json::parse(args)), PcResultado::vacio());
    QCOMPARE(seen, expected);
}

// Near misses of a registered name. The dispatcher must neither fold case nor trim, so "abrir "
// with its trailing space is as unknown as "bailar".
void TestPcActions::namesAreExact_data()
{
    QTest::addColumn<QString>("accion");
    QTest::newRow("other case") << "Abrir";
    QTest::newRow("upper case") << "ABRIR";
    QTest::newRow("trailing space") << "abrir ";
    QTest::newRow("empty") << "";
    QTest::newRow("unknown") << "bailar";
}

void TestPcActions::namesAreExact()
{
    QFETCH(QString, accion);
    PcActions actions;
    // Counts handler calls. The failure alone would not show whether the handler for "abrir" had
    // been reached first; a count of zero does.
    int runs = 0;
    actions.setManejador(QStringLiteral("abrir"), [&](const QStringList &, PcActions::Respuesta r) {
        ++runs;
        r(PcResultado::vacio());
    });
    QCOMPARE(run(actions, accion, parse(R"({"q":"fotos"})")), kNoPude);
    QCOMPARE(runs, 0);
}

// A handler must not be able to break the dispatch: a throw before answering becomes the standard
// failure, and once an answer is given neither a later throw nor a second answer changes it.
void TestPcActions::handlerFailures()
{
    PcActions actions;
    actions.setManejador(QStringLiteral("musica"), [](const QStringList &, PcActions::Respuesta) {
        throw std::runtime_error("channel gone");
    });
    // Throws an int, which a catch for std::exception would miss; the dispatcher has to stop every
    // type.
    actions.setManejador(QStringLiteral("sistema"), [](const QStringList &, PcActions::Respuesta) { throw 42; });
    actions.setManejador(QStringLiteral("abrir"), [](const QStringList &, PcActions::Respuesta r) {
        r(PcResultado::listo(QStringLiteral("Listo."), {QStringLiteral("listo")}));
        throw std::runtime_error("after answering");  // the first answer stands
    });
    // The first answer is spelled out by hand with the same content as kNoPude, so the comparison
    // below holds only if it wins over the empty success sent after it. Should both come through,
    // run ends the program.
    actions.setManejador(QStringLiteral("correo"), [](const QStringList &, PcActions::Respuesta r) {
        r(PcResultado::error(QStringLiteral("No pude hacerlo."), {QStringLiteral("no_pude"), QStringLiteral("hacerlo")}));
        r(PcResultado::vacio());
    });
    QCOMPARE(run(actions, QStringLiteral("musica"), Json::object()), kNoPude);
    QCOMPARE(run(actions, QStringLiteral("sistema"), Json::object()), kNoPude);
    QCOMPARE(run(actions, QStringLiteral("abrir"), Json::object()),
             PcResultado::listo(QStringLiteral("Listo."), {QStringLiteral("listo")}));
    QCOMPARE(run(actions, QStringLiteral("correo"), Json::object()), kNoPude);
    // Arguments that are not an object cannot be read: the order fails, nothing throws.
    QCOMPARE(run(actions, QStringLiteral("abrir"), Json::array()), kNoPude);

    // The two factories keep the answer rule: a failure says its error text.
    const PcResultado e = PcResultado::error(QStringLiteral("No entendí."), {QStringLiteral("noentendi")});
    QVERIFY(!e.ok);
    // voz is what gets said and textoError the text of the failure; error fills both from one
    // argument, while listo leaves textoError empty.
    QCOMPARE(e.voz, e.textoError);
    QVERIFY(PcResultado::listo(QStringLiteral("x")).textoError.isEmpty());
    QVERIFY(PcResultado::vacio().ok && PcResultado::vacio().voz.isEmpty() && PcResultado::vacio().clips.isEmpty());
}

// Covers the two ways time can pass between an order and its answer: the handler keeps its
// Respuesta and calls it later, or the caller is destroyed before the answer is delivered.
void TestPcActions::laterAnswerAndGoneCaller()
{
    PcActions actions;
    PcActions::Respuesta held;
    // Keeps the reply function instead of calling it. The copy stays usable after the handler has
    // returned, which is what lets an order wait for slow work.
    actions.setManejador(QStringLiteral("ordenar"), [&](const QStringList &, PcActions::Respuesta r) { held = r; });

    std::optional<PcResultado> answer;
    actions.ejecutar(QStringLiteral("ordenar"), Json::object(), &actions, [&](const PcResultado &r) { answer = r; });
    QVERIFY(bool(held));
    QVERIFY(!answer);
    held(PcResultado::listo(QStringLiteral("Todo en orden."), {QStringLiteral("todo_en_orden")}));
    QVERIFY(!answer);  // on a later turn
    // Calling held only schedules the delivery; the retrying macro processes events until it has
    // taken place.
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(answer->voz, QStringLiteral("Todo en orden."));

    // A caller that is gone hears nothing.
    bool called = false;
    // Passed as the context of the order, which ties the answer to the life of this object. It is
    // destroyed right after ejecutar returns, before the event loop has had a turn to deliver
    // anything.
    auto caller = std::make_unique<QObject>();
    actions.ejecutar(QStringLiteral("bailar"), Json::object(), caller.get(), [&](const PcResultado &) { called = true; });
    caller.reset();
    // A callback that never runs leaves nothing to wait for. A second order is placed after the
    // first with a living context, and its arrival shows that the loop has been delivering
    // answers, which makes the check on called meaningful.
    std::optional<PcResultado> marker;
    actions.ejecutar(QStringLiteral("bailar"), Json::object(), &actions, [&](const PcResultado &r) { marker = r; });
    QTRY_VERIFY(marker.has_value());
    QVERIFY(!called);
}

void TestPcActions::abrirPantalla()
{
    PcActions actions;
    QString pantalla;
    QByteArray argsSeen;
    PcActions::Hecho hecho;
    // Keeps the completion function so that the test decides when the screen counts as open.
    actions.abrirPantalla = [&](const QString &p, const Json &args, PcActions::Hecho h) {
        pantalla = p;
        argsSeen = tavik::json::dump(args);
        hecho = std::move(h);
    };

    std::optional<PcResultado> answer;
    const Json args = parse(R"({"pantalla":"finanzas","fecha":"2024-05-01","vista":"mes","extra":[1]})");
    actions.ejecutar(QStringLiteral("abrir_pantalla"), args, &actions, [&](const PcResultado &r) { answer = r; });
    QCOMPARE(pantalla, QStringLiteral("finanzas"));
    QCOMPARE(argsSeen, tavik::json::dump(args));  // the whole map is handed on
    // The order waits for the screen to open.
    QCoreApplication::processEvents();
    // Two rounds, so that an answer posted by an event of the first round would also have arrived
    // before the check below.
    QCoreApplication::processEvents();
    QVERIFY(!answer.has_value());
    // Reports the screen as open; only now may the order be answered, and again through the event
    // loop.
    hecho();
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, PcResultado::vacio());

    // No screen named: nothing opens, the empty success all the same.
    actions.abrirPantalla = [&](const QString &p, const Json &, PcActions::Hecho h) {
        pantalla = p;
        h();
    };
    // Still holds "finanzas" from the first part, which would make the isEmpty check below fail.
    pantalla.clear();
    QCOMPARE(run(actions, QStringLiteral("abrir_pantalla"), parse(R"({"pantalla":""})")), PcResultado::vacio());
    QCOMPARE(run(actions, QStringLiteral("abrir_pantalla"), parse(R"({"pantalla":null})")), PcResultado::vacio());
    QVERIFY(pantalla.isEmpty());
    // A number names a screen by its text.
    QCOMPARE(run(actions, QStringLiteral("abrir_pantalla"), parse(R"({"pantalla":3})")), PcResultado::vacio());
    QCOMPARE(pantalla, QStringLiteral("3"));
}

// Separates a wrong type from nothing to offer. opciones given as a text or an object fails the
// order, while an absent, null or empty list succeeds without opening the panel.
void TestPcActions::elegirBorrar_data()
{
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("offered");  // empty: the panel does not open
    QTest::addColumn<QString>("titulo");
    QTest::newRow("options as text fail") << QByteArray(R"({"opciones":"a,b"})") << false << QByteArray() << "";
    QTest::newRow("options as object fail") << QByteArray(R"({"opciones":{"id":1}})") << false << QByteArray() << "";
    QTest::newRow("missing") << QByteArray("{}") << true << QByteArray() << "";
    QTest::newRow("null") << QByteArray(R"({"opciones":null})") << true << QByteArray() << "";
    QTest::newRow("empty list") << QByteArray(R"({"opciones":[]})") << true << QByteArray() << "";
    // Only objects directly in the list count. The object inside the nested array is not lifted
    // out, so nothing is left and the panel stays closed.
    QTest::newRow("no maps") << QByteArray(R"({"opciones":[1,"x",null,[{"id":1}]]})") << true << QByteArray() << "";
    // "x" is dropped and the two objects keep their order and all their fields. The title follows
    // the same text rule as other arguments: 7 becomes "7".
    QTest::newRow("maps kept in order")
        << QByteArray(R"({"titulo":7,"opciones":[{"id":12,"dom":"fin"},"x",{"label":"Luz","cuando":"hoy"}]})") << true
        << QByteArray(R"([{"id":12,"dom":"fin"},{"label":"Luz","cuando":"hoy"}])") << "7";
}

void TestPcActions::elegirBorrar()
{
    QFETCH(QByteArray, args);
    QFETCH(bool, ok);
    QFETCH(QByteArray, offered);
    QFETCH(QString, titulo);

    PcActions actions;
    // Remains empty unless the callback runs. An empty list handed to the panel would have been
    // dumped as "[]", so the comparison with an empty offered also proves that the panel was not
    // opened.
    QByteArray seen;
    QString seenTitle;
    actions.elegirBorrar = [&](const QString &t, const Json &opciones, PcActions::Hecho h) {
        seen = tavik::json::dump(opciones);
        seenTitle = t;
        h();
    };
    QCOMPARE(run(actions, QStringLiteral("elegir_borrar"), tavik::json::parse(args)),
             ok ? PcResultado::vacio() : kNoPude);
    QCOMPARE(seen, offered);
    QCOMPARE(seenTitle, titulo);
}

// Unlike a handler, whose throw turns into a failure, these callbacks only show something: if one
// throws or was never set, the order still ends in the empty success. One throws an exception
// object and the other an int, so both kinds must be caught.
void TestPcActions::callbackFailuresAreIgnored()
{
    PcActions actions;
    actions.abrirPantalla = [](const QString &, const Json &, PcActions::Hecho) { throw std::runtime_error("no window"); };
    actions.elegirBorrar = [](const QString &, const Json &, PcActions::Hecho) { throw 1; };
    QCOMPARE(run(actions, QStringLiteral("abrir_pantalla"), parse(R"({"pantalla":"agenda"})")), PcResultado::vacio());
    QCOMPARE(run(actions, QStringLiteral("elegir_borrar"), parse(R"({"opciones":[{"id":1}]})")), PcResultado::vacio());

    // Not wired at all: the same empty success.
    PcActions bare;
    QCOMPARE(run(bare, QStringLiteral("abrir_pantalla"), parse(R"({"pantalla":"agenda"})")), PcResultado::vacio());
    QCOMPARE(run(bare, QStringLiteral("elegir_borrar"), parse(R"({"opciones":[{"id":1}]})")), PcResultado::vacio());
}

void TestPcActions::osascriptRequest()
{
    FakeProcessRunner runner;
    PcActions actions(&runner);
    // The inner quotes must arrive untouched, with the whole script as a single argument after -e.
    const QString script = QStringLiteral("tell application \"System Events\" to (name of processes) contains \"Spotify\"");
    QCOMPARE(runScript(actions, script, true), Osa::fallo);  // the default answer prints nothing
    QCOMPARE(runner.requests().size(), 1);
    const tavik::ProcessRequest &r = runner.requests().constFirst();
    QCOMPARE(r.program, QStringLiteral("osascript"));
    QCOMPARE(r.arguments, (QStringList{QStringLiteral("-e"), script}));
    // The limit in force when setLimiteOsascriptMs has not been called; it is handed to the runner
    // with the request.
    QCOMPARE(r.timeoutMs, 2500);
}

// Without esperaTrue only the exit code counts, so "false" with exit 0 is ok. With it, the output
// must also be exactly "true" once surrounding blanks are removed: "  true \n" passes and "True"
// does not. Running past the limit gives sinPermiso in both modes, kept apart from fallo because
// its answer also asks the user to check.
void TestPcActions::osascriptOutcomes_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<bool>("esperaTrue");
    QTest::addColumn<Osa>("expected");
    QTest::newRow("exit 0") << ScriptedAnswer::output() << false << Osa::ok;
    QTest::newRow("exit 0 with output") << ScriptedAnswer::output("false\n") << false << Osa::ok;
    QTest::newRow("exit 1") << ScriptedAnswer::exit(1, "execution error") << false << Osa::fallo;
    QTest::newRow("cannot start") << ScriptedAnswer::cannotStart() << false << Osa::fallo;
    QTest::newRow("past the limit") << ScriptedAnswer::timedOut() << false << Osa::sinPermiso;
    QTest::newRow("true wanted, true") << ScriptedAnswer::output("true\n") << true << Osa::ok;
    QTest::newRow("true wanted, padded true") << ScriptedAnswer::output("  true \n") << true << Osa::ok;
    QTest::newRow("true wanted, false") << ScriptedAnswer::output("false\n") << true << Osa::fallo;
    QTest::newRow("true wanted, True") << ScriptedAnswer::output("True") << true << Osa::fallo;
    QTest::newRow("true wanted, nothing") << ScriptedAnswer::output() << true << Osa::fallo;
    QTest::newRow("true wanted, exit 1") << ScriptedAnswer::exit(1) << true << Osa::fallo;
    QTest::newRow("true wanted, past the limit") << ScriptedAnswer::timedOut() << true << Osa::sinPermiso;
}

void TestPcActions::osascriptOutcomes()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(bool, esperaTrue);
    QFETCH(Osa, expected);
    FakeProcessRunner runner;
    // Queued before the run, since the runner hands out its scripted answers as requests come in;
    // with none queued it would fall back to its default.
    runner.enqueue(answer);
    PcActions actions(&runner);
    QCOMPARE(runScript(actions, QStringLiteral("x"), esperaTrue), expected);

    // Without a runner every run fails.
    PcActions bare;
    QCOMPARE(runScript(bare, QStringLiteral("x"), esperaTrue), Osa::fallo);
}

// A runner that never answers (wedged, or one that ignores its limit): the order's own bound
// answers sinPermiso after the limit, once, and a late answer from the runner changes nothing.
void TestPcActions::osascriptBoundHoldsWithoutTheRunner()
{
    FakeProcessRunner runner;
    runner.enqueue(ScriptedAnswer::never());
    PcActions actions(&runner);
    // Shortens the order's own limit so that the test does not have to sit through the default
    // 2500 ms.
    actions.setLimiteOsascriptMs(50);
    int answers = 0;
    std::optional<Osa> outcome;
    actions.osascript(QStringLiteral("x"), false, nullptr, [&](Osa o) {
        ++answers;
        outcome = o;
    });
    QTRY_COMPARE(answers, 1);
    QCOMPARE(*outcome, Osa::sinPermiso);
    // The request did reach the runner and is still open there, so the answer above can only have
    // come from the order's own limit.
    QCOMPARE(runner.neverEnding(), 1);
    // Twice the 50 ms limit, long enough for a mistaken second answer to show up.
    QTest::qWait(100);
    QCOMPARE(answers, 1);

    // A runner that answers in time is not cut short, nor answered twice.
    runner.enqueue(ScriptedAnswer::output("true"));
    actions.osascript(QStringLiteral("x"), true, nullptr, [&](Osa o) {
        ++answers;
        outcome = o;
    });
    QTRY_COMPARE(answers, 2);
    QCOMPARE(*outcome, Osa::ok);
    QTest::qWait(100);
    QCOMPARE(answers, 2);
}

// The expected values are written out field by field, in the order ok, voz, clips, textoError,
// rather than built with the factories, so a mistake in a factory cannot hide here.
void TestPcActions::respuesta_data()
{
    QTest::addColumn<Osa>("osa");
    QTest::addColumn<PcResultado>("expected");
    QTest::newRow("ok") << Osa::ok << PcResultado{true, u"Listo."_s, {u"listo"_s}, QString()};
    QTest::newRow("fallo") << Osa::fallo << PcResultado{false, u"No pude."_s, {u"no_pude"_s}, u"No pude."_s};
    QTest::newRow("sinPermiso") << Osa::sinPermiso
                                << PcResultado{false, u"No pude. Revisa, por favor."_s, {u"no_pude"_s, u"revisa_por_favor"_s},
                                               u"No pude. Revisa, por favor."_s};
}

void TestPcActions::respuesta()
{
    QFETCH(Osa, osa);
    QFETCH(PcResultado, expected);
    QCOMPARE(PcActions::respuesta(osa), expected);
}

// Fixes each standard answer: whether it counts as success, the sentence, and the clips to play
// for it. Sentence and clips are separate data and need not match word for word: "Ya estoy en
// eso." goes with the clip "tranquilo".
void TestPcActions::answerTexts_data()
{
    namespace r = tavik::respuestas;
    QTest::addColumn<PcResultado>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("voz");
    QTest::addColumn<QStringList>("clips");
    QTest::newRow("no pude hacerlo") << r::noPudeHacerlo() << false << u"No pude hacerlo."_s << QStringList{u"no_pude"_s, u"hacerlo"_s};
    QTest::newRow("no entendí") << r::noEntendi() << false << u"No entendí."_s << QStringList{u"noentendi"_s};
    // The same sentence can be a success or a failure depending on who asks: a search that finds
    // nothing has done its work, while an open that finds nothing has not.
    QTest::newRow("nothing found, search") << r::noEncontreNada(true) << true << u"No encontré nada."_s
                                           << QStringList{u"no_encontre_nada"_s};
    QTest::newRow("nothing found, open") << r::noEncontreNada(false) << false << u"No encontré nada."_s
                                         << QStringList{u"no_encontre_nada"_s};
    // The count goes into the sentence as it is and "archivos" stays plural even for 1. Among the
    // clips the number travels as "#" followed by its digits, so 250 becomes "#250".
    QTest::newRow("found 1") << r::encontre(1) << true << u"Encontré 1 archivos."_s
                             << QStringList{u"encontre"_s, u"#1"_s, u"archivos"_s};
    QTest::newRow("found 250") << r::encontre(250) << true << u"Encontré 250 archivos."_s
                               << QStringList{u"encontre"_s, u"#250"_s, u"archivos"_s};
    QTest::newRow("listo") << r::listo() << true << u"Listo."_s << QStringList{u"listo"_s};
    QTest::newRow("varias") << r::variasElige() << true << u"Acá tengo varias, elige cuál."_s << QStringList{u"varias_elige"_s};
    // The trailing space is deliberate: the name is passed on without trimming.
    QTest::newRow("web site") << r::sitioAbierto(u"YouTube "_s) << true << u"YouTube "_s << QStringList{u"hecho"_s};
    QTest::newRow("url with title") << r::urlAbierta(u"El tiempo"_s) << true << u"El tiempo"_s << QStringList{u"hecho"_s};
    // An empty title would leave nothing to say, so a fixed sentence takes its place.
    QTest::newRow("url without title") << r::urlAbierta({}) << true << u"¡Hecho!"_s << QStringList{u"hecho"_s};
    QTest::newRow("nada sonando") << r::nadaSonando() << false << u"No hay nada sonando."_s << QStringList{u"nada_sonando"_s};
    QTest::newRow("no pude") << r::noPude() << false << u"No pude."_s << QStringList{u"no_pude"_s};
    QTest::newRow("no pude, revisa") << r::noPudeRevisa() << false << u"No pude. Revisa, por favor."_s
                                     << QStringList{u"no_pude"_s, u"revisa_por_favor"_s};
    QTest::newRow("claro") << r::claro() << true << u"Claro."_s << QStringList{u"claro"_s};
    QTest::newRow("chao") << r::chao() << true << u"Chao."_s << QStringList{u"chao"_s};
    QTest::newRow("ya estoy en eso") << r::yaEstoyEnEso() << false << u"Ya estoy en eso."_s << QStringList{u"tranquilo"_s};
    QTest::newRow("revisa, missing folder") << r::revisaPorFavor(false) << false << u"Revisa, por favor."_s
                                            << QStringList{u"revisa_por_favor"_s};
    QTest::newRow("revisa, panel shown") << r::revisaPorFavor(true) << true << u"Revisa, por favor."_s
                                         << QStringList{u"revisa_por_favor"_s};
    QTest::newRow("todo en orden") << r::todoEnOrden() << true << u"Todo en orden."_s << QStringList{u"todo_en_orden"_s};
    // These two rows mark the boundary for the spoken number: with 100 the clips still carry
    // "#100" and "archivos", with 101 only "listo" is left, although the sentence gives the count
    // in both.
    QTest::newRow("moved 100") << r::movidos(100) << true << u"Listo. 100 archivos."_s
                               << QStringList{u"listo"_s, u"#100"_s, u"archivos"_s};
    QTest::newRow("moved 101") << r::movidos(101) << true << u"Listo. 101 archivos."_s << QStringList{u"listo"_s};
    QTest::newRow("correo") << r::correoListo() << true << u"Listo. Revisa, por favor."_s
                            << QStringList{u"listo"_s, u"revisa_por_favor"_s};
    QTest::newRow("no contact") << r::noEncontreContacto() << false << u"No encontré ese contacto."_s
                                << QStringList{u"no_encontre_ese_contacto"_s};
    QTest::newRow("not sent") << r::noLoEnvie() << true << u"Listo, no lo envié."_s << QStringList{u"no_lo_envie"_s};
}

void TestPcActions::answerTexts()
{
    QFETCH(PcResultado, answer);
    QFETCH(bool, ok);
    QFETCH(QString, voz);
    QFETCH(QStringList, clips);
    QCOMPARE(answer.ok, ok);
    QCOMPARE(answer.voz, voz);
    QCOMPARE(answer.clips, clips);
    // A failure says its error text; a success has none.
    QCOMPARE(answer.textoError, ok ? QString() : voz);
}

void TestPcActions::osascriptRealProcess()
{
    // A stand-in osascript that records its arguments and behaves by the script text.
    FakeOsascriptOnPath fake(
        "dir=$(dirname \"$0\")\n"
        "printf '%s\\n' \"$@\" > \"$dir/args.txt\"\n"
        "case \"$2\" in\n"
        "  *lento*) sleep 1; echo late > \"$dir/late.txt\" ;;\n"
        "  *falla*) exit 3 ;;\n"
        "  *) echo true ;;\n"
        "esac\n");
    // Declared before actions, so it is destroyed after it and the pointer held by actions stays
    // valid throughout.
    tavik::QtProcessRunner runner;
    PcActions actions(&runner);

    const QString script = QStringLiteral("tell application \"Music\" to next track\n-- \"quoted\" $HOME `x`");
    QCOMPARE(runScript(actions, script, true), Osa::ok);
    QFile args(fake.path("args.txt"));
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(args.readAll()), QStringLiteral("-e\n") + script + QLatin1Char('\n'));

    QCOMPARE(runScript(actions, QStringLiteral("falla"), false), Osa::fallo);

    // Past the limit: sinPermiso at once, and the process is left to finish.
    actions.setLimiteOsascriptMs(100);
    QCOMPARE(runScript(actions, QStringLiteral("lento"), false, 900), Osa::sinPermiso);
    QVERIFY(!QFile::exists(fake.path("late.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fake.path("late.txt")), 10000);
}

void TestPcActions::osascriptMissingProgram()
{
    // An empty body leaves PATH with nothing but an empty folder, which hides a real osascript
    // too. That matters on a Mac, where the script below would put the machine to sleep.
    FakeOsascriptOnPath noOsascript({});
    tavik::QtProcessRunner runner;
    PcActions actions(&runner);
    QCOMPARE(runScript(actions, QStringLiteral("tell application \"System Events\" to sleep"), false), Osa::fallo);
}

// Creates the application object before running the tests; the waits above need it to process
// events and deliver the queued answers.
QTEST_MAIN(TestPcActions)
#include "test_pc_actions.moc"
