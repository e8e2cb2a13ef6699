// What the companion costs while nothing happens, beside the minimal program (bench/
// minimal_companion: one window, a tray item and the same PC-link client answering every order).
//
// Each case starts the real program (Tavik_Workspace) in a private home with a stored pairing,
// against the fake service on loopback (the demo fixture of tools/fake-service), lets it settle,
// then measures for a while as the robot pushes its status every 2 s:
//   - CPU: the process's own time and its children's (reaped ones from /proc/<pid>/stat, live
//     ones such as a long-lived listener from their own /proc/<child>/stat), as % of one core;
//   - context switches per second: voluntary and involuntary, summed over all the process's
//     threads (/proc/<pid>/task/*/status, sampled every second, so threads that come and go
//     are counted too);
//   - the display server's CPU over the same time (what painting costs outside the process).
// The minimal program runs right before each case under the same conditions, alternating.
//
// Cases: the shell on "Resumen"; each other section (opened with "abrir_pantalla" orders); the
// connecting screen (a service that accepts connections and never answers); the window closed
// to the tray; the shell at QT_SCALE_FACTOR=2 (on a screen twice as dense); the shell at both
// scales with the robot calm (the demo robot is happy, and a happy robot hops: the figure's
// frames during a hop are part of what the shell costs). Then the order round
// trip: orders at 1 000 per second with the shell shown (after a status push), p50 and p99 from
// sending the order to receiving its answer, and how many never came back.
//
// The programs run on a private X server (Xvfb, with trayer as the system tray) when both are
// installed, else on Qt's offscreen platform (where "closed to the tray" is a minimised window).
// Figures are reported, never checked.
//
//   bench_idle [-seconds 60] [-warmup 6] [-rounds 1] [-orders-seconds 5] [-cases list]
//              [-platform xcb|offscreen]
//   cases: resumen, planner, correo, finanzas, ideas, archivos, multimedia, store, ajustes,
//          connecting, tray, scale2, calm, calm2, roundtrip (default: all)

#include "tests/support/demo_fixture.h"
#include "tests/support/fake_service.h"
#include "bench/bench_support.h"
#include "utils/preferences.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

using Json = nlohmann::ordered_json;
using tavik::testing::CannedAnswer;
using tavik::testing::FakeService;

namespace {

const QString &kRobot = bench::kBenchRobot;

// The event loop as a clock, looked at every 20 ms here.
void waitMs(int ms)
{
    bench::waitMs(ms);
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return bench::waitFor(done, timeoutMs, 20);
}

// --- /proc -------------------------------------------------------------------------------------

QByteArray readProc(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fields of /proc/<pid>/stat after the command name; fields[0] is the state (field 3).
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 2).split(' ');
}

struct CpuTicks {
    qint64 own = 0;     // utime + stime
    qint64 reaped = 0;  // cutime + cstime
    qint64 ppid = 0;
};

std::optional<CpuTicks> cpuTicks(qint64 pid)
{
    const QList<QByteArray> f = statFields(pid);
    if (f.size() < 15)
        return std::nullopt;
    CpuTicks t;
    t.ppid = f.at(1).toLongLong();
    t.own = f.at(11).toLongLong() + f.at(12).toLongLong();
    t.reaped = f.at(13).toLongLong() + f.at(14).toLongLong();
    return t;
}

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 child = e.toLongLong(&ok);
        if (!ok)
            continue;
        const auto t = cpuTicks(child);
        if (t && t->ppid == pid)
            out.append(child);
    }
    return out;
}

