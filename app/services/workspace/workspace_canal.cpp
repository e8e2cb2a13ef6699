/*
 * Turns one call to the host into a single answer, a value or nothing, sent back through the event
 * loop. invocarCanal wraps the caller's function so that it can fire one time, then gives it to
 * the channel; platform errors, null values and exceptions all end as an empty answer.
 * noAnswerLater covers the cases where the channel itself will not reply.
 */
#include "services/workspace/workspace_canal.h"

#include "engine/host_context.h"
#include "engine/method_channel.h"
#include "utils/context_guard.h"
#include "utils/log.h"
#include "utils/unhandled.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>

namespace tavik {

namespace {

// Delivers "no answer" on a later turn, as the channel itself would.
void noAnswerLater(QObject *context, const CanalWorkspace::Respuesta &done)
{
    // Without a context the application object carries the queued call; with one, Qt drops the
    // call if the context is destroyed first.
    const ContextGuard caller(context);
    QObject *anchor = context ? context : QCoreApplication::instance();
    if (!anchor || !done)
        return;
    QMetaObject::invokeMethod(
        anchor,
        [caller, done]() {
            if (!caller.alive())
                return;
            guarded([&] { done(std::nullopt); });
        },
        Qt::QueuedConnection);
}

}  // namespace

CanalWorkspace::CanalWorkspace(engine::ChannelRegistry *registry)
    : m_registry(registry)
{
}

void CanalWorkspace::invocarCanal(const QString &method, const QVariant &arguments, QObject *context,
                                  Respuesta done) const
{
    if (m_registry.isNull()) {
        noAnswerLater(context, done);
        return;
    }
    // Exactly one answer, whichever way it comes.
    auto answered = std::make_shared<bool>(false);
    Respuesta once = [answered, done](const std::optional<QVariant> &answer) {
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(answer);
    };
    auto onReply = [method, once](const engine::MethodReply &reply) {
        std::optional<QVariant> answer;
        // A reply that is neither success nor error leaves the answer empty too, without a log
        // line.
        if (reply.isSuccess()) {
            if (!reply.value.isNull())
                answer = reply.value;
        } else if (reply.isError()) {
            logDebug(QStringLiteral("WS canal ") + method + QStringLiteral(": ") + reply.message);
        }
        guarded([&] { once(answer); });
    };
    try {
        const engine::MethodChannel channel(engine::kWorkspaceChannel, m_registry.data());
        channel.invokeMethod(method, arguments, onReply, context);
    } catch (const std::exception &e) {
        // A host handler that throws is a fault of the host; the caller reads it as no answer.
        reportUnhandled(e);
        // Passes `once`, not `done`: a handler may have replied before it threw, and the shared
        // flag then swallows this second answer.
        noAnswerLater(context, once);
    } catch (...) {
        reportUnhandled(QStringLiteral("unknown error"));
        noAnswerLater(context, once);
    }
}

}  // namespace tavik
