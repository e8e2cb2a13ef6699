// The PC link against the fake service over loopback: handshake, retries, the status stream,
// orders and their answers byte for byte, and the "media" reports.

#include "engine/host_context.h"
#include "engine/method_channel.h"
#include "services/orders/pc_actions.h"
#include "services/link/pc_link_mensaje.h"
#include "services/link/pc_link_service.h"
#include "services/http/tavik_http.h"
#include "services/workspace/workspace_canal.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_sleep_clocks.h"
#include "tests/support/fake_tokens.h"
#include "utils/desktop_nav.h"
#include "utils/unhandled.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <deque>
#include <memory>

using namespace std::chrono_literals;
using tavik::Json;
using tavik::PcActions;
using tavik::PcLinkMensaje;
using tavik::PcLinkService;
using tavik::PcResultado;
using tavik::testing::FakeService;
using tavik::testing::FakeTokens;

namespace {

// Drives one real link object against an in-process server, pushing text frames at it and
// comparing what comes back as raw bytes. A frame travels from the fake service through the link's
// decoder to a status listener or an action handler, and the handler's result returns as an answer
// frame. Where a failure has to be staged, a small TCP forwarder stands between the two and cuts,
// holds or freezes the connection. Absences are shown by sending a later marker order or by
// waiting over several timer ticks. Tests with a link build their own rig, so connection state
// does not carry over between them.
QByteArray dump(const Json &value)
{
    return tavik::json::dump(value);
}

// Looks at the opening bytes instead of parsing, so it matches only while "t" is the first key and
// the frame has no spaces.
bool esMedia(const QByteArray &frame)
{
    return frame.startsWith(R"({"t":"media")");
}

// Keeps the order of arrival. The received frames add up over all the links of one fake service,
// which lets a test see the reports of an old and a new connection in one list.
QList<QByteArray> mediaOf(const FakeService &fake)
{
    QList<QByteArray> out;
    for (const QByteArray &f : fake.receivedFrames())
        if (esMedia(f))
            out.append(f);
    return out;
}

// The fixed failure answer from just after the id up to its closing brace. The spoken text stands
// twice, in "voz" and in "error", and the comparison is on bytes, so key order matters too.
const QByteArray kNoPude = R"("ok":false,"voz":"No pude hacerlo.","clips":["no_pude","hacerlo"],"error":"No pude hacerlo."})";

// The id is pasted between quotes without escaping, so it must hold no quotes or backslashes. An
// order with the number 7 as its id is expected back with "7" as text.
QByteArray noPude(const QByteArray &id)
{
    return R"({"id":")" + id + R"(",)" + kNoPude;
}

// A TCP gate in front of the fake service: it drops each connection at once, holds it without a
// word, or forwards it. It makes failures and successes on one and the same address.
class Gate : public QObject {
public:
    // The mode is read when a connection is accepted. Changing it leaves the connections already
    // held or forwarded as they are.
    enum class Mode { Drop, Silent, Forward };

    explicit Gate(quint16 target) : m_target(target)
    {
        // Port 0 lets the system pick a free port, which baseUrl() reads back from the server. A
        // fixed port could clash with another process.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this]() { accept(); });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void setMode(Mode mode) { m_mode = mode; }
    // The connections forwarded so far go quiet without closing (a half-open link); new ones
    // are handled by the mode as before.
    void stall()
    {
        // Each flag is shared with the handlers of its connection, so clearing it takes effect on
        // the next bytes. A flag whose connection has ended is still valid here because the list
        // holds a share of it.
        for (const auto &flowing : m_flows)
            *flowing = false;
    }
    // Counts connections in every mode, dropped ones included, so a test can see an attempt that
    // never got as far as a WebSocket handshake.
    int accepted() const { return m_accepted; }
    // Held connections that the client has not closed.
    int heldOpen() const
    {
        int n = 0;
        for (const auto &s : m_held)
            if (s && s->state() == QAbstractSocket::ConnectedState)
                ++n;
        return n;
    }

private:
    void accept()
    {
        // One signal may find more than one connection waiting, so the queue is drained until
        // nextPendingConnection() returns null.
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            ++m_accepted;
            switch (m_mode) {
            case Mode::Drop:
                // abort() closes at once, without flushing, so the client's attempt fails before
                // any handshake answer. The object itself is freed later by the event loop.
                client->abort();
                client->deleteLater();
                break;
            case Mode::Silent:
                // Nothing reads from or writes to a held socket. The TCP connection succeeds while
                // the handshake stays unanswered, which keeps the client's attempt in flight.
                m_held.append(client);
                break;
            case Mode::Forward:
                forward(client);
                break;
            }
        }
    }

    void forward(QTcpSocket *client)
    {
        // The upstream socket is a child of the client socket, so deleting the client frees both.
        auto *up = new QTcpSocket(client);
        // Holds what the client sends before the upstream connection is up, normally the handshake
        // request. Without it those first bytes would be lost and the handshake could not finish.
        auto pending = std::make_shared<QByteArray>();
        // Cleared by stall(): the bytes are then read and dropped, both ways, and nothing closes.
        auto flowing = std::make_shared<bool>(true);
        m_flows.append(flowing);
        // The receiver named in each connect() ties the handler to the other socket's life, so a
        // handler does not run once the socket it writes to is gone.
        connect(up, &QTcpSocket::connected, client, [up, pending]() {
            up->write(*pending);
            pending->clear();
        });
        connect(client, &QTcpSocket::readyRead, up, [client, up, pending, flowing]() {
            const QByteArray bytes = client->readAll();
            if (!*flowing)
                return;
            if (up->state() == QAbstractSocket::ConnectedState)
                up->write(bytes);
            else
                pending->append(bytes);
        });
        connect(up, &QTcpSocket::readyRead, client, [client, up, flowing]() {
            const QByteArray bytes = up->readAll();
            if (*flowing)
                client->write(bytes);
        });
        // A close travels across the gate in both directions. This is how closing the links on the
        // fake service reaches a link that is connected through the gate.
        connect(up, &QTcpSocket::disconnected, client, [client]() { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, client, [client, up]() {
            up->disconnectFromHost();
            client->deleteLater();
        });
        up->connectToHost(QHostAddress::LocalHost, m_target);
    }

    QTcpServer m_server;
    quint16 m_target;
    Mode m_mode = Mode::Forward;
    int m_accepted = 0;
    // Guarded pointers, as the list does not own the sockets: they belong to the server that
    // accepted them.
    QList<QPointer<QTcpSocket>> m_held;
    QList<std::shared_ptr<bool>> m_flows;
};

PcLinkService::Settings quickSettings()
{
    PcLinkService::Settings s;
    s.limiteConexion = 3000ms;
    // The wait doubles after each failed attempt up to the maximum: 10, 20, 40, 80, 160 and then
    // 160 again. Short steps let a test watch the whole schedule in under a second or so.
    s.primeraEspera = 10ms;
    s.esperaMaxima = 160ms;
    s.intervaloAudio = 1h;  // one poll per connection unless a test wants more
    // Small enough that a status with 5000 characters of text goes over it. Tests with long frames
    // must raise it, as RigLargo does.
    s.maxFrameBytes = 4096;
    s.vigilarRed = false;  // the machine's own network changes play no part in a test
    return s;
}

// One link wired as the service graph wires it, against one fake service.
struct Rig {
    // An empty baseUrl points the link at the rig's own fake service. Given a gate's address, the
    // link talks to whatever the gate forwards to, and the checks must then look at that service
    // and not at this rig's `fake`.
    explicit Rig(PcLinkService::Settings settings = quickSettings(), const QString &baseUrl = {})
    {
        QVERIFY(fake.start());
        http = std::make_unique<tavik::TavikHttp>(
            tavik::ServiceConfig{baseUrl.isEmpty() ? fake.baseUrl() : baseUrl, QString()});
        http->setTokenSource(&tokens);
        link = std::make_unique<PcLinkService>(&actions, http.get(), tavik::CanalWorkspace(&registry), settings);
    }

    // Takes the count first and waits for one more connection, then for the link's own flag, since
    // the service may finish the handshake before the client has handled the reply. The id must be
    // one that opens a new connection: with the id of a link that is already up, the count would
    // not rise and this would time out.
    bool connectAs(const QString &id)
    {
        const int before = fake.linkConnectionCount();
        link->iniciar(id);
        return fake.waitForLinkCount(before + 1) && QTest::qWaitFor([&] { return link->conectado(); }, 5000);
    }

