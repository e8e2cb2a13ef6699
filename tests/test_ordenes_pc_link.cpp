// The music, system, mail and WhatsApp orders answered over the PC link, byte for byte, with the
// macOS forms on a fake process runner, the host on a fake channel and a fake URL launcher.

#include "engine/method_channel.h"
#include "platform/control_equipo_mac.h"
#include "services/http/tavik_http.h"
#include "services/link/pc_link_service.h"
#include "services/mail/correo_web.h"
#include "services/mail/mail_service.h"
#include "services/orders/ordenes_correo.h"
#include "services/orders/ordenes_musica.h"
#include "services/orders/ordenes_sistema.h"
#include "services/orders/pc_actions.h"
#include "services/workspace/workspace_canal.h"
#include "tests/support/fake_process_runner.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_tokens.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/fake_workspace_canal.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using engine::MethodReply;
using tavik::PcActions;
using tavik::PcLinkService;
using tavik::ProcessRequest;
using tavik::testing::FakeProcessRunner;
using tavik::testing::FakeService;
using tavik::testing::FakeTokens;
using tavik::testing::FakeUrlLauncher;
using tavik::testing::FakeWorkspaceCanal;
using tavik::testing::ScriptedAnswer;

namespace {

using Guion = QList<std::pair<QString, ScriptedAnswer>>;
using Canal = QList<std::pair<QString, MethodReply>>;

}  // namespace

// Plays single orders through the PC link and checks every visible effect: the answer frame byte
// for byte, the URLs opened and the confirmation questions asked. Each table row carries a script
// of process results (Guion), a script of host replies (Canal) and the expected outcome. Both
// lists need metatypes because QtTest stores row data by type. A fresh Rig wires the order
// handlers to fakes; the row's scripts go in first, then the link starts, and the order is pushed
// once both ends are connected.
Q_DECLARE_METATYPE(Guion)
Q_DECLARE_METATYPE(Canal)

namespace {

// Members are built in declaration order and destroyed in reverse: registry exists before canal
// and mail, actions before equipo, and link goes away before the http client it points to. Keep
// that order when adding members.
struct Rig {
    Rig()
    {
        QVERIFY(fake.start());
        http = std::make_unique<tavik::TavikHttp>(tavik::ServiceConfig{fake.baseUrl(), QString()});
        http->setTokenSource(&tokens);
        PcLinkService::Settings s;
        // The short waits fit well inside the 5000 ms the test allows for connecting, and an
        // interval of one hour cannot elapse twice within a row.
        s.limiteConexion = 3000ms;
        s.primeraEspera = 10ms;
        s.esperaMaxima = 160ms;
        s.intervaloAudio = 1h;
        link = std::make_unique<PcLinkService>(&actions, http.get(), tavik::CanalWorkspace(&registry), s);
        // link was given a pointer to actions, so the runner, the confirmation and the orders
        // installed from here on still reach it.
        actions.setRunner(&runner);
        // The service graph's confirmation: no, at once, without showing anything.
        actions.confirmar = [this](const QString &pregunta, std::function<void(bool)> respuesta) {
            // Recording the question before refusing lets a row check its exact wording, while the
            // refusal keeps the order from going further.
            preguntas.append(pregunta);
            respuesta(false);
        };
        tavik::instalarOrdenesMusica(actions, tavik::CanalWorkspace(&registry), equipo);
        tavik::instalarOrdenesSistema(actions, equipo);
        tavik::instalarOrdenesCorreo(actions, mail, web);
        // The script is looked up when a process is requested, so answers() can fill guion after
        // construction. The first entry equal to the second argument wins; value(1) yields an
        // empty string when there are fewer arguments. Anything unscripted succeeds with empty
        // output, which is why many rows need no Guion at all.
        runner.setHandler([this](const ProcessRequest &req) {
            for (const auto &[s, a] : std::as_const(guion))
                if (s == req.arguments.value(1))
                    return a;
            return ScriptedAnswer::output();
        });
    }

    FakeService fake;
    FakeTokens tokens;
    // One registry serves the fake host, the link, the music orders and the mail service, so a
    // reply scripted on canal is what each of them receives.
    engine::ChannelRegistry registry;
    FakeWorkspaceCanal canal{registry};
    FakeProcessRunner runner;
    FakeUrlLauncher launcher;
    PcActions actions;
    tavik::ControlEquipoMac equipo{actions};
    tavik::MailServiceCanal mail{&registry};
    tavik::CorreoWeb web{nullptr, &launcher};
    std::unique_ptr<tavik::TavikHttp> http;
    std::unique_ptr<PcLinkService> link;
    Guion guion;
    QStringList preguntas;
};

}  // namespace

class TestOrdenesPcLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
};

// Values are streamed in the order the columns are added: order, process script, host replies,
// whether the launcher succeeds, answer, URLs, questions. A new column needs a value at the same
// place in each row.
void TestOrdenesPcLink::answers_data()
{
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<Guion>("guion");
    QTest::addColumn<Canal>("canal");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("preguntas");

    // These are the tails of answers, without the opening brace. Key order and accents matter,
    // since the comparison is on bytes.
    const QByteArray listo = R"("ok":true,"voz":"Listo.","clips":["listo"]})";
    const QByteArray noPude = R"("ok":false,"voz":"No pude.","clips":["no_pude"],"error":"No pude."})";
    const QByteArray revisa =
        R"("ok":false,"voz":"No pude. Revisa, por favor.","clips":["no_pude","revisa_por_favor"],"error":"No pude. Revisa, por favor."})";
    const QByteArray noEntendi = R"("ok":false,"voz":"No entendí.","clips":["noentendi"],"error":"No entendí."})";
    const QByteArray hacerlo = R"("ok":false,"voz":"No pude hacerlo.","clips":["no_pude","hacerlo"],"error":"No pude hacerlo."})";
    const QByteArray correoListo = R"("ok":true,"voz":"Listo. Revisa, por favor.","clips":["listo","revisa_por_favor"]})";
    const QByteArray sinContacto =
        R"("ok":false,"voz":"No encontré ese contacto.","clips":["no_encontre_ese_contacto"],"error":"No encontré ese contacto."})";
    const QByteArray noLoEnvie = R"("ok":true,"voz":"Listo, no lo envié.","clips":["no_lo_envie"]})";
    // Supplies the head that fits those tails: id("m1") + listo gives
    // {"id":"m1","ok":true,"voz":"Listo.","clips":["listo"]}.
    auto id = [](const char *i) { return QByteArray(R"({"id":")") + i + R"(",)"; };

    // Matched whole against the process argument, so changing one character of the dialog script
    // drops a row back to the default empty output.
    const QString avisoApagar = u"display dialog \"Tavik va a apagar la computadora.\" buttons {\"Cancelar\", \"Ahora\"} "
                                "default button \"Ahora\" with icon caution giving up after 12"_s;
    const QString spotify = u"tell application \"System Events\" to (name of processes) contains \"Spotify\""_s;
    const QString music = u"tell application \"System Events\" to (name of processes) contains \"Music\""_s;
    const auto audio = [](bool sonando) {
        return std::pair{u"audioEstado"_s, MethodReply::success(QVariantMap{{u"sonando"_s, sonando}})};
    };
    const auto value = [](const char *method, const QVariant &v) {
        return std::pair{QString::fromLatin1(method), MethodReply::success(v)};
    };
    // Ends inside the id string; each row continues it with its own id, the closing quote and the
    // rest of the order.
    const QByteArray o = R"({"t":"orden","id":")";

    QTest::newRow("vol+") << o + R"(m1","accion":"musica","args":{"que":"vol+"}})" << Guion{} << Canal{} << true
                          << id("m1") + listo << QStringList{} << QStringList{};
    // A timeout asks the user to check something ("Revisa, por favor"), unlike the plain "No
    // pude." that a non-zero exit gives in the "bloquear fails" row.
    QTest::newRow("mute times out") << o + R"(m2","accion":"musica","args":{"que":"mute"}})"
                                    << Guion{{u"set volume with output muted"_s, ScriptedAnswer::timedOut()}} << Canal{}
                                    << true << id("m2") + revisa << QStringList{} << QStringList{};
    // mediaKey would succeed here, so the refusal can only come from audioEstado reporting that
    // nothing sounds.
    QTest::newRow("play, nothing sounding")
        << o + R"(m3","accion":"musica","args":{"que":"play"}})" << Guion{} << Canal{audio(false), value("mediaKey", true)}
        << true << id("m3") + R"("ok":false,"voz":"No hay nada sonando.","clips":["nada_sonando"],"error":"No hay nada sonando."})"
        << QStringList{} << QStringList{};
    QTest::newRow("play, sounding") << o + R"(m4","accion":"musica","args":{"que":"play"}})" << Guion{}
                                    << Canal{audio(true), value("mediaKey", true)} << true << id("m4") + listo
                                    << QStringList{} << QStringList{};
    // mediaKey returns false, so the order falls back to a running player. Spotify answers "false"
    // and Music "true"; the command to Music itself is unscripted and takes the default success.
    QTest::newRow("next through Music")
        << o + R"(m5","accion":"musica","args":{"que":"next"}})"
        << Guion{{spotify, ScriptedAnswer::output("false")}, {music, ScriptedAnswer::output("true")}}
        << Canal{value("mediaKey", false)} << true << id("m5") + listo << QStringList{} << QStringList{};
    // With no Guion both player checks return empty output, which does not count as "true". The
    // accessibility reply then decides the wording: false gives "Revisa, por favor", true in the
    // next row gives just "No pude."
    QTest::newRow("prev, no player, no accessibility")
        << o + R"(m6","accion":"musica","args":{"que":"prev"}})" << Guion{}
        << Canal{value("mediaKey", false), value("accesibilidad", false)} << true << id("m6") + revisa << QStringList{}
        << QStringList{};
    QTest::newRow("prev, no player, accessibility")
        << o + R"(m7","accion":"musica","args":{"que":"prev"}})" << Guion{}
        << Canal{value("mediaKey", false), value("accesibilidad", true)} << true << id("m7") + noPude << QStringList{}
        << QStringList{};
    QTest::newRow("musica unknown") << o + R"(m8","accion":"musica","args":{"que":"louder"}})" << Guion{} << Canal{}
                                    << true << id("m8") + noEntendi << QStringList{} << QStringList{};
    QTest::newRow("musica without args") << o + R"(m9","accion":"musica"})" << Guion{} << Canal{} << true
                                         << id("m9") + noEntendi << QStringList{} << QStringList{};

    QTest::newRow("suspender") << o + R"(s1","accion":"sistema","args":{"que":"suspender"}})" << Guion{} << Canal{}
                               << true << id("s1") + listo << QStringList{} << QStringList{};
    // Exit code 1 is how osascript reports Cancelar. Declining is a valid outcome, so the answer
    // is still ok:true.
    QTest::newRow("apagar, Cancelar")
        << o + R"(s2","accion":"sistema","args":{"que":"apagar"}})" << Guion{{avisoApagar, ScriptedAnswer::exit(1)}}
        << Canal{} << true << id("s2") + R"("ok":true,"voz":"Claro.","clips":["claro"]})" << QStringList{} << QStringList{};
    // An unanswered dialog counts as consent: "gave up:true" leads to "Chao.", not to the "Claro."
    // of a cancelled one.
    QTest::newRow("apagar, gave up") << o + R"(s3","accion":"sistema","args":{"que":"apagar"}})"
                                     << Guion{{avisoApagar, ScriptedAnswer::output("gave up:true")}} << Canal{} << true
                                     << id("s3") + R"("ok":true,"voz":"Chao.","clips":["chao"]})" << QStringList{}
                                     << QStringList{};
    QTest::newRow("bloquear fails")
        << o + R"(s4","accion":"sistema","args":{"que":"bloquear"}})"
        << Guion{{u"tell application \"System Events\" to keystroke \"q\" using {control down, command down}"_s,
                  ScriptedAnswer::exit(1)}}
        << Canal{} << true << id("s4") + noPude << QStringList{} << QStringList{};
    // The capital A is the point: "Apagar" is not recognised, so order names are case-sensitive.
    QTest::newRow("sistema unknown") << o + R"(s5","accion":"sistema","args":{"que":"Apagar"}})" << Guion{} << Canal{}
                                     << true << id("s5") + noEntendi << QStringList{} << QStringList{};

    // The space, ampersand, quotes and line break inside the fields become %20, %26, %22 and %0A.
    // The one bare & left is the separator between subject and body.
    QTest::newRow("correo to an address")
        << o + R"(c1","accion":"correo","args":{"para":"ana@x.com","asunto":"Hola & \"chao\"","cuerpo":"L1\nL2"}})"
        << Guion{} << Canal{} << true << id("c1") + correoListo
        << QStringList{u"mailto:ana@x.com?subject=Hola%20%26%20%22chao%22&body=L1%0AL2"_s} << QStringList{};
    // The line breaks around the address found are dropped, and without a cuerpo no body parameter
    // is written.
    QTest::newRow("correo to a contact")
        << o + R"(c2","accion":"correo","args":{"para":"Ana","asunto":"S"}})" << Guion{}
        << Canal{value("runAppleScript", u"\nana@x.com\n"_s)} << true << id("c2") + correoListo
        << QStringList{u"mailto:ana@x.com?subject=S"_s} << QStringList{};
    // A failed lookup does not stop the mail: the draft opens with no recipient and the answer
    // equals that of a normal one. The next row shows the same for a name with no match.
    QTest::newRow("correo, Contacts out of reach")
        << o + R"(c3","accion":"correo","args":{"para":"Ana","cuerpo":"B"}})" << Guion{} << Canal{} << true
        << id("c3") + correoListo << QStringList{u"mailto:?body=B"_s} << QStringList{};
    QTest::newRow("correo, unknown name")
        << o + R"(c4","accion":"correo","args":{"para":"Zoe"}})" << Guion{} << Canal{value("runAppleScript", u""_s)}
        << true << id("c4") + correoListo << QStringList{u"mailto:"_s} << QStringList{};
    // The launcher records the URL even when told to fail, so the address is still expected.
    QTest::newRow("correo, not opened") << o + R"(c5","accion":"correo","args":{"para":"a@b.co"}})" << Guion{}
                                        << Canal{} << false << id("c5") + hacerlo << QStringList{u"mailto:a@b.co"_s}
                                        << QStringList{};

    QTest::newRow("whatsapp without text") << o + R"(w1","accion":"whatsapp","args":{"para":"Ana"}})" << Guion{}
                                           << Canal{} << true << id("w1") + hacerlo << QStringList{} << QStringList{};
    // Lookup lines read name|label|number. This seven-digit home number is not accepted, while the
    // ten-digit iPhone one in the "found" row is.
    QTest::newRow("whatsapp, no number")
        << o + R"(w2","accion":"whatsapp","args":{"para":"Ana","texto":"Hola"}})" << Guion{}
        << Canal{value("runAppleScript", u"Ana|home|555 1234\n"_s)} << true << id("w2") + sinContacto << QStringList{}
        << QStringList{};
    QTest::newRow("whatsapp, permission denied")
        << o + R"(w3","accion":"whatsapp","args":{"para":"Ana","texto":"Hola"}})" << Guion{}
        << Canal{{u"runAppleScript"_s, MethodReply::error(u"applescript:-1743"_s, u"no"_s)}} << true
        << id("w3") + sinContacto << QStringList{} << QStringList{};
    // The question shows the name from the contact line, "Ana María", not the "ana" that was asked
    // for. The refusal is again ok:true.
    QTest::newRow("whatsapp, found: asked, declined, nothing sent")
        << o + R"(w4","accion":"whatsapp","args":{"para":"ana","texto":"Voy \"tarde\""}})" << Guion{}
        << Canal{value("runAppleScript", u"Ana María|iPhone|311 222 3344\n"_s)} << true << id("w4") + noLoEnvie
        << QStringList{} << QStringList{u"¿Envío este WhatsApp a Ana María?\n\n«Voy \"tarde\"»"_s};
}

