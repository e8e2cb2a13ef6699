// Soak run of the real application executable: the fake service is stopped and started again
// on the same port 50 times while orders flow. The app reconnects every time; every order it
// received is answered exactly once, on the link that brought it and never on another; and its
// resident memory at the end stays within a few MB of where it was after the first connection.
//
// The app's reconnection wait is shortened to 30 ms through TAVIK_LINK_RETRY_MS (see
// app/app_entry.h) so that the 50 cycles fit in well under a minute.

#include "tests/support/app_process.h"
#include "tests/support/fake_service.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>

#include <memory>

using namespace tavik::testing;
using Json = nlohmann::ordered_json;

class TestAppSoak : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void restartsWhileOrdersFlow();
};

namespace {

// The ids answered on one service instance, each with how often.
QHash<QString, int> answersOn(const FakeService &service)
{
    QHash<QString, int> out;
    for (const QByteArray &f : service.receivedFrames()) {
        const Json j = Json::parse(f.toStdString(), nullptr, false);
        if (j.is_object() && j.contains("ok") && j.value("id", Json()).is_string())
            ++out[QString::fromStdString(j["id"].get<std::string>())];
    }
    return out;
}

}  // namespace

void TestAppSoak::restartsWhileOrdersFlow()
{
    if (AppProcess::program().isEmpty())
        QSKIP("TAVIK_TEST_BUILD_DIR is not set (run through ctest)");
    auto service = std::make_unique<FakeService>();
    QVERIFY(service->start());
    const quint16 port = service->port();
    const QString url = service->baseUrl();

    AppProcess app;
    app.setPreference(QStringLiteral("robotDeviceId"), QStringLiteral("tavik-0a1b2c"));
    app.setPreference(QStringLiteral("permisosVersion"), 2);
    app.setEnv(QStringLiteral("TAVIK_LINK_RETRY_MS"), QStringLiteral("30"));
    // Memory that the sanitizer holds back on purpose would hide what the app itself keeps.
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    app.setEnv(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("quarantine_size_mb=1"));
    QVERIFY(app.start(url));
    QVERIFY2(service->waitForLinkCount(1, 15000), qPrintable(app.log()));

    QElapsedTimer clock;
    clock.start();
    qint64 rssStart = 0;
    int pushed = 0;
    int lateOrders = 0;
    for (int cycle = 0; cycle < 50; ++cycle) {
        if (cycle > 0) {
            service = std::make_unique<FakeService>();
            QVERIFY2(service->start(port), qPrintable(QStringLiteral("cycle %1: port %2 not free").arg(cycle).arg(port)));
            QVERIFY2(service->waitForLinkCount(1, 10000), qPrintable(QStringLiteral("cycle %1: no reconnection").arg(cycle)));
        }
        QSet<QString> sent;
        for (int i = 0; i < 3; ++i) {
            const QString id = QStringLiteral("c%1-o%2").arg(cycle).arg(i);
            QVERIFY(service->pushJson(Json{{"t", "orden"}, {"id", id.toStdString()}, {"accion", "abrir_pantalla"},
                                           {"args", Json{{"pantalla", "ideas"}}}}));
            sent.insert(id);
            ++pushed;
        }
        QTRY_COMPARE_WITH_TIMEOUT(answersOn(*service).size(), 3, 10000);
        // One more order, pushed just before the service goes away: answered on this link or not
        // at all, and never on the next one.
        const QString late = QStringLiteral("c%1-late").arg(cycle);
        service->pushJson(Json{{"t", "orden"}, {"id", late.toStdString()}, {"accion", "abrir_pantalla"},
                               {"args", Json{{"pantalla", "planner"}}}});
        sent.insert(late);
        ++lateOrders;
        QCoreApplication::processEvents();
        const QHash<QString, int> answers = answersOn(*service);
        for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
            QVERIFY2(sent.contains(it.key()), qPrintable(QStringLiteral("cycle %1: answer to %2 on the wrong link").arg(cycle).arg(it.key())));
            QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("cycle %1: %2 answered %3 times").arg(cycle).arg(it.key()).arg(it.value())));
        }
        if (cycle == 0)
            rssStart = app.rssKb();
        service->closeLinks();
        service.reset();
    }
    // The last instance's late order may have been answered; nothing of an earlier cycle came.
    const qint64 rssEnd = app.rssKb();
    qInfo("soak: %d orders in %lld ms, RSS %lld kB -> %lld kB", pushed + lateOrders, clock.elapsed(), rssStart, rssEnd);
    QVERIFY(app.running());
    QVERIFY(rssStart > 0);
    // A few MB; the sanitizer build's allocator keeps more for itself.
    const qint64 boundKb = asan.isEmpty() ? 8 * 1024 : 16 * 1024;
    QVERIFY2(rssEnd - rssStart < boundKb, qPrintable(QStringLiteral("RSS grew by %1 kB").arg(rssEnd - rssStart)));
}

QTEST_GUILESS_MAIN(TestAppSoak)
#include "test_app_soak.moc"
