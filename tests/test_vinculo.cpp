// Pairing against a fake service on loopback: the bodies of the pairing calls, where the tokens
// are kept (the secret store, never the preferences or the log), how a stored token reaches the
// next service request, and the owner's message for every refusal.

#include "services/pairing/vinculo.h"
#include "tests/support/fake_secret_store.h"
#include "tests/support/fake_service.h"
#include "tests/support/temp_preferences.h"
#include "tests/support/test_env.h"
#include "utils/preferences.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using tavik::Json;
using tavik::ServiceConfig;
using tavik::TavikHttp;
using tavik::VincEstado;
using tavik::Vinculo;
using tavik::VincRes;
using tavik::testing::CannedAnswer;
using tavik::testing::FakeSecretStore;
using tavik::testing::FakeService;
using tavik::testing::TempPreferences;

namespace {

// Drives Vinculo through HTTP requests to a local fake service and a fake secret store, then
// compares the recorded requests, the stored JSON and the values it hands out. Each test builds a
// Fixture, which wires service, preferences, store, HTTP client and Vinculo together; its helpers
// turn callbacks into plain results by running the event loop. A typical test loads, sets an
// answer, pairs, and then checks cabecera(), the store and the log. The key below names both the
// entry in the secret store and the old preference the tokens are moved from.
const QString kKey = QStringLiteral("vinculo_tokens");

// Everything logged while it lives (passed on to the previous handler too).
class LogCapture {
public:
    LogCapture()
    {
        // The pointer is set before the handler goes in, so the first message already has a place
        // to land. The destructor undoes the two steps in the opposite order.
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines;
    // Matches substrings, so a secret inside a longer line is found too.
    bool mentions(const QString &text) const
    {
        for (const auto &l : lines)
            if (l.contains(text))
                return true;
        return false;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_current) {
            s_current->lines.append(message);
            // m_previous is still null if a message arrives before qInstallMessageHandler() has
            // returned.
            if (s_current->m_previous)
                s_current->m_previous(type, context, message);
        }
    }
    // A message handler is a plain function and cannot carry an object, so the live capture is
    // reached through this pointer. Keep to one capture at a time: a second would take over the
    // lines and, when it ends, leave the first without any.
    static inline LogCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// A port on 127.0.0.1 that refuses connections.
QString deadBaseUrl()
{
    // Listening without a port makes the system pick a free one. After close() nobody listens
    // there, so a connection is refused at once and the service-down rows need no time-out.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Members are destroyed from the last one up: vinculo goes first, then http, and only then the
// store, preferences and service. Keep this order, because vinculo is built from prefs, secrets
// and *http.
struct Fixture {
    explicit Fixture(const QString &baseUrl = {})
    {
        if (!fake.start())
            qFatal("cannot start the fake service");
        http = std::make_unique<TavikHttp>(ServiceConfig{baseUrl.isEmpty() ? fake.baseUrl() : baseUrl, QString()});
        vinculo = std::make_unique<Vinculo>(prefs.prefs(), secrets, *http);
        // A fixed host name, since it is sent as `telefono` and the expected bodies are compared
        // byte for byte.
        vinculo->setHostNameProvider([] { return QStringLiteral("mac-de-ana"); });
    }

    // Returns false when the load has not ended in 5 s, so a callback that never comes fails the
    // test instead of hanging it.
    bool load()
    {
        bool done = false;
        vinculo->cargar(nullptr, [&] { done = true; });
        return QTest::qWaitFor([&] { return done; }, 5000);
    }

    // `call` receives the callback to pass on and starts the operation; the event loop then runs
    // until the result is in. If 10 s pass first, the returned optional is empty, which is how
    // callers notice.
    template<typename Call>
    std::optional<VincRes> run(Call call)
    {
        std::optional<VincRes> result;
        call([&](const VincRes &r) { result = r; });
        (void)QTest::qWaitFor([&] { return result.has_value(); }, 10000);
        return result;
    }

    std::optional<VincRes> entrar(const QString &device, const QString &pin)
    {
        return run([&](Vinculo::Done done) { vinculo->entrar(device, pin, nullptr, std::move(done)); });
    }

    FakeService fake;
    TempPreferences prefs;
    FakeSecretStore secrets;
    std::unique_ptr<TavikHttp> http;
    std::unique_ptr<Vinculo> vinculo;
};

// Reads the raw text without going through Vinculo, so tests compare what was really written, key
// order included.
QString stored(const Fixture &f)
{
    return f.secrets.value(kKey);
}

}  // namespace

// There is no init() or cleanup(): each test's state sits in its own Fixture and ends with it.
// Only m_env spans the whole run.
class TestVinculo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_env = std::make_unique<tavik::testing::TestEnv>(); }

