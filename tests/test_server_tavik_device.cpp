// The desktop's device link over a fake PC link: what it emits on connect, on a new robot id
// and for each pushed status, and how it survives a status it cannot read.

#include "services/link/server_tavik_device.h"
#include "tests/support/fake_estado_source.h"
#include "utils/unhandled.h"

#include <QTest>

#include <memory>

using tavik::ConnState;
using tavik::DeviceStatus;
using tavik::Json;
using tavik::Mood;
using tavik::ServerTavikDevice;
using tavik::TavikNeeds;
using tavik::testing::FakeEstadoSource;

namespace {

// Lets every queued delivery run (the link's stream, then the device's own stream).
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// A device over a fake link, with everything it emits collected.
struct Fixture {
    explicit Fixture(const QString &robotId = QStringLiteral("TAV-1"))
        : device(std::make_unique<ServerTavikDevice>(robotId, link))
    {
        sub = device->status().listen([this](const DeviceStatus &s) { seen.append(s); });
    }

    // Pushes one status and waits for the snapshot it brings.
    bool pushAndWait(const Json &status)
    {
        const auto before = seen.size();
        link.push(status);
        return QTest::qWaitFor([&] { return seen.size() > before; }, 5000);
    }

    FakeEstadoSource link;
    std::unique_ptr<ServerTavikDevice> device;
    tavik::Subscription sub;
    QList<DeviceStatus> seen;
};

}  // namespace

class TestServerTavikDevice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_errors.clear(); }
    void cleanup() { tavik::setUnhandledObserver({}); }

    void constructionListensButEmitsNothing();
    void connectEmitsConnectingAndStartsTheLink();
    void setDeviceIdResetsToDefault();
    void pushedStatusesMerge();
    void emptyStatusResetsNeedsOnly();
    void badStatusIsReportedAndSkipped_data();
    void badStatusIsReportedAndSkipped();
    void commandsDoNothing();
    void disposeEndsTheStream();
    void listenersGetNoReplay();

private:
    void catchErrors()
    {
        tavik::setUnhandledObserver([this](const QString &error) { m_errors.append(error); });
    }
    QStringList m_errors;
};

void TestServerTavikDevice::constructionListensButEmitsNothing()
{
    Fixture f;
    settle();
    QCOMPARE(f.link.listenCount(), 1);
    QVERIFY(f.link.hasListeners());
    QVERIFY(f.seen.isEmpty());
    QVERIFY(f.link.iniciados().isEmpty());
    QCOMPARE(f.device->remoteId(), std::optional<QString>(QStringLiteral("TAV-1")));
}

void TestServerTavikDevice::connectEmitsConnectingAndStartsTheLink()
{
    Fixture f(QStringLiteral(" TAV-1 "));  // kept as given
    QVERIFY(f.pushAndWait(Json{{"batt", 64}}));
    QCOMPARE(f.seen.last().conn, ConnState::connected);

    f.device->connect();
    QCOMPARE(f.link.iniciados(), QStringList{QStringLiteral(" TAV-1 ")});
    QTRY_COMPARE(f.seen.size(), 2);
    // Built from the last snapshot, not from scratch.
    QCOMPARE(f.seen.last().conn, ConnState::connecting);
    QCOMPARE(f.seen.last().battery, 64);

    // The next pushed status brings it back to connected.
    QVERIFY(f.pushAndWait(Json{{"vol", 10}}));
    QCOMPARE(f.seen.last().conn, ConnState::connected);
    QCOMPARE(f.seen.last().battery, 64);
    QCOMPARE(f.seen.last().volume, 10);
}

void TestServerTavikDevice::setDeviceIdResetsToDefault()
{
    Fixture f;
    QVERIFY(f.pushAndWait(Json{{"batt", 50}, {"dev", "TAV-1"}}));

    // Same id again still starts over.
    f.device->setDeviceId(QStringLiteral("  TAV-1 "));
    QTRY_COMPARE(f.seen.size(), 2);
    QVERIFY(f.seen.last() == DeviceStatus{.conn = ConnState::connecting});
    QVERIFY(f.device->ultimo() == DeviceStatus{.conn = ConnState::connecting});
    QCOMPARE(f.device->remoteId(), std::optional<QString>(QStringLiteral("TAV-1")));
    QCOMPARE(f.link.iniciados(), QStringList{QStringLiteral("TAV-1")});

    // The next status merges over the default one.
    QVERIFY(f.pushAndWait(Json{{"mood", 2}}));
    QVERIFY(f.seen.last() == (DeviceStatus{.conn = ConnState::connected, .mood = Mood::sad}));

    // An empty id closes the link.
    f.device->setDeviceId(QString());
    QCOMPARE(f.link.iniciados().last(), QString());
    QTRY_COMPARE(f.seen.size(), 4);
}

