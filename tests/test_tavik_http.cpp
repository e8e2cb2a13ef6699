// The service HTTP helpers against fake services on real loopback sockets: where the pairing
// tokens go, what the bodies and queries look like on the wire, and how answers, failures and
// the total time bound reach the caller.

#include "services/http/tavik_http.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_tokens.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using tavik::HttpBody;
using tavik::HttpResponse;
using tavik::ServiceConfig;
using tavik::TavikHttp;
using tavik::testing::CannedAnswer;
using tavik::testing::FakeService;
using tavik::testing::FakeTokens;

namespace {

// Where a request of the authorization table is sent.
enum class Target { Own, OtherPort, OtherHost };

// Runs the event loop until the callback has run once.
class Waiter {
public:
    // The lambda keeps a pointer to this Waiter, so the Waiter must outlive the request, or at
    // least the context object the request was given.
    tavik::HttpCallback callback()
    {
        return [this](const HttpResponse &r) {
            ++calls;
            response = r;
        };
    }
    // Polls in slices of up to 20 ms rather than running a nested loop, so requests, fake services
    // and timers on this thread all make progress. Returns false when the deadline passes first.
    // The response is never reset, so a second wait on the same Waiter returns true at once; use a
    // new Waiter for another request.
    bool wait(int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!response && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return response.has_value();
    }
    std::optional<HttpResponse> response;
    // Kept apart from the response, because a second callback would overwrite the response and
    // otherwise go unnoticed.
    int calls = 0;
};

// Strict parsing makes malformed text an invalid URL instead of quietly repairing it, so a test
// sends exactly the address it spells out.
QUrl url(const QString &text)
{
    return QUrl(text, QUrl::StrictMode);
}

}  // namespace

// QTest::addColumn and QFETCH carry Target through the metatype system, so the declaration stands
// at global scope, ahead of its first use.
Q_DECLARE_METATYPE(Target)

class TestTavikHttp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this before every test function and again before every data row, so rows
    // cannot see each other's requests, answers or tokens.
    void init();

    // Qt Test pairs functions by name: the one ending in _data fills the table, and its partner
    // then runs once per row.
    void authorizationHeader_data();
    void authorizationHeader();
    void tokenCharacters_data();
    void tokenCharacters();
    void ownOrigins_data();
    void ownOrigins();
    void conLlaveKeepsGivenHeaders();

    void sameOriginRedirectKeepsWorking();
    void redirectToAnotherOriginIsRefused();

    void nonOkStatusIsAnAnswer_data();
    void nonOkStatusIsAnAnswer();
    void transportFailuresAreErrors_data();
    void transportFailuresAreErrors();
    void silentServerFailsAfterTheTotalBound_data();
    void silentServerFailsAfterTheTotalBound();
    void answerWithinTheBoundArrives();
    void oversizedAnswerFails();

    void jsonPostKeepsDeviceFirst();
    void queryOnlyPostSendsNoBody();
    void formBody();
    void textBody();
    void queryValuesArriveAsOneValue_data();
    void queryValuesArriveAsOneValue();

    void environmentOverridesBaseUrl();
    void answersComeLaterAndOnlyWhileTheContextLives();

private:
    // The default second host matches none of the loopback hosts, so with it the one own origin is
    // the address and port of m_service.
    std::unique_ptr<TavikHttp> client(const QString &serverAddress = QStringLiteral("srv.tavik.test"));

    // The three services start once in initTestCase and keep their ports for the whole run.
    // m_service plays the configured service; the other two stand for foreign origins.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FakeService> m_otherPort;
    std::unique_ptr<FakeService> m_otherHost;
    // Clients get a plain pointer to this member. They are locals of the test functions, so they
    // are gone before it is.
    FakeTokens m_tokens;
};

void TestTavikHttp::initTestCase()
{
    m_service = std::make_unique<FakeService>();
    m_otherPort = std::make_unique<FakeService>();
    m_otherHost = std::make_unique<FakeService>();
    QVERIFY(m_service->start());
    QVERIFY(m_otherPort->start());
    QVERIFY2(m_otherHost->start(0, QHostAddress(QStringLiteral("127.0.0.2"))), "cannot listen on 127.0.0.2");
}

void TestTavikHttp::init()
{
    for (FakeService *s : {m_service.get(), m_otherPort.get(), m_otherHost.get()}) {
        s->clearRequests();
        s->clearAnswers();
    }
    // Starts each test without a token; a test that expects an Authorization header has to set one
    // itself.
    m_tokens.set(QString());
}

std::unique_ptr<TavikHttp> TestTavikHttp::client(const QString &serverAddress)
{
    // The base URL is read here, after the service has started, because it contains the port the
    // service is listening on.
    auto http = std::make_unique<TavikHttp>(ServiceConfig{m_service->baseUrl(), serverAddress});
    http->setTokenSource(&m_tokens);
    return http;
}

