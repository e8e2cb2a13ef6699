#include "host/single_instance.h"

#include "utils/log.h"
#include "utils/unhandled.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMetaObject>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tavik {

namespace {

constexpr qint64 kMaxLine = 64;
constexpr qint64 kMaxReply = 512;
constexpr int kRetryMs = 100;

const QString kSocketName = QStringLiteral("tavik-workspace.socket");
const QString kLockName = QStringLiteral("tavik-workspace.lock");

// The runtime folder is private to the user already; the peer check keeps it so wherever the
// socket ends up.
bool sameUser(QLocalSocket *socket)
{
#ifdef Q_OS_LINUX
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

}  // namespace

SingleInstance::SingleInstance(const QString &directory, QObject *parent)
    : QObject(parent)
    , m_directory(directory)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

void SingleInstance::setTimeouts(int connectMs, int answerMs)
{
    m_connectMs = connectMs;
    m_answerMs = answerMs;
}

QString SingleInstance::socketPath() const
{
    return QDir(m_directory).filePath(kSocketName);
}

SingleInstance::Role SingleInstance::start(const QByteArray &message, bool mayServe)
{
    m_message = message;
    if (m_directory.isEmpty() || !QDir::isAbsolutePath(m_directory)) {
        // No private folder (the runtime folder is missing or unsafe): the lock and the socket would
        // land in the working directory. Run without the single-instance guarantee instead.
        logDebug(QStringLiteral("single instance: no private runtime folder"));
        if (mayServe)
            return Role::Primary;
        QMetaObject::invokeMethod(
            this, [this]() { finish(nullptr, QStringLiteral("no private runtime folder")); }, Qt::QueuedConnection);
        return Role::Secondary;
    }
    if (mayServe) {
        m_lock = std::make_unique<QLockFile>(QDir(m_directory).filePath(kLockName));
        // Only a lock whose process has ended is stale, however long the instance runs.
        m_lock->setStaleLockTime(0);
        if (m_lock->tryLock(0)) {
            serve();
            return Role::Primary;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            // The folder is unusable: run without the single-instance guarantee rather than not at all.
            logDebug(QStringLiteral("single instance: no lock in ") + m_directory);
            return Role::Primary;
        }
    }
    // Another launch holds the lock (or this one may only talk): reach the running instance.
    m_connectDeadline = QDeadlineTimer(m_connectMs);
    attempt();
    return Role::Secondary;
}

void SingleInstance::serve()
{
    // A socket left by an instance that ended abruptly would block listening; the lock says it is ours now.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (!m_server->listen(socketPath()))
        logDebug(QStringLiteral("single instance: cannot listen: ") + m_server->errorString());
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A client that says nothing does not hold the connection.
        QTimer::singleShot(m_answerMs, socket, [socket]() { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket]() {
            guarded([&]() {
                if (socket->property("answered").toBool())
                    return;
                if (!socket->canReadLine() && socket->bytesAvailable() <= kMaxLine)
                    return;
                socket->setProperty("answered", true);
                const QByteArray message = socket->readLine(kMaxLine + 1).trimmed();
                const QByteArray reply = m_handler ? m_handler(message) : QByteArray("unknown");
                socket->write(reply + '\n');
                socket->flush();
                socket->disconnectFromServer();
            });
        });
    }
}

void SingleInstance::attempt()
{
    auto *socket = new QLocalSocket(this);
    auto sent = std::make_shared<bool>(false);
    const auto readAnswer = [this, socket]() {
        if (m_finished || !socket->canReadLine())
            return false;
        const QByteArray reply = socket->readLine(kMaxReply + 1).trimmed();
        finish(&reply, {});
        return true;
    };
    connect(socket, &QLocalSocket::connected, socket, [this, socket, sent]() {
        // Only an instance of this same user is told anything or believed.
        if (!sameUser(socket)) {
            finish(nullptr, QStringLiteral("the socket belongs to another user"));
            socket->abort();
            socket->deleteLater();
            return;
        }
        *sent = true;
        socket->write(m_message + '\n');
        socket->flush();
        QTimer::singleShot(m_answerMs, this, [this]() { finish(nullptr, QStringLiteral("no answer from the running instance")); });
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [socket, readAnswer]() {
        if (readAnswer())
            socket->disconnectFromServer();
    });
    connect(socket, &QLocalSocket::errorOccurred, socket, [this, socket, sent, readAnswer](QLocalSocket::LocalSocketError) {
        socket->deleteLater();
        if (m_finished || readAnswer())
            return;
        if (*sent) {
            finish(nullptr, QStringLiteral("the running instance closed without answering"));
            return;
        }
        // The instance may still be starting: its socket is not there yet.
        if (!m_connectDeadline.hasExpired())
            QTimer::singleShot(kRetryMs, this, &SingleInstance::attempt);
        else
            finish(nullptr, QStringLiteral("no running instance could be reached"));
    });
    socket->connectToServer(socketPath());
}

void SingleInstance::finish(const QByteArray *reply, const QString &reason)
{
    if (m_finished)
        return;
    m_finished = true;
    if (reply)
        Q_EMIT answered(*reply);
    else
        Q_EMIT failed(reason);
}

}  // namespace tavik
