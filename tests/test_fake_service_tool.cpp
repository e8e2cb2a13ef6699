// The tavik-fake-service program, started as a real process: its first line, a fixture route,
// the status that greets a PC link, and the control API.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <memory>

namespace {

struct Answer {
    int status = 0;
    QByteArray body;
    QJsonValue json() const
    {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
};

}  // namespace

class TestFakeServiceTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fixtureRouteAnswers();
    void linkIsGreetedAndReceivesPushedFrames();
    void controlAnswerRequestsAndReset();
    void badFixtureIsRefused();

private:
    QString program() const;
    Answer call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                const QList<QPair<QByteArray, QByteArray>> &headers = {});

    std::unique_ptr<QProcess> m_process;
    QString m_base;
    QNetworkAccessManager m_network;
};

QString TestFakeServiceTool::program() const
{
    const QString build = qEnvironmentVariable("TAVIK_TEST_BUILD_DIR");
    return build + QStringLiteral("/tools/fake-service/tavik-fake-service");
}

void TestFakeServiceTool::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("TAVIK_TEST_BUILD_DIR"))
        QSKIP("TAVIK_TEST_BUILD_DIR is not set (run through ctest)");
    QVERIFY2(QFile::exists(program()), qPrintable(program()));
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program());  // default fixture: the one next to the program
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start();
    QVERIFY(m_process->waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(m_process->canReadLine(), 10000);
    m_base = QString::fromUtf8(m_process->readLine()).trimmed();
    QVERIFY2(m_base.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(m_base));
}

void TestFakeServiceTool::cleanupTestCase()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
}

Answer TestFakeServiceTool::call(const QByteArray &method, const QString &path, const QByteArray &body,
                                 const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(QUrl(m_base + path));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10000)) {
        reply->deleteLater();
        return {};
    }
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    reply->deleteLater();
    return a;
}

void TestFakeServiceTool::fixtureRouteAnswers()
{
    const Answer reminders = call("GET", QStringLiteral("/reminders?device=tavik-0a1b2c"));
    QCOMPARE(reminders.status, 200);
    const QJsonArray list = reminders.json().toObject().value(QStringLiteral("reminders")).toArray();
    QVERIFY(!list.isEmpty());
    // Relative times of the fixture became epoch seconds around now.
    const qint64 at = qint64(list.first().toObject().value(QStringLiteral("at_s")).toDouble());
    QVERIFY(qAbs(at - QDateTime::currentSecsSinceEpoch()) < 3 * 86400);

    const Answer pairing = call("POST", QStringLiteral("/vinculo/entrar"), R"({"device":"tavik-0a1b2c","pin":"1"})");
    QCOMPARE(pairing.status, 200);
    QVERIFY(!pairing.json().toObject().value(QStringLiteral("token")).toString().isEmpty());

    QCOMPARE(call("GET", QStringLiteral("/no/such/route")).status, 404);
}

void TestFakeServiceTool::linkIsGreetedAndReceivesPushedFrames()
{
    QWebSocket socket;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    QStringList messages;
    connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString &m) { messages.append(m); });
    QString wsBase = m_base;
    wsBase.replace(0, 4, QStringLiteral("ws"));
    socket.open(QUrl(wsBase + QStringLiteral("/pc/link?device=tavik-0a1b2c")));
    QVERIFY(connected.wait(10000));

    // The demo status greets the link.
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
    const QJsonObject greeting = QJsonDocument::fromJson(messages.first().toUtf8()).object();
    QCOMPARE(greeting.value(QStringLiteral("t")).toString(), QStringLiteral("estado"));
    QCOMPARE(greeting.value(QStringLiteral("estado")).toObject().value(QStringLiteral("dev")).toString(),
             QStringLiteral("tavik-0a1b2c"));
    QVERIFY(greeting.value(QStringLiteral("updated_at")).toDouble() > 0);

    const QByteArray order = R"({"t":"orden","id":"7","accion":"abrir_pantalla","args":{"pantalla":"ideas"}})";
    const Answer pushed = call("POST", QStringLiteral("/_control/push"), order);
    QCOMPARE(pushed.status, 200);
    QCOMPARE(pushed.json().toObject().value(QStringLiteral("links")).toInt(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 10000);
    QCOMPARE(messages.at(1).toUtf8(), order);

    // What the app sends is recorded.
    socket.sendTextMessage(QStringLiteral(R"({"id":"7","ok":true})"));
    QJsonArray frames;
    QTRY_VERIFY_WITH_TIMEOUT(
        (frames = call("GET", QStringLiteral("/_control/frames")).json().toArray()).size() == 1, 10000);
    QCOMPARE(frames.first().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("7"));

    socket.close();
    QTRY_COMPARE_WITH_TIMEOUT(call("POST", QStringLiteral("/_control/push"), order).status, 409, 10000);
}

void TestFakeServiceTool::controlAnswerRequestsAndReset()
{
    QCOMPARE(call("POST", QStringLiteral("/_control/reset")).status, 200);
    QCOMPARE(call("POST", QStringLiteral("/_control/answer"),
                  R"({"method":"GET","path":"/notas","status":500,"body":{"error":"caído"}})")
                 .status,
             200);
    const Answer broken = call("GET", QStringLiteral("/notas?device=a%26b"), {}, {{"Authorization", "Bearer x"}});
    QCOMPARE(broken.status, 500);
    QCOMPARE(broken.json().toObject().value(QStringLiteral("error")).toString(), QStringLiteral("caído"));

    const QJsonArray requests = call("GET", QStringLiteral("/_control/requests")).json().toArray();
    QCOMPARE(requests.size(), 1);  // control requests are not recorded
    const QJsonObject r = requests.first().toObject();
    QCOMPARE(r.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    QCOMPARE(r.value(QStringLiteral("path")).toString(), QStringLiteral("/notas"));
    QCOMPARE(r.value(QStringLiteral("query")).toString(), QStringLiteral("device=a%26b"));
    QCOMPARE(r.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Authorization")).toString(),
             QStringLiteral("Bearer x"));
    QCOMPARE(r.value(QStringLiteral("body")).toString(), QString());

    QCOMPARE(call("POST", QStringLiteral("/_control/answer"), R"({"path":"/x"})").status, 400);
    QCOMPARE(call("POST", QStringLiteral("/_control/answer"), "not json").status, 400);
    QCOMPARE(call("GET", QStringLiteral("/_control/nothing")).status, 404);

    // Reset: the fixture's answer again, no requests.
    QCOMPARE(call("POST", QStringLiteral("/_control/reset")).status, 200);
    QCOMPARE(call("GET", QStringLiteral("/_control/requests")).json().toArray().size(), 0);
    QCOMPARE(call("GET", QStringLiteral("/notas?device=tavik-0a1b2c")).status, 200);
}

void TestFakeServiceTool::badFixtureIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile bad(dir.filePath(QStringLiteral("bad.json")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"routes":{"reminders":{"body":{}}}})");
    bad.close();
    QProcess process;
    process.start(program(), {QStringLiteral("--fixture"), bad.fileName()});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(process.readAllStandardError().contains("reminders"));
}

QTEST_GUILESS_MAIN(TestFakeServiceTool)
#include "test_fake_service_tool.moc"
