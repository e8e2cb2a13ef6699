#pragma once

// The host side of the channel "tavik/workspace" for app-side tests: a ChannelRegistry whose
// handler records every call (method and arguments) and answers from what the test set per
// method — a value, a queue of values, or "not implemented" when nothing is set. Replies reach
// the caller on a later turn, as the registry delivers them.

#include "engine/method_channel.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <deque>

namespace tavik::testing {

class FakeWorkspaceHost {
public:
    FakeWorkspaceHost();

    engine::ChannelRegistry *registry() { return &m_registry; }

    // Every later call of `method` answers `value` (until a queued answer is due).
    void answer(const QString &method, const QVariant &value) { m_fixed.insert(method, value); }
    // The next call of `method` answers `value`; queued answers come first, in order.
    void enqueue(const QString &method, const QVariant &value) { m_queued[method].push_back(value); }
    // Calls of `method` with argument "bundle" = `bundle` answer `value`.
    void answerForBundle(const QString &method, const QString &bundle, const QVariant &value)
    {
        m_byBundle.insert(method + QLatin1Char('|') + bundle, value);
    }

    struct Call {
        QString method;
        QVariantMap arguments;
    };
    const QList<Call> &calls() const { return m_calls; }
    QStringList methods() const;
    void clear() { m_calls.clear(); }

private:
    engine::ChannelRegistry m_registry;
    QList<Call> m_calls;
    QHash<QString, QVariant> m_fixed;
    QHash<QString, QVariant> m_byBundle;
    QHash<QString, std::deque<QVariant>> m_queued;
};

}  // namespace tavik::testing