// Each row names a destination, the tokens on hand and the one Authorization value the server may
// see. The token goes out when scheme, host and port match the configured origin and every token
// in the list is well formed; otherwise the request travels without it.
void TestTavikHttp::authorizationHeader_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("host");            // host name written in the URL
    QTest::addColumn<QString>("serverAddress");   // the second own host of the configuration
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<bool>("post");
    QTest::addColumn<QByteArray>("givenAuthorization");
    QTest::addColumn<QByteArray>("expected");     // empty: no Authorization header at all

    const QString ip = QStringLiteral("127.0.0.1");
    const QString other = QStringLiteral("srv.tavik.test");
    // Several tokens share one header: they stay comma-separated behind a single "Bearer".
    QTest::newRow("own origin, two tokens joined") << Target::Own << ip << other << QStringLiteral("tok-a,tok-b")
                                                   << false << QByteArray() << QByteArray("Bearer tok-a,tok-b");
    QTest::newRow("own origin, no token") << Target::Own << ip << other << QString() << false << QByteArray()
                                          << QByteArray();
    QTest::newRow("own origin, POST") << Target::Own << ip << other << QStringLiteral("tok-a") << true << QByteArray()
                                      << QByteArray("Bearer tok-a");
    // The caller's value must give way to the token entirely; two credentials side by side would
    // leave the choice to the server.
    QTest::newRow("caller's Authorization replaced")
        << Target::Own << ip << other << QStringLiteral("tok-a") << true << QByteArray("Basic dXNlcjpwdw==")
        << QByteArray("Bearer tok-a");
    // The host is the same and only the port differs, which is enough to make it a foreign origin.
    QTest::newRow("another port") << Target::OtherPort << ip << other << QStringLiteral("tok-a") << false
                                  << QByteArray() << QByteArray();
    QTest::newRow("another host (127.0.0.2)") << Target::OtherHost << QStringLiteral("127.0.0.2") << other
                                              << QStringLiteral("tok-a") << true << QByteArray() << QByteArray();
    // The request does reach m_service, but origins are compared by the name written in the URL,
    // not by the address it resolves to. The last row sends to the same name and gets the token,
    // because there localhost is configured as the second own host.
    QTest::newRow("another host name for the same address (localhost)")
        << Target::Own << QStringLiteral("localhost") << other << QStringLiteral("tok-a") << false << QByteArray()
        << QByteArray();
    // A token that could write header lines of its own never goes out (nor the caller's value).
    QTest::newRow("hostile: line break and a header") << Target::Own << ip << other
                                                      << QStringLiteral("tok-a\r\nX-Evil: 1") << true
                                                      << QByteArray("Basic dXNlcjpwdw==") << QByteArray();
    // The list stands or falls as a whole: "tok-a" is fine by itself, but "t k" contains a space,
    // so neither is sent.
    QTest::newRow("hostile: one of two tokens bad") << Target::Own << ip << other << QStringLiteral("tok-a,t k")
                                                    << false << QByteArray() << QByteArray();
    QTest::newRow("hostile: bare line feed") << Target::Own << ip << other << QStringLiteral("tok\nHost: x")
                                             << false << QByteArray() << QByteArray();
    // Covers the permitted punctuation together with trailing "=" padding, so that tightening the
    // check does not start rejecting legitimate tokens.
    QTest::newRow("padding and every token character") << Target::Own << ip << other
                                                       << QStringLiteral("aZ09-._~+/==") << false << QByteArray()
                                                       << QByteArray("Bearer aZ09-._~+/==");
    // The second own host is configured without scheme or port. It is accepted here with the
    // scheme and port of the base URL.
    QTest::newRow("second own host, bare name") << Target::Own << QStringLiteral("localhost")
                                                << QStringLiteral("localhost") << QStringLiteral("tok-a") << false
                                                << QByteArray() << QByteArray("Bearer tok-a");
}

void TestTavikHttp::authorizationHeader()
{
    QFETCH(Target, target);
    QFETCH(QString, host);
    QFETCH(QString, serverAddress);
    QFETCH(QString, tokens);
    QFETCH(bool, post);
    QFETCH(QByteArray, givenAuthorization);
    QFETCH(QByteArray, expected);

    // The target picks the server and thereby the port, while the host name comes from the row.
    // This is how the localhost row can reach m_service under another name.
    FakeService *server = target == Target::Own ? m_service.get()
                        : target == Target::OtherPort ? m_otherPort.get() : m_otherHost.get();
    m_tokens.set(tokens);
    auto http = client(serverAddress);
    const QUrl to = url(QStringLiteral("http://%1:%2/reminders?device=tavik-0a1b2c").arg(host).arg(server->port()));

    Waiter waiter;
    if (post) {
        tavik::Headers headers{{"Content-Type", "application/json"}};
        // An Authorization header is added only for rows that have one, so an empty column means
        // the caller gave none, not that it gave an empty value.
        if (!givenAuthorization.isEmpty())
            headers.append({"Authorization", givenAuthorization});
        http->post(to, headers, HttpBody::raw(R"({"device":"tavik-0a1b2c"})", "application/json"), this,
                   waiter.callback());
    } else {
        http->get(to, this, waiter.callback());
    }
    QVERIFY(waiter.wait());
    QVERIFY2(waiter.response->answered(), qPrintable(waiter.response->error));
    // Withholding the token must not block the request: it still arrives, exactly once, in the
    // rows that expect no header.
    QCOMPARE(server->requests().size(), 1);
    const auto &request = server->requests().constFirst();
    // Presence is checked apart from the value, since an empty value alone would not tell a
    // missing header from one sent empty.
    QCOMPARE(request.hasHeader("Authorization"), !expected.isEmpty());
    QCOMPARE(request.header("Authorization"), expected);
    // Reading the header by name yields a single value and would hide a duplicate, so the raw list
    // is counted. Replacing the caller's value must not leave both behind.
    int authorizationHeaders = 0;
    for (const auto &h : request.headers)
        authorizationHeaders += h.first.compare("Authorization", Qt::CaseInsensitive) == 0;
    QVERIFY(authorizationHeaders <= 1);
    if (post)  // the caller's own headers always go out
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // If a line break in a token reached the wire, the text after it would be parsed as a header
    // of its own: X-Evil from one hostile row, Host with the value "x" from another.
    QVERIFY(!request.hasHeader("X-Evil"));
    QVERIFY(!request.hasHeader("Host") || request.header("Host") != "x");
}