    void bodiesAndHeaders_data();
    void bodiesAndHeaders();
    void telefono_data();
    void telefono();
    void tokenReachesTheNextServiceRequest();
    void tokenOperationsStoreOnlyAGoodToken_data();
    void tokenOperationsStoreOnlyAGoodToken();
    void hostileTokensAreNotKept_data();
    void hostileTokensAreNotKept();
    void sharedTokenGivesOneHeaderValue();
    void concurrentPairingsKeepBothTokens();
    void mensajes_data();
    void mensajes();
    void estado_data();
    void estado();
    void canon_data();
    void canon();
    void cargarFromTheSecretStore_data();
    void cargarFromTheSecretStore();
    void faltaAndSaltar();
    void oldPreferenceMovesIntoTheSecretStore();
    void oldPreferenceStaysWhenTheMoveFails();
    void withoutSecretStoreTokensLiveForTheSession();
    void silentSecretStoreDoesNotHoldTheLoad_data();
    void silentSecretStoreDoesNotHoldTheLoad();

private:
    std::unique_ptr<tavik::testing::TestEnv> m_env;
};

// Bodies are whole strings, so the order of the fields counts as well as their values. estado and
// canon share one path and body; they differ in what they make of the answer.
void TestVinculo::bodiesAndHeaders_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("entrar") << "entrar"
                            << "/vinculo/entrar"
                            << QByteArray(R"({"device":"TAV-1","pin":"482913","telefono":"mac-de-ana"})");
    QTest::newRow("reclamar")
        << "reclamar"
        << "/vinculo/reclamar"
        << QByteArray(R"({"device":"TAV-1","pin":"482913","email":"ana@example.com","telefono":"mac-de-ana"})");
    QTest::newRow("restablecer")
        << "restablecer"
        << "/vinculo/restablecer"
        << QByteArray(R"({"device":"TAV-1","codigo":"7781","pin":"482913","telefono":"mac-de-ana"})");
    QTest::newRow("recuperar") << "recuperar"
                               << "/vinculo/recuperar" << QByteArray(R"({"device":"TAV-1"})");
    QTest::newRow("estado") << "estado"
                            << "/vinculo/estado" << QByteArray(R"({"device":"TAV-1"})");
    QTest::newRow("canon") << "canon"
                           << "/vinculo/estado" << QByteArray(R"({"device":"TAV-1"})");
}

void TestVinculo::bodiesAndHeaders()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);

    Fixture f;
    // A token is stored: pairing calls still carry none.
    f.secrets.setValue(kKey, QStringLiteral(R"({"TAV-0":"tok-0"})"));
    QVERIFY(f.load());
    QCOMPARE(f.vinculo->cabecera(), QStringLiteral("tok-0"));

    const QString dev = QStringLiteral("TAV-1");
    const QString pin = QStringLiteral("482913");
    // The callbacks take different types (VincRes, VincEstado, QString), but only the arrival of
    // an answer matters here, so each just raises this flag.
    bool answered = false;
    auto done = [&](const VincRes &) { answered = true; };
    if (op == QLatin1String("entrar"))
        f.vinculo->entrar(dev, pin, nullptr, done);
    else if (op == QLatin1String("reclamar"))
        f.vinculo->reclamar(dev, pin, QStringLiteral("ana@example.com"), nullptr, done);
    else if (op == QLatin1String("restablecer"))
        f.vinculo->restablecer(dev, QStringLiteral("7781"), pin, nullptr, done);
    else if (op == QLatin1String("recuperar"))
        f.vinculo->recuperar(dev, nullptr, done);
    else if (op == QLatin1String("estado"))
        f.vinculo->estado(dev, nullptr, [&](const VincEstado &) { answered = true; });
    else
        f.vinculo->canon(dev, nullptr, [&](const QString &) { answered = true; });
    QTRY_VERIFY(answered);

    // Exactly one: the load before it made no request, and the operation was not sent twice.
    QCOMPARE(f.fake.requests().size(), 1);
    const auto &request = f.fake.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, path);
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(!request.hasHeader("Authorization"));
}

void TestVinculo::telefono_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("telefono");
    QTest::newRow("named") << "estudio-mbp" << "estudio-mbp";
    // localhost says nothing about the machine, so it gives way to the text macos, just as an
    // empty name does.
    QTest::newRow("localhost") << "localhost" << "macos";
    QTest::newRow("empty") << "" << "macos";
}

void TestVinculo::telefono()
{
    QFETCH(QString, host);
    QFETCH(QString, telefono);
    Fixture f;
    f.vinculo->setHostNameProvider([host] { return host; });
    QCOMPARE(f.vinculo->telefono(), telefono);
    QVERIFY(f.entrar(QStringLiteral("TAV-1"), QStringLiteral("111111")));
    const Json body = Json::parse(f.fake.requests().first().body.toStdString());
    QCOMPARE(QString::fromStdString(body["telefono"].get<std::string>()), telefono);
}

