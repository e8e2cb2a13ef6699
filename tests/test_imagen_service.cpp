// Image generation against the fake service on a real loopback socket: the health check and its
// kept answer, the exact request, no pairing tokens, and which answers count as an image.

#include "services/http/tavik_http.h"
#include "services/workspace/imagen_service.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_tokens.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QImage>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using tavik::ImageGenService;
using tavik::ImagenResultado;
using tavik::ServiceConfig;
using tavik::TavikHttp;
using tavik::testing::CannedAnswer;
using tavik::testing::FakeService;
using tavik::testing::FakeTokens;

namespace {

const QString kHealth = QStringLiteral("/ai/image/health");
const QString kImage = QStringLiteral("/ai/image");

// Builds a complete PNG in memory: the buffer writes straight into bytes, so the array returned is
// the whole encoded file and the tests need no picture on disk.
QByteArray png()
{
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(QColor(200, 120, 40));
    image.setPixelColor(3, 4, Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The body "ok" stands in for rows where just the status and the type matter. A test that wants an
// empty body has to pass QByteArray() itself.
CannedAnswer answer(int status, const QByteArray &contentType, const QByteArray &body = "ok")
{
    CannedAnswer a;
    a.status = status;
    a.contentType = contentType;
    a.body = body;
    return a;
}

}  // namespace

// Lets addColumn() and QFETCH carry a CannedAnswer inside a QVariant. The macro specialises a Qt
// template, so it has to stay outside any namespace.
Q_DECLARE_METATYPE(tavik::testing::CannedAnswer)

class TestImagenService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void health_data();
    void health();
    void answerIsKeptForTheRun_data();
    void answerIsKeptForTheRun();
    void callsBeforeTheAnswerEachAsk();
    void answerIsKeptWhenTheCallerIsGone();

    void requestOnTheWire();
    void pngComesBackByteForByte();
    void answersThatAreNoImage_data();
    void answersThatAreNoImage();
    void networkFailureIsNotTheModelMessage();
    void noAnswerOnceTheCallerIsGone();

private:
    // One service and one client serve the whole run. What must not leak from test to test is
    // cleared in init(), and each test makes its own ImageGenService.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<TavikHttp> m_http;
    FakeTokens m_tokens{QStringLiteral("tok-1,tok-2")};
    // Short bounds, so the rows that get silence end quickly. The delayed answers below (100 ms
    // and 50 ms) stay under both values; a longer delay could turn into a timeout.
    ImageGenService::Tiempos m_short{300ms, 400ms};
};

void TestImagenService::initTestCase()
{
    m_service = std::make_unique<FakeService>();
    QVERIFY(m_service->start());
    m_http = std::make_unique<TavikHttp>(ServiceConfig{m_service->baseUrl(), QString()});
    // Tokens are stored, yet these requests never carry them.
    m_http->setTokenSource(&m_tokens);
}

// Runs before each test and each data row, so the request counts start from zero and no answer is
// left over from the row before.
void TestImagenService::init()
{
    m_service->clearRequests();
    m_service->clearAnswers();
}

void TestImagenService::health_data()
{
    QTest::addColumn<CannedAnswer>("reply");
    QTest::addColumn<bool>("available");
    QTest::newRow("200 json") << answer(200, "application/json", "{\"ok\":true}") << true;
    QTest::newRow("200 no content type") << answer(200, QByteArray()) << true;
    // A 200 is not enough: an HTML page counts as unavailable, and the charset suffix must not
    // hide the type. A missing type or text/plain still counts as available.
    QTest::newRow("200 html with charset") << answer(200, "text/html; charset=utf-8", "<html></html>") << false;
    QTest::newRow("200 text/plain") << answer(200, "text/plain") << true;
    QTest::newRow("503") << answer(503, "application/json") << false;
    QTest::newRow("404") << answer(404, "application/json") << false;
    QTest::newRow("silence past the bound") << CannedAnswer::silence() << false;
    QTest::newRow("dropped") << CannedAnswer::dropped() << false;
}

void TestImagenService::health()
{
    QFETCH(CannedAnswer, reply);
    QFETCH(bool, available);
    m_service->setAnswer("GET", kHealth, reply);
    // A new object for each row, since a kept answer from an earlier row would be returned without
    // asking.
    ImageGenService service(*m_http, m_short);
    std::optional<bool> got;
    service.disponible(nullptr, [&](bool ok) { got = ok; });
    // The wait is far longer than the bounds in m_short, so silence ends by the service's own
    // timeout and not by the test's.
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
    QCOMPARE(*got, available);
    // A negative answer is kept as well: after silence or a dropped connection the cache holds
    // false, not an empty optional.
    QCOMPARE(service.enCache(), std::optional<bool>(available));
    // (Qt sends a GET again once when the connection drops before any answer.)
    const auto requests = m_service->requestsTo(kHealth);
    QVERIFY(!requests.isEmpty());
    for (const auto &request : requests) {
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(!request.hasHeader("Authorization"));
    }
}

void TestImagenService::answerIsKeptForTheRun_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("available") << 200;
    QTest::newRow("unavailable") << 503;
}

