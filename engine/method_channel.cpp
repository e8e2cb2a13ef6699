/*
 * Routes named calls to the one handler registered per channel and brings the reply back through
 * the event loop. MethodChannel is a thin front that binds a name to a ChannelRegistry it does not
 * own. The registry converts the arguments, looks up the handler and gives it a reply function
 * that converts a successful result as well. Failures found before a handler runs go through that
 * same reply function.
 */
#include "engine/method_channel.h"

#include "engine/codec.h"

#include <QMetaObject>

#include <memory>

namespace engine {

MethodReply MethodReply::success(const QVariant &value)
{
    MethodReply r;
    r.kind = Kind::Success;
    r.value = value;
    return r;
}

MethodReply MethodReply::error(const QString &code, const QString &message, const QVariant &details)
{
    MethodReply r;
    r.kind = Kind::Error;
    r.code = code;
    r.message = message;
    r.details = details;
    return r;
}

MethodReply MethodReply::notImplemented()
{
    // A default reply already has the NotImplemented kind.
    return MethodReply();
}

ChannelRegistry::ChannelRegistry(QObject *parent)
    : QObject(parent)
{
}

// A channel holds one handler: a new one replaces the old, and an empty function unregisters the
// channel.
void ChannelRegistry::setHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

void ChannelRegistry::removeHandler(const QString &channel)
{
    m_handlers.remove(channel);
}

bool ChannelRegistry::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

void ChannelRegistry::send(const QString &channel, const QString &method, const QVariant &arguments,
                           ReplyCallback callback, QObject *context)
{
    // A null guard alone could mean that no context was given or that it has been destroyed; only
    // the second may drop the reply.
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    // Shared because copying a std::function copies its captures: the handler's copies of deliver
    // must all see the same flag for a second answer to be ignored.
    auto answered = std::make_shared<bool>(false);
    // Every reply is delivered through the queue: never re-entrantly, at most once, and only
    // while the caller's context lives.
    ReplyCallback deliver = [this, guard, hasContext, answered, callback = std::move(callback)](const MethodReply &reply) {
        if (*answered)
            return;
        *answered = true;
        MethodReply copy = reply;
        if (copy.isSuccess()) {
            auto value = toCodecValue(copy.value);
            // A success holding, say, a QRect reaches the caller as an error instead.
            copy = value ? MethodReply::success(*value)
                         : MethodReply::error(QStringLiteral("invalid-result"),
                                              QStringLiteral("The handler answered a value the codec cannot carry."));
        }
        // The call is posted to the registry, so replies still queued when it is destroyed are
        // dropped with it.
        QMetaObject::invokeMethod(
            this,
            [guard, hasContext, callback, copy]() {
                // Tested when the queued call runs, since the context can die after the reply was
                // posted.
                if (hasContext && guard.isNull())
                    return;
                if (callback)
                    callback(copy);
            },
            Qt::QueuedConnection);
    };

    const auto args = toCodecValue(arguments);
    if (!args) {
        deliver(MethodReply::error(QStringLiteral("invalid-arguments"),
                                   QStringLiteral("The arguments hold a value the codec cannot carry.")));
        return;
    }
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd()) {
        deliver(MethodReply::notImplemented());
        return;
    }
    // Copy the handler: it may replace itself while running.
    const MethodHandler handler = it.value();
    // The handler runs inside send, so slow work in it holds up the caller; it may keep deliver
    // and answer later.
    handler(method, *args, deliver);
}

MethodChannel::MethodChannel(QString name, ChannelRegistry *registry)
    : m_name(std::move(name))
    , m_registry(registry)
{
}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments, ReplyCallback callback,
                                 QObject *context) const
{
    if (m_registry.isNull()) {
        // No registry any more: the process is going down; nobody is left to answer.
        return;
    }
    m_registry->send(m_name, method, arguments, std::move(callback), context);
}

void MethodChannel::setMethodCallHandler(MethodHandler handler) const
{
    if (!m_registry.isNull())
        m_registry->setHandler(m_name, std::move(handler));
}

}  // namespace engine
