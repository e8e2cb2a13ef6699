// How the screens that list the owner's data behave with years of it: the real program
// (Tavik_Workspace) against the fake service serving N items in every list (tools/fake-service's
// generated lists: reminders and agenda events, ideas, mail alerts with their arrived mails,
// songs on the robot's card, finance movements), with N files in its workspace where the screen
// shows them.
//
// Each case starts the program in a private home on a private X server (Xvfb; Qt's offscreen
// platform when Xvfb is missing), lets the shell settle on "Resumen" with a calm robot, then
// opens one screen as the robot would (an "abrir_pantalla" order, or the order that shows the
// screen: "buscar_archivo" for the results panel, "elegir_borrar" for the delete-choice panel)
// and follows it until the program is idle again. Meanwhile:
//   - the GUI thread's run time (/proc/<pid>/task/<pid>/schedstat) and state are sampled every
//     2 ms on a thread of the benchmark: its CPU, and the longest stretch it was busy (running or
//     waiting for a core, short gaps of at most 4 ms merged);
//   - an unknown order goes to the program every 50 ms, as the robot's next order would: how long
//     each waits for its answer (median and maximum; one still waiting at the end counts with its
//     age);
//   - the process's CPU (all its threads) from /proc/<pid>/stat;
//   - its resident memory (/proc/<pid>/smaps_rollup) before the order, with the screen shown, and
//     after leaving it (back to "Resumen", or the panel closed, and the memory trim of the shell).
// "Idle" is the first 500 ms in which the GUI thread ran for less than 15 ms more than in half a
// second of the settled shell (plus half of that again), after the order was answered and the
// screen's own request to the service was seen. The time to idle ends with the last stretch of
// work before that quiet span.
//
// At the largest N, where the screen has a way to fetch its data again, the same data is fetched
// once more (an unchanged refresh): F5 for Ideas and Finanzas (sent with xdotool, Tab until the
// screen has the focus), the screen's own one-minute tick for Correo and the planner, the same
// order again for the panels. For Files, one file is added to the workspace instead.
//
// Every case is capped (45 s by default): a screen still busy then prints ">45 s", its figures
// so far are marked "≥", and the program is ended. Figures are reported, never checked.
//
//   bench_lists [-screens list] [-n 100,1000,10000] [-cap 45] [-seed 1] [-platform xcb|offscreen]
//   screens: ideas, correo, multimedia, resultados, dia, semana, mes, archivos, finanzas, borrar
//            (default: all)
// Files: 1 000, 10 000 and 50 000 files in the workspace for N = 100, 1 000 and 10 000 (ten times
// N, at most 50 000); the results panel: N files that match the search.

#include "tests/support/demo_fixture.h"
#include "tests/support/fake_service.h"
#include "tests/support/generated_fixture.h"
#include "bench/bench_support.h"
#include "utils/preferences.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

using Json = nlohmann::ordered_json;
using tavik::testing::FakeService;

