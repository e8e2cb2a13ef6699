#pragma once

// The host side of "tavik/workspace" for app-side tests: records every call (method and
// arguments) and answers each method from what the test set (a fixed reply or a handler);
// a method with no answer set gets "not implemented", as on a host that does not serve it.

#include "engine/method_channel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace tavik::testing {

class FakeWorkspaceCanal : public QObject {
public:
    struct Call {
        QString method;
        QVariant arguments;
    };

    explicit FakeWorkspaceCanal(engine::ChannelRegistry &registry);
    ~FakeWorkspaceCanal() override;

    // The reply of every call of `method` from now on.
    void answer(const QString &method, const engine::MethodReply &reply) { m_replies.insert(method, reply); }
    void answerValue(const QString &method, const QVariant &value) { answer(method, engine::MethodReply::success(value)); }
    // Decides the reply of `method` per call.
    void answerWith(const QString &method, std::function<engine::MethodReply(const QVariant &arguments)> handler)
    {
        m_handlers.insert(method, std::move(handler));
    }

    const QList<Call> &calls() const { return m_calls; }
    QStringList methods() const;
    QList<Call> callsOf(const QString &method) const;
    void clear() { m_calls.clear(); }

private:
    engine::ChannelRegistry &m_registry;
    QList<Call> m_calls;
    QHash<QString, engine::MethodReply> m_replies;
    QHash<QString, std::function<engine::MethodReply(const QVariant &)>> m_handlers;
};

}  // namespace tavik::testing