    // `count` is the total since the fake service started, not the number of new answers, and more
    // than that also passes. Callers compare the whole list afterwards to catch an extra answer.
    bool waitForAnswers(int count)
    {
        return QTest::qWaitFor([&] { return fake.receivedAnswers().size() >= count; }, 5000);
    }

    FakeService fake;
    FakeTokens tokens;
    engine::ChannelRegistry registry;
    PcActions actions;
    std::unique_ptr<tavik::TavikHttp> http;
    // Declared last so that it is destroyed first: it was given pointers to the actions, the HTTP
    // client and the registry above, which must still exist while it shuts down.
    std::unique_ptr<PcLinkService> link;
};

}  // namespace

// QtTest runs the private slots in the order declared here, once per data row where a slot has a
// matching _data function. What the tests do share is process-wide: the DesktopNav instance, the
// global thread pool and the observer of unhandled errors.
class TestPcLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void linkAddress_data();
    void linkAddress();
    void handshake_data();
    void handshake();
    void sameRobotKeepsOneSocket();
    void startWhileAttemptInFlight();
    void restartFromChangeListener();
    void retrySchedule();
    void connectionBound();
    void halfOpenLinkIsAbortedAndRebuilt();
    void wakeOrNetworkBackReconnectsAtOnce();
    void suspendRebuildsTheLinkStallKeepsIt_data();
    void suspendRebuildsTheLinkStallKeepsIt();
    void busyThreadIsNoWakeUp();

    void decoder_data();
    void decoder();
    void estadoReachesLateListener();
    void unreadableFramesKeepLinkUp();

    void answers_data();
    void answers();
    void badArgsAndEmptyIdAreNotAnswered();
    void overlappingOrdersAnswerAsTheyEnd();
    void longFramesKeepTheirTurn();
    void longFrameOfAGoneLinkIsNotRun();
    void answerDroppedWhenItsLinkIsGone_data();
    void answerDroppedWhenItsLinkIsGone();

    void mediaOnlyOnChange();
    void mediaFirstPollOfEachConnection();
    void canal_data();
    void canal();
    void stopAndDispose();
};

void TestPcLink::init()
{
    // QtTest calls init() before each test function and each data row. DesktopNav is a single
    // instance for the process, so without this reset the tick compared in answers() would carry
    // over from an earlier row.
    tavik::DesktopNav::instancia().reiniciar();
}

void TestPcLink::linkAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("https becomes wss") << "https://api.tavik.app" << "tavik-a1b2c3"
                                       << QByteArray("wss://api.tavik.app/pc/link?device=tavik-a1b2c3");
    QTest::newRow("http becomes ws, port kept") << "http://127.0.0.1:8080" << "tavik-a1b2c3"
                                               << QByteArray("ws://127.0.0.1:8080/pc/link?device=tavik-a1b2c3");
    // Every reserved character must be escaped, or it would end or split the parameter. A space
    // gives %20, & gives %26, / gives %2F, ? gives %3F and # gives %23, while é becomes its two
    // UTF-8 bytes, %C3%A9.
    QTest::newRow("id percent-encoded") << "https://h" << "a b&c/é?#"
                                        << QByteArray("wss://h/pc/link?device=a%20b%26c%2F%C3%A9%3F%23");
}

void TestPcLink::linkAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, id);
    QFETCH(QByteArray, expected);
    // The encoded bytes are compared because a decoded form would hide a character that was left
    // unescaped.
    QCOMPARE(PcLinkService::urlDelLink(base, id).toEncoded(), expected);
}

void TestPcLink::handshake_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("authorization");
    QTest::newRow("no token, no header") << "tavik-a1b2c3" << "" << QByteArray("device=tavik-a1b2c3") << QByteArray();
    // The token list goes into the header as one value after "Bearer ", comma included, and is not
    // split into several headers.
    QTest::newRow("two tokens") << "tavik-a1b2c3" << "tokA,tokB" << QByteArray("device=tavik-a1b2c3")
                                << QByteArray("Bearer tokA,tokB");
    // Trimming comes before encoding: the outer spaces vanish and the inner one becomes %20.
    QTest::newRow("id trimmed and encoded") << "  a b&c/é  " << "t1" << QByteArray("device=a%20b%26c%2F%C3%A9")
                                            << QByteArray("Bearer t1");
}

void TestPcLink::handshake()
{
    QFETCH(QString, id);
    QFETCH(QString, tokens);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, authorization);

    Rig rig;
    rig.tokens.set(tokens);
    // Set up before connecting so that the first change is counted. A spy created later would miss
    // it.
    QSignalSpy changed(rig.link.get(), &PcLinkService::conectadoChanged);
    QVERIFY(rig.connectAs(id));

    const auto &hs = rig.fake.handshakes().constFirst();
    QCOMPARE(hs.path, QStringLiteral("/pc/link"));
    QCOMPARE(hs.rawQuery, query);
    // The raw query above fixes the bytes. This decodes them again and shows that the service gets
    // back exactly the trimmed id.
    QCOMPARE(hs.query.queryItemValue(QStringLiteral("device"), QUrl::FullyDecoded), id.trimmed());
    // Presence is checked apart from the value, since comparing the value alone might not tell a
    // missing header from an empty one. With no tokens the header must be absent.
    QCOMPARE(hs.hasHeader("Authorization"), !authorization.isEmpty());
    QCOMPARE(hs.header("Authorization"), authorization);
    QCOMPARE(rig.link->deviceId(), id.trimmed());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
}

void TestPcLink::sameRobotKeepsOneSocket()
{
    Rig rig;
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));
    // The id is trimmed before it is compared, so this counts as the robot that is already
    // connected and must leave the socket alone.
    rig.link->iniciar(QStringLiteral(" tavik-a1b2c3 "));
    // A round trip through the link: anything iniciar() started would have shown by now.
    QSignalSpy estado(rig.link.get(), &PcLinkService::conectadoChanged);
    // No handler exists for "nada", but an order with an id is still answered, with a failure.
    // That makes it a handy way to prove that the link works in both directions.
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"r","accion":"nada"})"));
    QVERIFY(rig.waitForAnswers(1));
    QCOMPARE(rig.fake.linkConnectionCount(), 1);
    QVERIFY(rig.link->conectado());
    // No change at all was signalled, so the link did not go down and up again in between.
    QCOMPARE(estado.size(), 0);

    // Another robot: the old socket closes, a new one opens for the new id.
    QSignalSpy closed(&rig.fake, &FakeService::linkClosed);
    QVERIFY(rig.connectAs(QStringLiteral("tavik-ffffff")));
    QCOMPARE(rig.fake.linkConnectionCount(), 2);
    QCOMPARE(rig.fake.handshakes().at(1).rawQuery, QByteArray("device=tavik-ffffff"));
    // One close belongs to the first robot's socket. The linkOpen() check after it shows that the
    // socket of the new robot was not the one that went.
    QTRY_COMPARE(closed.size(), 1);
    QVERIFY(rig.fake.linkOpen());
}

void TestPcLink::startWhileAttemptInFlight()
{
    FakeService fake;
    QVERIFY(fake.start());
    Gate gate(fake.port());
    // With no handshake answer the first attempt can neither succeed nor fail quickly, and the
    // connection limit of 3 s leaves time for the next calls to find it still running.
    gate.setMode(Gate::Mode::Silent);
    Rig rig(quickSettings(), gate.baseUrl());

    rig.link->iniciar(QStringLiteral("tavik-a1b2c3"));
    QVERIFY(QTest::qWaitFor([&] { return gate.accepted() == 1; }));
    // The same robot again: the attempt in flight is kept.
    rig.link->iniciar(QStringLiteral("tavik-a1b2c3"));
    // Another robot: the attempt in flight is abandoned for a new one.
    rig.link->iniciar(QStringLiteral("tavik-ffffff"));
    // Three calls lead to two connections, one for each robot. Of the two, only the newer stays
    // open, which shows that the older attempt was closed and not merely forgotten.
    QVERIFY(QTest::qWaitFor([&] { return gate.accepted() == 2; }));
    QVERIFY(QTest::qWaitFor([&] { return gate.heldOpen() == 1; }));
    QCOMPARE(gate.accepted(), 2);
    QVERIFY(!rig.link->conectado());
}