namespace {

const QString &kRobot = bench::kBenchRobot;
const QString kPalabra = QStringLiteral("informe");

using bench::waitFor;
using bench::waitMs;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// --- /proc -------------------------------------------------------------------------------------

QByteArray readProc(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// utime + stime of the whole process, in seconds.
double processCpu(qint64 pid)
{
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> f = stat.mid(close + 2).split(' ');
    if (f.size() < 13)
        return 0;
    return double(f.at(11).toLongLong() + f.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Resident memory in MB.
double rssMb(qint64 pid)
{
    for (const QByteArray &line : readProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid)).split('\n')) {
        if (line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Samples one thread every 2 ms on a thread of its own (the benchmark's event loop also serves
// the fake service): its run time in ns and whether it was running or runnable.
class Sampler {
public:
    struct Sample {
        qint64 t = 0;    // steady clock, ns
        qint64 run = 0;  // the thread's run time, ns
        bool runnable = false;
    };

    explicit Sampler(qint64 pid) : m_pid(pid) {}
    ~Sampler() { stop(); }

    void start()
    {
        m_stop = false;
        m_thread = std::thread([this] { loop(); });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<Sample> since(qint64 t) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto from = std::lower_bound(m_samples.begin(), m_samples.end(), t,
                                           [](const Sample &s, qint64 at) { return s.t < at; });
        // One sample before `t`, so the first interval starts before it.
        return std::vector<Sample>(from == m_samples.begin() ? from : from - 1, m_samples.end());
    }
    // The thread's run time (ns) in the `spanNs` that ended `agoNs` before the last sample.
    qint64 ranWithin(qint64 spanNs, qint64 agoNs = 0) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_samples.size() < 2)
            return 0;
        const auto at = [this](qint64 t) {
            return std::lower_bound(m_samples.begin(), m_samples.end(), t,
                                    [](const Sample &s, qint64 when) { return s.t < when; });
        };
        const qint64 end = m_samples.back().t - agoNs;
        auto to = at(end);
        if (to == m_samples.end())
            to = m_samples.end() - 1;
        return to->run - at(end - spanNs)->run;
    }
    qint64 firstTime() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples.empty() ? 0 : m_samples.front().t;
    }

private:
    void loop()
    {
        const std::string sched = QStringLiteral("/proc/%1/task/%1/schedstat").arg(m_pid).toStdString();
        const std::string stat = QStringLiteral("/proc/%1/task/%1/stat").arg(m_pid).toStdString();
        char buf[1024];
        while (!m_stop) {
            Sample s;
            s.t = nowNs();
            bool ok = false;
            if (FILE *f = std::fopen(sched.c_str(), "r")) {
                long long run = 0;
                ok = std::fscanf(f, "%lld", &run) == 1;
                s.run = run;
                std::fclose(f);
            }
            if (FILE *f = std::fopen(stat.c_str(), "r")) {
                const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
                buf[n] = 0;
                std::fclose(f);
                if (const char *close = std::strrchr(buf, ')'); close && close[1] == ' ')
                    s.runnable = close[2] == 'R';
            }
            if (ok) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_samples.push_back(s);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    qint64 m_pid;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples;
};

// --- The display -------------------------------------------------------------------------------

// A private X server, or nothing when Xvfb is missing.
class Display {
public:
    ~Display()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000))
                m_server.kill();
            m_server.waitForFinished(3000);
        }
    }

    bool start(const QString &size)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return false;
        // Xvfb writes its display number to the descriptor given by -displayfd.
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                               QStringLiteral("0"), size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.setChildProcessModifier([fds]() {
            ::close(fds[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with the benchmark, however it ends
        });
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
        return true;
    }

    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// --- The measured program ----------------------------------------------------------------------

class Program : public bench::MeasuredProgram {
public:
    Program(const QString &path, const QString &display, const QString &serviceUrl)
        : MeasuredProgram(path, {}, display, serviceUrl)
    {
    }

    // The workspace folder the program uses ("Tavik" in its home).
    QString workspace() const { return root() + QStringLiteral("/home/Tavik"); }
};

// Writes `names` as small files into `folder`.
bool writeFiles(const QString &folder, const QStringList &names)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QString &name : names) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("Contenido de prueba: año, canción, información.\n");
    }
    return true;
}

// --- Screens -----------------------------------------------------------------------------------

enum class Refresh {
    none,
    f5,       // the screen's F5 refetches its data
    tick,     // the screen's own one-minute tick refetches it
    again,    // the same order again
    newFile,  // one file added to the workspace
};

struct Screen {
    QString key;
    QString title;
    QString expect;  // the request the screen makes to the service when it opens; empty: none
    Refresh refresh = Refresh::none;
    std::function<Json(int n)> order;  // the order that shows it
    // Files in the workspace for N (and whether they match the search).
    std::function<int(int n)> files = [](int) { return 0; };
    bool searchFiles = false;
    bool panel = false;  // a floating panel (closed by the next "abrir_pantalla")
};

Json abrirPantalla(const QString &pantalla, const Json &extra = Json::object())
{
    Json args = extra;
    args["pantalla"] = pantalla.toStdString();
    return Json{{"accion", "abrir_pantalla"}, {"args", args}};
}