// A valid token is one or more ASCII letters, digits or characters from "-._~+/", optionally
// followed by "=" signs at the very end. The rows check both sides of that rule.
void TestTavikHttp::tokenCharacters_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << QStringLiteral("tok-a") << true;
    QTest::newRow("all kinds") << QStringLiteral("aZ09-._~+/") << true;
    QTest::newRow("padding") << QStringLiteral("YWJj==") << true;
    QTest::newRow("empty") << QString() << false;
    // Padding needs something in front of it, so "==" fails although "YWJj==" passes.
    QTest::newRow("only padding") << QStringLiteral("==") << false;
    QTest::newRow("padding inside") << QStringLiteral("a=b") << false;
    QTest::newRow("CR LF") << QStringLiteral("a\r\nX-Evil: 1") << false;
    QTest::newRow("LF") << QStringLiteral("a\n") << false;
    // The check has to look past the NUL; one that stopped there would see just "a" and accept it.
    QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
    QTest::newRow("space") << QStringLiteral("a b") << false;
    QTest::newRow("tab") << QStringLiteral("a\tb") << false;
    // The comma separates tokens in the list, so a single token cannot contain one. "tok-a,tok-b"
    // is therefore sendable only because its parts are checked one by one.
    QTest::newRow("comma") << QStringLiteral("a,b") << false;
    QTest::newRow("quote") << QStringLiteral("a\"b") << false;
    QTest::newRow("colon") << QStringLiteral("a:b") << false;
    // Letters mean ASCII letters: a Unicode-aware letter test would let the "ó" through.
    QTest::newRow("non-ASCII") << QStringLiteral("tóken") << false;
    QTest::newRow("line separator") << QString(QStringLiteral("a") + QChar(0x2028)) << false;
}

void TestTavikHttp::tokenCharacters()
{
    QFETCH(QString, token);
    QFETCH(bool, valid);
    QCOMPARE(tavik::esTokenValido(token), valid);
}

// The configuration under test is an https base address plus a bare second host. The foreign rows
// are addresses that resemble it in text but differ in scheme, host or port.
void TestTavikHttp::ownOrigins_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("own");

    QTest::newRow("base") << QStringLiteral("https://api.tavik.test/reminders") << true;
    QTest::newRow("other path and query") << QStringLiteral("https://api.tavik.test/x/y?device=a&b=c") << true;
    QTest::newRow("host case") << QStringLiteral("https://API.Tavik.test/") << true;
    // An explicit 443 equals a missing port on https, so ports have to be compared after the
    // scheme's default is filled in.
    QTest::newRow("explicit default port") << QStringLiteral("https://api.tavik.test:443/") << true;
    // wss counts as the same origin as https, its encrypted counterpart. Plain ws does not, as a
    // row below shows, so the token stays off unencrypted connections.
    QTest::newRow("websocket twin") << QStringLiteral("wss://api.tavik.test/pc/link?device=a") << true;
    QTest::newRow("second host") << QStringLiteral("https://srv.tavik.test/reminders") << true;
    QTest::newRow("another scheme") << QStringLiteral("http://api.tavik.test/reminders") << false;
    QTest::newRow("plain websocket") << QStringLiteral("ws://api.tavik.test/pc/link") << false;
    QTest::newRow("another port") << QStringLiteral("https://api.tavik.test:8443/") << false;
    QTest::newRow("second host, another scheme") << QStringLiteral("http://srv.tavik.test/") << false;
    // The text starts with the own address but the host is a different one, so the comparison must
    // cover the whole host and not a prefix.
    QTest::newRow("suffix host") << QStringLiteral("https://api.tavik.test.evil.example/") << false;
    // Everything before the "@" is user information; the host actually contacted is evil.example.
    QTest::newRow("user part") << QStringLiteral("https://api.tavik.test@evil.example/") << false;
    QTest::newRow("own host in the query") << QStringLiteral("https://evil.example/?u=https://api.tavik.test")
                                           << false;
    QTest::newRow("sub domain") << QStringLiteral("https://x.api.tavik.test/") << false;
    QTest::newRow("empty") << QString() << false;
}