void TestPcLink::restartFromChangeListener()
{
    // A listener of the connected flag that restarts the link for another robot while the link
    // itself is switching robots: the link must end up on the robot of the latest call.
    Rig rig;
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));
    // Limits the listener to a single restart, so a later drop of the link does not call iniciar()
    // again from here.
    bool restarted = false;
    // Declared after the rig, so it goes first and takes the listener with it before the variables
    // and the link that the listener refers to are destroyed.
    QObject context;
    connect(rig.link.get(), &PcLinkService::conectadoChanged, &context, [&](bool conectado) {
        if (!conectado && !restarted) {
            restarted = true;
            rig.link->iniciar(QStringLiteral("tavik-000000"));
        }
    });
    // Closing the old link signals the change from inside this call, so the listener's iniciar()
    // for tavik-000000 runs nested in it. That inner call is the latest one, although the outer
    // call returns last, and the outer one must not go on to connect tavik-ffffff over it.
    rig.link->iniciar(QStringLiteral("tavik-ffffff"));
    QVERIFY(restarted);
    QVERIFY(rig.fake.waitForLinkCount(2));
    QTRY_VERIFY(rig.link->conectado());
    // The second handshake is already for tavik-000000 and the final count is still 2, so
    // tavik-ffffff did not reach the service in between.
    QCOMPARE(rig.fake.handshakes().at(1).rawQuery, QByteArray("device=tavik-000000"));
    QCOMPARE(rig.link->deviceId(), QStringLiteral("tavik-000000"));
    QVERIFY(!rig.link->reintentoPendiente());
    QCOMPARE(rig.fake.linkConnectionCount(), 2);
}

void TestPcLink::retrySchedule()
{
    Rig rigBase;  // only for its fake service
    Gate gate(rigBase.fake.port());
    gate.setMode(Gate::Mode::Drop);
    Rig rig(quickSettings(), gate.baseUrl());
    QSignalSpy waits(rig.link.get(), &PcLinkService::reintentoProgramado);
    // Collects the first argument of each signal, the length of the wait in milliseconds, in the
    // order in which the waits were scheduled.
    auto waitList = [&] {
        QList<qint64> out;
        for (const auto &args : waits)
            out.append(args.at(0).toLongLong());
        return out;
    };

    rig.link->iniciar(QStringLiteral("tavik-a1b2c3"));
    // Waits for a moment when a retry is pending, because the next step tests what iniciar() does
    // during such a wait.
    QVERIFY(QTest::qWaitFor([&] { return waits.size() >= 3 && rig.link->reintentoPendiente(); }, 10000));
    QCOMPARE(waitList(), (QList<qint64>{10, 20, 40}));
    // Restarting the same robot while waiting connects at once and keeps the delay.
    const int attempts = gate.accepted();
    rig.link->iniciar(QStringLiteral("tavik-a1b2c3"));
    QVERIFY(!rig.link->reintentoPendiente());
    QVERIFY(QTest::qWaitFor([&] { return gate.accepted() > attempts; }));
    QVERIFY(QTest::qWaitFor([&] { return waits.size() >= 8; }, 10000));
    // The fourth value is 80, so the restart in the middle kept the doubling going. Had it reset
    // the delay, the list would continue with 10 after the 40.
    QCOMPARE(waitList().mid(0, 8), (QList<qint64>{10, 20, 40, 80, 160, 160, 160, 160}));
    QVERIFY(!rig.link->conectado());

    // A good connection, then a drop: the first wait is back to the shortest.
    waits.clear();
    gate.setMode(Gate::Mode::Forward);
    QVERIFY(QTest::qWaitFor([&] { return rig.link->conectado(); }, 5000));
    QCOMPARE(rig.link->espera(), 10ms);
    // Cleared a second time, since an attempt that the gate had dropped just before the mode
    // changed may have added one more wait. From here the first entry can come only from the drop
    // below.
    waits.clear();
    rigBase.fake.closeLinks();
    QVERIFY(QTest::qWaitFor([&] { return !waits.isEmpty(); }));
    QCOMPARE(waitList().constFirst(), 10);
    QVERIFY(QTest::qWaitFor([&] { return rig.link->conectado(); }, 5000));
}

// A link that goes quiet without closing (a proxy that stops forwarding): the ping finds no
// pong, the socket is aborted (no close handshake, no warning) and the normal retry connects
// again, within the ping interval plus the pong bound (and the retry's wait).
void TestPcLink::halfOpenLinkIsAbortedAndRebuilt()
{
    // Makes the test fail if Qt prints a warning that matches, so touching a socket after it was
    // aborted would not go unnoticed.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Invalid socket")));
    Rig rigBase;  // only for its fake service
    Gate gate(rigBase.fake.port());
    auto settings = quickSettings();
    settings.intervaloPing = 40ms;
    settings.limitePong = 120ms;
    Rig rig(settings, gate.baseUrl());
    rig.link->iniciar(QStringLiteral("tavik-a1b2c3"));
    QTRY_VERIFY(rig.link->conectado());
    QCOMPARE(rigBase.fake.linkConnectionCount(), 1);

    // Healthy: pings are answered, the link stays as it is over many ping rounds.
    QSignalSpy changed(rig.link.get(), &PcLinkService::conectadoChanged);
    // 400 ms is about ten ping intervals and more than three times the pong limit. If pongs were
    // not counted, the link would have gone down within this time.
    QVERIFY(!changed.wait(400));
    QCOMPARE(rigBase.fake.linkConnectionCount(), 1);

    QElapsedTimer clock;
    qint64 noticed = -1;
    connect(rig.link.get(), &PcLinkService::conectadoChanged, this, [&](bool up) {
        // Keeps the time of the first drop only. The value -1 means that none has been seen yet.
        if (!up && noticed < 0)
            noticed = clock.elapsed();
    });
    clock.start();
    gate.stall();
    QTRY_VERIFY_WITH_TIMEOUT(noticed >= 0, 3000);
    // The settings put the drop at no more than about 40 + 120 = 160 ms after the stall. The lower
    // bound catches a link that gives up without waiting for the pong, and the wide upper bound
    // allows for a slow machine.
    QVERIFY2(noticed >= 100 && noticed < 1500, QByteArray::number(noticed).constData());
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 2 && rig.link->conectado(), 3000);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
    // stall() froze only the flows that existed then, so the gate, still in forward mode, lets the
    // new connection through.
    QCOMPARE(rigBase.fake.linkConnectionCount(), 2);
    QCOMPARE(rig.link->espera(), 10ms);

    // The new link carries orders again.
    QVERIFY(rigBase.fake.pushFrame(R"({"t":"orden","id":"r1","accion":"nada"})"));
    QTRY_COMPARE(rigBase.fake.receivedAnswers().size(), 1);
}

// The system woke or the network came back: an open link is rebuilt at once, and a pending
// retry's long wait is skipped.
void TestPcLink::wakeOrNetworkBackReconnectsAtOnce()
{
    Rig rigBase;
    Gate gate(rigBase.fake.port());
    auto settings = quickSettings();
    // With waits of an hour, a reconnection seen within the test's few seconds cannot come from
    // the retry timer. It must come from redDeVuelta().
    settings.primeraEspera = 1h;
    settings.esperaMaxima = 1h;
    Rig rig(settings, gate.baseUrl());
    rig.link->iniciar(QStringLiteral("tavik-a1b2c3"));
    QTRY_VERIFY(rig.link->conectado());

    QSignalSpy changed(rig.link.get(), &PcLinkService::conectadoChanged);
    rig.link->redDeVuelta();
    QTRY_COMPARE(rigBase.fake.linkConnectionCount(), 2);
    QTRY_VERIFY(rig.link->conectado());
    QCOMPARE(changed.size(), 2);  // down, then up again
    QVERIFY(!rig.link->reintentoPendiente());

    // A drop with no way back: the retry waits an hour...
    gate.setMode(Gate::Mode::Drop);
    rigBase.fake.closeLinks();
    QTRY_VERIFY(rig.link->reintentoPendiente());
    QVERIFY(!rig.link->conectado());
    const int attempts = gate.accepted();
    // ...until the network is back.
    gate.setMode(Gate::Mode::Forward);
    rig.link->redDeVuelta();
    QVERIFY(!rig.link->reintentoPendiente());
    QTRY_VERIFY(gate.accepted() > attempts);
    QTRY_VERIFY(rig.link->conectado());

    // Stopped: nothing happens.
    rig.link->detener();
    const int before = rigBase.fake.linkConnectionCount();
    rig.link->redDeVuelta();
    QVERIFY(!rig.link->reintentoPendiente());
    QVERIFY(!rig.link->conectado());
    QCOMPARE(rigBase.fake.linkConnectionCount(), before);
}