qint64 contextSwitches(const QString &statusPath)
{
    qint64 total = 0;
    for (const QByteArray &line : readProc(statusPath).split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// Follows one process while a case is measured: its CPU, its children's, and the context
// switches of every thread it has had.
class Meter {
public:
    explicit Meter(qint64 pid, qint64 displayPid) : m_pid(pid), m_display(displayPid) {}

    void start()
    {
        m_clock.start();
        const auto t = cpuTicks(m_pid);
        m_start = t.value_or(CpuTicks{});
        m_displayStart = m_display > 0 ? cpuTicks(m_display).value_or(CpuTicks{}).own : 0;
        m_threads.clear();
        m_children.clear();
        m_switches = 0;
        sample(true);
    }

    // Called every second or so.
    void sample(bool first = false)
    {
        const QString taskDir = QStringLiteral("/proc/%1/task").arg(m_pid);
        for (const QString &tid : QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const qint64 now = contextSwitches(taskDir + QLatin1Char('/') + tid + QStringLiteral("/status"));
            const auto it = m_threads.find(tid);
            if (it == m_threads.end()) {
                // A thread that appeared during the measure counts from zero.
                m_threads.insert(tid, first ? now : 0);
                if (!first)
                    m_switches += now;
            } else {
                m_switches += std::max<qint64>(0, now - *it);
                *it = now;
            }
        }
        for (qint64 child : childrenOf(m_pid)) {
            const auto t = cpuTicks(child);
            if (!t)
                continue;
            auto it = m_children.find(child);
            if (it == m_children.end())
                it = m_children.insert(child, {first ? t->own + t->reaped : 0, 0});
            it->last = t->own + t->reaped;
        }
    }

    struct Result {
        double seconds = 0;
        double cpuSeconds = 0;       // the process itself
        double childSeconds = 0;     // its children (ended and live)
        double switchesPerSecond = 0;
        double displaySeconds = 0;   // the display server meanwhile
        double percent() const { return seconds > 0 ? 100.0 * (cpuSeconds + childSeconds) / seconds : 0; }
        double childPercent() const { return seconds > 0 ? 100.0 * childSeconds / seconds : 0; }
        double displayPercent() const { return seconds > 0 ? 100.0 * displaySeconds / seconds : 0; }
    };

    Result finish()
    {
        sample();
        Result r;
        r.seconds = m_clock.nsecsElapsed() / 1e9;
        const double hz = double(sysconf(_SC_CLK_TCK));
        const CpuTicks end = cpuTicks(m_pid).value_or(m_start);
        qint64 live = 0;
        for (const Child &c : std::as_const(m_children))
            live += std::max<qint64>(0, c.last - c.first);
        r.cpuSeconds = double(end.own - m_start.own) / hz;
        r.childSeconds = double(end.reaped - m_start.reaped + live) / hz;
        r.switchesPerSecond = r.seconds > 0 ? double(m_switches) / r.seconds : 0;
        if (m_display > 0)
            r.displaySeconds = double(cpuTicks(m_display).value_or(CpuTicks{}).own - m_displayStart) / hz;
        return r;
    }

private:
    struct Child {
        qint64 first = 0;
        qint64 last = 0;
    };
    qint64 m_pid;
    qint64 m_display;
    QElapsedTimer m_clock;
    CpuTicks m_start;
    qint64 m_displayStart = 0;
    QHash<QString, qint64> m_threads;
    QHash<qint64, Child> m_children;
    qint64 m_switches = 0;
};

// --- The fake service with the demo fixture ----------------------------------------------------

// Loads the demo fixture's routes into `service`; returns the robot's status, or null.
Json loadFixture(FakeService &service, const QString &path)
{
    tavik::testing::DemoFixture fixture;
    try {
        fixture = tavik::testing::DemoFixture::load(path);
    } catch (const std::exception &) {
        return {};
    }
    fixture.install(service);
    // Nothing pops up over the window while it is measured.
    service.setJson("GET", QStringLiteral("/correo/popup"), Json{{"hay", false}});
    service.setJson("GET", QStringLiteral("/musica/pendiente"), Json{{"hay", false}});
    return fixture.estado;
}

// A service that takes connections and never says a word: the link stays "connecting".
class SilentService : public QTcpServer {
public:
    SilentService()
    {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *s = nextPendingConnection())
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        });
    }
};

// --- The display -------------------------------------------------------------------------------

