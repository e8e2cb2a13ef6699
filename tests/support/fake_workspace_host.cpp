/*
 * Serves the workspace channel from three stores, tried in order: the method's queue, its answer
 * for the bundle, its fixed answer. With A and B queued and C fixed, four calls get A, B, C, C.
 */
#include "fake_workspace_host.h"

#include "engine/host_context.h"

namespace tavik::testing {

FakeWorkspaceHost::FakeWorkspaceHost()
{
    m_registry.setHandler(engine::kWorkspaceChannel,
                          [this](const QString &method, const QVariant &arguments, engine::ReplyCallback reply) {
                              // Arguments that are not a map become an empty one, and the call is
                              // still recorded.
                              const QVariantMap args = arguments.toMap();
                              m_calls.append({method, args});
                              auto &queue = m_queued[method];
                              if (!queue.empty()) {
                                  const QVariant v = queue.front();
                                  queue.pop_front();
                                  reply(engine::MethodReply::success(v));
                                  return;
                              }
                              // Must be joined just as answerForBundle() joins it. A call without
                              // "bundle" looks up the method followed by a bare "|".
                              const QString key = method + QLatin1Char('|') + args.value(QStringLiteral("bundle")).toString();
                              if (m_byBundle.contains(key)) {
                                  reply(engine::MethodReply::success(m_byBundle.value(key)));
                                  return;
                              }
                              if (m_fixed.contains(method)) {
                                  reply(engine::MethodReply::success(m_fixed.value(method)));
                                  return;
                              }
                              reply(engine::MethodReply::notImplemented());
                          });
}

QStringList FakeWorkspaceHost::methods() const
{
    QStringList out;
    for (const Call &c : m_calls)
        out << c.method;
    return out;
}

}  // namespace tavik::testing