// Nothing is sent here. The origin check and the header builder are called directly, so the host
// names need not resolve.
void TestTavikHttp::ownOrigins()
{
    QFETCH(QString, address);
    QFETCH(bool, own);
    TavikHttp http(ServiceConfig{QStringLiteral("https://api.tavik.test"), QStringLiteral("srv.tavik.test")});
    FakeTokens tokens(QStringLiteral("tok"));
    http.setTokenSource(&tokens);
    const QUrl u = url(address);
    QCOMPARE(http.esServerTavik(u), own);

    const tavik::Headers given{{"X-Trace", "1"}};
    // The two functions must agree: an own address gets the token appended after the given
    // headers, while for a foreign one the given headers come back untouched.
    const tavik::Headers sent = http.conLlave(u, given);
    if (own)
        QCOMPARE(sent, (tavik::Headers{{"X-Trace", "1"}, {"Authorization", "Bearer tok"}}));
    else
        QCOMPARE(sent, given);
}

// Having no token differs from having a malformed one. Here the caller's own Authorization
// survives when there is nothing to replace it; in the hostile rows of authorizationHeader it is
// dropped together with the bad token.
void TestTavikHttp::conLlaveKeepsGivenHeaders()
{
    TavikHttp http(ServiceConfig{QStringLiteral("https://api.tavik.test"), QStringLiteral("srv.tavik.test")});
    const QUrl own = url(QStringLiteral("https://api.tavik.test/reminders"));
    // No token source, then an empty token: nothing is added, nothing is removed.
    const tavik::Headers given{{"Content-Type", "application/json"}, {"authorization", "Basic x"}};
    // This runs before any token source is set, so the builder has to cope with having none.
    QCOMPARE(http.conLlave(own, given), given);
    FakeTokens empty;
    http.setTokenSource(&empty);
    QCOMPARE(http.conLlave(own), tavik::Headers());
    QCOMPARE(http.conLlave(own, given), given);
    // A given Authorization of any spelling is replaced, and the token goes last.
    FakeTokens tokens(QStringLiteral("a,b"));
    http.setTokenSource(&tokens);
    // The lists are compared in order, so this also fails if the lower-case "authorization" entry
    // stays behind or the Content-Type moves.
    QCOMPARE(http.conLlave(own, given),
             (tavik::Headers{{"Content-Type", "application/json"}, {"Authorization", "Bearer a,b"}}));
}

void TestTavikHttp::sameOriginRedirectKeepsWorking()
{
    CannedAnswer redirect = CannedAnswer::text("moved", 302);
    // The Location is absolute, so the client has to compare the full origin and cannot rely on a
    // relative path being local.
    redirect.headers.append({"Location", m_service->baseUrl().toUtf8() + "/nuevo?device=tavik-0a1b2c"});
    m_service->setAnswer("GET", QStringLiteral("/viejo"), redirect);
    m_service->setJson("GET", QStringLiteral("/nuevo"), {{"ok", true}});
    m_tokens.set(QStringLiteral("tok-a"));
    auto http = client();

    Waiter waiter;
    http->get(http->endpoint(QStringLiteral("/viejo"), {{QStringLiteral("device"), QStringLiteral("tavik-0a1b2c")}}),
              this, waiter.callback());
    QVERIFY(waiter.wait());
    QVERIFY2(waiter.response->answered(), qPrintable(waiter.response->error));
    QCOMPARE(waiter.response->status, 200);
    QCOMPARE(waiter.response->body, QByteArray(R"({"ok":true})"));
    // Looks at the second hop itself: a 200 alone would not show that the token travelled along
    // with the redirected request.
    const auto followed = m_service->requestsTo(QStringLiteral("/nuevo"));
    QCOMPARE(followed.size(), 1);
    QCOMPARE(followed.constFirst().header("Authorization"), QByteArray("Bearer tok-a"));
}

void TestTavikHttp::redirectToAnotherOriginIsRefused()
{
    // Both another port and another host: neither may see the request (and so the token).
    for (FakeService *elsewhere : {m_otherPort.get(), m_otherHost.get()}) {
        CannedAnswer redirect = CannedAnswer::text("moved", 302);
        redirect.headers.append({"Location", elsewhere->baseUrl().toUtf8() + "/robar"});
        // The same path is set again in the second round, now pointing at the other foreign
        // service.
        m_service->setAnswer("GET", QStringLiteral("/viejo"), redirect);
        // The foreign service has a good answer ready, so a client that did follow the redirect
        // would report success and fail the checks below.
        elsewhere->setJson("GET", QStringLiteral("/robar"), {{"ok", true}});
        m_tokens.set(QStringLiteral("tok-a"));
        auto http = client();

        Waiter waiter;
        http->get(http->endpoint(QStringLiteral("/viejo")), this, waiter.callback());
        QVERIFY(waiter.wait());
        QVERIFY(!waiter.response->answered());
        QVERIFY(!waiter.response->ok());
        // A 302 did arrive, but a refused redirect is reported as a failure, with status 0, rather
        // than as an answer with status 302. It is also kept distinct from a timeout.
        QCOMPARE(waiter.response->status, 0);
        QVERIFY(!waiter.response->timedOut);
        QCOMPARE(m_service->requestsTo(QStringLiteral("/viejo")).size(), 1);
        // The reply ended with the refusal: nothing of it is still on its way elsewhere.
        QCOMPARE(elsewhere->requests().size(), 0);
        // init() does not run between rounds of this loop. Without the clearing, the second round
        // would count two requests to /viejo.
        m_service->clearRequests();
    }
}

