/*
 * Redirects the process's home and XDG variables into a temporary folder and undoes it on
 * destruction. Every change goes through setVariable(), which logs the earlier value first; the
 * destructor replays that log backwards, then restores the test mode.
 */
#include "tests/support/test_env.h"

#include <QDir>
#include <QStandardPaths>

namespace tavik::testing {

TestEnv::TestEnv()
    : m_previousTestMode(QStandardPaths::isTestModeEnabled())
{
    if (!m_dir.isValid())
        qFatal("TestEnv: cannot create a temporary folder");
    const QDir root(m_dir.path());
    for (const char *sub : {"home", "config", "data", "cache"})
        root.mkpath(QString::fromLatin1(sub));
    setVariable("HOME", home().toUtf8());
    setVariable("XDG_CONFIG_HOME", configHome().toUtf8());
    setVariable("XDG_DATA_HOME", dataHome().toUtf8());
    setVariable("XDG_CACHE_HOME", cacheHome().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
}

TestEnv::~TestEnv()
{
    // Newest first, so that a variable set twice ends with its first saved value.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        // A variable that goes from unset to "a" to "b" saved nothing, then "a"; going backwards
        // sets "a" and finally unsets it.
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
    QStandardPaths::setTestModeEnabled(m_previousTestMode);
}

QString TestEnv::home() const { return m_dir.filePath(QStringLiteral("home")); }
QString TestEnv::configHome() const { return m_dir.filePath(QStringLiteral("config")); }
QString TestEnv::dataHome() const { return m_dir.filePath(QStringLiteral("data")); }
QString TestEnv::cacheHome() const { return m_dir.filePath(QStringLiteral("cache")); }

void TestEnv::remember(const char *name)
{
    // Stays empty for an unset variable, which keeps it apart from one set to an empty value.
    std::optional<QByteArray> previous;
    if (qEnvironmentVariableIsSet(name))
        previous = qgetenv(name);
    m_saved.emplace_back(QByteArray(name), previous);
}

void TestEnv::setVariable(const char *name, const std::optional<QByteArray> &value)
{
    // Has to come before the change, or the new value would be saved as the old one.
    remember(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

}  // namespace tavik::testing