void TestPcLink::suspendRebuildsTheLinkStallKeepsIt_data()
{
    QTest::addColumn<qint64>("stallMs");
    QTest::addColumn<qint64>("suspendMs");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("60 s stall") << qint64(60'000) << qint64(0) << false;
    QTest::newRow("60 s suspend") << qint64(0) << qint64(60'000) << true;
    // The two times add up to 80 s, well over the bound, yet the link stays, because only the 20 s
    // of suspension count. In the next row 31 s of suspension is just over 30 s and the link is
    // rebuilt.
    QTest::newRow("60 s stall and 20 s suspend") << qint64(60'000) << qint64(20'000) << false;
    QTest::newRow("60 s stall and 31 s suspend") << qint64(60'000) << qint64(31'000) << true;
}

// Between two ping ticks the thread was held up, the system suspended, or both: only time spent
// suspended beyond the 30 s bound rebuilds the link (and drops the answers of the orders the old
// link brought); a stall keeps the link and its answers.
void TestPcLink::suspendRebuildsTheLinkStallKeepsIt()
{
    QFETCH(qint64, stallMs);
    QFETCH(qint64, suspendMs);
    QFETCH(bool, rebuilt);
    // Declared before the rig because the link keeps a pointer to it through the settings, and it
    // must outlive the link.
    tavik::testing::FakeSleepClocks clocks;
    auto settings = quickSettings();
    settings.intervaloPing = 30ms;
    settings.limitePong = 1h;  // the pongs play no part here
    settings.relojes = &clocks;
    Rig rig(settings);
    PcActions::Respuesta held;
    // For "lento" the handler keeps the reply callback and returns without answering, which leaves
    // the order open until the test decides. Any other text is answered at once with itself.
    rig.actions.setManejador(QStringLiteral("abrir"), [&](const QStringList &args, PcActions::Respuesta r) {
        if (args.value(0) == QLatin1String("lento"))
            held = r;
        else
            r(PcResultado::listo(args.value(0)));
    });
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"during","accion":"abrir","args":{"q":"lento"}})"));
    QTRY_VERIFY(bool(held));
    QSignalSpy changed(rig.link.get(), &PcLinkService::conectadoChanged);

    // The fake clocks jump while no time really passes. The link finds out at its next ping tick,
    // about 30 ms later, when it compares them with the tick before.
    clocks.stall(stallMs);
    clocks.suspend(suspendMs);
    if (rebuilt) {
        QVERIFY(rig.fake.waitForLinkCount(2));
        QTRY_VERIFY(rig.link->conectado());
        QCOMPARE(changed.size(), 2);  // down, then up again
    } else {
        QTest::qWait(200);  // observation window for an absence: several ping ticks
        QCOMPARE(rig.fake.linkConnectionCount(), 1);
        QCOMPARE(changed.size(), 0);
    }
    // The order ends only now. After a rebuild the link that brought it is gone and the answer
    // must vanish; after a mere stall it is still due.
    held(PcResultado::listo(QStringLiteral("tarde")));
    // A marker sent after the late answer. Had "tarde" gone out on the rebuilt link, it would come
    // before this answer and the comparison of the whole list would fail.
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"after","accion":"abrir","args":{"q":"ya"}})"));
    if (rebuilt) {
        QVERIFY(rig.waitForAnswers(1));
        QCOMPARE(rig.fake.receivedAnswers(), (QList<QByteArray>{R"({"id":"after","ok":true,"voz":"ya"})"}));
    } else {
        QVERIFY(rig.waitForAnswers(2));
        QCOMPARE(rig.fake.receivedAnswers(), (QList<QByteArray>{R"({"id":"during","ok":true,"voz":"tarde"})",
                                                                R"({"id":"after","ok":true,"voz":"ya"})"}));
    }
}

// The thread is held up far beyond the ping interval and the sleep bound, on the system's own
// clocks: the link stays and the answer of the order that waited goes out on it.
void TestPcLink::busyThreadIsNoWakeUp()
{
    auto settings = quickSettings();
    settings.intervaloPing = 20ms;
    settings.limitePong = 1h;
    // Lowered so that the 500 ms stall below is five times the bound. A link that took any long
    // gap between two ticks for a suspension would be rebuilt here.
    settings.saltoDeReloj = 100ms;
    Rig rig(settings);
    PcActions::Respuesta held;
    rig.actions.setManejador(QStringLiteral("abrir"), [&](const QStringList &, PcActions::Respuesta r) { held = r; });
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"during","accion":"abrir","args":{"q":"x"}})"));
    QTRY_VERIFY(bool(held));
    QSignalSpy changed(rig.link.get(), &PcLinkService::conectadoChanged);
    QTest::qWait(60);  // a few ping ticks on time first
    QThread::msleep(500);  // the stall: the next tick comes 480 ms late
    QTest::qWait(100);  // observation window for an absence: the late tick and a few more
    QCOMPARE(changed.size(), 0);
    QCOMPARE(rig.fake.linkConnectionCount(), 1);
    held(PcResultado::listo(QStringLiteral("tarde")));
    QVERIFY(rig.waitForAnswers(1));
    QCOMPARE(rig.fake.receivedAnswers(), (QList<QByteArray>{R"({"id":"during","ok":true,"voz":"tarde"})"}));
}

void TestPcLink::connectionBound()
{
    FakeService fake;
    QVERIFY(fake.start());
    Gate gate(fake.port());
    gate.setMode(Gate::Mode::Silent);
    auto settings = quickSettings();
    // The gate accepts the connection and then says nothing, so this limit is what ends the
    // attempt and leads to the scheduled retry.
    settings.limiteConexion = 50ms;
    settings.primeraEspera = 1h;  // one attempt is enough here
    Rig rig(settings, gate.baseUrl());
    QSignalSpy waits(rig.link.get(), &PcLinkService::reintentoProgramado);

    rig.link->iniciar(QStringLiteral("tavik-a1b2c3"));
    QVERIFY(QTest::qWaitFor([&] { return waits.size() == 1; }, 5000));
    QVERIFY(!rig.link->conectado());
    QVERIFY(rig.link->reintentoPendiente());
    // The abandoned attempt's connection is closed, not left behind.
    QVERIFY(QTest::qWaitFor([&] { return gate.heldOpen() == 0; }));
}