void TestVinculo::tokenReachesTheNextServiceRequest()
{
    LogCapture log;
    Fixture f;
    f.prefs->setString(QStringLiteral("vinculo_ble"), QStringLiteral("AA:BB"));
    QVERIFY(f.load());
    // A token is missing once the load is done, none is held for the robot and it was not skipped;
    // the pairing below turns this false.
    QVERIFY(f.vinculo->falta(QStringLiteral("TAV-1")));

    f.fake.setJson("POST", QStringLiteral("/vinculo/entrar"), Json{{"ok", true}, {"token", "tok-secret-A"}});
    // Made after the load, which emits changed() itself, so the count below covers the pairing
    // alone.
    QSignalSpy changed(f.vinculo.get(), &Vinculo::changed);
    const auto res = f.entrar(QStringLiteral("TAV-1"), QStringLiteral("482913"));
    QVERIFY(res);
    QCOMPARE(res->status(), 200);
    // Saved before the answer came back.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(stored(f), QStringLiteral(R"({"TAV-1":"tok-secret-A"})"));
    QVERIFY(f.vinculo->tiene(QStringLiteral("TAV-1")));
    QVERIFY(!f.vinculo->falta(QStringLiteral("TAV-1")));
    QCOMPARE(f.vinculo->llaveDe(QStringLiteral("TAV-1")), std::optional<QString>(QStringLiteral("tok-secret-A")));
    QVERIFY(!f.vinculo->llaveDe(QStringLiteral("TAV-2")));

    // Never in the preferences (and the old radio preference is gone).
    const auto reopened = f.prefs.reopen();
    QVERIFY(!reopened->contains(QStringLiteral("vinculo_tokens")));
    QVERIFY(!reopened->contains(QStringLiteral("vinculo_ble")));
    // The preferences file may not exist when nothing was kept in it, hence the condition on
    // opening it.
    QFile file(f.prefs.path());
    if (file.open(QIODevice::ReadOnly))
        QVERIFY(!file.readAll().contains("tok-secret-A"));

    // The next service call carries it.
    f.http->setTokenSource(f.vinculo.get());
    std::optional<tavik::HttpResponse> got;
    f.http->get(f.http->endpoint(QStringLiteral("/reminders"), {{QStringLiteral("device"), QStringLiteral("TAV-1")}}),
                nullptr, [&](const tavik::HttpResponse &r) { got = r; });
    QTRY_VERIFY(got);
    // The recorded path comes without the query, so the device parameter is not part of the
    // comparison.
    QCOMPARE(f.fake.requests().last().path, QStringLiteral("/reminders"));
    QCOMPARE(f.fake.requests().last().header("Authorization"), QByteArray("Bearer tok-secret-A"));

    // The next run finds it again.
    Vinculo next(*reopened, f.secrets, *f.http);
    // `next` shares no token in memory with f.vinculo, so the one it finds can only come from
    // storage.
    bool loaded = false;
    next.cargar(nullptr, [&] { loaded = true; });
    QTRY_VERIFY(loaded);
    QCOMPARE(next.cabecera(), QStringLiteral("tok-secret-A"));

    // Checked last, so the loads, the pairing and the service request have all had their chance to
    // log.
    QVERIFY(!log.mentions(QStringLiteral("tok-secret-A")));
    QVERIFY(!log.mentions(QStringLiteral("482913")));
}

void TestVinculo::tokenOperationsStoreOnlyAGoodToken_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("stores");

    const QStringList ops{QStringLiteral("entrar"), QStringLiteral("reclamar"), QStringLiteral("restablecer")};
    // Three operations by six answers give 18 rows. Only a 200 with a non-empty text token stores
    // anything.
    for (const QString &op : ops) {
        const QByteArray name = op.toUtf8();
        QTest::newRow(name + ": 200 with token") << op << 200 << QByteArray(R"({"token":"tk"})") << true;
        QTest::newRow(name + ": 200 without token") << op << 200 << QByteArray(R"({"ok":true})") << false;
        QTest::newRow(name + ": 200 empty token") << op << 200 << QByteArray(R"({"token":""})") << false;
        QTest::newRow(name + ": 200 number token") << op << 200 << QByteArray(R"({"token":5})") << false;
        QTest::newRow(name + ": 403 with token") << op << 403 << QByteArray(R"({"token":"tk"})") << false;
        QTest::newRow(name + ": 200 not JSON") << op << 200 << QByteArray("tk") << false;
    }
}

// Tokens the service answers that could write header lines of their own are never kept, and
// the operation does not report success.
void TestVinculo::hostileTokensAreNotKept_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("kept");
    // Inside the raw string \r\n is a JSON escape. The parser turns it into real line breaks,
    // which would end the Authorization line and begin a header of the token's own.
    QTest::newRow("CR LF and a header") << QByteArray(R"({"token":"tk\r\nX-Evil: 1"})") << false;
    QTest::newRow("LF") << QByteArray(R"({"token":"tk\n"})") << false;
    QTest::newRow("NUL") << QByteArray(R"({"token":"tk\u0000x"})") << false;
    QTest::newRow("space") << QByteArray(R"({"token":"t k"})") << false;
    // A comma separates tokens in cabecera(), so this one would pass as the two tokens a and b.
    QTest::newRow("comma: two tokens in one") << QByteArray(R"({"token":"a,b"})") << false;
    QTest::newRow("non-ASCII") << QByteArray(R"({"token":"tók"})") << false;
    QTest::newRow("padding inside") << QByteArray(R"({"token":"a=b"})") << false;
    // The one accepted row: = may close a token, as here, but not stand between other characters
    // as in a=b.
    QTest::newRow("b64 with padding") << QByteArray(R"({"token":"YWJj+/_-.~=="})") << true;
}