void TestTavikHttp::nonOkStatusIsAnAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The 201 row belongs here because ok() is false for it even though it is a success code.
    // Callers that accept other 2xx answers have to look at the status.
    QTest::newRow("201") << 201 << QByteArray(R"({"id":1})");
    QTest::newRow("400") << 400 << QByteArray(R"({"error":"ciudad"})");
    QTest::newRow("401") << 401 << QByteArray(R"({"error":"token"})");
    QTest::newRow("403") << 403 << QByteArray();
    QTest::newRow("404 empty") << 404 << QByteArray();
    QTest::newRow("409") << 409 << QByteArray(R"({"error":"tiene_dueno"})");
    // A body that is not JSON comes through byte for byte; the helper does not parse it or turn it
    // into an error.
    QTest::newRow("500") << 500 << QByteArray("<html>boom</html>");
    QTest::newRow("503") << 503 << QByteArray("later");
}

void TestTavikHttp::nonOkStatusIsAnAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_service->setAnswer("POST", QStringLiteral("/device/config"), CannedAnswer::text(body, status));
    auto http = client();
    Waiter waiter;
    http->post(http->endpoint(QStringLiteral("/device/config")), {}, HttpBody::json({{"device", "tavik-0a1b2c"}}),
               this, waiter.callback());
    QVERIFY(waiter.wait());
    // answered() and ok() are separate questions: the first says that the service replied at all,
    // the second that it replied as hoped. Status, body and headers stay readable when only the
    // first holds.
    QVERIFY2(waiter.response->answered(), qPrintable(waiter.response->error));
    QVERIFY(!waiter.response->ok());
    QCOMPARE(waiter.response->status, status);
    QCOMPARE(waiter.response->body, body);
    QCOMPARE(waiter.response->header("content-type"), QByteArray("text/plain; charset=utf-8"));
}

// In all three rows the caller gets no usable answer, and the outcome must look the same: an error
// text, status 0 and no timeout flag.
void TestTavikHttp::transportFailuresAreErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("connection closed without an answer") << QStringLiteral("dropped");
    QTest::newRow("connection closed in the middle of the body") << QStringLiteral("cut");
    QTest::newRow("connection refused") << QStringLiteral("refused");
}

void TestTavikHttp::transportFailuresAreErrors()
{
    QFETCH(QString, kind);
    auto http = client();
    QUrl to = http->endpoint(QStringLiteral("/reminders"), {{QStringLiteral("device"), QStringLiteral("tavik-1")}});

    // A raw server that sends a status line and half of the promised body, then hangs up.
    QTcpServer raw;
    if (kind == QLatin1String("dropped")) {
        m_service->setAnswer("GET", QStringLiteral("/reminders"), CannedAnswer::dropped());
    } else if (kind == QLatin1String("cut")) {
        // The raw server is declared outside this branch so that it keeps listening until the wait
        // below is over.
        QVERIFY(raw.listen(QHostAddress::LocalHost));
        connect(&raw, &QTcpServer::newConnection, this, [&raw]() {
            QTcpSocket *socket = raw.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket]() {
                socket->readAll();
                // Promises 100 bytes and delivers 14. The status line is complete and says 200,
                // yet the result must still have status 0, so a cut-off body never passes for an
                // answer.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n"
                              "{\"reminders\":[");
                socket->flush();
                // Closes after pending data has been written, so the client does receive the
                // partial body; an abort could throw it away and test a different failure.
                socket->disconnectFromHost();
            });
        });
        to = url(QStringLiteral("http://127.0.0.1:%1/reminders").arg(raw.serverPort()));
    } else {
        // A port that was just free: nobody listens there.
        QTcpServer probe;
        // Listening without a port lets the system choose a free one. Closing it straight away
        // leaves a port number that refuses connections.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        to = url(QStringLiteral("http://127.0.0.1:%1/reminders").arg(port));
    }

    Waiter waiter;
    http->get(to, this, waiter.callback());
    QVERIFY(waiter.wait());
    QVERIFY(!waiter.response->answered());
    QVERIFY(!waiter.response->error.isEmpty());
    QCOMPARE(waiter.response->status, 0);
    QVERIFY(!waiter.response->timedOut);
    // One failing connection can raise several signals, for example data followed by an error; the
    // caller must still hear of it once.
    QCOMPARE(waiter.calls, 1);
}