void TestPcLink::decoder_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QByteArray>("detail");  // estado: the map; orden: id|accion|args

    const int ign = int(PcLinkMensaje::Tipo::ignorado);
    const int est = int(PcLinkMensaje::Tipo::estado);
    const int ord = int(PcLinkMensaje::Tipo::orden);
    QTest::newRow("estado with envelope time") << QByteArray(R"({"t":"estado","estado":{"batt":50},"updated_at":1000})")
                                               << est << QByteArray(R"({"batt":50,"updated_at":1000})");
    // Both levels carry a time. The outer 9 overwrites the inner 1, and the other keys of the
    // status stay.
    QTest::newRow("envelope time replaces inner")
        << QByteArray(R"({"t":"estado","estado":{"updated_at":1,"w":2},"updated_at":9})") << est
        << QByteArray(R"({"updated_at":9,"w":2})");
    // A null outside counts as no time at all, so the inner 1 is kept and not replaced by null.
    QTest::newRow("null envelope time kept out")
        << QByteArray(R"({"t":"estado","estado":{"updated_at":1},"updated_at":null})") << est
        << QByteArray(R"({"updated_at":1})");
    QTest::newRow("empty estado") << QByteArray(R"({"t":"estado","estado":{}})") << est << QByteArray("{}");
    QTest::newRow("estado not an object") << QByteArray(R"({"t":"estado","estado":[1]})") << ign << QByteArray();
    QTest::newRow("estado missing") << QByteArray(R"({"t":"estado"})") << ign << QByteArray();
    QTest::newRow("orden") << QByteArray(R"({"t":"orden","id":"a","accion":"abrir","args":{"q":"x"}})") << ord
                           << QByteArray(R"(a|abrir|{"q":"x"})");
    QTest::newRow("numeric id") << QByteArray(R"({"t":"orden","id":7,"accion":"x"})") << ord << QByteArray("7|x|{}");
    QTest::newRow("null args") << QByteArray(R"({"t":"orden","id":"b","accion":"x","args":null})") << ord
                               << QByteArray("b|x|{}");
    // Still decoded as an order, with its id and action, but with the arguments marked as invalid.
    // The decision to refuse it falls to the code that runs orders.
    QTest::newRow("args not an object") << QByteArray(R"({"t":"orden","id":"c","accion":"x","args":"q"})") << ord
                                        << QByteArray("c|x|invalid");
    // A missing id or action becomes empty text and missing arguments become an empty map. The
    // frame is not ignored for it.
    QTest::newRow("no id, no accion") << QByteArray(R"({"t":"orden"})") << ord << QByteArray("||{}");
    QTest::newRow("not JSON") << QByteArray("{nope") << ign << QByteArray();
    QTest::newRow("empty") << QByteArray() << ign << QByteArray();
    QTest::newRow("array") << QByteArray(R"([{"t":"estado","estado":{}}])") << ign << QByteArray();
    QTest::newRow("number") << QByteArray("42") << ign << QByteArray();
    QTest::newRow("unknown t") << QByteArray(R"({"t":"hola"})") << ign << QByteArray();
    QTest::newRow("t not text") << QByteArray(R"({"t":1})") << ign << QByteArray();
    QTest::newRow("no t") << QByteArray(R"({"estado":{}})") << ign << QByteArray();
    QTest::newRow("case of t matters") << QByteArray(R"({"t":"Estado","estado":{}})") << ign << QByteArray();
    QTest::newRow("too large") << QByteArray(R"({"t":"estado","estado":{"x":")" + QByteArray(5000, 'a') + R"("}})")
                               << ign << QByteArray();
    // This frame is under 300 bytes, far below the size limit, so the 100 nested arrays alone are
    // what gets it ignored.
    QTest::newRow("too deep") << QByteArray(R"({"t":"orden","id":"d","args":{"a":)" + QByteArray(100, '[')
                                            + QByteArray(100, ']') + "}}")
                              << ign << QByteArray();
    // The brackets and the escaped quote belong to text values, and both values must come through
    // unchanged.
    QTest::newRow("brackets inside text are not depth")
        << QByteArray(R"({"t":"orden","id":"[[[[","accion":"x","args":{"q":"]]]\"[[["}})") << ord
        << QByteArray(R"([[[[|x|{"q":"]]]\"[[["})");
}

void TestPcLink::decoder()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, tipo);
    QFETCH(QByteArray, detail);

    const PcLinkMensaje m = PcLinkMensaje::decodificar(frame, 4096);
    QCOMPARE(int(m.tipo), tipo);
    if (m.tipo == PcLinkMensaje::Tipo::ignorado) {
        // An ignored frame needs a reason, and the reason must not quote the frame, so that its
        // content does not end up wherever the reason is written. The empty frame is left out of
        // the second check because every string contains the empty one.
        QVERIFY(!m.motivo.isEmpty());
        QVERIFY(!frame.isEmpty() ? !m.motivo.contains(QString::fromUtf8(frame)) : true);
    } else if (m.tipo == PcLinkMensaje::Tipo::estado) {
        QCOMPARE(dump(m.estado), detail);
    } else {
        // Invalid arguments are shown as a fixed word, which keeps them apart from the empty map
        // that missing or null arguments give.
        const QByteArray args = m.argsValidos ? dump(m.args) : QByteArray("invalid");
        QCOMPARE(m.id.toUtf8() + '|' + m.accion.toUtf8() + '|' + args, detail);
    }
}

void TestPcLink::estadoReachesLateListener()
{
    Rig rig;
    QList<QByteArray> first;
    auto sub1 = rig.link->escucharEstado([&](const Json &e) { first.append(dump(e)); });
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));

    QVERIFY(rig.fake.pushFrame(R"({"t":"estado","estado":{"batt":50},"updated_at":1000})"));
    QTRY_COMPARE(first.size(), 1);
    QCOMPARE(first.at(0), QByteArray(R"({"batt":50,"updated_at":1000})"));

    // A listener that comes later first gets the last status.
    QList<QByteArray> late;
    // The stored status is delivered through the event loop. That is why the list is still empty
    // right after this call and fills only while the next check waits.
    auto sub2 = rig.link->escucharEstado([&](const Json &e) { late.append(dump(e)); });
    QVERIFY(late.isEmpty());  // never from inside listen()
    QTRY_COMPARE(late.size(), 1);
    QCOMPARE(late.at(0), QByteArray(R"({"batt":50,"updated_at":1000})"));

    // Both hear the next one; the last one survives a drop.
    QVERIFY(rig.fake.pushFrame(R"({"t":"estado","estado":{}})"));
    QTRY_COMPARE(late.size(), 2);
    QTRY_COMPARE(first.size(), 2);
    QCOMPARE(late.at(1), QByteArray("{}"));
    rig.fake.closeLinks();
    QTRY_VERIFY(!rig.link->conectado());
    QVERIFY(rig.link->ultimoEstado().has_value());
    QCOMPARE(dump(*rig.link->ultimoEstado()), QByteArray("{}"));
}

void TestPcLink::unreadableFramesKeepLinkUp()
{
    Rig rig;
    QList<QByteArray> seen;
    auto sub = rig.link->escucharEstado([&](const Json &e) { seen.append(dump(e)); });
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));

    // Frames that are broken, of an unknown kind, too large or too deep. The last one is an order
    // with an id, but as the whole frame is ignored, not even that one gets an answer.
    const QList<QByteArray> junk = {
        "{nope",
        "[1,2]",
        R"("text")",
        R"({"t":"desconocido","estado":{"x":1}})",
        R"({"t":"estado","estado":"x"})",
        R"({"t":"estado","estado":{"big":")" + QByteArray(5000, 'x') + R"("}})",
        R"({"t":"orden","id":"deep","accion":"x","args":)" + QByteArray(200, '[') + QByteArray(200, ']') + "}",
    };
    for (const QByteArray &frame : junk)
        QVERIFY(rig.fake.pushFrame(frame));
    // Frames are handled in order, so once this status arrives all the junk before it has been
    // dealt with, and the checks below can rely on nothing more coming from it.
    QVERIFY(rig.fake.pushFrame(R"({"t":"estado","estado":{"ok":1}})"));
    QTRY_COMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0), QByteArray(R"({"ok":1})"));
    QVERIFY(rig.link->conectado());
    QCOMPARE(rig.fake.linkConnectionCount(), 1);
    QVERIFY(rig.fake.receivedAnswers().isEmpty());

    // Far above the limit, the socket itself refuses the frame; the link comes back.
    QVERIFY(rig.fake.pushFrame(QByteArray(4096 * 16 + 10, ' ')));
    QVERIFY(rig.fake.waitForLinkCount(2, 10000));
    QTRY_VERIFY(rig.link->conectado());
}

