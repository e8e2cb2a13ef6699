/*
 * Brings up a private bus and then a keyring daemon pointed at it, and polls over D-Bus until the
 * default collection reports itself unlocked. The steps run in that order because the daemon needs
 * the address the bus prints, and the poll needs both. A failing step leaves its reason in
 * `m_why`, and start() then stops whatever was already running. Everything the daemons write is
 * directed into one temporary folder, whose logs supply the detail for some of those reasons.
 */
#include "tests/support/secret_service_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

namespace tavik::testing {

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");

// The last 2000 bytes of a log, enough for a failure message; empty when the file can't be opened.
QString tail(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll().right(2000)).trimmed();
}

}  // namespace

SecretServiceSession::SecretServiceSession()
{
    for (const char *sub : {"home", "config", "data", "cache", "runtime"})
        QDir(m_dir.path()).mkpath(QLatin1String(sub));
    // Owner-only access, as the XDG rules ask of a runtime directory.
    QFile::setPermissions(m_dir.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

SecretServiceSession::~SecretServiceSession()
{
    stop();
}

// Follows from the XDG_DATA_HOME given to the daemon in startKeyring().
QString SecretServiceSession::keyringFolder() const
{
    return m_dir.path() + QStringLiteral("/data/keyrings");
}

bool SecretServiceSession::start()
{
    if (!m_dir.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return false;
    }
    // Stops at the first step that fails, so `m_why` keeps that step's reason; stop() skips
    // processes that never started.
    if (!startBus() || !startKeyring() || !waitForUnlockedDefault()) {
        stop();
        return false;
    }
    return true;
}

bool SecretServiceSession::startBus()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon is not installed (scripts/setup installs it)");
        return false;
    }
    // A session bus of its own: no service directories (nothing is started on demand), listening
    // in the test's folder only.
    const QString config = m_dir.path() + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_why = config + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // %1 becomes the temporary folder, escaped because it lands inside XML; `unix:dir=` lets the
    // bus choose a socket name there.
    file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                   .arg(m_dir.path().toHtmlEscaped())
                   .toUtf8());
    file.close();

    m_bus.setStandardErrorFile(m_dir.path() + QStringLiteral("/bus.log"));
    // `--nofork` keeps the daemon as the process QProcess watches and can end; `--print-address=1`
    // writes the address to standard output, which is read below.
    m_bus.start(program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(10000)) {
        m_why = QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        return false;
    }
    QByteArray line;
    // Waits for a whole line, so a half-written address is not taken. It also ends when the daemon
    // exits, to report that at once instead of after the full 10 s; the empty line then tells
    // failure from success.
    const bool answered = QTest::qWaitFor(
        [&] {
            if (m_bus.canReadLine())
                line = m_bus.readLine().trimmed();
            return !line.isEmpty() || m_bus.state() == QProcess::NotRunning;
        },
        10000);
    if (!answered || line.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon gave no address: ") + tail(m_dir.path() + QStringLiteral("/bus.log"));
        return false;
    }
    m_address = QString::fromUtf8(line);
    return true;
}

bool SecretServiceSession::startKeyring()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (program.isEmpty()) {
        m_why = QStringLiteral("gnome-keyring-daemon is not installed (scripts/setup installs gnome-keyring)");
        return false;
    }
    // Starts from the full system environment so that the daemon still finds its libraries and
    // locale, then overrides what would lead it to the user's own files and bus.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = m_dir.path();
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    // No display: nothing may prompt.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_keyring.setProcessEnvironment(env);
    m_keyring.setStandardOutputFile(root + QStringLiteral("/keyring.log"));
    // Both streams share one log; appending keeps the opening of the second from truncating it.
    m_keyring.setStandardErrorFile(root + QStringLiteral("/keyring.log"), QIODevice::Append);
    // --unlock reads the login keyring's password on standard input and creates that keyring
    // when there is none: it becomes the default collection.
    m_keyring.start(program, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                              QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(10000)) {
        m_why = QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
        return false;
    }
    m_keyring.write("tavik-prueba");
    // End of input marks the end of the password, which is sent without a newline.
    m_keyring.closeWriteChannel();
    return true;
}

bool SecretServiceSession::waitForUnlockedDefault()
{
    // Qt keeps connections by name for the whole process, so a random suffix keeps two sessions
    // from sharing one.
    m_connectionName = QStringLiteral("tavik-secret-service-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool unlocked = false;
    {
        // The enclosing block makes this handle go away before the named connection is dropped
        // below.
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, m_connectionName);
        if (!bus.isConnected()) {
            m_why = QStringLiteral("cannot reach the private bus: ") + bus.lastError().message();
            QDBusConnection::disconnectFromBus(m_connectionName);
            return false;
        }
        // Two calls: the "default" alias gives the collection's object path, then that object's
        // Locked property is read. An error reply or the path "/", which means no such collection,
        // counts as not yet ready, so the caller polls again.
        const auto defaultUnlocked = [&bus]() {
            QDBusMessage alias = QDBusMessage::createMethodCall(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
                                                                QStringLiteral("org.freedesktop.Secret.Service"),
                                                                QStringLiteral("ReadAlias"));
            alias << QStringLiteral("default");
            const QDBusMessage path = bus.call(alias, QDBus::Block, 2000);
            if (path.type() != QDBusMessage::ReplyMessage || path.arguments().isEmpty())
                return false;
            const QString collection = path.arguments().first().value<QDBusObjectPath>().path();
            if (collection.isEmpty() || collection == QLatin1String("/"))
                return false;
            QDBusMessage get = QDBusMessage::createMethodCall(kSecrets, collection,
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
            const QDBusMessage locked = bus.call(get, QDBus::Block, 2000);
            return locked.type() == QDBusMessage::ReplyMessage && !locked.arguments().isEmpty()
                && !locked.arguments().first().value<QDBusVariant>().variant().toBool();
        };
        unlocked = QTest::qWaitFor(
            [&] {
                // True here means "stop waiting", not "unlocked": a daemon that exited will not
                // answer any more.
                if (m_keyring.state() == QProcess::NotRunning)
                    return true;
                // Asking the bus for the name's owner first avoids calling a service that isn't
                // there yet.
                return bus.interface()->isServiceRegistered(kSecrets).value() && defaultUnlocked();
            },
            15000);
        // Separates the two ways the wait can end with true, leaving success only while the daemon
        // still runs.
        unlocked = unlocked && m_keyring.state() == QProcess::Running;
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
    if (!unlocked) {
        m_why = QStringLiteral("gnome-keyring-daemon gave no unlocked default collection: ")
            + tail(m_dir.path() + QStringLiteral("/keyring.log"));
        return false;
    }
    return true;
}

// The keyring goes first, while its bus is still up. A process that ignores the polite request for
// 5 s is killed. Calling this again is harmless, as stopped processes are skipped.
void SecretServiceSession::stop()
{
    for (QProcess *process : {&m_keyring, &m_bus}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

}  // namespace tavik::testing
