#pragma once

// One running instance per user. The first launch holds a lock file and serves a local socket in
// the user's private runtime folder; a later launch finds the lock taken, sends its message
// ("show") over the socket, reports the answer and ends. Only processes of the same user are
// answered.
//
// Messages are one line each way (at most 64 bytes out, 512 back). The answer comes from the handler of the
// running instance.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace tavik {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary,    // this process is the instance; it serves later launches
        Secondary,  // another instance runs (or this launch may not become one); answered() or failed() follows
    };

    explicit SingleInstance(const QString &directory, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The user's private runtime folder.
    static QString defaultDirectory();

    // The running instance's answer to each message.
    void setHandler(std::function<QByteArray(const QByteArray &message)> handler) { m_handler = std::move(handler); }
    // How long a later launch keeps trying to reach a starting instance (2 s), and waits for its
    // answer (1 s).
    void setTimeouts(int connectMs, int answerMs);

    // Claims the instance. When another one runs, `message` goes to it. With `mayServe` false this
    // launch never becomes the instance: it only tries to reach a running one.
    Role start(const QByteArray &message, bool mayServe = true);

    QString socketPath() const;

Q_SIGNALS:
    void answered(const QByteArray &reply);
    void failed(const QString &reason);

private:
    void serve();
    void onConnection();
    void attempt();
    void finish(const QByteArray *reply, const QString &reason);

    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    std::function<QByteArray(const QByteArray &)> m_handler;
    QByteArray m_message;
    QDeadlineTimer m_connectDeadline;
    int m_connectMs = 2000;
    int m_answerMs = 1000;
    bool m_finished = false;
};

}  // namespace tavik