void TestPcLink::answers_data()
{
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("navTicks");
    QTest::addColumn<int>("deleteChoices");  // options handed to the delete-choice panel, -1: not opened

    QTest::newRow("unknown action") << QByteArray(R"({"t":"orden","id":"a1","accion":"bailar"})") << noPude("a1") << 0
                                    << -1;
    // Action names are matched exactly: "Abrir" is as unknown as an invented word and gets the
    // same failure answer.
    QTest::newRow("wrong case") << QByteArray(R"({"t":"orden","id":"a2","accion":"Abrir","args":{"q":"fotos"}})")
                                << noPude("a2") << 0 << -1;
    QTest::newRow("numeric id") << QByteArray(R"({"t":"orden","id":7,"accion":"x"})") << noPude("7") << 0 << -1;
    // The name is one that a handler may be set for, but this test sets none. The order is refused
    // like an unknown action and does not stay unanswered.
    QTest::newRow("handler not plugged yet") << QByteArray(R"({"t":"orden","id":"m","accion":"musica","args":{"que":"play"}})")
                                             << noPude("m") << 0 << -1;
    // The exception from the handler is caught on the way and turned into the general failure
    // answer. Its own text, "boom", does not appear in the answer.
    QTest::newRow("handler throws") << QByteArray(R"({"t":"orden","id":"s","accion":"sistema","args":{"que":"apagar"}})")
                                    << noPude("s") << 0 << -1;
    QTest::newRow("handler answers, UTF-8 kept")
        << QByteArray(R"({"t":"orden","id":"u","accion":"abrir_url","args":{"url":"https://x.y"}})")
        << QByteArray(R"({"id":"u","ok":true,"voz":"¡Hecho!","clips":["hecho"]})") << 0 << -1;
    // A failure with its own text puts that text in both "voz" and "error", and brings its own
    // clips in place of the general ones.
    QTest::newRow("handler fails with text")
        << QByteArray(R"({"t":"orden","id":"c","accion":"correo","args":{"para":"ana"}})")
        << QByteArray(R"({"id":"c","ok":false,"voz":"No encontré ese contacto.","clips":["no_encontre_ese_contacto"],"error":"No encontré ese contacto."})")
        << 0 << -1;
    // An empty result leaves out the "voz" and "clips" keys altogether instead of sending them
    // empty.
    QTest::newRow("success with empty text, no clips")
        << QByteArray(R"({"t":"orden","id":"o","accion":"ordenar","args":{"carpeta":"x"}})")
        << QByteArray(R"({"id":"o","ok":true})") << 0 << -1;
    QTest::newRow("elegir_borrar opciones as text")
        << QByteArray(R"({"t":"orden","id":"e1","accion":"elegir_borrar","args":{"opciones":"texto"}})") << noPude("e1")
        << 0 << -1;
    // A list with nothing in it succeeds without opening the panel, whereas the text in the row
    // above is an error of form and fails.
    QTest::newRow("elegir_borrar empty list")
        << QByteArray(R"({"t":"orden","id":"e2","accion":"elegir_borrar","args":{"opciones":[]}})")
        << QByteArray(R"({"id":"e2","ok":true})") << 0 << -1;
    // None of the four entries is a map, so after filtering nothing is left to choose from and the
    // order ends like one with an empty list.
    QTest::newRow("elegir_borrar no maps")
        << QByteArray(R"({"t":"orden","id":"e3","accion":"elegir_borrar","args":{"opciones":[1,"a",null,[]]}})")
        << QByteArray(R"({"id":"e3","ok":true})") << 0 << -1;
    // The 3 is dropped and the two maps remain, so the panel gets 2 options. The types of their
    // ids do not matter for this.
    QTest::newRow("elegir_borrar keeps the maps")
        << QByteArray(R"({"t":"orden","id":"e4","accion":"elegir_borrar","args":{"titulo":"Borrar","opciones":[{"id":12},3,{"id":"x"}]}})")
        << QByteArray(R"({"id":"e4","ok":true})") << 0 << 2;
    QTest::newRow("abrir_pantalla moves DesktopNav")
        << QByteArray(R"({"t":"orden","id":"p1","accion":"abrir_pantalla","args":{"pantalla":"agenda","fecha":"2024-05-01","vista":"dia"}})")
        << QByteArray(R"({"id":"p1","ok":true})") << 1 << -1;
    // Without a screen name the order is still answered as done, but the navigation does not move
    // and the tick stays at 0.
    QTest::newRow("abrir_pantalla without pantalla")
        << QByteArray(R"({"t":"orden","id":"p2","accion":"abrir_pantalla","args":{"vista":"dia"}})")
        << QByteArray(R"({"id":"p2","ok":true})") << 0 << -1;
    QTest::newRow("abrir_pantalla with null args")
        << QByteArray(R"({"t":"orden","id":"p3","accion":"abrir_pantalla","args":null})")
        << QByteArray(R"({"id":"p3","ok":true})") << 0 << -1;
}

void TestPcLink::answers()
{
    QFETCH(QByteArray, order);
    QFETCH(QByteArray, answer);
    QFETCH(int, navTicks);
    QFETCH(int, deleteChoices);

    Rig rig;
    // The composition's wiring of the open-screen callback, without the panel steps.
    rig.actions.abrirPantalla = [](const QString &pantalla, const Json &args, PcActions::Hecho hecho) {
        tavik::DesktopNav::instancia().abrir(pantalla, args);
        hecho();
    };
    // Stays at -1 unless the panel callback runs, which tells "not opened" apart from "opened with
    // no options".
    int offered = -1;
    QString title;
    rig.actions.elegirBorrar = [&](const QString &titulo, const Json &opciones, PcActions::Hecho hecho) {
        offered = int(opciones.size());
        title = titulo;
        hecho();
    };
    rig.actions.setManejador(QStringLiteral("sistema"), [](const QStringList &, PcActions::Respuesta) {
        throw std::runtime_error("boom");
    });
    rig.actions.setManejador(QStringLiteral("abrir_url"), [](const QStringList &, PcActions::Respuesta r) {
        r(PcResultado::listo(QStringLiteral("¡Hecho!"), {QStringLiteral("hecho")}));
    });
    rig.actions.setManejador(QStringLiteral("correo"), [](const QStringList &, PcActions::Respuesta r) {
        r(PcResultado::error(QStringLiteral("No encontré ese contacto."), {QStringLiteral("no_encontre_ese_contacto")}));
    });
    rig.actions.setManejador(QStringLiteral("ordenar"),
                             [](const QStringList &, PcActions::Respuesta r) { r(PcResultado::vacio()); });

    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));
    QVERIFY(rig.fake.pushFrame(order));
    // The answer is sent after the action has reported its end, so the navigation and panel values
    // below are final by this point.
    QVERIFY(rig.waitForAnswers(1));
    QCOMPARE(rig.fake.receivedAnswers().constFirst(), answer);

    auto &nav = tavik::DesktopNav::instancia();
    // Counts the moves since init() reset the instance: 1 for the row that opens the agenda and 0
    // for the others.
    QCOMPARE(int(nav.tick()), navTicks);
    if (navTicks > 0) {
        QCOMPARE(nav.destino(), QStringLiteral("agenda"));
        QCOMPARE(nav.vista(), QStringLiteral("dia"));
        QVERIFY(nav.fecha().has_value());
        QCOMPARE(nav.fecha()->date(), QDate(2024, 5, 1));
    }
    QCOMPARE(offered, deleteChoices);
    if (deleteChoices > 0)
        QCOMPARE(title, QStringLiteral("Borrar"));
}

void TestPcLink::badArgsAndEmptyIdAreNotAnswered()
{
    Rig rig;
    QStringList unhandled;
    // The observer writes to a local list, so the previous one is put back at the end. Left in
    // place, it would later write to a list that no longer exists.
    const auto previous = tavik::setUnhandledObserver([&](const QString &e) { unhandled.append(e); });
    int runs = 0;
    rig.actions.setManejador(QStringLiteral("abrir"), [&](const QStringList &, PcActions::Respuesta r) {
        ++runs;
        r(PcResultado::vacio());
    });
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));

    // Besides keeping the warning out of the log, this makes QtTest fail if the message does not
    // come. Each of the two malformed orders must therefore be reported, with its own id in the
    // text.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unhandled async error: .*\"bad\"")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unhandled async error: .*\"bad2\"")));
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"bad","accion":"abrir","args":"fotos"})"));
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"bad2","accion":"abrir","args":[1]})"));
    // With no id there is nobody to answer, but the order is valid and its handler still runs. The
    // next one has an empty id and an unknown action, so it neither runs nor gets an answer.
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","accion":"abrir"})"));
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"","accion":"bailar"})"));
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"last","accion":"abrir"})"));
    QVERIFY(rig.waitForAnswers(1));
    // Frames are handled in order: had anything before "last" been answered, it would be first.
    QTRY_COMPARE(runs, 2);
    QCOMPARE(rig.fake.receivedAnswers(), (QList<QByteArray>{R"({"id":"last","ok":true})"}));
    QCOMPARE(unhandled.size(), 2);
    tavik::setUnhandledObserver(previous);
}

