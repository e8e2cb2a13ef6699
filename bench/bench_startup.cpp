// Start-up and resident cost of the app beside the minimal companion (bench/minimal_companion:
// one window, a tray item and the same PC-link client answering every order), both started as
// processes offscreen against the fake service (tools/fake-service with its demo fixture), in
// the same run, alternating. Per program and run:
//   - spawn -> first frame: for Tavik_Workspace the first frame must show the shell (its line
//     names the screen: "tavik: first frame (shell)"); for the minimal program its window;
//   - spawn -> PC link open ("tavik: link open");
//   - resident memory (VmRSS) and private anonymous memory (smaps_rollup "Anonymous") `-settle`
//     seconds after start (30 by default);
//   - the same after a tour of every section, twice, through "abrir_pantalla" orders pushed over
//     the link (the minimal program answers them too).
// Medians are reported with the Tavik / minimal ratio. Reported, never asserted.
//
//   bench_startup [-iterations N] [-settle S] [-step MS] [-app PATH] [-minimal PATH] [-service PATH]
//                 [-smaps DIR]
//
// -smaps keeps each program's /proc/<pid>/smaps at both points, as DIR/<program>-<run>-settled
// and DIR/<program>-<run>-toured, to see which mappings the resident memory lies in.
//
// Needs the fake service program (a build with TAVIK_BUILD_TESTS=ON). -app/-minimal measure
// another build of the programs (e.g. the code before a change).

#include "bench/bench_support.h"
#include "utils/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const QString &kRobot = bench::kBenchRobot;
// The sections as the robot names them in "abrir_pantalla".
const QStringList kTour = {QStringLiteral("planner"),    QStringLiteral("correo"),      QStringLiteral("finanzas"),
                           QStringLiteral("ideas"),      QStringLiteral("archivos"),    QStringLiteral("multimedia"),
                           QStringLiteral("tavik store"), QStringLiteral("ajustes"),     QStringLiteral("resumen")};

struct Memory {
    qint64 rssKb = -1;
    qint64 anonKb = -1;
};

Memory memoryOf(qint64 pid)
{
    Memory m;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                m.rssKb = line.mid(6).trimmed().split(' ').first().toLongLong();
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly))
        for (const QByteArray &line : rollup.readAll().split('\n'))
            if (line.startsWith("Anonymous:"))
                m.anonKb = line.mid(10).trimmed().split(' ').first().toLongLong();
    return m;
}

struct Sample {
    qint64 frameMs = -1;  // the shell's first frame (Tavik) or the window's (minimal)
    QString firstScreen;  // what Tavik's first frame showed
    qint64 linkMs = -1;
    Memory settled;
    Memory toured;
};

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool post(QNetworkAccessManager &net, const QString &url, const QByteArray &body)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = net.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

struct Options {
    int settleS = 30;
    int stepMs = 1500;
    QString serviceUrl;
    QString smapsDir;
};

// Copies the process's smaps to `path` (when a folder was asked for).
void keepSmaps(qint64 pid, const QString &path)
{
    QFile in(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile out(path);
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(in.readAll());
}

// `shell`: the frame that counts is the one that shows the shell (Tavik); else the first one.
Sample measure(const QString &program, const QStringList &args, bool shell, const Options &o,
               QNetworkAccessManager &net, int run)
{
    const QString smaps = o.smapsDir.isEmpty() ? QString()
                                               : QStringLiteral("%1/%2-%3-").arg(o.smapsDir, QFileInfo(program).fileName()).arg(run);
    Sample s;
    QTemporaryDir home;
    bench::preparePairedHome(home.path());
    QProcessEnvironment env = bench::pairedHomeEnvironment(home.path(), o.serviceUrl);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TAVIK_REPORT_LINK_OPEN"), QStringLiteral("1"));

    post(net, o.serviceUrl + QStringLiteral("/_control/reset"), {});
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&p, &QProcess::readyReadStandardError, &p, [&]() {
        err += p.readAllStandardError();
        qsizetype end;
        while ((end = err.indexOf('\n')) >= 0) {
            const QByteArray line = err.left(end);
            err.remove(0, end + 1);
            if (line.startsWith("tavik: first frame")) {
                // An empty page before the first screen (older builds) reports no screen.
                if (s.firstScreen.isEmpty()) {
                    const qsizetype open = line.indexOf('(');
                    s.firstScreen = open > 0 ? QString::fromLatin1(line.mid(open + 1).chopped(1)) : QStringLiteral("page");
                }
                if (s.frameMs < 0 && (!shell || line.contains("(shell)")))
                    s.frameMs = clock.elapsed();
            } else if (line.startsWith("tavik: link open") && s.linkMs < 0) {
                s.linkMs = clock.elapsed();
            }
        }
    });
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return s;
    runFor(int(std::max<qint64>(0, o.settleS * 1000 - clock.elapsed())));
    s.settled = memoryOf(p.processId());
    if (!smaps.isEmpty())
        keepSmaps(p.processId(), smaps + QStringLiteral("settled"));
    int id = 0;
    for (int round = 0; round < 2; ++round) {
        for (const QString &pantalla : kTour) {
            const QString frame = QStringLiteral(R"({"t":"orden","id":"tour-%1","accion":"abrir_pantalla","args":{"pantalla":"%2"}})")
                                      .arg(++id)
                                      .arg(pantalla);
            post(net, o.serviceUrl + QStringLiteral("/_control/push"), frame.toUtf8());
            runFor(o.stepMs);
        }
    }
    runFor(2000);
    s.toured = memoryOf(p.processId());
    if (!smaps.isEmpty())
        keepSmaps(p.processId(), smaps + QStringLiteral("toured"));
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return s;
}