Json elegirBorrar(int n)
{
    Json opciones = Json::array();
    static const char *const kEtiquetas[] = {"Llamar a mamá", "Reunión de equipo", "Pagar la factura del gas",
                                             "Cumpleaños de Íñigo", "Café con Inés", "Revisión trimestral"};
    static const char *const kCuando[] = {"hoy", "mañana", "el miércoles", "ayer", ""};
    static const char *const kDom[] = {"rec", "cal", "nota", "fin"};
    for (int i = 0; i < n; ++i) {
        opciones.push_back(Json{{"id", std::to_string(i + 1)},
                                {"dom", kDom[i % 4]},
                                {"label", std::string(kEtiquetas[i % 6]) + " " + std::to_string(i + 1)},
                                {"cuando", kCuando[i % 5]}});
    }
    return Json{{"accion", "elegir_borrar"}, {"args", Json{{"titulo", "¿Cuál borro?"}, {"opciones", opciones}}}};
}

QList<Screen> screens()
{
    const std::string hoy = QDate::currentDate().toString(Qt::ISODate).toStdString();
    const auto planner = [hoy](const char *vista) {
        return [hoy, vista](int) { return abrirPantalla(QStringLiteral("Planner"), Json{{"fecha", hoy}, {"vista", vista}}); };
    };
    QList<Screen> out;
    out.append({QStringLiteral("ideas"), QStringLiteral("Ideas"), QStringLiteral("/notas"), Refresh::f5,
                [](int) { return abrirPantalla(QStringLiteral("Ideas")); }});
    out.append({QStringLiteral("correo"), QStringLiteral("Correo (alerts, arrived)"), QStringLiteral("/correo/avisos"),
                Refresh::tick, [](int) { return abrirPantalla(QStringLiteral("Correo")); }});
    out.append({QStringLiteral("multimedia"), QStringLiteral("Multimedia (songs)"), QStringLiteral("/musica/sd/lista"),
                Refresh::none, [](int) { return abrirPantalla(QStringLiteral("Multimedia")); }});
    Screen resultados{QStringLiteral("resultados"), QStringLiteral("Results panel (N hits)"), {}, Refresh::again,
                      [](int) { return Json{{"accion", "buscar_archivo"}, {"args", Json{{"q", kPalabra.toStdString()}}}}; }};
    resultados.files = [](int n) { return n; };
    resultados.searchFiles = true;
    resultados.panel = true;
    out.append(resultados);
    out.append({QStringLiteral("dia"), QStringLiteral("Planner, day"), QStringLiteral("/reminders"), Refresh::tick, planner("dia")});
    out.append({QStringLiteral("semana"), QStringLiteral("Planner, week"), QStringLiteral("/reminders"), Refresh::tick, planner("semana")});
    out.append({QStringLiteral("mes"), QStringLiteral("Planner, month"), QStringLiteral("/reminders"), Refresh::tick, planner("mes")});
    Screen archivos{QStringLiteral("archivos"), QStringLiteral("Files (10 × N files)"), {}, Refresh::newFile,
                    [](int) { return abrirPantalla(QStringLiteral("Archivos")); }};
    archivos.files = [](int n) { return std::min(10 * n, 50000); };
    out.append(archivos);
    out.append({QStringLiteral("finanzas"), QStringLiteral("Finanzas (N movements)"), QStringLiteral("/finanzas/periodo"),
                Refresh::f5, [](int) { return abrirPantalla(QStringLiteral("Finanzas")); }});
    Screen borrar{QStringLiteral("borrar"), QStringLiteral("Delete-choice panel (N options)"), {}, Refresh::again,
                  [](int n) { return elegirBorrar(n); }};
    borrar.panel = true;
    out.append(borrar);
    return out;
}

// --- One measured span -------------------------------------------------------------------------

struct Figures {
    bool done = false;       // measured at all
    bool capped = false;     // not idle within the cap
    double toIdle = 0;       // s
    double answer = -1;      // s from the order to its answer; -1: no order, or none came
    double guiCpu = 0;       // s
    double processCpu = 0;   // s
    double longestBusy = 0;  // ms
    double probeMedian = 0;  // ms
    double probeMax = 0;     // ms
    int probes = 0;
};

