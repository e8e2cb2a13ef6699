/*
 * Asks the service for a robot's linked calendar accounts and requests the unlinking of one. Both
 * calls build an endpoint through the HTTP client, send the request and reduce the response to a
 * plain value for the callback. When the client is gone, later delivers the failure value on
 * another turn, so callers see an asynchronous answer on that path too.
 */
#include "services/calendar/gcal_link_service.h"

#include "services/http/tavik_http.h"
#include "utils/json.h"

#include <QTimer>

namespace tavik {

namespace {

// Runs `f` on a later turn while `context` exists (the answer without a client).
void later(QObject *context, std::function<void()> f)
{
    QPointer<QObject> guard(context);
    // Remembered separately because a null guard alone cannot tell a caller that passed no context
    // from one whose context has been destroyed.
    const bool hasContext = context != nullptr;
    QTimer::singleShot(0, [guard, hasContext, f = std::move(f)] {
        if (hasContext && guard.isNull())
            return;
        f();
    });
}

}  // namespace

QStringList GCalLinkService::cuentasDe(const QByteArray &body)
{
    const auto parsed = json::tryParse(body);
    if (!parsed || !parsed->is_object())
        return {};
    const auto it = parsed->find("accounts");
    if (it == parsed->end() || it->is_null())
        return {};
    if (!it->is_array())
        return {};
    QStringList out;
    for (const Json &item : *it) {
        // Items of other types are skipped, so ["a", 5, "b"] gives "a" and "b".
        if (item.is_string())
            out.append(json::fromStd(item.get<std::string>()));
    }
    return out;
}

void GCalLinkService::accounts(const QString &device, const QString &prov, QObject *context,
                               std::function<void(const QStringList &)> done) const
{
    if (!done)
        done = [](const QStringList &) {};
    if (m_http.isNull()) {
        later(context, [done] { done({}); });
        return;
    }
    QueryItems query{{QStringLiteral("device"), device}};
    if (!prov.isEmpty())
        query.append({QStringLiteral("prov"), prov});
    const QUrl url = m_http->endpoint(QStringLiteral("/gcal/accounts"), query);
    m_http->get(url, context, [done](const HttpResponse &r) {
        // A failed request and a robot without accounts both give an empty list, so the caller
        // cannot tell them apart.
        if (!r.ok()) {
            done({});
            return;
        }
        done(cuentasDe(r.body));
    });
}

void GCalLinkService::unlinkAccount(const QString &device, const QString &email, QObject *context,
                                    std::function<void(bool)> done) const
{
    if (!done)
        done = [](bool) {};
    if (m_http.isNull()) {
        later(context, [done] { done(false); });
        return;
    }
    const QUrl url = m_http->endpoint(QStringLiteral("/gcal/unlink"));
    const HttpBody body = HttpBody::form({{QStringLiteral("device"), device}, {QStringLiteral("email"), email}});
    // The response body is not read; the status alone decides the answer.
    m_http->post(url, {}, body, context, [done](const HttpResponse &r) { done(r.ok()); });
}

}  // namespace tavik