void TestTavikHttp::silentServerFailsAfterTheTotalBound_data()
{
    QTest::addColumn<bool>("perCall");
    QTest::addColumn<bool>("trickle");  // the server answers, but too late
    QTest::newRow("client bound, never answers") << false << false;
    QTest::newRow("per-call bound, never answers") << true << false;
    QTest::newRow("client bound, answers too late") << false << true;
}

void TestTavikHttp::silentServerFailsAfterTheTotalBound()
{
    QFETCH(bool, perCall);
    QFETCH(bool, trickle);
    // Pins the default that applies when neither the client nor the call sets a bound.
    QCOMPARE(TavikHttp::kDefaultTimeout, std::chrono::milliseconds(20000));

    CannedAnswer late = CannedAnswer::json({{"ok", true}});
    // The delay of 3000 ms lies beyond both the 300 ms bound and the 2500 ms limit checked below,
    // so a client that waited for the answer would fail.
    late.delayMs = 3000;
    m_service->setAnswer("GET", QStringLiteral("/notas"), trickle ? late : CannedAnswer::silence());
    auto http = client();
    const auto bound = 300ms;
    // In the per-call row the client keeps its 20 s default. Finishing after about 300 ms then
    // shows that the bound given with the call wins.
    if (!perCall)
        http->setDefaultTimeout(bound);

    Waiter waiter;
    QElapsedTimer clock;
    clock.start();
    // A per-call bound of 0 ms means "use the client's bound", not "give up at once".
    http->get(http->endpoint(QStringLiteral("/notas")), this, waiter.callback(), perCall ? bound : 0ms);
    QVERIFY(waiter.wait(10000));
    const qint64 elapsed = clock.elapsed();
    QVERIFY(waiter.response->timedOut);
    QVERIFY(!waiter.response->answered());
    QCOMPARE(waiter.response->status, 0);
    // The 20 ms of slack allows for timers that fire slightly early: Qt's coarse timers may be off
    // by 5%, which is 15 ms of 300.
    QVERIFY2(elapsed >= bound.count() - 20, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 2500, qPrintable(QString::number(elapsed)));
    // A timeout must not lead to a silent second attempt, which could repeat the request's effect
    // on the service.
    QCOMPARE(m_service->requestsTo(QStringLiteral("/notas")).size(), 1);
    // Nothing more arrives once the bound has answered.
    QCoreApplication::processEvents();
    // The aborted request may still have events queued; handling them must not call the callback
    // again.
    QCOMPARE(waiter.calls, 1);
}

void TestTavikHttp::oversizedAnswerFails()
{
    // With the limit at 1024 bytes, 4096 is refused and 512 passes. Both go through the same
    // client, so one refused answer must not spoil the next request.
    m_service->setAnswer("GET", QStringLiteral("/notas"), CannedAnswer::text(QByteArray(4096, 'x')));
    m_service->setAnswer("GET", QStringLiteral("/ideas"), CannedAnswer::text(QByteArray(512, 'x')));
    auto http = client();
    http->setMaxAnswerBytes(1024);

    Waiter big;
    http->get(http->endpoint(QStringLiteral("/notas")), this, big.callback());
    QVERIFY(big.wait());
    QVERIFY(!big.response->answered());
    QCOMPARE(big.response->status, 0);
    // The part received before the limit was hit is not handed over, so a caller cannot mistake it
    // for a complete body.
    QVERIFY(big.response->body.isEmpty());

    Waiter small;
    http->get(http->endpoint(QStringLiteral("/ideas")), this, small.callback());
    QVERIFY(small.wait());
    QVERIFY(small.response->ok());
    QCOMPARE(small.response->body.size(), 512);
}

void TestTavikHttp::answerWithinTheBoundArrives()
{
    CannedAnswer slow = CannedAnswer::json({{"ok", true}});
    // The counterpart of the timeout test: a delay of 100 ms under a 5000 ms bound must not be cut
    // short.
    slow.delayMs = 100;
    m_service->setAnswer("GET", QStringLiteral("/notas"), slow);
    auto http = client();
    http->setDefaultTimeout(5000ms);
    Waiter waiter;
    http->get(http->endpoint(QStringLiteral("/notas")), this, waiter.callback());
    QVERIFY(waiter.wait());
    QVERIFY(waiter.response->ok());
    QVERIFY(!waiter.response->timedOut);
}