struct Row {
    QString screen;
    QString what;  // "open", "unchanged refresh", "one file added"
    int n = 0;
    int files = 0;
    Figures f;
    double rssBefore = 0, rssWith = 0, rssAfter = 0;
    QString note;
};

struct Options {
    QStringList screens;
    QList<int> ns{100, 1000, 10000};
    int capS = 45;
    quint32 seed = 1;
    QString platform;
};

class Bench {
public:
    Bench(const Options &options, const QString &app, const QString &fixture)
        : m_options(options), m_app(app), m_fixture(fixture)
    {
    }
    int run();

private:
    bool prepareService(int n);
    QByteArray send(const Json &order);
    // Runs `trigger` (which sends an order and returns its id, or returns an empty id), then follows
    // the program until idle or the cap. The quiet span starts no earlier than `minMs` after the
    // trigger, after the order's answer and after a request to `expect` (when given).
    Figures follow(Program &program, const std::function<QByteArray()> &trigger, const QString &expect, int minMs);
    bool settle(Program &program, int timeoutMs);
    bool refreshByF5(Program &program, const QString &expect);
    void runCase(const Screen &screen, int n, QList<Row> &rows);

    Options m_options;
    QString m_app;
    QString m_fixture;
    QString m_display;
    std::unique_ptr<FakeService> m_service;
    Json m_estado;
    int m_nextId = 0;
    qint64 m_quietRun = 25'000'000LL;  // ns of GUI run time in half a second that still count as idle
    QHash<QByteArray, qint64> m_answeredAt;  // order id -> steady ns
};

bool Bench::prepareService(int n)
{
    tavik::testing::DemoFixture fixture;
    try {
        fixture = tavik::testing::DemoFixture::load(m_fixture);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_lists: %s\n", e.what());
        return false;
    }
    tavik::testing::installGenerated(fixture,
                                     tavik::testing::GeneratedLists::make(n, m_options.seed, QDateTime::currentDateTime()));
    m_service = std::make_unique<FakeService>();
    if (!m_service->start())
        return false;
    fixture.install(*m_service);
    // Nothing pops up over the window while it is measured.
    m_service->setJson("GET", QStringLiteral("/correo/popup"), Json{{"hay", false}});
    m_service->setJson("GET", QStringLiteral("/musica/pendiente"), Json{{"hay", false}});
    // A calm robot: the figure only breathes.
    m_estado = fixture.estado;
    m_estado["mood"] = 0;
    m_service->setGreeting([this](const tavik::testing::LinkHandshake &) {
        Json frame{{"t", "estado"}, {"estado", m_estado}, {"updated_at", QDateTime::currentSecsSinceEpoch()}};
        return QList<QByteArray>{QByteArray::fromStdString(frame.dump())};
    });
    m_answeredAt.clear();
    QObject::connect(m_service.get(), &FakeService::frameReceived, m_service.get(), [this](const QByteArray &frame) {
        const Json j = Json::parse(frame.toStdString(), nullptr, false);
        if (j.is_object() && j.contains("id") && j["id"].is_string())
            m_answeredAt.insert(QByteArray::fromStdString(j["id"].get<std::string>()), nowNs());
    });
    return true;
}