void TestOrdenesPcLink::answers()
{
    QFETCH(QByteArray, order);
    QFETCH(Guion, guion);
    QFETCH(Canal, canal);
    QFETCH(bool, opens);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, urls);
    QFETCH(QStringList, preguntas);

    Rig rig;
    rig.guion = guion;
    rig.launcher.result = opens;
    for (const auto &[method, reply] : std::as_const(canal))
        rig.canal.answer(method, reply);

    // Counting before iniciar() makes the wait below stand for this link's own connection.
    const int before = rig.fake.linkConnectionCount();
    rig.link->iniciar(u"tavik-a1b2c3"_s);
    QVERIFY(rig.fake.waitForLinkCount(before + 1));
    // The server sees the connection before the client need have noticed it, so both sides are
    // awaited before the order is pushed.
    QVERIFY(QTest::qWaitFor([&] { return rig.link->conectado(); }, 5000));
    QVERIFY(rig.fake.pushFrame(order));
    QVERIFY(QTest::qWaitFor([&] { return !rig.fake.receivedAnswers().isEmpty(); }, 5000));
    // Comparing the whole list also fails on a second answer that has arrived by now.
    QCOMPARE(rig.fake.receivedAnswers(), QList<QByteArray>{answer});

    QStringList opened;
    // toEncoded() keeps the percent escapes that the expected URLs spell out.
    for (const QUrl &u : std::as_const(rig.launcher.opened))
        opened.append(QString::fromUtf8(u.toEncoded()));
    QCOMPARE(opened, urls);
    QCOMPARE(rig.preguntas, preguntas);
    // An address needs no Contacts lookup.
    if (order.contains(R"("para":")") && order.contains('@'))
        QVERIFY(rig.canal.callsOf(u"runAppleScript"_s).isEmpty());
    // Nothing of WhatsApp is ever opened or run.
    for (const ProcessRequest &req : rig.runner.requests())
        QVERIFY(!req.arguments.join(u' ').contains(u"WhatsApp"_s));
}

QTEST_GUILESS_MAIN(TestOrdenesPcLink)
#include "test_ordenes_pc_link.moc"