void TestVinculo::hostileTokensAreNotKept()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, kept);
    Fixture f;
    QVERIFY(f.load());
    CannedAnswer canned;
    canned.body = answer;
    f.fake.setAnswer("POST", QStringLiteral("/vinculo/entrar"), canned);
    const QString dev = QStringLiteral("TAV-7");
    const auto res = f.run([&](Vinculo::Done done) { f.vinculo->entrar(dev, QStringLiteral("1"), nullptr, std::move(done)); });
    QVERIFY(res);
    // A refused token also turns the 200 into another status, so the caller does not take the
    // pairing for done. A missing or empty token is different: there
    // tokenOperationsStoreOnlyAGoodToken() expects the 200 to stay.
    QCOMPARE(res->status() == 200, kept);
    QCOMPARE(f.vinculo->tiene(dev), kept);
    QCOMPARE(f.secrets.contains(kKey), kept);
    if (!kept)
        QCOMPARE(res->mensaje(), QStringLiteral("Sin conexión con el servidor. Intenta de nuevo."));
}

void TestVinculo::tokenOperationsStoreOnlyAGoodToken()
{
    QFETCH(QString, op);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, stores);

    Fixture f;
    QVERIFY(f.load());
    CannedAnswer canned;
    canned.status = status;
    canned.body = answer;
    f.fake.setAnswer("POST", QStringLiteral("/vinculo/") + op, canned);
    const QString dev = QStringLiteral("TAV-7");
    const auto res = f.run([&](Vinculo::Done done) {
        if (op == QLatin1String("entrar"))
            f.vinculo->entrar(dev, QStringLiteral("1"), nullptr, std::move(done));
        else if (op == QLatin1String("reclamar"))
            f.vinculo->reclamar(dev, QStringLiteral("1"), QStringLiteral("a@b.c"), nullptr, std::move(done));
        else
            f.vinculo->restablecer(dev, QStringLiteral("2"), QStringLiteral("1"), nullptr, std::move(done));
    });
    QVERIFY(res);
    QCOMPARE(res->status(), status);
    QCOMPARE(f.vinculo->tiene(dev), stores);
    QCOMPARE(f.secrets.contains(kKey), stores);
    // The answer tk is not JSON, so the body reads as an empty object while the status stays 200.
    if (answer == "tk")
        QVERIFY(res->body().is_object() && res->body().empty());
}

void TestVinculo::sharedTokenGivesOneHeaderValue()
{
    Fixture f;
    QVERIFY(f.load());
    QCOMPARE(f.vinculo->cabecera(), QString());
    f.fake.setHandler("POST", QStringLiteral("/vinculo/entrar"), [](const tavik::testing::RecordedRequest &r) {
        const Json body = Json::parse(r.body.toStdString());
        return CannedAnswer::json(Json{{"token", body["pin"]}});  // the token is the PIN sent
    });
    QVERIFY(f.entrar(QStringLiteral("R1"), QStringLiteral("T")));
    QVERIFY(f.entrar(QStringLiteral("R2"), QStringLiteral("T")));
    // R1 and R2 hold the same T, and a repeated value enters the header once. R3 then adds U,
    // which gives T,U in the order of the robots.
    QCOMPARE(f.vinculo->cabecera(), QStringLiteral("T"));
    QVERIFY(f.entrar(QStringLiteral("R3"), QStringLiteral("U")));
    QCOMPARE(f.vinculo->cabecera(), QStringLiteral("T,U"));
    // A new token for R1 takes R1's place.
    QVERIFY(f.entrar(QStringLiteral("R1"), QStringLiteral("V")));
    // The map is now R1:V, R2:T, R3:U, and reading it in that order gives V,T,U. T stays because
    // R2 still holds it.
    QCOMPARE(f.vinculo->cabecera(), QStringLiteral("V,T,U"));
    QCOMPARE(stored(f), QStringLiteral(R"({"R1":"V","R2":"T","R3":"U"})"));
}