QByteArray Bench::send(const Json &order)
{
    const QByteArray id = "b-" + QByteArray::number(++m_nextId);
    Json frame = order;
    frame["t"] = "orden";
    frame["id"] = id.toStdString();
    m_service->pushFrame(QByteArray::fromStdString(frame.dump()));
    return id;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool Bench::settle(Program &program, int timeoutMs)
{
    // Settled: two seconds in a row in which the GUI thread ran about as much, and little. What it
    // still runs then (the robot's figure breathing) is the floor that "idle" is measured against.
    Sampler sampler(program.pid());
    sampler.start();
    const qint64 start = nowNs();
    const qint64 second = 1000'000'000LL;
    qint64 floor = 0;
    const bool ok = waitFor([&]() {
        if (!program.running())
            return true;
        if (nowNs() - start < 3 * second)
            return false;
        const qint64 last = sampler.ranWithin(second), before = sampler.ranWithin(second, second);
        floor = std::max(last, before);
        return last < 300'000'000LL && std::abs(last - before) <= std::max<qint64>(10'000'000LL, before / 4);
    }, timeoutMs);
    sampler.stop();
    // Quiet: in half a second, at most half again the floor's share, plus 15 ms.
    m_quietRun = floor * 3 / 4 + 15'000'000LL;
    return ok && program.running();
}

Figures Bench::follow(Program &program, const std::function<QByteArray()> &trigger, const QString &expect, int minMs)
{
    Figures f;
    const qint64 pid = program.pid();
    Sampler sampler(pid);
    sampler.start();
    waitFor([&]() { return sampler.firstTime() != 0; }, 1000);
    waitMs(20);

    qint64 expectAt = 0;
    QMetaObject::Connection requests;
    if (!expect.isEmpty()) {
        requests = QObject::connect(m_service.get(), &FakeService::requestReceived, m_service.get(),
                                    [&](const tavik::testing::RecordedRequest &r) {
                                        if (!expectAt && r.path == expect)
                                            expectAt = nowNs();
                                    });
    }
    const double cpu0 = processCpu(pid);
    const qint64 t0 = nowNs();
    const QByteArray id = trigger();
    // The probes: an unknown order every 50 ms.
    struct Probe {
        QByteArray id;
        qint64 sent;
    };
    std::vector<Probe> probes;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    pacer.setInterval(50);
    QObject::connect(&pacer, &QTimer::timeout, &pacer, [&]() {
        probes.push_back({send(Json{{"accion", "sonda_del_banco"}, {"args", Json::object()}}), nowNs()});
    });
    pacer.start();

    const qint64 cap = qint64(m_options.capS) * 1000'000'000LL;
    const qint64 quietSpan = 500'000'000LL;
    bool idle = false;
    while (program.running()) {
        waitMs(25);
        const qint64 now = nowNs();
        if (now - t0 > cap)
            break;
        if (!id.isEmpty() && !m_answeredAt.contains(id))
            continue;
        if (!expect.isEmpty() && !expectAt)
            continue;
        const qint64 mustStart = std::max({t0 + qint64(minMs) * 1000'000LL, id.isEmpty() ? 0 : m_answeredAt.value(id), expectAt});
        if (now - quietSpan < mustStart)
            continue;
        if (sampler.ranWithin(quietSpan) < m_quietRun) {
            idle = true;
            break;
        }
    }
    pacer.stop();
    const qint64 tEnd = nowNs();
    const double cpu1 = processCpu(pid);
    sampler.stop();
    if (requests)
        QObject::disconnect(requests);

    const std::vector<Sampler::Sample> samples = sampler.since(t0);
    // Busy intervals: the thread ran for at least a quarter of the interval, or was runnable at
    // its end. Stretches join over gaps of at most 4 ms.
    struct Stretch {
        qint64 from, to;
    };
    std::vector<Stretch> stretches;
    for (size_t i = 1; i < samples.size(); ++i) {
        const Sampler::Sample &a = samples[i - 1];
        const Sampler::Sample &b = samples[i];
        if (b.t <= t0)
            continue;
        const qint64 dt = b.t - a.t;
        const bool busy = dt > 0 && ((b.run - a.run) * 4 >= dt || b.runnable);
        if (!busy)
            continue;
        const qint64 from = std::max(a.t, t0);
        if (stretches.empty() || from - stretches.back().to > 4'000'000LL)
            stretches.push_back({from, b.t});
        else
            stretches.back().to = b.t;
    }
    qint64 longest = 0;
    qint64 lastBusyEnd = t0;
    for (const Stretch &st : stretches) {
        longest = std::max(longest, st.to - st.from);
        // The time to idle ends with the last stretch of real work (an answered probe is a blip
        // of a millisecond or two), not inside the quiet half second that ended the span.
        if (st.to - st.from >= 6'000'000LL && (!idle || st.from <= tEnd - quietSpan))
            lastBusyEnd = std::max(lastBusyEnd, st.to);
    }
    const qint64 idleAt = idle ? std::max(lastBusyEnd, id.isEmpty() ? t0 : m_answeredAt.value(id, t0)) : tEnd;
    qint64 runAtIdle = samples.empty() ? 0 : samples.back().run;
    qint64 runAt0 = samples.empty() ? 0 : samples.front().run;
    for (const Sampler::Sample &s : samples) {
        if (s.t <= idleAt)
            runAtIdle = s.run;
    }

    f.done = true;
    f.capped = !idle;
    f.toIdle = double(idleAt - t0) / 1e9;
    f.answer = id.isEmpty() || !m_answeredAt.contains(id) ? -1 : double(m_answeredAt.value(id) - t0) / 1e9;
    f.guiCpu = double(runAtIdle - runAt0) / 1e9;
    f.processCpu = cpu1 - cpu0;
    f.longestBusy = double(longest) / 1e6;
    std::vector<double> waits;
    for (const Probe &p : probes) {
        if (p.sent > idleAt && idle)
            break;
        const auto it = m_answeredAt.constFind(p.id);
        waits.push_back(double((it != m_answeredAt.constEnd() ? *it : tEnd) - p.sent) / 1e6);
    }
    f.probes = int(waits.size());
    f.probeMedian = median(waits);
    f.probeMax = waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end());
    return f;
}

// Sends F5 to the program's window, moving the focus on with Tab until the screen's refresh asks
// the service for `expect` again.
bool Bench::refreshByF5(Program &program, const QString &expect)
{
    if (m_display.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return false;
    const auto xdotool = [&](const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(5000);
        return p.readAllStandardOutput();
    };
    const QList<QByteArray> windows =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(program.pid())})
            .split('\n');
    QByteArray window;
    for (const QByteArray &w : windows)
        if (!w.trimmed().isEmpty())
            window = w.trimmed();
    if (window.isEmpty())
        return false;
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)});
    waitMs(100);
    bool asked = false;
    const QMetaObject::Connection c = QObject::connect(
        m_service.get(), &FakeService::requestReceived, m_service.get(),
        [&](const tavik::testing::RecordedRequest &r) { asked = asked || r.path == expect; });
    for (int i = 0; i < 40 && !asked; ++i) {
        // Real key presses (XTEST) to the focused window: Qt may drop synthetic ones.
        xdotool({QStringLiteral("key"), QStringLiteral("F5")});
        waitFor([&]() { return asked; }, 150);
        if (!asked)
            xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    }
    QObject::disconnect(c);
    return asked;
}

