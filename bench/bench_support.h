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
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

#include <functional>

namespace bench {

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

}  // namespace bench