void TestImagenService::answerIsKeptForTheRun()
{
    QFETCH(int, status);
    m_service->setAnswer("GET", kHealth, answer(status, "application/json"));
    ImageGenService service(*m_http, m_short);
    std::optional<bool> first;
    service.disponible(nullptr, [&](bool ok) { first = ok; });
    QTRY_VERIFY(first.has_value());

    // The service changes its mind; the kept answer does not, and no request goes out.
    m_service->setAnswer("GET", kHealth, answer(status == 200 ? 503 : 200, "application/json"));
    // Stays true until disponible() has returned. The callback checks it, so even a kept answer
    // must arrive later and not from inside the call.
    bool sync = true;
    std::optional<bool> second;
    service.disponible(nullptr, [&](bool ok) {
        // On failure QVERIFY leaves just the lambda; second then stays empty and the wait below
        // fails too.
        QVERIFY(!sync);
        second = ok;
    });
    sync = false;
    QTRY_VERIFY(second.has_value());
    QCOMPARE(*second, *first);
    // One request for two calls: the second was met from the kept answer.
    QCOMPARE(m_service->requestsTo(kHealth).size(), 1);
}

void TestImagenService::callsBeforeTheAnswerEachAsk()
{
    // The delay keeps the first answer pending while the second call is made, so there is nothing
    // kept to reuse yet.
    CannedAnswer slow = answer(200, "application/json");
    slow.delayMs = 100;
    m_service->setAnswer("GET", kHealth, slow);
    ImageGenService service(*m_http, m_short);
    int answers = 0;
    // Adds 1 for true and 0 for false, so the total reaches 2 only if both callbacks report
    // available.
    service.disponible(nullptr, [&](bool ok) { answers += ok; });
    service.disponible(nullptr, [&](bool ok) { answers += ok; });
    QTRY_COMPARE(answers, 2);
    QCOMPARE(m_service->requestsTo(kHealth).size(), 2);
}

void TestImagenService::answerIsKeptWhenTheCallerIsGone()
{
    m_service->setAnswer("GET", kHealth, answer(503, "application/json"));
    ImageGenService service(*m_http, m_short);
    auto caller = std::make_unique<QObject>();
    bool called = false;
    service.disponible(caller.get(), [&](bool) { called = true; });
    // The caller goes before the event loop has run. The check still has to finish and fill the
    // cache, while the callback is dropped.
    caller.reset();
    QVERIFY(m_service->waitForRequests(1));
    QTRY_VERIFY(service.enCache().has_value());
    QCOMPARE(*service.enCache(), false);
    QVERIFY(!called);
}

void TestImagenService::requestOnTheWire()
{
    m_service->setAnswer("POST", kImage, answer(200, "image/png", png()));
    ImageGenService service(*m_http, m_short);
    std::optional<ImagenResultado> got;
    // The quotes and the ñ are there to exercise JSON escaping and UTF-8 in the body.
    service.generar(QStringLiteral("un gato \"azul\" con ñ"), nullptr, [&](const ImagenResultado &r) { got = r; });
    QTRY_VERIFY(got.has_value());
    QVERIFY(got->ok());
    const auto requests = m_service->requestsTo(kImage);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).method, QByteArray("POST"));
    // Compared byte by byte, so key order and spacing count too: ñ travels as the two bytes C3 B1,
    // and device is sent even when empty.
    QCOMPARE(requests.at(0).body, QByteArray("{\"prompt\":\"un gato \\\"azul\\\" con \xc3\xb1\",\"device\":\"\"}"));
    QCOMPARE(requests.at(0).header("Content-Type"), QByteArray("application/json"));
    QVERIFY(!requests.at(0).hasHeader("Authorization"));
    QVERIFY(requests.at(0).rawQuery.isEmpty());
}