void Bench::runCase(const Screen &screen, int n, QList<Row> &rows)
{
    Row open;
    open.screen = screen.title;
    open.what = QStringLiteral("open");
    open.n = n;
    open.files = screen.files(n);
    if (!prepareService(n)) {
        open.note = QStringLiteral("the fake service did not start");
        rows.append(open);
        return;
    }
    Program program(m_app, m_display, m_service->baseUrl());
    if (open.files > 0) {
        const QStringList names = tavik::testing::generatedFileNames(open.files, m_options.seed,
                                                                     screen.searchFiles ? kPalabra : QString());
        if (!writeFiles(program.workspace(), names)) {
            open.note = QStringLiteral("the workspace files could not be written");
            rows.append(open);
            return;
        }
    }
    const auto fail = [&](const char *why) {
        open.note = QString::fromUtf8(why);
        std::fprintf(stderr, "bench_lists: %s, N=%d: %s\n%s\n", qPrintable(screen.key), n, why,
                     program.log().right(2000).constData());
        rows.append(open);
    };
    if (!program.start())
        return fail("the program did not start");
    if (!waitFor([&]() { return program.logged("tavik: first frame") || !program.running(); }, 60000) || !program.running())
        return fail("no first frame");
    if (!waitFor([&]() { return m_service->openLinkCount() > 0 || !program.running(); }, 60000) || !program.running())
        return fail("the link never opened");
    // The shell on "Resumen" settles (its own fetches of N reminders and events, the index).
    QElapsedTimer settling;
    settling.start();
    if (!settle(program, 120000))
        return fail("the shell did not settle within 120 s");
    std::fprintf(stderr, "  %s N=%d: shell settled %.1f s after the link opened; idle below %.0f ms per 0.5 s\n",
                 qPrintable(screen.key), n, settling.elapsed() / 1000.0, double(m_quietRun) / 1e6);
    open.rssBefore = rssMb(program.pid());

    const Json order = screen.order(n);
    open.f = follow(program, [&]() { return send(order); }, screen.expect, 0);
    if (!program.running())
        return fail("the program ended");
    open.rssWith = rssMb(program.pid());
    const auto leave = [&](Row &row) {
        // Back to "Resumen" (which closes a floating panel too), then past the shell's memory trim.
        follow(program, [&]() { return send(abrirPantalla(QStringLiteral("Resumen"))); }, QString(), 0);
        waitMs(2500);
        row.rssAfter = rssMb(program.pid());
    };
    if (open.f.capped) {
        open.note = QStringLiteral("still busy at the cap; ended");
        rows.append(open);
        return;
    }

    std::optional<Row> second;
    const bool largest = n == *std::max_element(m_options.ns.begin(), m_options.ns.end());
    if (largest && screen.refresh != Refresh::none) {
        Row r;
        r.screen = screen.title;
        r.n = n;
        r.files = open.files;
        r.rssBefore = open.rssWith;
        switch (screen.refresh) {
        case Refresh::f5:
            r.what = QStringLiteral("unchanged refresh (F5)");
            // Followed from the moment the screen asked the service again.
            if (refreshByF5(program, screen.expect))
                r.f = follow(program, []() { return QByteArray(); }, QString(), 0);
            else
                r.note = QStringLiteral("F5 did not reach the screen");
            break;
        case Refresh::tick: {
            r.what = QStringLiteral("unchanged refresh (its tick)");
            // Wait for the screen's own tick to ask again, then follow from there.
            bool asked = false;
            const QMetaObject::Connection c = QObject::connect(
                m_service.get(), &FakeService::requestReceived, m_service.get(),
                [&](const tavik::testing::RecordedRequest &req) { asked = asked || req.path == screen.expect; });
            const bool came = waitFor([&]() { return asked || !program.running(); }, 70000) && asked;
            QObject::disconnect(c);
            if (!came)
                r.note = QStringLiteral("no refresh within 70 s");
            else
                r.f = follow(program, []() { return QByteArray(); }, QString(), 0);
            break;
        }
        case Refresh::again:
            r.what = QStringLiteral("unchanged refresh (same order)");
            r.f = follow(program, [&]() { return send(order); }, QString(), 0);
            break;
        case Refresh::newFile:
            r.what = QStringLiteral("one file added");
            r.files = open.files + 1;
            r.f = follow(program, [&]() {
                QFile f(program.workspace() + QStringLiteral("/Nueva canción de Íñigo.txt"));
                if (f.open(QIODevice::WriteOnly))
                    f.write("¡Hola!\n");
                return QByteArray();
            }, QString(), 1500);
            break;
        case Refresh::none:
            break;
        }
        if (program.running()) {
            r.rssWith = rssMb(program.pid());
            if (!r.f.capped)
                leave(r);
        }
        if (r.f.capped)
            r.note = QStringLiteral("still busy at the cap; ended");
        second = r;
        open.rssAfter = r.rssAfter;
    } else {
        leave(open);
    }
    rows.append(open);
    if (second)
        rows.append(*second);
    program.stop();
}

