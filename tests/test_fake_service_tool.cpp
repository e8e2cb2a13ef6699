// The tavik-fake-service program, started as a real process: its first line, a fixture route,
// the status that greets a PC link, the control API, and the generated lists of --generate.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <algorithm>
#include <memory>

namespace {

// An HTTP answer as plain data. Status 0 means that no answer came, as callAt returns a default
// Answer after its timeout.
struct Answer {
    int status = 0;
    QByteArray body;
    QJsonValue json() const
    {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        // Text that is not JSON gives a null document, which lands in the object branch as an
        // empty object. Lookups on it yield empty values, so a bad answer fails a comparison and
        // does not crash.
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
};

}  // namespace

// initTestCase starts four processes that the slots share, so what one slot sets or records in the
// default service is still there for the next; a slot that counts requests must reset first.
class TestFakeServiceTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fixtureRouteAnswers();
    void linkIsGreetedAndReceivesPushedFrames();
    void controlAnswerRequestsAndReset();
    void badFixtureIsRefused();
    void generatedListsHoldNItemsAndRepeat_data();
    void generatedListsHoldNItemsAndRepeat();
    void generatedMailsAndFinanceTotals();
    void badGenerateIsRefused_data();
    void badGenerateIsRefused();

private:
    QString program() const;
    // Starts the program with `args`; its base URL, or empty when it did not come up.
    QString startTool(QProcess &process, const QStringList &args);
    Answer call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                const QList<QPair<QByteArray, QByteArray>> &headers = {});
    Answer callAt(const QString &base, const QByteArray &method, const QString &path, const QByteArray &body = {},
                  const QList<QPair<QByteArray, QByteArray>> &headers = {});

    std::unique_ptr<QProcess> m_process;
    QString m_base;
    // Three generating services: two with one seed, one with another; and the day they started.
    static constexpr int kGenerated = 37;
    QProcess m_same1, m_same2, m_other;
    QString m_baseSame1, m_baseSame2, m_baseOther;
    QDate m_generatedDay;
    QNetworkAccessManager m_network;
};

QString TestFakeServiceTool::program() const
{
    const QString build = qEnvironmentVariable("TAVIK_TEST_BUILD_DIR");
    return build + QStringLiteral("/tools/fake-service/tavik-fake-service");
}

