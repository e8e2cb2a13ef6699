#include "services/notifications/notification_service.h"

#include "services/http/tavik_http.h"
#include "utils/json.h"
#include "utils/preferences.h"

#include <QSet>

namespace tavik {

namespace {

QStringList withoutRepeats(const QStringList &ids)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

}  // namespace

NotificationService::NotificationService(TavikHttp *http, Preferences *store, NotificationServiceTiming timing,
                                         QObject *parent)
    : QObject(parent), _http(http), _store(store), _timing(timing), _catalogo(NotificationCatalog::builtIn())
{
    // A stored list (even an empty one) is the owner's choice. No key, or a value that is not a
    // list, means no choice yet: the defaults apply and are stored at once.
    const auto stored = _store ? _store->stringList(kPrefKey) : std::nullopt;
    if (stored) {
        _activas = withoutRepeats(*stored);
    } else {
        _activas = _catalogo.defaultEnabledIds();
        _saveEnabledApps();
    }
    _fetchCatalog();
}

NotificationService::~NotificationService() = default;

void NotificationService::toggleApp(const QString &id, bool on)
{
    if (on) {
        if (!_activas.contains(id))
            _activas.append(id);
    } else {
        _activas.removeAll(id);
    }
    _saveEnabledApps();
    Q_EMIT changed();
}

void NotificationService::setAll(bool on)
{
    _activas = on ? _catalogo.allIds() : QStringList();
    _saveEnabledApps();
    Q_EMIT changed();
}

void NotificationService::_saveEnabledApps()
{
    if (_store)
        _store->setStringList(kPrefKey, _activas);
}

void NotificationService::_fetchCatalog()
{
    if (!_http)
        return;
    HttpRequest request;
    request.method = "GET";
    request.url = _http->endpoint(kCatalogPath);
    request.timeout = _timing.catalogBound;
    request.withPairingTokens = false;
    _http->send(request, this, [this](const HttpResponse &response) {
        // Any failure keeps the catalogue in use, silently.
        if (!response.ok())
            return;
        try {
            const NotificationCatalog published = NotificationCatalog::fromJson(json::parseObject(response.body));
            _catalogo = published;
            Q_EMIT changed();
        } catch (const std::exception &) {
        }
    });
}

}  // namespace tavik
