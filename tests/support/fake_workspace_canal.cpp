/*
 * Holds the handler of the workspace channel from construction to destruction. A call is recorded
 * first, then answered by the method's handler, else by its fixed reply, else with "not
 * implemented".
 */
#include "tests/support/fake_workspace_canal.h"

#include "engine/host_context.h"

#include <QPointer>

namespace tavik::testing {

FakeWorkspaceCanal::FakeWorkspaceCanal(engine::ChannelRegistry &registry)
    : m_registry(registry)
{
    // The QPointer turns null once this object is gone, so a late call gets a reply instead of
    // touching dead members.
    QPointer<FakeWorkspaceCanal> self(this);
    registry.setHandler(engine::kWorkspaceChannel,
                        [self](const QString &method, const QVariant &arguments, engine::ReplyCallback reply) {
                            if (self.isNull()) {
                                reply(engine::MethodReply::notImplemented());
                                return;
                            }
                            self->m_calls.append(Call{method, arguments});
                            // A handler wins over a fixed reply for the same method, even when
                            // answer() was called after answerWith().
                            if (const auto h = self->m_handlers.constFind(method); h != self->m_handlers.constEnd()) {
                                reply((*h)(arguments));
                                return;
                            }
                            reply(self->m_replies.value(method, engine::MethodReply::notImplemented()));
                        });
}

FakeWorkspaceCanal::~FakeWorkspaceCanal()
{
    m_registry.removeHandler(engine::kWorkspaceChannel);
}

QStringList FakeWorkspaceCanal::methods() const
{
    QStringList out;
    for (const Call &c : m_calls)
        out.append(c.method);
    return out;
}

QList<FakeWorkspaceCanal::Call> FakeWorkspaceCanal::callsOf(const QString &method) const
{
    QList<Call> out;
    for (const Call &c : m_calls)
        if (c.method == method)
            out.append(c);
    return out;
}

}  // namespace tavik::testing