QString TestFakeServiceTool::startTool(QProcess &process, const QStringList &args)
{
    process.setProgram(program());
    process.setArguments(args);
    // Keeps standard error out of readLine, which must see the URL line first, and leaves it
    // unread for the failure messages.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    if (!process.waitForStarted(5000))
        return {};
    // Runs the event loop until a full line is there. The second condition ends the wait early
    // when the program exits, so a refused start does not cost the full ten seconds.
    if (!QTest::qWaitFor([&]() { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 10000))
        return {};
    const QString base = QString::fromUtf8(process.readLine()).trimmed();
    // A first line of another shape counts as a failed start, so callers need to test just for an
    // empty string.
    return base.startsWith(QLatin1String("http://127.0.0.1:")) ? base : QString();
}

void TestFakeServiceTool::initTestCase()
{
    // A skip in initTestCase also skips the other test slots, so none runs against a program that
    // was not started.
    if (qEnvironmentVariableIsEmpty("TAVIK_TEST_BUILD_DIR"))
        QSKIP("TAVIK_TEST_BUILD_DIR is not set (run through ctest)");
    QVERIFY2(QFile::exists(program()), qPrintable(program()));
    m_process = std::make_unique<QProcess>();
    m_base = startTool(*m_process, {});  // default fixture: the one next to the program
    QVERIFY2(!m_base.isEmpty(), m_process->readAllStandardError().constData());

    // Taken before the services start: if midnight passes at some later point, the day check in
    // generatedListsHoldNItemsAndRepeat sees a difference.
    m_generatedDay = QDate::currentDate();
    const QString n = QString::number(kGenerated);
    m_baseSame1 = startTool(m_same1, {QStringLiteral("--generate"), n, QStringLiteral("--seed"), QStringLiteral("5")});
    // The same two options in reverse order, so their order on the command line must not matter
    // either.
    m_baseSame2 = startTool(m_same2, {QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--generate"), n});
    m_baseOther = startTool(m_other, {QStringLiteral("--generate"), n, QStringLiteral("--seed"), QStringLiteral("6")});
    QVERIFY2(!m_baseSame1.isEmpty() && !m_baseSame2.isEmpty() && !m_baseOther.isEmpty(),
             m_same1.readAllStandardError().constData());
}

void TestFakeServiceTool::cleanupTestCase()
{
    // Cleanup also runs when the setup skipped or failed, so m_process may be null and the others
    // may not have been started.
    for (QProcess *p : {m_process.get(), &m_same1, &m_same2, &m_other}) {
        if (!p || p->state() == QProcess::NotRunning)
            continue;
        p->kill();
        // Waiting reaps the killed process, so its QProcess is not destroyed while the child still
        // runs.
        p->waitForFinished(5000);
    }
}

Answer TestFakeServiceTool::call(const QByteArray &method, const QString &path, const QByteArray &body,
                                 const QList<QPair<QByteArray, QByteArray>> &headers)
{
    return callAt(m_base, method, path, body, headers);
}

Answer TestFakeServiceTool::callAt(const QString &base, const QByteArray &method, const QString &path,
                                   const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(QUrl(base + path));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The reply may already be finished when the spy is attached, and its signal would then be
    // missed; checking isFinished first avoids a wait of ten seconds for nothing.
    if (!reply->isFinished() && !finished.wait(10000)) {
        reply->deleteLater();
        return {};
    }
    Answer a;
    // A refused connection has no status attribute, and toInt makes that 0 as well. Statuses such
    // as 404 or 500 are ordinary results here, not failures, and keep their body.
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    // The manager would otherwise keep the reply until its own destruction, so it is released
    // here, after the body has been read.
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
    // Three days are 259200 seconds, counted to both sides of now. A relative offset left
    // unconverted, such as 3600, would lie far outside and fail.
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
    // Swaps the four letters http for ws and leaves host and port as they are. This works because
    // startTool accepts no other scheme.
    wsBase.replace(0, 4, QStringLiteral("ws"));
    socket.open(QUrl(wsBase + QStringLiteral("/pc/link?device=tavik-0a1b2c")));
    QVERIFY(connected.wait(10000));

    // The demo status greets the link.
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
    const QJsonObject greeting = QJsonDocument::fromJson(messages.first().toUtf8()).object();
    QCOMPARE(greeting.value(QStringLiteral("t")).toString(), QStringLiteral("estado"));
    // The id from the query string comes back as dev, so the greeting is made for the connecting
    // device and is not a fixed text.
    QCOMPARE(greeting.value(QStringLiteral("estado")).toObject().value(QStringLiteral("dev")).toString(),
             QStringLiteral("tavik-0a1b2c"));
    QVERIFY(greeting.value(QStringLiteral("updated_at")).toDouble() > 0);

    const QByteArray order = R"({"t":"orden","id":"7","accion":"abrir_pantalla","args":{"pantalla":"ideas"}})";
    const Answer pushed = call("POST", QStringLiteral("/_control/push"), order);
    QCOMPARE(pushed.status, 200);
    QCOMPARE(pushed.json().toObject().value(QStringLiteral("links")).toInt(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 10000);
    // Compared as bytes: the frame is passed on as posted, not parsed and written again with
    // another key order or spacing.
    QCOMPARE(messages.at(1).toUtf8(), order);

    // What the app sends is recorded.
    socket.sendTextMessage(QStringLiteral(R"({"id":"7","ok":true})"));
    QJsonArray frames;
    // The assignment sits inside the polled expression, so each attempt fetches the list anew. The
    // inner parentheses let size() be taken from the assignment's result.
    QTRY_VERIFY_WITH_TIMEOUT(
        (frames = call("GET", QStringLiteral("/_control/frames")).json().toArray()).size() == 1, 10000);
    QCOMPARE(frames.first().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("7"));

    socket.close();
    // The service may notice the closed socket some time after close(), so the push is repeated
    // until it answers 409, its status when no link is open.
    QTRY_COMPARE_WITH_TIMEOUT(call("POST", QStringLiteral("/_control/push"), order).status, 409, 10000);
}

void TestFakeServiceTool::controlAnswerRequestsAndReset()
{
    // Earlier slots have already made requests, which would spoil the exact count of 1 below.
    QCOMPARE(call("POST", QStringLiteral("/_control/reset")).status, 200);
    QCOMPARE(call("POST", QStringLiteral("/_control/answer"),
                  R"({"method":"GET","path":"/notas","status":500,"body":{"error":"caído"}})")
                 .status,
             200);
    // The override was set for /notas without a query, so matching ignores the query. The encoded
    // ampersand and the header are there to be found again in the recorded request.
    const Answer broken = call("GET", QStringLiteral("/notas?device=a%26b"), {}, {{"Authorization", "Bearer x"}});
    QCOMPARE(broken.status, 500);
    QCOMPARE(broken.json().toObject().value(QStringLiteral("error")).toString(), QStringLiteral("caído"));

    const QJsonArray requests = call("GET", QStringLiteral("/_control/requests")).json().toArray();
    QCOMPARE(requests.size(), 1);  // control requests are not recorded
    const QJsonObject r = requests.first().toObject();
    QCOMPARE(r.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    QCOMPARE(r.value(QStringLiteral("path")).toString(), QStringLiteral("/notas"));
    // The query is recorded undecoded: a%26b stays as sent, since decoding it would make the b
    // look like a second parameter.
    QCOMPARE(r.value(QStringLiteral("query")).toString(), QStringLiteral("device=a%26b"));
    QCOMPARE(r.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Authorization")).toString(),
             QStringLiteral("Bearer x"));
    QCOMPARE(r.value(QStringLiteral("body")).toString(), QString());

    // A JSON body with nothing but a path and a body that is not JSON are both refused with 400,
    // while an unknown control path gives 404.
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
    // Standard output stays empty on refusal, so a reader waiting for the URL line, like
    // startTool, cannot take an error text for an address.
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(process.readAllStandardError().contains("reminders"));
}

// Each row pairs a route with the key under which its answer holds the list; the key is not always
// the route's own name.
void TestFakeServiceTool::generatedListsHoldNItemsAndRepeat_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("lista");
    QTest::newRow("reminders") << QStringLiteral("/reminders") << QStringLiteral("reminders");
    QTest::newRow("agenda") << QStringLiteral("/gcal/agenda") << QStringLiteral("events");
    QTest::newRow("ideas") << QStringLiteral("/notas") << QStringLiteral("notas");
    QTest::newRow("mail alerts") << QStringLiteral("/correo/avisos") << QStringLiteral("avisos");
    QTest::newRow("songs on the card") << QStringLiteral("/musica/sd/lista") << QStringLiteral("pistas");
    QTest::newRow("finance movements") << QStringLiteral("/finanzas/periodo") << QStringLiteral("movs");
}

void TestFakeServiceTool::generatedListsHoldNItemsAndRepeat()
{
    QFETCH(QString, path);
    QFETCH(QString, lista);
    const QString query = QStringLiteral("?device=tavik-0a1b2c");
    const Answer one = callAt(m_baseSame1, "GET", path + query);
    const Answer two = callAt(m_baseSame2, "GET", path + query);
    const Answer other = callAt(m_baseOther, "GET", path + query);
    QCOMPARE(one.status, 200);
    QCOMPARE(two.status, 200);
    QCOMPARE(other.status, 200);

    const QJsonArray items = one.json().toObject().value(lista).toArray();
    QCOMPARE(items.size(), kGenerated);
    QCOMPARE(other.json().toObject().value(lista).toArray().size(), kGenerated);
    // Every item is an object of its own (the ids, where the list has them, differ).
    QSet<QString> ids;
    for (const QJsonValue &item : items) {
        QVERIFY(item.isObject());
        const QJsonValue id = item.toObject().value(QStringLiteral("id"));
        if (!id.isUndefined())
            ids.insert(id.toVariant().toString());
    }
    // Passes for a list without ids and for one where the 37 ids are distinct. One duplicate, or
    // an id missing from some items, leaves fewer than 37 and fails.
    QVERIFY(ids.isEmpty() || ids.size() == kGenerated);
    // Realistic texts: accented letters somewhere in the list.
    const QString text = QString::fromUtf8(one.body);
    QVERIFY2(std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x7f; }), one.body.constData());

    // Two services started on either side of midnight could hold different dates, so the
    // comparison below is skipped then; the checks above do not depend on the day.
    if (QDate::currentDate() != m_generatedDay)
        QSKIP("the day changed since the services started (their dates count from the day)");
    // The same count and seed give the same list (around it, the fixture's answer may hold times
    // of its own that count from the moment it was loaded); another seed another one.
    QCOMPARE(two.json().toObject().value(lista).toArray(), items);
    QVERIFY(other.json().toObject().value(lista).toArray() != items);
}

void TestFakeServiceTool::generatedMailsAndFinanceTotals()
{
    const QString query = QStringLiteral("?device=tavik-0a1b2c");
    // Each alert has one arrived mail: as many arrived mails as alerts.
    int llegados = 0;
    for (const QJsonValue &aviso :
         callAt(m_baseSame1, "GET", QStringLiteral("/correo/avisos") + query).json().toObject().value(QStringLiteral("avisos")).toArray())
        llegados += aviso.toObject().value(QStringLiteral("llegados")).toArray().size();
    QCOMPARE(llegados, kGenerated);

    // The finance period keeps the fixture's answer around its movements; its count follows them.
    const QJsonObject periodo = callAt(m_baseSame1, "GET", QStringLiteral("/finanzas/periodo") + query).json().toObject();
    QCOMPARE(periodo.value(QStringLiteral("etiqueta")).toString(), QStringLiteral("Este mes"));
    QCOMPARE(periodo.value(QStringLiteral("totales")).toObject().value(QStringLiteral("n")).toInt(), kGenerated);

    // Dates around today: the agenda from weeks before to weeks after.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool before = false, after = false;
    for (const QJsonValue &event :
         callAt(m_baseSame1, "GET", QStringLiteral("/gcal/agenda") + query).json().toObject().value(QStringLiteral("events")).toArray()) {
        const qint64 start = qint64(event.toObject().value(QStringLiteral("startMs")).toDouble());
        // 180 days are 15552000000 milliseconds, too large for 32 bits, hence the LL. The double
        // that JSON numbers are read as holds such values exactly.
        QVERIFY(qAbs(start - now) < 180LL * 86400 * 1000);
        before = before || start < now;
        after = after || start > now;
    }
    // Both flags are needed, as a list lying wholly in the past or wholly in the future would pass
    // the window check.
    QVERIFY(before && after);

    // Routes without a list keep the fixture's answer.
    QCOMPARE(callAt(m_baseSame1, "GET", QStringLiteral("/device/config") + query).json().toObject().value(QStringLiteral("city")).toString(),
             QStringLiteral("Bogotá"));
}

void TestFakeServiceTool::badGenerateIsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("negative count") << QStringList{QStringLiteral("--generate"), QStringLiteral("-3")};
    QTest::newRow("not a count") << QStringList{QStringLiteral("--generate"), QStringLiteral("mil")};
    // The count is valid here, so the refusal has to come from the seed.
    QTest::newRow("not a seed") << QStringList{QStringLiteral("--generate"), QStringLiteral("10"), QStringLiteral("--seed"),
                                               QStringLiteral("x")};
}

void TestFakeServiceTool::badGenerateIsRefused()
{
    QFETCH(QStringList, args);
    QProcess process;
    process.start(program(), args);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(!process.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(TestFakeServiceTool)
#include "test_fake_service_tool.moc"