QString secs(double s, bool capped, int capS)
{
    if (capped)
        return QStringLiteral(">%1 s").arg(capS);
    return s < 1 ? QStringLiteral("%1 ms").arg(s * 1000, 0, 'f', 0) : QStringLiteral("%1 s").arg(s, 0, 'f', 2);
}

QString ms(double v, bool atLeast)
{
    const QString text = v >= 1000 ? QStringLiteral("%1 s").arg(v / 1000, 0, 'f', 2) : QStringLiteral("%1 ms").arg(v, 0, 'f', 0);
    return atLeast ? QStringLiteral("≥ ") + text : text;
}

void printRow(const Row &r, int capS)
{
    const Figures &f = r.f;
    const auto mb = [](double v) { return v > 0 ? QStringLiteral("%1").arg(v, 0, 'f', 0) : QStringLiteral("—"); };
    const QString nText = r.files > 0 ? QStringLiteral("%1 (%2 files)").arg(r.n).arg(r.files) : QString::number(r.n);
    if (!f.done) {
        std::printf("| %s | %s | %s | — | — | — | — | — | — | %s / %s / %s | %s |\n", qPrintable(r.screen), qPrintable(nText),
                    qPrintable(r.what), qPrintable(mb(r.rssBefore)), qPrintable(mb(r.rssWith)), qPrintable(mb(r.rssAfter)),
                    qPrintable(r.note));
        std::fflush(stdout);
        return;
    }
    const QString answer = f.answer < 0 ? (f.capped ? QStringLiteral(">%1 s").arg(capS) : QStringLiteral("—"))
                                        : ms(f.answer * 1000, false);
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s / %s (%d) | %s / %s / %s | %s |\n", qPrintable(r.screen),
                qPrintable(nText), qPrintable(r.what), qPrintable(answer), qPrintable(secs(f.toIdle, f.capped, capS)),
                qPrintable(ms(f.guiCpu * 1000, f.capped)), qPrintable(ms(f.processCpu * 1000, f.capped)),
                qPrintable(ms(f.longestBusy, f.capped)), qPrintable(ms(f.probeMedian, false)),
                qPrintable(ms(f.probeMax, f.capped)), f.probes, qPrintable(mb(r.rssBefore)), qPrintable(mb(r.rssWith)),
                qPrintable(mb(r.rssAfter)), qPrintable(r.note));
    std::fflush(stdout);
}

