#pragma once

// Method channels: named, asynchronous calls between the app and the host. A call carries a
// method name and a codec value; its reply is a success value, an error (code, message,
// details) or "not implemented". Replies always reach the caller on a later turn of the event
// loop, never from inside invokeMethod.

#include "engine/engine_export.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace engine {

struct TAVIK_ENGINE_EXPORT MethodReply {
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    QVariant value;     // Success
    QString code;       // Error
    QString message;    // Error
    QVariant details;   // Error

    static MethodReply success(const QVariant &value = {});
    static MethodReply error(const QString &code, const QString &message = {}, const QVariant &details = {});
    static MethodReply notImplemented();

    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }
};

using ReplyCallback = std::function<void(const MethodReply &)>;

// A handler answers each call exactly once through `reply`, now or later.
using MethodHandler = std::function<void(const QString &method, const QVariant &arguments, ReplyCallback reply)>;

// Maps channel names to handlers. A channel with no handler answers "not implemented".
class TAVIK_ENGINE_EXPORT ChannelRegistry : public QObject {
    Q_OBJECT
public:
    explicit ChannelRegistry(QObject *parent = nullptr);

    void setHandler(const QString &channel, MethodHandler handler);
    void removeHandler(const QString &channel);
    bool hasHandler(const QString &channel) const;

    // Sends one call. Arguments that the codec cannot carry are answered with the error
    // "invalid-arguments". `callback` runs on a later turn of the event loop, and only while
    // `context` (when given) still exists.
    void send(const QString &channel, const QString &method, const QVariant &arguments,
              ReplyCallback callback, QObject *context = nullptr);

private:
    QHash<QString, MethodHandler> m_handlers;
};

class TAVIK_ENGINE_EXPORT MethodChannel {
public:
    MethodChannel(QString name, ChannelRegistry *registry);

    const QString &name() const { return m_name; }

    void invokeMethod(const QString &method, const QVariant &arguments, ReplyCallback callback,
                      QObject *context = nullptr) const;

    // Installs the handler that serves this channel (the host side).
    void setMethodCallHandler(MethodHandler handler) const;

private:
    QString m_name;
    QPointer<ChannelRegistry> m_registry;
};

}  // namespace engine