void TestTavikHttp::jsonPostKeepsDeviceFirst()
{
    m_tokens.set(QStringLiteral("tok-a"));
    auto http = client();
    tavik::Json body;
    // The insertion order matters, because the wire bytes are compared below. A JSON type that
    // sorted its keys would put "at_s" first and "device" third.
    body["device"] = "tavik-0a1b2c";
    body["tipo"] = "recordatorio";
    body["titulo"] = "Llamar a mamá";
    body["at_s"] = 1700000000;
    body["cat"] = "general";

    Waiter waiter;
    // The content type is given twice, by the caller's headers and by the JSON body. The count at
    // the end checks that they become one header.
    http->post(http->endpoint(QStringLiteral("/reminders")), {{"Content-Type", "application/json"}},
               HttpBody::json(body), this, waiter.callback());
    QVERIFY(waiter.wait());
    QVERIFY(waiter.response->answered());
    const auto request = m_service->requestsTo(QStringLiteral("/reminders")).value(0);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, QByteArray(R"({"device":"tavik-0a1b2c","tipo":"recordatorio","titulo":"Llamar a mamá",)"
                                      R"("at_s":1700000000,"cat":"general"})"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-a"));
    int contentTypes = 0;
    for (const auto &h : request.headers)
        contentTypes += h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    QCOMPARE(contentTypes, 1);
}

void TestTavikHttp::queryOnlyPostSendsNoBody()
{
    auto http = client();
    Waiter waiter;
    const QUrl to = http->endpoint(QStringLiteral("/correo/avisos/visto"),
                                   {{QStringLiteral("device"), QStringLiteral("tavik-0a1b2c")},
                                    {QStringLiteral("todos"), QStringLiteral("1")}});
    http->post(to, {}, HttpBody::none(), this, waiter.callback());
    QVERIFY(waiter.wait());
    QVERIFY(waiter.response->answered());
    const auto request = m_service->requests().value(0);
    QCOMPARE(request.method, QByteArray("POST"));
    // The raw text shows that the items keep the order in which they were given.
    QCOMPARE(request.rawQuery, QByteArray("device=tavik-0a1b2c&todos=1"));
    QVERIFY(request.body.isEmpty());
    QVERIFY(!request.hasHeader("Content-Type"));
    // Both leaving the header out and sending a zero length are valid ways to say that a POST has
    // no body.
    QVERIFY(request.header("Content-Length").isEmpty() || request.header("Content-Length") == "0");
}

void TestTavikHttp::formBody()
{
    auto http = client();
    Waiter waiter;
    // The value contains the form's own separators. Unescaped, "a&b=c" would break into another
    // field named "b".
    const tavik::QueryItems fields{{QStringLiteral("device"), QStringLiteral("tavik-0a1b2c")},
                                   {QStringLiteral("texto"), QStringLiteral("a&b=c d+e ñ")}};
    http->post(http->endpoint(QStringLiteral("/form")), {}, HttpBody::form(fields), this, waiter.callback());
    QVERIFY(waiter.wait());
    const auto request = m_service->requests().value(0);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QVERIFY(request.body.startsWith("device=tavik-0a1b2c&texto="));
    // QUrlQuery does not turn "+" into a space, so the round trip succeeds only if the space is
    // percent-encoded and the literal plus still comes back as a plus.
    const QUrlQuery decoded(QString::fromLatin1(request.body));
    QCOMPARE(decoded.queryItems(QUrl::FullyDecoded).size(), 2);
    QCOMPARE(decoded.queryItemValue(QStringLiteral("texto"), QUrl::FullyDecoded), QStringLiteral("a&b=c d+e ñ"));
}

void TestTavikHttp::textBody()
{
    auto http = client();
    Waiter waiter;
    http->post(http->endpoint(QStringLiteral("/texto")), {}, HttpBody::text(QStringLiteral("hola ñandú\n")), this,
               waiter.callback());
    QVERIFY(waiter.wait());
    const auto request = m_service->requests().value(0);
    QCOMPARE(request.header("Content-Type"), QByteArray("text/plain; charset=utf-8"));
    // The text goes out as UTF-8 and keeps its final line break; nothing is trimmed.
    QCOMPARE(request.body, QStringLiteral("hola ñandú\n").toUtf8());
}

// Ids may hold characters that mean something in a URL. Each must reach the service as one value,
// without altering the query around it.
void TestTavikHttp::queryValuesArriveAsOneValue_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("rawQuery");  // empty: not checked byte for byte
    QTest::newRow("canonical id unchanged") << QStringLiteral("tavik-0a1b2c") << QByteArray("device=tavik-0a1b2c&p=mes");
    // Unescaped, this id would produce device=a and a second "p" with the value "anio". Escaping
    // "&" as %26 and "=" as %3D keeps it whole.
    QTest::newRow("ampersand") << QStringLiteral("a&p=anio") << QByteArray("device=a%26p%3Danio&p=mes");
    // A bare "#" would start the fragment, which is not sent, so the service would lose the rest
    // of the id and the "p" item.
    QTest::newRow("hash") << QStringLiteral("a#b") << QByteArray("device=a%23b&p=mes");
    QTest::newRow("plus and space") << QStringLiteral("a+b c") << QByteArray();
    // "%41" is the escape for "A". Unless the percent sign is itself escaped, the service would
    // read "100A".
    QTest::newRow("percent") << QStringLiteral("100%41") << QByteArray();
    QTest::newRow("question mark and slash") << QStringLiteral("a?b/c") << QByteArray();
    QTest::newRow("non-ascii") << QStringLiteral("tavik-ñ") << QByteArray();
}

