// The real application executable, offscreen in a private home, against the fake service on
// loopback: what it asks with and without a stored robot, the PC-link handshake with the pairing
// token, and an order answered on the link.

#include "tests/support/app_process.h"
#include "tests/support/fake_service.h"

#include <QTest>

using namespace tavik::testing;
using Json = nlohmann::ordered_json;

namespace {
const QString kId = QStringLiteral("tavik-0a1b2c");
}

class TestAppEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void noRobotIdNoLinkNoDeviceRequest();
    void storedRobotConnectsAndAnswersOrders();
};

void TestAppEndToEnd::initTestCase()
{
    if (AppProcess::program().isEmpty())
        QSKIP("TAVIK_TEST_BUILD_DIR is not set (run through ctest)");
    QVERIFY2(QFile::exists(AppProcess::program()), qPrintable(AppProcess::program()));
}

void TestAppEndToEnd::noRobotIdNoLinkNoDeviceRequest()
{
    FakeService service;
    QVERIFY(service.start());
    AppProcess app;
    QVERIFY(app.start(service.baseUrl()));
    QVERIFY2(app.waitForLog(QStringLiteral("tavik: arranque listo")), qPrintable(app.log()));
    QTest::qWait(500);  // observation window for an absence: the checks retry for an id meanwhile
    QVERIFY(app.running());
    QCOMPARE(service.linkConnectionCount(), 0);
    for (const RecordedRequest &r : service.requests())
        QVERIFY2(r.queryValue(QStringLiteral("device")).isEmpty() && !r.body.contains("device"),
                 qPrintable(r.path));
}

void TestAppEndToEnd::storedRobotConnectsAndAnswersOrders()
{
    FakeService service;
    QVERIFY(service.start());
    service.setGreeting([](const LinkHandshake &) {
        return QList<QByteArray>{QByteArray(R"({"t":"estado","estado":{"dev":"tavik-0a1b2c","batt":80}})")};
    });
    service.setJson("GET", QStringLiteral("/correo/popup"), Json{{"hay", false}});
    service.setJson("GET", QStringLiteral("/musica/pendiente"), Json{{"hay", false}});
    AppProcess app;
    app.setPreference(QStringLiteral("robotDeviceId"), kId);
    app.setPreference(QStringLiteral("permisosVersion"), 2);
    // No secret store answers in the private home: the token stored by an older version in the
    // preferences is used for this session.
    app.setPreference(QStringLiteral("vinculo_tokens"), QStringLiteral(R"({"tavik-0a1b2c":"tok-e2e"})"));
    QVERIFY(app.start(service.baseUrl()));

    QVERIFY2(service.waitForLinkCount(1, 15000), qPrintable(app.log()));
    const LinkHandshake hs = service.handshakes().first();
    QCOMPARE(hs.path, QStringLiteral("/pc/link"));
    QCOMPARE(hs.query.queryItemValue(QStringLiteral("device")), kId);
    QCOMPARE(hs.header("Authorization"), QByteArray("Bearer tok-e2e"));

    QTRY_VERIFY_WITH_TIMEOUT(!service.requestsTo(QStringLiteral("/correo/popup")).isEmpty(), 10000);
    const RecordedRequest popup = service.requestsTo(QStringLiteral("/correo/popup")).first();
    QCOMPARE(popup.queryValue(QStringLiteral("device")), kId);
    QCOMPARE(popup.header("Authorization"), QByteArray("Bearer tok-e2e"));
    QTRY_VERIFY_WITH_TIMEOUT(!service.requestsTo(QStringLiteral("/musica/pendiente")).isEmpty(), 10000);

    QVERIFY(service.pushJson(Json{{"t", "orden"}, {"id", "e2e-1"}, {"accion", "abrir_pantalla"},
                                  {"args", Json{{"pantalla", "ideas"}}}}));
    const auto answerTo = [&service](const std::string &id) {
        for (const QByteArray &f : service.receivedFrames()) {
            const Json j = Json::parse(f.toStdString(), nullptr, false);
            if (j.is_object() && j.value("id", std::string()) == id)
                return j;
        }
        return Json();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!answerTo("e2e-1").is_null(), 10000);
    QVERIFY2(answerTo("e2e-1") == (Json{{"id", "e2e-1"}, {"ok", true}}), answerTo("e2e-1").dump().c_str());
    QVERIFY(app.running());
}

QTEST_GUILESS_MAIN(TestAppEndToEnd)
#include "test_app_end_to_end.moc"