void TestPcLink::overlappingOrdersAnswerAsTheyEnd()
{
    Rig rig;
    // Keeps the reply callback of each order together with its text, so the test can end the
    // orders in whatever sequence it likes.
    QList<QPair<QString, PcActions::Respuesta>> pending;
    rig.actions.setManejador(QStringLiteral("buscar_archivo"), [&](const QStringList &args, PcActions::Respuesta r) {
        pending.append({args.value(0), r});
    });
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));

    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"A","accion":"buscar_archivo","args":{"q":"primero"}})"));
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"B","accion":"buscar_archivo","args":{"q":"segundo"}})"));
    QTRY_COMPARE(pending.size(), 2);  // both run before either ends
    QCOMPARE(pending.at(0).first, QStringLiteral("primero"));

    // The second order ends first, and its answer goes out at once without waiting for the first.
    // Whoever sent the orders has to match the answers by id.
    pending.at(1).second(PcResultado::listo(QStringLiteral("dos")));
    QVERIFY(rig.waitForAnswers(1));
    QCOMPARE(rig.fake.receivedAnswers().constFirst(), QByteArray(R"({"id":"B","ok":true,"voz":"dos"})"));
    pending.at(0).second(PcResultado::listo(QStringLiteral("uno")));
    pending.at(0).second(PcResultado::listo(QStringLiteral("otra vez")));  // a second answer is ignored
    QVERIFY(rig.waitForAnswers(2));
    QCOMPARE(rig.fake.receivedAnswers(),
             (QList<QByteArray>{R"({"id":"B","ok":true,"voz":"dos"})", R"({"id":"A","ok":true,"voz":"uno"})"}));
}

namespace {

// An order or a status long enough to be decoded on a worker (a padding argument of `chars`).
QByteArray largo(const QByteArray &inicio, const QByteArray &fin, int chars = 200 * 1024)
{
    // `inicio` must stop after a comma inside an open object and `fin` must close what is open.
    // For example {"batt":1, followed by the padding and } gives a valid object. The default
    // 204800 characters fit only under a raised frame limit.
    return inicio + QByteArrayLiteral("\"relleno\":\"") + QByteArray(chars, 'x') + '"' + fin;
}

// Holds every thread of the global pool (the long frames' decoder) until released.
struct PoolRetenido {
    PoolRetenido()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        // One task for each thread the pool may have, each blocked on the semaphore. A decoding
        // job started afterwards has to queue until soltar() is called.
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([this]() { suelta.acquire(); });
    }
    // Frees the threads even when a check fails and the test returns early. Otherwise they would
    // stay blocked for the tests that follow.
    ~PoolRetenido() { soltar(); }
    void soltar()
    {
        // The destructor calls this again after a test has called it, and the flag keeps the
        // permits from being released twice.
        if (!suelto)
            suelta.release(QThreadPool::globalInstance()->maxThreadCount());
        suelto = true;
    }
    QSemaphore suelta;
    bool suelto = false;
};

// A link that takes frames of up to 1 MB, whose "abrir" orders note their "q" and answer it.
struct RigLargo : Rig {
    // Static because it is called to build the argument for the base class, before this object's
    // own members exist.
    static PcLinkService::Settings settings()
    {
        PcLinkService::Settings s = quickSettings();
        s.maxFrameBytes = 1024 * 1024;
        return s;
    }
    RigLargo() : Rig(settings())
    {
        actions.setManejador(QStringLiteral("abrir"), [this](const QStringList &args, PcActions::Respuesta r) {
            ran << args.value(0);
            r(PcResultado::listo(args.value(0)));
        });
    }
    QStringList ran;
};

}  // namespace

// Long frames are decoded on a worker, but everything still happens in the order it came: a short
// order behind a long one waits for it, and so do statuses.
void TestPcLink::longFramesKeepTheirTurn()
{
    RigLargo rig;
    const QStringList &ran = rig.ran;
    QList<QByteArray> estados;
    // Only the first 40 bytes are kept, enough to recognise a status without storing and printing
    // 200 KB of padding.
    auto sub = rig.link->escucharEstado([&](const Json &e) { estados.append(dump(e).left(40)); });
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));

    // Declared after the rig, so on an early return the threads are freed before the link is
    // destroyed.
    PoolRetenido pool;
    QVERIFY(rig.fake.pushFrame(largo(R"({"t":"orden","id":"L","accion":"abrir","args":{"q":"largo",)", "}}")));
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"C","accion":"abrir","args":{"q":"corto"}})"));
    QVERIFY(rig.fake.pushFrame(largo(R"({"t":"estado","estado":{"batt":1,)", "}}")));
    QVERIFY(rig.fake.pushFrame(R"({"t":"estado","estado":{"batt":2}})"));
    // The short frames have arrived by now, and wait.
    QTest::qWait(300);
    // The short order needs no worker and could have run by now. That nothing has run shows it is
    // waiting for the long one in front of it.
    QVERIFY(ran.isEmpty());
    QVERIFY(estados.isEmpty());

    pool.soltar();
    QVERIFY(rig.waitForAnswers(2));
    QCOMPARE(ran, (QStringList{QStringLiteral("largo"), QStringLiteral("corto")}));
    QCOMPARE(rig.fake.receivedAnswers(),
             (QList<QByteArray>{R"({"id":"L","ok":true,"voz":"largo"})", R"({"id":"C","ok":true,"voz":"corto"})"}));
    QTRY_COMPARE(estados.size(), 2);
    QVERIFY(estados.at(0).startsWith(QByteArrayLiteral("{\"batt\":1,\"relleno\":\"xxx")));
    QCOMPARE(estados.at(1), QByteArray(R"({"batt":2})"));
    // The stored status must be the one that came last. If the short one had overtaken the long
    // one, the value left here would be the status with "batt" 1.
    QCOMPARE(dump(rig.link->ultimoEstado().value()), QByteArray(R"({"batt":2})"));
}

// A long order whose link dropped while it was being decoded is neither run nor answered, and
// does not hold back the next link's orders.
void TestPcLink::longFrameOfAGoneLinkIsNotRun()
{
    RigLargo rig;
    const QStringList &ran = rig.ran;
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));

    PoolRetenido pool;
    QVERIFY(rig.fake.pushFrame(largo(R"({"t":"orden","id":"L","accion":"abrir","args":{"q":"largo",)", "}}")));
    QTest::qWait(300);  // received, and waiting for a worker
    rig.fake.closeLinks();
    QVERIFY(rig.fake.waitForLinkCount(2));
    QTRY_VERIFY(rig.link->conectado());
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"N","accion":"abrir","args":{"q":"nuevo"}})"));
    // The pool is still held at this point, so the new link's order was answered while the old
    // link's frame was waiting to be decoded. Each link has its own queue in that sense.
    QVERIFY(rig.waitForAnswers(1));
    pool.soltar();
    // First the worker has to finish, then the event loop must run so that a result handed back to
    // this thread gets its chance. Without these steps the absence of "largo" would prove nothing.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList{QStringLiteral("nuevo")});
    QCOMPARE(rig.fake.receivedAnswers(), (QList<QByteArray>{R"({"id":"N","ok":true,"voz":"nuevo"})"}));
}

void TestPcLink::answerDroppedWhenItsLinkIsGone_data()
{
    QTest::addColumn<bool>("changeRobot");
    // The first row comes back with the same robot, the second with another. In both the late
    // answer is lost, since it is bound to the connection that brought the order and not to the
    // robot.
    QTest::newRow("link dropped and back") << false;
    QTest::newRow("robot id changed") << true;
}

void TestPcLink::answerDroppedWhenItsLinkIsGone()
{
    QFETCH(bool, changeRobot);
    Rig rig;
    PcActions::Respuesta held;
    rig.actions.setManejador(QStringLiteral("abrir"), [&](const QStringList &args, PcActions::Respuesta r) {
        if (args.value(0) == QLatin1String("lento"))
            held = r;
        else
            r(PcResultado::listo(args.value(0)));
    });
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"old","accion":"abrir","args":{"q":"lento"}})"));
    QTRY_VERIFY(bool(held));

    if (changeRobot) {
        QVERIFY(rig.connectAs(QStringLiteral("tavik-ffffff")));
    } else {
        rig.fake.closeLinks();
        QVERIFY(rig.fake.waitForLinkCount(2));
        QTRY_VERIFY(rig.link->conectado());
    }
    // The handler ends after a new link is already up. The answer must not go out on that one,
    // where its id was never asked.
    held(PcResultado::listo(QStringLiteral("tarde")));
    QVERIFY(rig.fake.pushFrame(R"({"t":"orden","id":"new","accion":"abrir","args":{"q":"ya"}})"));
    QVERIFY(rig.waitForAnswers(1));
    QCOMPARE(rig.fake.receivedAnswers(), (QList<QByteArray>{R"({"id":"new","ok":true,"voz":"ya"})"}));
}