void TestTavikHttp::queryValuesArriveAsOneValue()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, rawQuery);
    auto http = client();
    Waiter waiter;
    http->get(http->endpoint(QStringLiteral("/finanzas/periodo"),
                             {{QStringLiteral("device"), id}, {QStringLiteral("p"), QStringLiteral("mes")}}),
              this, waiter.callback());
    QVERIFY(waiter.wait());
    QVERIFY2(waiter.response->answered(), qPrintable(waiter.response->error));
    QCOMPARE(m_service->requests().size(), 1);
    const auto request = m_service->requests().constFirst();
    QCOMPARE(request.path, QStringLiteral("/finanzas/periodo"));
    if (!rawQuery.isEmpty())
        QCOMPARE(request.rawQuery, rawQuery);
    // Counting the items catches an id that split the query even if both expected values could
    // still be found.
    QCOMPARE(request.query.queryItems().size(), 2);
    QCOMPARE(request.queryValue(QStringLiteral("device")), id);
    QCOMPARE(request.queryValue(QStringLiteral("p")), QStringLiteral("mes"));
}

void TestTavikHttp::environmentOverridesBaseUrl()
{
    const QByteArray saved = qgetenv("TAVIK_SERVICE_URL");
    // Tells a variable set to an empty value from one that is not set, so that the exact former
    // state can be restored.
    const bool wasSet = qEnvironmentVariableIsSet("TAVIK_SERVICE_URL");
    // A failed QCOMPARE returns from the function at once, so the restoring is left to scope
    // guards and not to code at the end.
    auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("TAVIK_SERVICE_URL", saved);
        else
            qunsetenv("TAVIK_SERVICE_URL");
    });

    qunsetenv("TAVIK_SERVICE_URL");
    const ServiceConfig built = ServiceConfig::fromEnvironment();
    QCOMPARE(built.baseUrl, QStringLiteral(TAVIK_SERVICE_BASE_URL));
    QCOMPARE(built.serverAddress, QStringLiteral(TAVIK_SERVICE_SERVER_ADDRESS));
    // Paths given to endpoint() start with a slash, so a base URL ending in one would produce
    // "//".
    QVERIFY(!built.baseUrl.endsWith(QLatin1Char('/')));

    // The slash is added on purpose: the configuration has to strip it, as the comparison below
    // expects.
    qputenv("TAVIK_SERVICE_URL", m_service->baseUrl().toUtf8() + "/");
    const ServiceConfig overridden = ServiceConfig::fromEnvironment();
    QCOMPARE(overridden.baseUrl, m_service->baseUrl());
    // The variable replaces the base URL alone; the second own host stays as built in.
    QCOMPARE(overridden.serverAddress, built.serverAddress);

    // The process-wide configuration feeds serviceBaseUrl() and new clients.
    const ServiceConfig before = ServiceConfig::current();
    auto putBack = qScopeGuard([&] { ServiceConfig::setCurrent(before); });
    ServiceConfig::setCurrent(overridden);
    QCOMPARE(tavik::serviceBaseUrl(), m_service->baseUrl());
    QCOMPARE(tavik::serviceServerAddress(), built.serverAddress);
    // Created after setCurrent, because a client constructed without arguments takes the
    // process-wide configuration.
    TavikHttp http;
    m_tokens.set(QStringLiteral("tok-a"));
    http.setTokenSource(&m_tokens);
    QCOMPARE(http.endpoint(QStringLiteral("/grupo")).toString(), m_service->baseUrl() + QStringLiteral("/grupo"));
    Waiter waiter;
    http.get(http.endpoint(QStringLiteral("/grupo")), this, waiter.callback());
    QVERIFY(waiter.wait());
    // The overridden address also counts as an own origin, so the token goes there too.
    QCOMPARE(m_service->requestsTo(QStringLiteral("/grupo")).value(0).header("Authorization"),
             QByteArray("Bearer tok-a"));
}

void TestTavikHttp::answersComeLaterAndOnlyWhileTheContextLives()
{
    auto http = client();
    // Even a request that fails at once answers on a later turn of the event loop.
    Waiter failing;
    http->get(url(QStringLiteral("nope://x")), this, failing.callback());
    // Checked before the event loop has run again: get() must return before its callback fires, so
    // callers can finish their own setup first.
    QCOMPARE(failing.calls, 0);
    QVERIFY(failing.wait());
    QVERIFY(!failing.response->answered());

    // A caller that went away gets nothing.
    CannedAnswer slow = CannedAnswer::json({{"ok", true}});
    slow.delayMs = 100;
    m_service->setAnswer("GET", QStringLiteral("/notas"), slow);
    auto context = std::make_unique<QObject>();
    Waiter gone;
    http->get(http->endpoint(QStringLiteral("/notas")), context.get(), gone.callback());
    // Makes sure the request is under way, so that the context dies while an answer is pending and
    // not before anything was sent.
    QVERIFY(m_service->waitForRequests(1));
    context.reset();
    Waiter after;
    // This later request has the same 100 ms delay, so by the time it is answered the first answer
    // would have come too. That makes the zero count below meaningful.
    http->get(http->endpoint(QStringLiteral("/notas")), this, after.callback());
    QVERIFY(after.wait());
    QCOMPARE(gone.calls, 0);
}

// Provides a QCoreApplication, which sockets and timers need for their event loop, without
// requiring a display.
QTEST_GUILESS_MAIN(TestTavikHttp)
#include "test_tavik_http.moc"