void TestImagenService::pngComesBackByteForByte()
{
    const QByteArray image = png();
    m_service->setAnswer("POST", kImage, answer(200, "image/png", image));
    ImageGenService service(*m_http, m_short);
    std::optional<ImagenResultado> got;
    service.generar(QStringLiteral("sol"), nullptr, [&](const ImagenResultado &r) { got = r; });
    QTRY_VERIFY(got.has_value());
    QCOMPARE(got->estado, ImagenResultado::Estado::lista);
    QCOMPARE(got->bytes, image);
    QCOMPARE(got->status, 200);
    QVERIFY(got->mensaje.isEmpty());
}

void TestImagenService::answersThatAreNoImage_data()
{
    QTest::addColumn<CannedAnswer>("reply");
    QTest::addColumn<QString>("log");
    QTest::newRow("503") << answer(503, "application/json", "{}") << QStringLiteral("imagen: HTTP 503");
    // The status decides first: a valid picture under a 500 is still refused.
    QTest::newRow("500 with a png") << answer(500, "image/png", png()) << QStringLiteral("imagen: HTTP 500");
    QTest::newRow("200 html page") << answer(200, "text/html; charset=utf-8", "<html><body>Proxy</body></html>")
                                   << QStringLiteral("imagen: HTTP 200 sin imagen PNG");
    QTest::newRow("200 empty") << answer(200, "image/png", QByteArray()) << QStringLiteral("imagen: HTTP 200 sin imagen PNG");
    // The right signature with no picture behind it is refused. The length 17 is 8 signature
    // bytes, 8 for " garbage" and the literal's closing zero.
    QTest::newRow("200 signature only") << answer(200, "image/png", QByteArray("\x89PNG\r\n\x1a\n garbage", 17))
                                        << QStringLiteral("imagen: HTTP 200 sin imagen PNG");
    QTest::newRow("200 jpeg") << answer(200, "image/jpeg", QByteArray("\xFF\xD8\xFF\xE0", 4))
                              << QStringLiteral("imagen: HTTP 200 sin imagen PNG");
}

void TestImagenService::answersThatAreNoImage()
{
    QFETCH(CannedAnswer, reply);
    QFETCH(QString, log);
    m_service->setAnswer("POST", kImage, reply);
    ImageGenService service(*m_http, m_short);
    // Has to be set before the request. The test fails if this exact debug line never comes, so it
    // also checks the logged status.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(log));
    std::optional<ImagenResultado> got;
    service.generar(QStringLiteral("sol"), nullptr, [&](const ImagenResultado &r) { got = r; });
    QTRY_VERIFY(got.has_value());
    QCOMPARE(got->estado, ImagenResultado::Estado::sinModelo);
    // Written out in full instead of calling mensajeSinModelo(), so a change to the wording shows
    // up here.
    QCOMPARE(got->mensaje,
             QStringLiteral("Necesita un modelo de imagen conectado al server de Tavik. Todavía no hay ninguno."));
    QVERIFY(got->bytes.isEmpty());
}

void TestImagenService::networkFailureIsNotTheModelMessage()
{
    m_service->setAnswer("POST", kImage, CannedAnswer::silence());
    ImageGenService service(*m_http, m_short);
    std::optional<ImagenResultado> got;
    service.generar(QStringLiteral("sol"), nullptr, [&](const ImagenResultado &r) { got = r; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
    QCOMPARE(got->estado, ImagenResultado::Estado::falloDeRed);
    QVERIFY(!got->mensaje.isEmpty());
    QVERIFY(got->mensaje != ImageGenService::mensajeSinModelo());
    // No HTTP answer came, so there is no status to report and it stays 0.
    QCOMPARE(got->status, 0);
}

void TestImagenService::noAnswerOnceTheCallerIsGone()
{
    CannedAnswer slow = answer(200, "image/png", png());
    slow.delayMs = 50;
    m_service->setAnswer("POST", kImage, slow);
    ImageGenService service(*m_http, m_short);
    auto caller = std::make_unique<QObject>();
    bool called = false;
    service.generar(QStringLiteral("sol"), caller.get(), [&](const ImagenResultado &) { called = true; });
    // Attached before the event loop runs again, so the end of the request cannot be missed.
    QSignalSpy finished(m_http->network(), &QNetworkAccessManager::finished);
    // The caller may go only once the service has the request; this way it disappears while the
    // answer is pending.
    QVERIFY(m_service->waitForRequests(1));
    caller.reset();
    // The late answer arrives and finds no one.
    QVERIFY(finished.wait(5000));
    // Gives a callback still queued after finished the chance to run, so that called being false
    // means something.
    QCoreApplication::processEvents();
    QVERIFY(!called);
}

// Supplies main() with the application object whose event loop the network and the QTRY waits
// depend on. The .moc include follows because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestImagenService)
#include "test_imagen_service.moc"