void TestVinculo::concurrentPairingsKeepBothTokens()
{
    Fixture f;
    QVERIFY(f.load());
    f.fake.setHandler("POST", QStringLiteral("/vinculo/entrar"), [](const tavik::testing::RecordedRequest &r) {
        const Json body = Json::parse(r.body.toStdString());
        return CannedAnswer::json(Json{{"token", body["pin"]}});
    });
    int answers = 0;
    // The second pairing starts without waiting for the first to answer. Each token has to join
    // those held when its answer arrives; writing back a copy taken at the start would lose a or
    // b.
    f.vinculo->entrar(QStringLiteral("R1"), QStringLiteral("a"), nullptr, [&](const VincRes &) { ++answers; });
    f.vinculo->entrar(QStringLiteral("R2"), QStringLiteral("b"), nullptr, [&](const VincRes &) { ++answers; });
    QTRY_COMPARE(answers, 2);
    QCOMPARE(stored(f), QStringLiteral(R"({"R1":"a","R2":"b"})"));
}

void TestVinculo::mensajes_data()
{
    QTest::addColumn<int>("status");  // -1: the service is down; -2: it never answers
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("mensaje");

    const auto row = [](const char *name, int status, const char *answer, const char *mensaje) {
        QTest::newRow(name) << status << QByteArray(answer) << QString::fromUtf8(mensaje);
    };
    row("service down", -1, "", "Sin conexión con el servidor. Intenta de nuevo.");
    row("time-out", -2, "", "Sin conexión con el servidor. Intenta de nuevo.");
    row("pin, 3 left", 401, R"({"error":"pin","quedan":3})", "PIN incorrecto. Te quedan 3 intentos.");
    // The count is cut, not rounded: 2.9 reads as 2.
    row("pin, 2.9 left", 401, R"({"error":"pin","quedan":2.9})", "PIN incorrecto. Te quedan 2 intentos.");
    // For a PIN, zero left drops the sentence about tries; for a code, the row further down keeps
    // it and says 0.
    row("pin, 0 left", 401, R"({"error":"pin","quedan":0})", "PIN incorrecto.");
    row("pin, text left", 401, R"({"error":"pin","quedan":"3"})", "PIN incorrecto.");
    row("pin, no count", 401, R"({"error":"pin"})", "PIN incorrecto.");
    // Seconds are rounded up to minutes: 90 / 60 = 1.5 gives 2.
    row("bloqueado 90 s", 429, R"({"error":"bloqueado","segundos":90})",
        "Demasiados intentos. Prueba de nuevo en 2 min.");
    row("bloqueado 60 s", 429, R"({"error":"bloqueado","segundos":60})",
        "Demasiados intentos. Prueba de nuevo en 1 min.");
    row("bloqueado 3540 s", 429, R"({"error":"bloqueado","segundos":3540})",
        "Demasiados intentos. Prueba de nuevo en 59 min.");
    // 3541 s rounds up to 60 min, which is written as 1 h, while 3540 s is exactly 59 min and
    // stays in minutes.
    row("bloqueado 3541 s", 429, R"({"error":"bloqueado","segundos":3541})",
        "Demasiados intentos. Prueba de nuevo en 1 h.");
    row("bloqueado 3600 s", 429, R"({"error":"bloqueado","segundos":3600})",
        "Demasiados intentos. Prueba de nuevo en 1 h.");
    // Hours round up as well, so one second past the hour already reads 2 h.
    row("bloqueado 3601 s", 429, R"({"error":"bloqueado","segundos":3601})",
        "Demasiados intentos. Prueba de nuevo en 2 h.");
    row("bloqueado 90.9 s", 429, R"({"error":"bloqueado","segundos":90.9})",
        "Demasiados intentos. Prueba de nuevo en 2 min.");
    row("bloqueado, no time", 429, R"({"error":"bloqueado"})", "Demasiados intentos. Prueba de nuevo en 0 min.");
    row("pin_debil", 400, R"({"error":"pin_debil"})",
        "Usa 6 números que no sean todos iguales ni seguidos (como 123456).");
    row("email", 400, R"({"error":"email"})", "Ese correo no parece válido.");
    row("tiene_dueno", 409, R"({"error":"tiene_dueno"})", "Este Tavik ya tiene dueño. Pide el PIN.");
    row("codigo, 2 left", 401, R"({"error":"codigo","quedan":2})", "Código incorrecto. Te quedan 2 intentos.");
    row("codigo, 0 left", 401, R"({"error":"codigo","quedan":0})", "Código incorrecto. Te quedan 0 intentos.");
    row("codigo, no count", 401, R"({"error":"codigo"})", "Código incorrecto.");
    row("codigo_vencido", 410, R"({"error":"codigo_vencido"})", "El código venció. Pide otro.");
    row("falta_prueba", 403, R"({"error":"falta_prueba"})", "Acerca el teléfono a Tavik para vincularlo.");
    row("sin_dueno", 404, R"({"error":"sin_dueno"})", "Este Tavik no tiene dueño todavía.");
    // Without a known error word the message falls back to the status number. The three rows below
    // do the same for a page, an unknown word and a number.
    row("404 empty body", 404, "", "No se pudo (error 404).");
    row("500 not JSON", 500, "<html>oops</html>", "No se pudo (error 500).");
    row("unknown error", 400, R"({"error":"otra_cosa"})", "No se pudo (error 400).");
    row("error not a text", 400, R"({"error":7})", "No se pudo (error 400).");
}

