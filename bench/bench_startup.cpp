// Start-up cost of the app beside a minimal Qt Widgets window: the time from starting the
// process to its first painted frame, and the resident memory 3 s after start (the app with its
// PC link connected to a local stand-in of the service). Both are run as separate processes,
// offscreen, several times; medians are reported with the app/reference ratio. Never asserted.
//
//   scripts/bench                      (or: build-bench/bench/bench_startup [-iterations N])

#include "utils/preferences.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

// The reference: the smallest Qt Widgets window, reporting its first paint like the app does.
class Reference : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_painted) {
            m_painted = true;
            std::fprintf(stderr, "tavik: first frame\n");
            std::fflush(stderr);
        }
    }

private:
    bool m_painted = false;
};

int runReference(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Reference w;
    w.resize(1000, 700);
    w.show();
    return app.exec();
}

qint64 rssKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

struct Sample {
    qint64 firstFrameMs = -1;
    qint64 rss = 0;
    bool linked = false;
};

Sample measure(const QString &program, const QStringList &args, const QProcessEnvironment &env,
               QWebSocketServer *link = nullptr)
{
    Sample s;
    bool linked = false;
    QMetaObject::Connection c;
    if (link) {
        c = QObject::connect(link, &QWebSocketServer::newConnection, link, [&linked, link]() {
            while (QWebSocket *socket = link->nextPendingConnection()) {
                linked = true;
                socket->sendTextMessage(QStringLiteral(R"({"t":"estado","estado":{"dev":"tavik-0a1b2c"}})"));
                QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return s;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::readyReadStandardError, &loop, [&]() {
        err += p.readAllStandardError();
        if (s.firstFrameMs < 0 && err.contains("tavik: first frame"))
            s.firstFrameMs = clock.elapsed();
    });
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    s.rss = rssKb(p.processId());
    s.linked = linked;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    if (link)
        QObject::disconnect(c);
    return s;
}

qint64 median(QList<qint64> v)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--reference") == 0)
        return runReference(argc, argv);

    QCoreApplication app(argc, argv);
    int iterations = 5;
    const QStringList args = app.arguments();
    const qsizetype it = args.indexOf(QStringLiteral("-iterations"));
    if (it >= 0 && it + 1 < args.size())
        iterations = qMax(1, args.at(it + 1).toInt());

    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../host/Tavik_Workspace"));
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "bench_startup: %s is not built\n", qPrintable(program));
        return 1;
    }
    // A local stand-in of the service's PC link (its HTTP routes simply fail).
    QWebSocketServer link(QStringLiteral("bench"), QWebSocketServer::NonSecureMode);
    if (!link.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "bench_startup: cannot listen\n");
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(link.serverPort());

    QList<qint64> appFrame, appRss, refFrame, refRss;
    int linkedRuns = 0;
    for (int i = 0; i < iterations; ++i) {
        QTemporaryDir home;
        for (const char *sub : {"home", "config", "data", "cache", "runtime"})
            QDir(home.path()).mkpath(QLatin1String(sub));
        QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        {
            tavik::Preferences prefs(home.path() + QStringLiteral("/config/Tavik/Tavik.conf"));
            prefs.setString(QStringLiteral("robotDeviceId"), QStringLiteral("tavik-0a1b2c"));
            prefs.setInteger(QStringLiteral("permisosVersion"), 2);
            prefs.sync();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path() + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TAVIK_SERVICE_URL"), url);
        env.insert(QStringLiteral("TAVIK_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

        const Sample ref = measure(QCoreApplication::applicationFilePath(), {QStringLiteral("--reference")}, env);
        const Sample tavik = measure(program, {}, env, &link);
        refFrame.append(ref.firstFrameMs);
        refRss.append(ref.rss);
        appFrame.append(tavik.firstFrameMs);
        appRss.append(tavik.rss);
        linkedRuns += tavik.linked ? 1 : 0;
    }
    const qint64 af = median(appFrame), rf = median(refFrame), ar = median(appRss), rr = median(refRss);
    std::printf("start -> first frame (median of %d): Tavik %lld ms, minimal Qt Widgets window %lld ms, ratio %.2f\n",
                iterations, af, rf, rf > 0 ? double(af) / double(rf) : 0.0);
    std::printf("resident memory 3 s after start (median): Tavik %lld kB (PC link connected in %d of %d runs), "
                "minimal window %lld kB, ratio %.2f\n",
                ar, linkedRuns, iterations, rr, rr > 0 ? double(ar) / double(rr) : 0.0);
    return 0;
}
