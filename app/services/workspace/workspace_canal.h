#pragma once

// The app's wrapper for calls on the host channel "tavik/workspace". A call answers the host's
// value, or nothing when there is no answer: a platform error (logged as "WS canal <method>:
// <message>"), a channel or method the host does not serve, a null value, or a registry that
// is gone. The answer always comes on a later turn of the event loop.

#include "app_export.h"
#include "engine/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace tavik {

class TAVIK_APP_EXPORT CanalWorkspace {
public:
    using Respuesta = std::function<void(const std::optional<QVariant> &answer)>;

    CanalWorkspace() = default;
    explicit CanalWorkspace(engine::ChannelRegistry *registry);

    engine::ChannelRegistry *registry() const { return m_registry; }

    // Calls `method` with `arguments` (a map, or an invalid QVariant for none). `done` runs once,
    // on a later turn of the event loop, and only while `context` (when given) lives.
    void invocarCanal(const QString &method, const QVariant &arguments, QObject *context, Respuesta done) const;

private:
    QPointer<engine::ChannelRegistry> m_registry;
};

}  // namespace tavik