void TestVinculo::mensajes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, mensaje);

    Fixture f(status == -1 ? deadBaseUrl() : QString());
    if (status == -2) {
        // Short enough for this row to end well within the 10 s that run() waits.
        f.vinculo->setTimeout(300ms);
        f.fake.setAnswer("POST", QStringLiteral("/vinculo/entrar"), CannedAnswer::silence());
    } else if (status > 0) {
        CannedAnswer canned;
        canned.status = status;
        canned.body = answer;
        f.fake.setAnswer("POST", QStringLiteral("/vinculo/entrar"), canned);
    }
    const auto res = f.entrar(QStringLiteral("TAV-1"), QStringLiteral("000000"));
    QVERIFY(res);
    // Both negative values mean that no HTTP answer came, which is reported as status 0.
    QCOMPARE(res->status(), status < 0 ? 0 : status);
    QCOMPARE(res->mensaje(), mensaje);
    QVERIFY(!f.vinculo->tiene(QStringLiteral("TAV-1")));
}

// The owner is unknown when no 200 came, and otherwise true only for the JSON value true. That is
// why the number 1 and a body that is not JSON both give false.
void TestVinculo::estado_data()
{
    QTest::addColumn<int>("status");  // -1: the service is down
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("dueno");  // -1 none, 0 false, 1 true
    QTest::addColumn<QString>("email");

    QTest::newRow("owned") << 200 << QByteArray(R"({"dueno":true,"email":"a***@gmail.com"})") << 1
                           << "a***@gmail.com";
    QTest::newRow("unowned") << 200 << QByteArray(R"({"dueno":false})") << 0 << "";
    QTest::newRow("dueno 1 is not true") << 200 << QByteArray(R"({"dueno":1})") << 0 << "";
    QTest::newRow("email not a text") << 200 << QByteArray(R"({"dueno":true,"email":5})") << 1 << "";
    QTest::newRow("not JSON") << 200 << QByteArray("ok") << 0 << "";
    QTest::newRow("500") << 500 << QByteArray(R"({"dueno":true})") << -1 << "";
    QTest::newRow("service down") << -1 << QByteArray() << -1 << "";
}

void TestVinculo::estado()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(int, dueno);
    QFETCH(QString, email);

    Fixture f(status == -1 ? deadBaseUrl() : QString());
    CannedAnswer canned;
    canned.status = status;
    canned.body = answer;
    // With the dead address nothing reaches the fake, so the -1 set as its status is never sent.
    f.fake.setAnswer("POST", QStringLiteral("/vinculo/estado"), canned);
    std::optional<VincEstado> got;
    f.vinculo->estado(QStringLiteral("TAV-1"), nullptr, [&](const VincEstado &e) { got = e; });
    QTRY_VERIFY(got);
    QCOMPARE(got->dueno, dueno < 0 ? std::nullopt : std::optional<bool>(dueno == 1));
    QCOMPARE(got->email, email);
}

// The service may know a robot by a fuller id: tav-a1 becomes TAV-00A1. Without a 200 and a
// non-empty text, the id that was passed in comes back unchanged.
void TestVinculo::canon_data()
{
    QTest::addColumn<int>("status");  // -1: the service is down
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("result");

    QTest::newRow("known") << 200 << QByteArray(R"({"device":"TAV-00A1"})") << "TAV-00A1";
    QTest::newRow("empty device") << 200 << QByteArray(R"({"device":""})") << "tav-a1";
    QTest::newRow("device not a text") << 200 << QByteArray(R"({"device":12})") << "tav-a1";
    QTest::newRow("404") << 404 << QByteArray(R"({"device":"TAV-00A1"})") << "tav-a1";
    QTest::newRow("service down") << -1 << QByteArray() << "tav-a1";
}

void TestVinculo::canon()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, result);

    Fixture f(status == -1 ? deadBaseUrl() : QString());
    CannedAnswer canned;
    canned.status = status;
    canned.body = answer;
    f.fake.setAnswer("POST", QStringLiteral("/vinculo/estado"), canned);
    std::optional<QString> got;
    f.vinculo->canon(QStringLiteral("tav-a1"), nullptr, [&](const QString &id) { got = id; });
    QTRY_VERIFY(got);
    QCOMPARE(*got, result);
}

void TestVinculo::cargarFromTheSecretStore_data()
{
    QTest::addColumn<std::optional<QString>>("secret");
    QTest::addColumn<QString>("cabecera");

    QTest::newRow("nothing stored") << std::optional<QString>() << "";
    QTest::newRow("two robots") << std::optional<QString>(QStringLiteral(R"({"R1":"a","R2":"b"})")) << "a,b";
    // Reading ends at R2, whose value is a number: a is kept and the good c after it is not. In
    // the next row a refused text is merely passed over, so the b after it still counts.
    QTest::newRow("stops at a non-text")
        << std::optional<QString>(QStringLiteral(R"({"R1":"a","R2":5,"R3":"c"})")) << "a";
    QTest::newRow("hostile tokens left out")
        << std::optional<QString>(QStringLiteral(R"({"R1":"a\r\nX-Evil: 1","R2":"b","R3":"c d","R4":"\u00f1"})")) << "b";
    QTest::newRow("not JSON") << std::optional<QString>(QStringLiteral("R1=a")) << "";
    QTest::newRow("not an object") << std::optional<QString>(QStringLiteral(R"(["a"])")) << "";
}