qint64 median(QList<qint64> v)
{
    v.removeIf([](qint64 x) { return x < 0; });
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

void row(const char *what, const QList<qint64> &tavik, const QList<qint64> &minimal, const char *unit)
{
    const qint64 a = median(tavik), b = median(minimal);
    std::printf("| %s | %lld %s | %lld %s | %.2f |\n", what, a, unit, b, unit, b > 0 && a >= 0 ? double(a) / double(b) : 0.0);
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto value = [&args](const char *name, const QString &fallback) {
        return bench::flagValue(args, name).value_or(fallback);
    };
    const QDir here(QCoreApplication::applicationDirPath());
    const int iterations = std::max(1, value("-iterations", QStringLiteral("3")).toInt());
    Options o;
    o.settleS = std::max(1, value("-settle", QStringLiteral("30")).toInt());
    o.stepMs = std::max(100, value("-step", QStringLiteral("1500")).toInt());
    o.smapsDir = value("-smaps", QString());
    if (!o.smapsDir.isEmpty())
        QDir().mkpath(o.smapsDir);
    const QString program = value("-app", here.filePath(QStringLiteral("../host/Tavik_Workspace")));
    const QString minimal = value("-minimal", here.filePath(QStringLiteral("minimal_companion")));
    const QString servicePath = value("-service", here.filePath(QStringLiteral("../tools/fake-service/tavik-fake-service")));
    for (const QString &needed : {program, minimal, servicePath}) {
        if (!QFile::exists(needed)) {
            std::fprintf(stderr, "bench_startup: %s is not built\n", qPrintable(needed));
            return 1;
        }
    }

    QProcess service;
    service.start(servicePath, {});
    if (!service.waitForStarted(10000) || !service.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_startup: the fake service did not start\n");
        return 1;
    }
    o.serviceUrl = QString::fromUtf8(service.readLine()).trimmed();
    QNetworkAccessManager net;

    QList<qint64> tFrame, tLink, tRss, tAnon, tRssTour, tAnonTour;
    QList<qint64> mFrame, mLink, mRss, mAnon, mRssTour, mAnonTour;
    QStringList firstScreens;
    for (int i = 0; i < iterations; ++i) {
        // Alternate which program goes first.
        Sample ref, tavik;
        if (i % 2 == 0) {
            ref = measure(minimal, {kRobot}, false, o, net, i + 1);
            tavik = measure(program, {}, true, o, net, i + 1);
        } else {
            tavik = measure(program, {}, true, o, net, i + 1);
            ref = measure(minimal, {kRobot}, false, o, net, i + 1);
        }
        std::fprintf(stderr,
                     "run %d: Tavik first frame %s, shell %lld ms, link %lld ms, rss %lld/%lld kB, anon %lld/%lld kB | "
                     "minimal frame %lld ms, link %lld ms, rss %lld/%lld kB, anon %lld/%lld kB\n",
                     i + 1, qPrintable(tavik.firstScreen), tavik.frameMs, tavik.linkMs, tavik.settled.rssKb,
                     tavik.toured.rssKb, tavik.settled.anonKb, tavik.toured.anonKb, ref.frameMs, ref.linkMs,
                     ref.settled.rssKb, ref.toured.rssKb, ref.settled.anonKb, ref.toured.anonKb);
        firstScreens << tavik.firstScreen;
        tFrame << tavik.frameMs;
        tLink << tavik.linkMs;
        tRss << tavik.settled.rssKb;
        tAnon << tavik.settled.anonKb;
        tRssTour << tavik.toured.rssKb;
        tAnonTour << tavik.toured.anonKb;
        mFrame << ref.frameMs;
        mLink << ref.linkMs;
        mRss << ref.settled.rssKb;
        mAnon << ref.settled.anonKb;
        mRssTour << ref.toured.rssKb;
        mAnonTour << ref.toured.anonKb;
    }
    service.terminate();
    service.waitForFinished(5000);

    std::printf("Medians of %d runs (Tavik first frame showed: %s)\n\n", iterations,
                qPrintable(firstScreens.join(QStringLiteral(", "))));
    std::printf("| | Tavik | minimal | ratio |\n|---|---|---|---|\n");
    row("spawn -> shell first frame (minimal: window)", tFrame, mFrame, "ms");
    row("spawn -> PC link open", tLink, mLink, "ms");
    const QByteArray settle = QByteArray::number(o.settleS);
    row(("resident memory " + settle + " s after start").constData(), tRss, mRss, "kB");
    row(("private anonymous memory " + settle + " s after start").constData(), tAnon, mAnon, "kB");
    row("resident memory after two tours of every section", tRssTour, mRssTour, "kB");
    row("private anonymous memory after the tours", tAnonTour, mAnonTour, "kB");
    return 0;
}