// A private X server with a system tray, or nothing when Xvfb or trayer is missing.
class Display {
public:
    ~Display()
    {
        for (QProcess *p : {&m_tray, &m_server}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    bool start(const QString &size)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
            return false;
        // Xvfb writes its display number to the descriptor given by -displayfd.
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                               QStringLiteral("0"), size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setChildProcessModifier([fds]() { ::close(fds[0]); });
        m_server.start();
        ::close(fds[1]);
        if (!m_server.waitForStarted(5000)) {
            ::close(fds[0]);
            return false;
        }
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        ::close(fds[0]);
        if (number.isEmpty())
            return false;
        m_name = QStringLiteral(":") + QString::fromLatin1(number);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        m_tray.setProcessEnvironment(env);
        m_tray.setProgram(QStringLiteral("trayer"));
        m_tray.setArguments({QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                             QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                             QStringLiteral("--width"), QStringLiteral("48"), QStringLiteral("--height"),
                             QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("false")});
        m_tray.setStandardOutputFile(QProcess::nullDevice());
        m_tray.setStandardErrorFile(QProcess::nullDevice());
        m_tray.start();
        if (!m_tray.waitForStarted(5000))
            return false;
        waitMs(500);  // the tray takes its place before anyone asks for it
        return true;
    }

    QString name() const { return m_name; }
    qint64 serverPid() const { return m_server.processId(); }

private:
    QProcess m_server;
    QProcess m_tray;
    QString m_name;
};

// --- One measured program ----------------------------------------------------------------------

struct Setup {
    QString display;       // empty: offscreen
    qint64 displayPid = 0;
    bool scale2 = false;
};

class Program : public bench::MeasuredProgram {
public:
    Program(const QString &path, const QStringList &args, const Setup &setup, const QString &serviceUrl)
        : MeasuredProgram(path, args, setup.display, serviceUrl)
    {
        env().insert(QStringLiteral("TAVIK_TEST_CONTROL"), QStringLiteral("1"));
        if (setup.scale2)
            env().insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    }

    // A test-only message to the running instance (it was started with TAVIK_TEST_CONTROL=1).
    QByteArray send(const QString &message)
    {
        QProcess client;
        QProcessEnvironment clientEnv = env();
        clientEnv.insert(QStringLiteral("TAVIK_TEST_COMMAND"), message);
        clientEnv.remove(QStringLiteral("TAVIK_REPORT_FIRST_FRAME"));
        client.setProcessEnvironment(clientEnv);
        client.start(path(), {});
        if (!client.waitForFinished(10000))
            return {};
        return client.readAllStandardOutput().trimmed();
    }
};

// --- Cases -------------------------------------------------------------------------------------

struct Case {
    QString key;
    QString title;
    QString section;  // "abrir_pantalla" destination, empty for none
    bool connecting = false;
    bool tray = false;
    bool scale2 = false;
    bool calm = false;  // the robot reports a calm mood (no hop): the figure only breathes
};

struct Options {
    int seconds = 60;
    int warmup = 6;
    int rounds = 1;
    int orderSeconds = 5;
    QString platform;  // "xcb", "offscreen" or empty (xcb when available)
    QStringList cases;
};

class Bench {
public:
    Bench(const Options &options, const QString &app, const QString &minimal, const QString &fixture)
        : m_options(options), m_app(app), m_minimal(minimal), m_fixture(fixture)
    {
    }

    int run();

private:
    struct Totals {
        QList<double> cpu, child, switches, display;
    };

    bool prepareService();
    Meter::Result measure(bool isApp, const Case &c, const Setup &setup, bool *ok);
    void pushStatus();
    struct Trip {
        QList<double> latenciesMs;
        int sent = 0;
        int answered = 0;
    };
    Trip roundTrip(bool isApp, const Setup &setup);

    Options m_options;
    QString m_app;
    QString m_minimal;
    QString m_fixture;
    std::unique_ptr<FakeService> m_service;
    Json m_estado;
};

bool Bench::prepareService()
{
    m_service = std::make_unique<FakeService>();
    if (!m_service->start())
        return false;
    m_estado = loadFixture(*m_service, m_fixture);
    if (!m_estado.is_object()) {
        std::fprintf(stderr, "bench_idle: cannot read the fixture %s\n", qPrintable(m_fixture));
        return false;
    }
    m_service->setGreeting([this](const tavik::testing::LinkHandshake &) {
        Json frame{{"t", "estado"}, {"estado", m_estado}, {"updated_at", QDateTime::currentSecsSinceEpoch()}};
        return QList<QByteArray>{QByteArray::fromStdString(frame.dump())};
    });
    return true;
}

void Bench::pushStatus()
{
    // The robot's report: the same status, newly dated.
    m_service->pushJson(Json{{"t", "estado"}, {"estado", m_estado}, {"updated_at", QDateTime::currentSecsSinceEpoch()}});
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype i = std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size())));
    return v.at(i);
}

