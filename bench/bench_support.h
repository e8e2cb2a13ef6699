#pragma once

// What the benchmarks that run the real program share.
//
// The private home a benchmark runs the measured program in: its own folders, preferences of a
// robot already paired and past the permissions screen, and the environment that points the
// program at them and at the fake service. No secret store answers there (no session bus): the
// token kept by an older version in the preferences is used for the run.

#include "utils/preferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/prctl.h>

namespace bench {

// The value after a command-line flag ("-n 100" gives "100"); none when the flag or its value is
// missing.
inline std::optional<QString> flagValue(const QStringList &args, const char *flag)
{
    const qsizetype i = args.indexOf(QLatin1String(flag));
    if (i >= 0 && i + 1 < args.size())
        return args.at(i + 1);
    return std::nullopt;
}

inline const QString kBenchRobot = QStringLiteral("tavik-0a1b2c");

// The event loop as a clock: runs it for `ms`.
inline void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds (true) or `timeoutMs` has passed (false), looking every
// `stepMs`.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs, int stepMs = 10)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        waitMs(stepMs);
    }
    return true;
}

// Makes the folders under `root` and the paired preferences.
inline void preparePairedHome(const QString &root)
{
    for (const char *sub : {"home", "config", "data", "cache", "runtime"})
        QDir(root).mkpath(QLatin1String(sub));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    tavik::Preferences prefs(root + QStringLiteral("/config/Tavik/Tavik.conf"));
    prefs.setString(QStringLiteral("robotDeviceId"), kBenchRobot);
    prefs.setInteger(QStringLiteral("permisosVersion"), 2);
    prefs.setString(QStringLiteral("vinculo_tokens"), QStringLiteral(R"({"tavik-0a1b2c":"tok-bench"})"));
    prefs.sync();
}

// This process's environment with the home, the XDG folders and the runtime folder under `root`,
// the service at `serviceUrl`, the first-frame line asked for, and no session bus.
inline QProcessEnvironment pairedHomeEnvironment(const QString &root, const QString &serviceUrl)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TAVIK_SERVICE_URL"), serviceUrl);
    env.insert(QStringLiteral("TAVIK_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
    return env;
}

// The measured program, run from `path` with `args` in a private paired home of its own, on the X
// display `display` (Qt's offscreen platform when empty), against the service at `serviceUrl`,
// with none of the test-only or scale settings of this process. Its standard error is kept; it
// is ended with this object, or with the benchmark should that die first. The environment may be
// changed before start().
class MeasuredProgram {
public:
    MeasuredProgram(const QString &path, const QStringList &args, const QString &display, const QString &serviceUrl)
        : m_path(path)
    {
        preparePairedHome(m_home.path());
        m_env = pairedHomeEnvironment(m_home.path(), serviceUrl);
        for (const char *name : {"TAVIK_TEST_CONTROL", "TAVIK_TEST_COMMAND", "QT_LOGGING_RULES", "QT_SCALE_FACTOR"})
            m_env.remove(QLatin1String(name));
        if (display.isEmpty()) {
            m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            m_env.insert(QStringLiteral("DISPLAY"), display);
        }
        m_process.setProgram(path);
        m_process.setArguments(args);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setChildProcessModifier([]() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this]() { m_log += m_process.readAllStandardError(); });
    }
    MeasuredProgram(const MeasuredProgram &) = delete;
    MeasuredProgram &operator=(const MeasuredProgram &) = delete;
    virtual ~MeasuredProgram() { stop(); }

    bool start()
    {
        m_process.setProcessEnvironment(m_env);
        m_process.start();
        return m_process.waitForStarted(10000);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool logged(const char *line) const { return m_log.contains(line); }
    const QByteArray &log() const { return m_log; }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    const QString &path() const { return m_path; }
    // The private home's root (its "home", "config", ... folders are below it).
    QString root() const { return m_home.path(); }
    const QProcessEnvironment &env() const { return m_env; }
    QProcessEnvironment &env() { return m_env; }

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QString m_path;
    QProcess m_process;
    QByteArray m_log;
};

}  // namespace bench