void TestPcLink::mediaOnlyOnChange()
{
    auto settings = quickSettings();
    // Polls come every few milliseconds, so the script below plays through quickly and then
    // repeats its last entry many times.
    settings.intervaloAudio = 5ms;
    Rig rig(settings);
    auto estado = [](bool sonando, bool reunion, const char *clase, const char *app) {
        return QVariant(QVariantMap{{QStringLiteral("sonando"), sonando},
                                    {QStringLiteral("reunion"), reunion},
                                    {QStringLiteral("clase"), QString::fromUtf8(clase)},
                                    {QStringLiteral("app"), QString::fromUtf8(app)}});
    };
    std::deque<QVariant> script = {
        estado(true, false, "musica", "Spotify"),  // playing reported, not confirmed: sonando false, "nada"
        estado(true, false, "musica", "Spotify"),  // same again: nothing sent
        estado(true, false, "musica", "Spotify"),  // third positive: confirmed
        estado(true, false, "musica", "Music"),    // only the app changed: nothing sent
        estado(false, false, "voz", "Zoom"),       // one negative poll ends it
        estado(false, true, "voz", "Zoom"),        // a meeting starts
    };
    int polls = 0;
    rig.registry.setHandler(engine::kWorkspaceChannel,
                            [&](const QString &method, const QVariant &, engine::ReplyCallback reply) {
                                if (method != QLatin1String("audioEstado")) {
                                    reply(engine::MethodReply::notImplemented());
                                    return;
                                }
                                ++polls;
                                const QVariant answer = script.front();
                                // The last entry is never removed, so the queue cannot run empty
                                // and later polls keep getting the same state.
                                if (script.size() > 1)
                                    script.pop_front();
                                reply(engine::MethodReply::success(answer));
                            });
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));
    // Twelve polls cover the six scripted states and six repeats of the last one.
    QVERIFY(QTest::qWaitFor([&] { return polls >= 12; }, 5000));
    // Six states give four reports. Poll 1 sends the first, poll 3 confirms the music, poll 5 ends
    // it and poll 6 starts the meeting; polls 2 and 4 change nothing that is reported. The app
    // name is sent only while sound is confirmed.
    const QList<QByteArray> expected = {
        R"({"t":"media","sonando":false,"reunion":false,"clase":"nada","app":""})",
        R"({"t":"media","sonando":true,"reunion":false,"clase":"musica","app":"Spotify"})",
        R"({"t":"media","sonando":false,"reunion":false,"clase":"voz","app":""})",
        R"({"t":"media","sonando":false,"reunion":true,"clase":"voz","app":""})",
    };
    QTRY_COMPARE(mediaOf(rig.fake), expected);
    const int seen = polls;
    // Five more polls of an unchanged state must add no frame, which the repeated comparison
    // checks.
    QVERIFY(QTest::qWaitFor([&] { return polls >= seen + 5; }, 5000));
    QCOMPARE(mediaOf(rig.fake), expected);
}

void TestPcLink::mediaFirstPollOfEachConnection()
{
    Rig rig;  // no "tavik/workspace" handler: every poll reads as nothing playing
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));
    QVERIFY(rig.fake.waitForFrames(1));
    rig.fake.closeLinks();
    QVERIFY(rig.fake.waitForLinkCount(2));
    QVERIFY(rig.fake.waitForFrames(2));
    // Without any reply from the platform "clase" is empty, unlike the "nada" reported in the test
    // above for a state that was received.
    const QByteArray nothing = R"({"t":"media","sonando":false,"reunion":false,"clase":"","app":""})";
    // The same report goes out twice although nothing changed, because each new connection starts
    // with nothing sent. With the poll interval at one hour, there is one report per connection.
    QCOMPARE(mediaOf(rig.fake), (QList<QByteArray>{nothing, nothing}));
}

void TestPcLink::canal_data()
{
    QTest::addColumn<int>("reply");  // 0 value, 1 null, 2 error, 3 not implemented, 4 no handler, 5 no registry
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("logged");
    QTest::newRow("value") << 0 << true << false;
    // A success without a value counts as no answer, but nothing is logged for it. Of these rows,
    // only the platform error leaves a line in the log.
    QTest::newRow("null") << 1 << false << false;
    QTest::newRow("platform error") << 2 << false << true;
    QTest::newRow("unknown method") << 3 << false << false;
    QTest::newRow("no handler") << 4 << false << false;
    QTest::newRow("registry gone") << 5 << false << false;
}

void TestPcLink::canal()
{
    QFETCH(int, reply);
    QFETCH(bool, answered);
    QFETCH(bool, logged);

    auto registry = std::make_unique<engine::ChannelRegistry>();
    // A value that is not null to begin with, so the check at the end can tell a handler that
    // received null arguments from one that was not called.
    QVariant seenArgs = QStringLiteral("unset");
    if (reply != 4) {
        registry->setHandler(engine::kWorkspaceChannel,
                             [&](const QString &, const QVariant &args, engine::ReplyCallback r) {
                                 seenArgs = args;
                                 switch (reply) {
                                 case 0: r(engine::MethodReply::success(QVariantMap{{QStringLiteral("k"), 1}})); break;
                                 case 1: r(engine::MethodReply::success()); break;
                                 case 2: r(engine::MethodReply::error(QStringLiteral("E"), QStringLiteral("boom"))); break;
                                 default: r(engine::MethodReply::notImplemented()); break;
                                 }
                             });
    }
    tavik::CanalWorkspace canal(registry.get());
    // The registry is destroyed after the channel object was built on it. The call must then end
    // with no value instead of reaching for the registry.
    if (reply == 5)
        registry.reset();
    if (logged)
        QTest::ignoreMessage(QtDebugMsg, "WS canal audioEstado: boom");

    bool called = false;
    std::optional<QVariant> got;
    QObject context;
    canal.invocarCanal(QStringLiteral("audioEstado"), QVariant(), &context, [&](const std::optional<QVariant> &a) {
        called = true;
        got = a;
    });
    QVERIFY(!called);  // never from inside the call
    QTRY_VERIFY(called);
    QCOMPARE(got.has_value(), answered);
    if (answered)
        QCOMPARE(got->toMap().value(QStringLiteral("k")).toLongLong(), 1);
    // Replies 0 to 3 are the rows in which a handler exists to see the arguments. In the other two
    // there is none to call.
    if (reply <= 3)
        QVERIFY(seenArgs.isNull());
}

void TestPcLink::stopAndDispose()
{
    Rig rig;
    QList<QByteArray> seen;
    auto sub = rig.link->escucharEstado([&](const Json &e) { seen.append(dump(e)); });
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));
    QSignalSpy changed(rig.link.get(), &PcLinkService::conectadoChanged);

    rig.link->detener();
    QVERIFY(!rig.link->conectado());
    // The flag and its signal have both changed by the time detener() returns, without the event
    // loop having to run.
    QCOMPARE(changed.size(), 1);
    QVERIFY(rig.fake.waitForLinkClosed());
    // A close that was asked for is not a failure, so no retry may follow it.
    QVERIFY(!rig.link->reintentoPendiente());

    // A later iniciar starts again, even with the same id.
    QVERIFY(rig.connectAs(QStringLiteral("tavik-a1b2c3")));
    QCOMPARE(rig.fake.linkConnectionCount(), 2);

    // An empty id closes the link and stays idle.
    rig.link->iniciar(QStringLiteral("  "));
    QVERIFY(rig.fake.waitForLinkClosed());
    QVERIFY(!rig.link->conectado());
    QVERIFY(!rig.link->reintentoPendiente());

    rig.link->dispose();
    QList<QByteArray> after;
    auto sub2 = rig.link->escucharEstado([&](const Json &e) { after.append(dump(e)); });
    // After dispose() a new listener gets an inactive subscription, even though this link may have
    // been used before.
    QVERIFY(!sub2.active());
}

QTEST_MAIN(TestPcLink)
#include "test_pc_link.moc"