Meter::Result Bench::measure(bool isApp, const Case &c, const Setup &setup, bool *ok)
{
    *ok = false;
    std::unique_ptr<SilentService> silent;
    QString url = m_service->baseUrl();
    if (c.connecting) {
        silent = std::make_unique<SilentService>();
        if (!silent->listen(QHostAddress::LocalHost, 0))
            return {};
        url = QStringLiteral("http://127.0.0.1:%1").arg(silent->serverPort());
    }
    m_service->clearFrames();
    const int linksBefore = m_service->linkConnectionCount();
    Program program(isApp ? m_app : m_minimal, isApp ? QStringList() : QStringList{kRobot}, setup, url);
    if (!program.start())
        return {};
    if (!waitFor([&]() { return program.logged("tavik: first frame") || !program.running(); }, 30000)
        || !program.running()) {
        std::fprintf(stderr, "bench_idle: %s shows no first frame:\n%s\n", isApp ? "Tavik" : "minimal",
                     program.log().constData());
        return {};
    }
    if (!c.connecting && !waitFor([&]() { return m_service->linkConnectionCount() > linksBefore; }, 30000)) {
        std::fprintf(stderr, "bench_idle: %s never opened the link:\n%s\n", isApp ? "Tavik" : "minimal",
                     program.log().constData());
        return {};
    }
    if (!c.connecting)
        waitFor([&]() { return m_service->openLinkCount() > 0; }, 10000);
    waitMs(1000);
    if (isApp && !c.section.isEmpty()) {
        m_service->pushJson(Json{{"t", "orden"}, {"id", "bench-section"}, {"accion", "abrir_pantalla"},
                                 {"args", Json{{"pantalla", c.section.toStdString()}}}});
    }
    if (isApp && c.tray) {
        const QByteArray answer = program.send(QStringLiteral("close"));
        if (answer != "ok")
            std::fprintf(stderr, "bench_idle: close answered '%s'\n", answer.constData());
    }
    waitMs(m_options.warmup * 1000);

    Meter meter(program.pid(), setup.displayPid);
    meter.start();
    QElapsedTimer clock;
    clock.start();
    qint64 nextPush = 0;
    qint64 nextSample = 1000;
    const qint64 total = qint64(m_options.seconds) * 1000;
    while (clock.elapsed() < total && program.running()) {
        const qint64 now = clock.elapsed();
        if (!c.connecting && now >= nextPush) {
            pushStatus();
            nextPush += 2000;
        }
        if (now >= nextSample) {
            meter.sample();
            nextSample += 1000;
        }
        const qint64 next = std::min({c.connecting ? total : nextPush, nextSample, total});
        waitMs(int(std::max<qint64>(1, next - clock.elapsed())));
    }
    if (!program.running()) {
        std::fprintf(stderr, "bench_idle: %s ended during the measure:\n%s\n", isApp ? "Tavik" : "minimal",
                     program.log().constData());
        return {};
    }
    const Meter::Result r = meter.finish();
    if (isApp && c.tray) {
        const QByteArray report = program.send(QStringLiteral("report"));
        if (!report.contains("visible=0") && !report.contains("minimized=1"))
            std::fprintf(stderr, "bench_idle: the window was not closed: %s\n", report.constData());
    }
    program.stop();
    *ok = true;
    return r;
}

Bench::Trip Bench::roundTrip(bool isApp, const Setup &setup)
{
    Trip trip;
    m_service->clearFrames();
    const int linksBefore = m_service->linkConnectionCount();
    Program program(isApp ? m_app : m_minimal, isApp ? QStringList() : QStringList{kRobot}, setup, m_service->baseUrl());
    if (!program.start())
        return trip;
    if (!waitFor([&]() { return m_service->linkConnectionCount() > linksBefore && m_service->openLinkCount() > 0; }, 30000))
        return trip;
    waitMs(m_options.warmup * 1000);
    pushStatus();
    waitMs(1000);

    QHash<QByteArray, qint64> sentAt;
    QElapsedTimer clock;
    clock.start();
    const QMetaObject::Connection c = QObject::connect(
        m_service.get(), &FakeService::frameReceived, m_service.get(), [&](const QByteArray &frame) {
            const qint64 at = clock.nsecsElapsed();
            const Json j = Json::parse(frame.toStdString(), nullptr, false);
            if (!j.is_object() || !j.contains("id") || !j["id"].is_string())
                return;
            const auto it = sentAt.find(QByteArray::fromStdString(j["id"].get<std::string>()));
            if (it == sentAt.end() || *it < 0)
                return;
            trip.latenciesMs.append(double(at - *it) / 1e6);
            *it = -1;
            ++trip.answered;
        });
    const int orders = m_options.orderSeconds * 1000;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    pacer.setInterval(1);
    QObject::connect(&pacer, &QTimer::timeout, &pacer, [&]() {
        // One order per millisecond; a late tick catches up.
        const qint64 due = std::min<qint64>(orders, clock.elapsed() + 1);
        while (trip.sent < due) {
            const QByteArray id = "rt-" + QByteArray::number(trip.sent);
            const Json order{{"t", "orden"}, {"id", id.toStdString()}, {"accion", "abrir_pantalla"}, {"args", Json::object()}};
            sentAt.insert(id, clock.nsecsElapsed());
            m_service->pushFrame(QByteArray::fromStdString(order.dump()));
            ++trip.sent;
        }
        if (trip.sent >= orders)
            pacer.stop();
    });
    pacer.start();
    waitFor([&]() { return !pacer.isActive() && trip.answered >= trip.sent; }, m_options.orderSeconds * 1000 + 10000);
    QObject::disconnect(c);
    program.stop();
    return trip;
}