void TestServerTavikDevice::pushedStatusesMerge()
{
    Fixture f;
    QVERIFY(f.pushAndWait(Json{{"batt", 50}, {"name", "Luna"}, {"ota", "2.0"}}));
    QVERIFY(f.pushAndWait(Json{{"mood", 1}, {"ota", ""}}));
    const DeviceStatus &s = f.seen.last();
    QCOMPARE(s.conn, ConnState::connected);
    QCOMPARE(s.battery, 50);
    QCOMPARE(s.name, QStringLiteral("Luna"));
    QCOMPARE(s.mood, Mood::happy);
    QVERIFY(!s.updateAvailable);
    QCOMPARE(f.seen.size(), 2);
    QVERIFY(f.link.iniciados().isEmpty());  // pushes never start the link
}

void TestServerTavikDevice::emptyStatusResetsNeedsOnly()
{
    Fixture f;
    QVERIFY(f.pushAndWait(Json{{"batt", 30}, {"e", 0.1}, {"b", 0.9}}));
    f.device->connect();
    QTRY_COMPARE(f.seen.size(), 2);
    QVERIFY(f.pushAndWait(Json::object()));
    const DeviceStatus expected{.conn = ConnState::connected, .battery = 30};
    QVERIFY(f.seen.last() == expected);
    QCOMPARE(f.seen.last().needs, TavikNeeds{});
}

void TestServerTavikDevice::badStatusIsReportedAndSkipped_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::newRow("number key holds text") << QByteArray(R"({"batt": 20, "vol": "alto"})");
    QTest::newRow("needs hold text") << QByteArray(R"({"e": "mucho"})");
    QTest::newRow("not an object") << QByteArray(R"(["estado"])");
}

void TestServerTavikDevice::badStatusIsReportedAndSkipped()
{
    QFETCH(QByteArray, bad);
    catchErrors();
    Fixture f;
    QVERIFY(f.pushAndWait(Json{{"batt", 50}}));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unhandled async error: ")));
    f.link.push(Json::parse(bad.constData()));
    QTRY_COMPARE(m_errors.size(), 1);
    settle();
    QCOMPARE(f.seen.size(), 1);  // nothing emitted
    QCOMPARE(f.device->ultimo().battery, 50);

    QVERIFY(f.pushAndWait(Json{{"vol", 40}}));
    QCOMPARE(f.seen.size(), 2);
    QCOMPARE(f.seen.last().battery, 50);  // merged over the last good snapshot
    QCOMPARE(f.seen.last().volume, 40);
    QCOMPARE(m_errors.size(), 1);
}

void TestServerTavikDevice::commandsDoNothing()
{
    Fixture f;
    f.device->testCmd(Json{{"cmd", "ping"}});
    f.device->refreshState();
    f.device->setProactiveEnabled(true);
    settle();
    QVERIFY(f.seen.isEmpty());
    QVERIFY(f.link.iniciados().isEmpty());
}

void TestServerTavikDevice::disposeEndsTheStream()
{
    Fixture f;
    f.device->dispose();
    QVERIFY(f.device->status().isClosed());
    QVERIFY(!f.link.hasListeners());
    f.link.push(Json{{"batt", 5}});
    f.device->connect();  // still starts the link, but no snapshot goes out
    settle();
    QVERIFY(f.seen.isEmpty());
    QCOMPARE(f.link.iniciados().size(), 1);
}

void TestServerTavikDevice::listenersGetNoReplay()
{
    Fixture f;
    QVERIFY(f.pushAndWait(Json{{"batt", 5}}));
    QList<DeviceStatus> late;
    auto sub = f.device->status().listen([&](const DeviceStatus &s) { late.append(s); });
    settle();
    QVERIFY(late.isEmpty());
    QVERIFY(f.pushAndWait(Json{{"batt", 6}}));
    QTRY_COMPARE(late.size(), 1);
    QCOMPARE(late.first().battery, 6);
}

QTEST_GUILESS_MAIN(TestServerTavikDevice)
#include "test_server_tavik_device.moc"