int Bench::run()
{
    Display display;
    if (m_options.platform != QLatin1String("offscreen")) {
        if (display.start(QStringLiteral("1440x900"))) {
            m_display = display.name();
        } else if (m_options.platform == QLatin1String("xcb")) {
            std::fprintf(stderr, "bench_lists: no Xvfb\n");
            return 1;
        }
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("platform: %s; cap %d s per case; seed %u; load average at the start %.2f %.2f %.2f on %ld cores\n",
                m_display.isEmpty() ? "offscreen" : "Xvfb (xcb)", m_options.capS, m_options.seed, load[0], load[1], load[2],
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("\n| screen | N | case | order answered | to idle | GUI thread CPU | process CPU | longest GUI busy | "
                "probe wait median / max (probes) | RSS before / with / after (MB) | note |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    for (const Screen &screen : screens()) {
        if (!m_options.screens.isEmpty() && !m_options.screens.contains(screen.key))
            continue;
        for (int n : m_options.ns) {
            QList<Row> rows;
            runCase(screen, n, rows);
            for (const Row &r : rows)
                printRow(r, m_options.capS);
            m_service.reset();
        }
    }
    getloadavg(load, 3);
    std::printf("\nload average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    if (const auto v = bench::flagValue(args, "-screens"))
        options.screens = v->split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (const auto v = bench::flagValue(args, "-n")) {
        options.ns.clear();
        for (const QString &part : v->split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (const int n = part.toInt(); n > 0)
                options.ns.append(n);
        if (options.ns.isEmpty())
            options.ns = {100};
    }
    if (const auto v = bench::flagValue(args, "-cap"))
        options.capS = std::max(1, v->toInt());
    if (const auto v = bench::flagValue(args, "-seed"))
        options.seed = v->toUInt();
    if (const auto v = bench::flagValue(args, "-platform"))
        options.platform = *v;

    const QDir here(QCoreApplication::applicationDirPath());
    const QString program = here.filePath(QStringLiteral("../host/Tavik_Workspace"));
    const QString fixture = here.filePath(QStringLiteral("../tools/fake-service/fixture.json"));
    for (const QString &p : {program, fixture}) {
        if (!QFile::exists(p)) {
            std::fprintf(stderr, "bench_lists: %s is not built\n", qPrintable(p));
            return 1;
        }
    }
    Bench bench(options, program, fixture);
    return bench.run();
}