int Bench::run()
{
    const QList<Case> all{
        {QStringLiteral("resumen"), QStringLiteral("shell, \"Resumen\""), {}, false, false, false},
        {QStringLiteral("planner"), QStringLiteral("shell, \"Planner\""), QStringLiteral("Planner"), false, false, false},
        {QStringLiteral("correo"), QStringLiteral("shell, \"Correo\""), QStringLiteral("Correo"), false, false, false},
        {QStringLiteral("finanzas"), QStringLiteral("shell, \"Finanzas\""), QStringLiteral("Finanzas"), false, false, false},
        {QStringLiteral("ideas"), QStringLiteral("shell, \"Ideas\""), QStringLiteral("Ideas"), false, false, false},
        {QStringLiteral("archivos"), QStringLiteral("shell, \"Archivos\""), QStringLiteral("Archivos"), false, false, false},
        {QStringLiteral("multimedia"), QStringLiteral("shell, \"Multimedia\""), QStringLiteral("Multimedia"), false, false, false},
        {QStringLiteral("store"), QStringLiteral("shell, \"Tavik Store\""), QStringLiteral("Tavik Store"), false, false, false},
        {QStringLiteral("ajustes"), QStringLiteral("shell, \"Ajustes\""), QStringLiteral("Ajustes"), false, false, false},
        {QStringLiteral("connecting"), QStringLiteral("connecting screen"), {}, true, false, false},
        {QStringLiteral("tray"), QStringLiteral("closed to the tray"), {}, false, true, false},
        {QStringLiteral("scale2"), QStringLiteral("shell, \"Resumen\", scale 2"), {}, false, false, true},
        {QStringLiteral("calm"), QStringLiteral("shell, calm robot"), {}, false, false, false, true},
        {QStringLiteral("calm2"), QStringLiteral("shell, calm robot, scale 2"), {}, false, false, true, true},
    };
    const auto wanted = [this](const QString &key) {
        return m_options.cases.isEmpty() || m_options.cases.contains(key);
    };
    if (!prepareService())
        return 1;

    // One display per density: the same logical size at scale 1 and 2.
    Display normal, dense;
    Setup one, two;
    two.scale2 = true;
    const bool xcb = m_options.platform != QLatin1String("offscreen");
    if (xcb) {
        if (normal.start(QStringLiteral("1440x900"))) {
            one.display = normal.name();
            one.displayPid = normal.serverPid();
        } else if (m_options.platform == QLatin1String("xcb")) {
            std::fprintf(stderr, "bench_idle: no Xvfb with trayer\n");
            return 1;
        }
        if (!one.display.isEmpty() && dense.start(QStringLiteral("2880x1800"))) {
            two.display = dense.name();
            two.displayPid = dense.serverPid();
        }
    }
    std::printf("platform: %s; %d s per case after %d s to settle, %d round(s); status pushed every 2 s\n",
                one.display.isEmpty() ? "offscreen" : "Xvfb (xcb) with trayer", m_options.seconds, m_options.warmup,
                m_options.rounds);
    std::fflush(stdout);

    QHash<QString, Totals> appTotals, refTotals;
    for (int round = 0; round < m_options.rounds; ++round) {
        for (const Case &c : all) {
            if (!wanted(c.key))
                continue;
            const Setup &setup = c.scale2 ? two : one;
            // Alternating: the minimal program first in even rounds, the app first in odd ones.
            for (int k = 0; k < 2; ++k) {
                const bool isApp = (k == 0) == (round % 2 == 1);
                bool ok = false;
                const Json reported = m_estado;
                if (c.calm)
                    m_estado["mood"] = 0;
                const Meter::Result r = measure(isApp, c, setup, &ok);
                m_estado = reported;
                if (!ok)
                    continue;
                Totals &t = (isApp ? appTotals : refTotals)[c.key];
                t.cpu.append(r.percent());
                t.child.append(r.childPercent());
                t.switches.append(r.switchesPerSecond);
                t.display.append(r.displayPercent());
                std::fprintf(stderr, "  round %d, %-28s %-8s CPU %6.2f %% (children %5.2f %%), %7.1f cs/s, display %5.2f %%\n",
                             round + 1, qPrintable(c.title), isApp ? "Tavik" : "minimal", r.percent(), r.childPercent(),
                             r.switchesPerSecond, r.displayPercent());
            }
        }
    }

    std::printf("\n| case | Tavik CPU %% (of it children) | minimal CPU %% | Tavik cs/s | minimal cs/s | display server %% (Tavik / minimal) |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Case &c : all) {
        if (!appTotals.contains(c.key))
            continue;
        const Totals &a = appTotals[c.key];
        const Totals r = refTotals.value(c.key);
        std::printf("| %s | %.2f (%.2f) | %.2f | %.1f | %.1f | %.2f / %.2f |\n", qPrintable(c.title), median(a.cpu),
                    median(a.child), median(r.cpu), median(a.switches), median(r.switches), median(a.display),
                    median(r.display));
    }
    std::fflush(stdout);

    if (wanted(QStringLiteral("roundtrip"))) {
        QList<double> appP50, appP99, refP50, refP99;
        int appMissing = 0, refMissing = 0, appSent = 0, refSent = 0;
        for (int round = 0; round < m_options.rounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                const bool isApp = (k == 0) == (round % 2 == 1);
                const Trip t = roundTrip(isApp, one);
                (isApp ? appP50 : refP50).append(percentile(t.latenciesMs, 0.50));
                (isApp ? appP99 : refP99).append(percentile(t.latenciesMs, 0.99));
                (isApp ? appMissing : refMissing) += t.sent - t.answered;
                (isApp ? appSent : refSent) += t.sent;
                std::fprintf(stderr, "  round %d, round trip %-8s p50 %.3f ms, p99 %.3f ms, %d of %d unanswered\n",
                             round + 1, isApp ? "Tavik" : "minimal", percentile(t.latenciesMs, 0.5),
                             percentile(t.latenciesMs, 0.99), t.sent - t.answered, t.sent);
            }
        }
        const double a50 = median(appP50), a99 = median(appP99), r50 = median(refP50), r99 = median(refP99);
        std::printf("\norder round trip at 1 000 orders/s, shell shown (median over rounds):\n");
        std::printf("| | Tavik | minimal | ratio |\n|---|---|---|---|\n");
        std::printf("| p50 | %.3f ms | %.3f ms | %.2f |\n", a50, r50, r50 > 0 ? a50 / r50 : 0.0);
        std::printf("| p99 | %.3f ms | %.3f ms | %.2f |\n", a99, r99, r99 > 0 ? a99 / r99 : 0.0);
        std::printf("| unanswered | %d of %d | %d of %d | |\n", appMissing, appSent, refMissing, refSent);
    }
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    if (const auto v = bench::flagValue(args, "-seconds"))
        options.seconds = std::max(1, v->toInt());
    if (const auto v = bench::flagValue(args, "-warmup"))
        options.warmup = std::max(0, v->toInt());
    if (const auto v = bench::flagValue(args, "-rounds"))
        options.rounds = std::max(1, v->toInt());
    if (const auto v = bench::flagValue(args, "-orders-seconds"))
        options.orderSeconds = std::max(1, v->toInt());
    if (const auto v = bench::flagValue(args, "-platform"))
        options.platform = *v;
    if (const auto v = bench::flagValue(args, "-cases"))
        options.cases = v->split(QLatin1Char(','), Qt::SkipEmptyParts);

    const QDir here(QCoreApplication::applicationDirPath());
    const QString program = here.filePath(QStringLiteral("../host/Tavik_Workspace"));
    const QString minimal = here.filePath(QStringLiteral("minimal_companion"));
    const QString fixture = here.filePath(QStringLiteral("../tools/fake-service/fixture.json"));
    for (const QString &p : {program, minimal, fixture}) {
        if (!QFile::exists(p)) {
            std::fprintf(stderr, "bench_idle: %s is not built\n", qPrintable(p));
            return 1;
        }
    }
    Bench bench(options, program, minimal, fixture);
    return bench.run();
}