void TestVinculo::cargarFromTheSecretStore()
{
    QFETCH(std::optional<QString>, secret);
    QFETCH(QString, cabecera);

    Fixture f;
    if (secret)
        f.secrets.setValue(kKey, *secret);
    QSignalSpy changed(f.vinculo.get(), &Vinculo::changed);
    QVERIFY(!f.vinculo->cargado());
    QVERIFY(f.load());
    QVERIFY(f.vinculo->cargado());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(f.vinculo->cabecera(), cabecera);
    // True in each row, even for text that cannot be parsed: it depends on the store answering,
    // not on a usable token being found there.
    QVERIFY(f.vinculo->recordado());
}

void TestVinculo::faltaAndSaltar()
{
    Fixture f;
    f.secrets.setValue(kKey, QStringLiteral(R"({"R1":"a"})"));
    const QString r2 = QStringLiteral("R2");
    QVERIFY(!f.vinculo->falta(r2));  // not loaded yet
    QVERIFY(f.load());
    QVERIFY(f.vinculo->falta(r2));
    QVERIFY(!f.vinculo->falta(QStringLiteral("R1")));
    // An empty id names no robot, so there is nothing to pair.
    QVERIFY(!f.vinculo->falta(QString()));

    QSignalSpy changed(f.vinculo.get(), &Vinculo::changed);
    // Skipping only quiets falta(): changed() is emitted once, and tiene() stays false because no
    // token exists.
    f.vinculo->saltar(r2);
    QCOMPARE(changed.size(), 1);
    QVERIFY(f.vinculo->saltado(r2));
    QVERIFY(!f.vinculo->falta(r2));
    QVERIFY(!f.vinculo->tiene(r2));

    // Skipping is not remembered by the next run.
    Vinculo next(f.prefs.prefs(), f.secrets, *f.http);
    // The skip lived in f.vinculo alone. The new object reads R1's token from the store and finds
    // R2 missing again.
    bool loaded = false;
    next.cargar(nullptr, [&] { loaded = true; });
    QTRY_VERIFY(loaded);
    QVERIFY(next.falta(r2));
}

void TestVinculo::oldPreferenceMovesIntoTheSecretStore()
{
    LogCapture log;
    Fixture f;
    f.secrets.setValue(kKey, QStringLiteral(R"({"R1":"from-store"})"));
    // Both places hold a token for R1. The store's value wins and only R2 is taken from the
    // preference, which gives from-store,old-2.
    f.prefs->setString(kKey, QStringLiteral(R"({"R1":"old-1","R2":"old-2"})"));
    f.prefs->setString(QStringLiteral("vinculo_ble"), QStringLiteral("AA:BB"));
    QVERIFY(f.load());
    QCOMPARE(f.vinculo->cabecera(), QStringLiteral("from-store,old-2"));
    QCOMPARE(stored(f), QStringLiteral(R"({"R1":"from-store","R2":"old-2"})"));
    // The preference may go only because the store now holds the merged map.
    const auto reopened = f.prefs.reopen();
    QVERIFY(!reopened->contains(kKey));
    QVERIFY(!reopened->contains(QStringLiteral("vinculo_ble")));
    QVERIFY(!log.mentions(QStringLiteral("old-2")));
}

void TestVinculo::oldPreferenceStaysWhenTheMoveFails()
{
    Fixture f;
    const QString legacy = QStringLiteral(R"({"R1":"old-1"})");
    f.prefs->setString(kKey, legacy);
    bool done = false;
    f.vinculo->cargar(nullptr, [&] { done = true; });
    // The read has been answered already; the store refuses the write that follows.
    f.secrets.setUnavailable(true);
    QTRY_VERIFY(done);
    QCOMPARE(f.vinculo->cabecera(), QStringLiteral("old-1"));
    // The token serves this session, but it never reached the store. The preference therefore has
    // to stay, or the next run would find no token at all.
    QVERIFY(!f.vinculo->recordado());
    QCOMPARE(f.prefs.reopen()->string(kKey, QString()), legacy);
}

