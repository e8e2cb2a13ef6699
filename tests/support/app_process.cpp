/*
 * Runs the workspace program as a child process for tests, inside a directory tree of its own, and
 * collects what it writes to stderr. Preferences and extra variables are set first, because
 * start() builds the child's environment from them and points it at that tree. After that, tests
 * follow the child through its log, process id and memory use, and stop() or the destructor ends
 * it.
 */
#include "tests/support/app_process.h"

#include "utils/preferences.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

namespace tavik::testing {

namespace {
// The "/config" part must match the XDG_CONFIG_HOME that start() sets, or the child would not find
// the preferences written here.
QString preferencesPath(const QString &root)
{
    return root + QStringLiteral("/config/Tavik/Tavik.conf");
}
}  // namespace

AppProcess::AppProcess()
{
    for (const char *sub : {"home", "config", "data", "cache", "runtime"})
        QDir(m_home.path()).mkpath(QLatin1String(sub));
    // The XDG rules require a runtime directory that only its owner can access.
    QFile::setPermissions(m_home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

AppProcess::~AppProcess()
{
    // Gives the child a chance to exit in order; the QProcess destructor alone would kill it.
    stop();
}

QString AppProcess::program()
{
    const QString build = qEnvironmentVariable("TAVIK_TEST_BUILD_DIR");
    // Empty when the build directory is not set in the environment, so that no path under "/host"
    // is made up.
    return build.isEmpty() ? QString() : build + QStringLiteral("/host/Tavik_Workspace");
}

QString AppProcess::preferencesFile() const
{
    return preferencesPath(m_home.path());
}

void AppProcess::setPreference(const QString &key, const QString &value)
{
    Preferences prefs(preferencesPath(m_home.path()));
    prefs.setString(key, value);
    prefs.sync();
}

void AppProcess::setPreference(const QString &key, qint64 value)
{
    Preferences prefs(preferencesPath(m_home.path()));
    prefs.setInteger(key, value);
    prefs.sync();
}

void AppProcess::setEnv(const QString &name, const QString &value)
{
    // Has an effect only at the next start(); a running child keeps its environment.
    m_extraEnv.append(name + QLatin1Char('=') + value);
}

bool AppProcess::start(const QString &serviceUrl)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = m_home.path();
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TAVIK_SERVICE_URL"), serviceUrl);
    env.insert(QStringLiteral("TAVIK_TEST_CONTROL"), QStringLiteral("1"));
    // Later rules win, so debug output is on for all categories except Qt's own.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true;qt.*.debug=false"));
    // Otherwise the child would inherit the session bus of whoever runs the tests.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Nor a display to find a session bus through (D-Bus autolaunch).
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("TAVIK_TEST_COMMAND"));
    // Applied last, so a test can override the values above and even put back a removed variable.
    for (const QString &pair : m_extraEnv) {
        // Splits at the first equals sign: "A=b=c" sets A to "b=c".
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        env.insert(pair.left(eq), pair.mid(eq + 1));
    }
    // Drops the previous run's output, which waitForLog() could otherwise match.
    m_log.clear();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setProgram(m_program);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(m_process.get(), &QProcess::readyReadStandardError, m_process.get(),
                     [this]() { m_log += QString::fromUtf8(m_process->readAllStandardError()); });
    m_process->start();
    // True means that the process was started, not that the app is ready; waitForLog() can wait
    // for that.
    return m_process->waitForStarted(10000);
}

void AppProcess::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    // Allows five seconds for an orderly exit before killing, then waits again so the process is
    // really gone on return.
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool AppProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 AppProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

QString AppProcess::log()
{
    // Fetches output whose signal has not been handled yet. Reading consumes it, so nothing is
    // added twice.
    if (m_process)
        m_log += QString::fromUtf8(m_process->readAllStandardError());
    return m_log;
}

bool AppProcess::waitForLog(const QString &text, int timeoutMs)
{
    // Processes events while it waits. The whole log since start() is searched, so text written
    // earlier matches at once.
    return QTest::qWaitFor([&]() { return log().contains(text); }, timeoutMs);
}

qint64 AppProcess::rssKb() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    // Also the result when the file has no such line, so 0 means unknown.
    return 0;
}

}  // namespace tavik::testing