void TestVinculo::withoutSecretStoreTokensLiveForTheSession()
{
    LogCapture log;
    Fixture f;
    // The store refuses from the very start, so neither the read during the load nor the later
    // write of the new token can succeed.
    f.secrets.setUnavailable(true);
    const QString legacy = QStringLiteral(R"({"R1":"old-1"})");
    f.prefs->setString(kKey, legacy);
    QVERIFY(f.load());
    QVERIFY(!f.vinculo->recordado());
    QCOMPARE(f.vinculo->cabecera(), QStringLiteral("old-1"));

    f.fake.setJson("POST", QStringLiteral("/vinculo/entrar"), Json{{"token", "mem-token-2"}});
    const auto res = f.entrar(QStringLiteral("R2"), QStringLiteral("555555"));
    // Pairing succeeds although the token cannot be stored: it is held in memory and joins the
    // header after the old one.
    QVERIFY(res && res->status() == 200);
    QCOMPARE(f.vinculo->cabecera(), QStringLiteral("old-1,mem-token-2"));

    // The old preference is left as it was (nowhere safe to move it); the new token is not
    // written anywhere.
    const auto reopened = f.prefs.reopen();
    QCOMPARE(reopened->string(kKey, QString()), legacy);
    QFile file(f.prefs.path());
    // Here the file must open, because the old preference is still in it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("mem-token-2"));
    QVERIFY(!f.secrets.contains(kKey));

    // The load and the pairing both meet the refusing store, yet the warning is expected once, not
    // once per attempt.
    int notes = 0;
    for (const auto &line : log.lines)
        notes += line.contains(QStringLiteral("pairing will not be remembered")) ? 1 : 0;
    QCOMPARE(notes, 1);
    QVERIFY(!log.mentions(QStringLiteral("mem-token-2")));
    QVERIFY(!log.mentions(QStringLiteral("old-1")));
    QVERIFY(!log.mentions(QStringLiteral("555555")));
}

void TestVinculo::silentSecretStoreDoesNotHoldTheLoad_data()
{
    QTest::addColumn<FakeSecretStore::Silent>("silent");
    QTest::newRow("no call answered") << FakeSecretStore::Silent::all;
    // Reads are answered in this row, so the load gets as far as writing the old token to the
    // store and waits there.
    QTest::newRow("the move never answered") << FakeSecretStore::Silent::writes;
}

// A secret store that never answers (a keyring prompt nobody sees, a session bus that does not
// reply): the load ends once the bound has passed, the old preference's token serves this
// session, and the preference keeps it until a later run can move it.
void TestVinculo::silentSecretStoreDoesNotHoldTheLoad()
{
    QFETCH(FakeSecretStore::Silent, silent);
    LogCapture log;
    Fixture f;
    // Must stay well below the 5 s wait further down, or the test would give up before the load
    // does.
    f.vinculo->setSecretTimeout(100ms);
    const QString legacy = QStringLiteral(R"({"R1":"old-1"})");
    f.prefs->setString(kKey, legacy);
    f.secrets.setSilent(silent);
    QSignalSpy changed(f.vinculo.get(), &Vinculo::changed);
    // Counted rather than flagged, so that a second completion after the late answers would show.
    int loads = 0;
    f.vinculo->cargar(nullptr, [&] { ++loads; });
    QVERIFY(QTest::qWaitFor([&] { return loads > 0; }, 5000));
    QVERIFY(f.vinculo->cargado());
    QCOMPARE(f.vinculo->cabecera(), QStringLiteral("old-1"));
    QVERIFY(!f.vinculo->recordado());
    QCOMPARE(f.prefs.reopen()->string(kKey, QString()), legacy);
    // Proves that the store was asked and is holding calls back; otherwise answerHeld() below
    // would have nothing to release.
    QVERIFY(f.secrets.heldCount() > 0);
    int notes = 0;
    for (const auto &line : log.lines)
        notes += line.contains(QStringLiteral("pairing will not be remembered")) ? 1 : 0;
    QCOMPARE(notes, 1);
    QVERIFY(!log.mentions(QStringLiteral("old-1")));

    // The store answers long after: the load does not run again and the preference stays.
    const int changes = changed.size();
    f.secrets.answerHeld();
    QTest::qWait(100);  // observation window for an absence
    QCOMPARE(loads, 1);
    QCOMPARE(changed.size(), changes);
    QCOMPARE(f.vinculo->cabecera(), QStringLiteral("old-1"));
    QCOMPARE(f.prefs.reopen()->string(kKey, QString()), legacy);

    // A later run with a store that answers moves the token.
    f.secrets.setSilent(FakeSecretStore::Silent::none);
    Vinculo next(f.prefs.prefs(), f.secrets, *f.http);
    bool loaded = false;
    next.cargar(nullptr, [&] { loaded = true; });
    QTRY_VERIFY(loaded);
    QVERIFY(next.recordado());
    QCOMPARE(next.cabecera(), QStringLiteral("old-1"));
    // The moved JSON equals the old text because the store held no other robot's token to merge
    // with it.
    QCOMPARE(stored(f), legacy);
    QVERIFY(!f.prefs.reopen()->contains(kKey));
}

// A QCoreApplication is enough for sockets, timers and signals, so these tests need no display.
QTEST_GUILESS_MAIN(TestVinculo)
#include "test_vinculo.moc"
