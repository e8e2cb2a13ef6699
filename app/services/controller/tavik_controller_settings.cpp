// The robot's city and news country, kept in the app's settings and on the service.

#include "services/controller/tavik_controller.h"

#include "models/record_reading.h"
#include "services/link/tavik_device.h"
#include "services/http/tavik_http.h"
#include "utils/context_guard.h"
#include "utils/log.h"
#include "utils/unhandled.h"

#include <QTimer>

#include <exception>

namespace tavik {

namespace {

// HttpBody::json names the same type; send() adds the body's type only when no Content-Type is
// given, so the header goes out once.
const Headers kJsonHeaders{{"Content-Type", "application/json"}};

}  // namespace

// Changes the local settings first, then posts them. done gets nullopt only after a 200; every
// other outcome brings a text to show.
void TavikController::guardarCiudadEnServidor(const QString &city, QObject *context, MessageDone done)
{
    // Guards only the delivery of the message. The request below runs with this as its context, so
    // an answer still updates the settings after the caller is gone.
    const ContextGuard caller(context);
    auto answer = [this, caller, done](const std::optional<QString> &message) {
        if (!done)
            return;
        // Even the early returns answer on a later turn of the event loop, so done never runs
        // inside this call. With this as the timer's context, a destroyed controller delivers
        // nothing.
        QTimer::singleShot(0, this, [caller, done, message]() {
            if (!caller.alive())
                return;
            guarded([&]() { done(message); });
        });
    };

    const QString c = city.trimmed();
    try {
        // The city stays in the app whatever the service answers.
        _proactivity = _proactivity.copyWith({.city = c});
        // Comes after the assignment, so whoever is notified already finds the new city.
        _notify();
        _handSettingsToLink();
        _persist();

        const QString id = deviceId();
        // The request names the robot by this id; without one there is nothing to post and the
        // city stays local.
        if (id.isEmpty()) {
            answer(QStringLiteral("Guardada en la app. Tavik no está vinculado, así que el clima no va a "
                                  "funcionar hasta que se conecte."));
            return;
        }
        if (!_http) {
            answer(QStringLiteral("Guardada en la app, pero no llegó al servidor. Revisa la conexión."));
            return;
        }

        Json body = Json::object();
        body["device"] = json::toStd(id);
        // The country goes along as it stands locally, even when empty.
        body["country"] = json::toStd(_proactivity.country);
        body["city"] = json::toStd(c);
        _http->post(_http->endpoint(QStringLiteral("/device/config")), kJsonHeaders, HttpBody::json(body), this,
                    [this, c, answer](const HttpResponse &r) {
                        // Must precede the status checks: without an answer the status is 0, which
                        // would otherwise be reported as "servidor código 0".
                        if (!r.answered()) {
                            logDebug(QStringLiteral("tavik_controller: error guardando ciudad ") + r.error);
                            answer(QStringLiteral(
                                "Guardada en la app, pero no llegó al servidor. Revisa la conexión."));
                            return;
                        }
                        // A refused city is not rolled back; the typed one remains in the
                        // settings.
                        if (r.status == 400) {
                            answer(QStringLiteral("No encontré esa ciudad en el servidor. Revisa cómo está escrita."));
                            return;
                        }
                        // Any other status is passed on in the text: a 503 gives "servidor código
                        // 503".
                        if (r.status != 200) {
                            answer(QStringLiteral("Guardada en Tavik (servidor código %1).").arg(r.status));
                            return;
                        }
                        // The service may keep the name in another form (accents added ...).
                        try {
                            const Json obj = json::parseObject(r.body);
                            const QString kept = json::text(obj, "city").trimmed();
                            // Typed "Malaga" and answered "Málaga" differ, so the answer replaces
                            // it and is stored. An empty or equal name causes no second write or
                            // notification.
                            if (!kept.isEmpty() && kept != c) {
                                _proactivity = _proactivity.copyWith({.city = kept});
                                _persist();
                                _notify();
                            }
                        } catch (const std::exception &) {
                            // An answer that cannot be read leaves the typed city.
                        }
                        // Reached with an unreadable body too: the 200 alone counts as success.
                        answer(std::nullopt);
                    });
    } catch (const std::exception &e) {
        logDebug(QStringLiteral("tavik_controller: error guardando ciudad ") + QString::fromUtf8(e.what()));
        answer(QStringLiteral("Guardada en la app, pero no llegó al servidor. Revisa la conexión."));
    }
}

// Same local-then-service order as the city, but without a callback: a request that gets no answer
// is only logged.
void TavikController::setCountry(const QString &country)
{
    try {
        _proactivity = _proactivity.copyWith({.country = country});
        _notify();
        _handSettingsToLink();
        _persist();

        const QString id = deviceId();
        if (id.isEmpty() || !_http)
            return;
        Json body = Json::object();
        body["device"] = json::toStd(id);
        body["country"] = json::toStd(country);
        // An empty city is left out of the body, so changing the country never sends a blank one.
        if (!_proactivity.city.isEmpty())
            body["city"] = json::toStd(_proactivity.city);
        _http->post(_http->endpoint(QStringLiteral("/device/config")), kJsonHeaders, HttpBody::json(body), this,
                    [](const HttpResponse &r) {
                        if (!r.answered())
                            logDebug(QStringLiteral("tavik_controller: error setting country ") + r.error);
                    });
    } catch (const std::exception &e) {
        logDebug(QStringLiteral("tavik_controller: error setting country ") + QString::fromUtf8(e.what()));
    }
}

// Merges the service's city and country into the local settings; on any failure these stay as they
// are.
void TavikController::_fetchConfigServidor()
{
    const QString id = deviceId();
    if (id.isEmpty() || !_http)
        return;
    // Captures nothing, so the copy held by the callback stays valid after this function returns.
    const auto fail = [](const QString &error) {
        logDebug(QStringLiteral("tavik_controller: no pude leer la config del server: ") + error);
    };
    try {
        // endpoint() percent-encodes the id: "a&b" becomes device=a%26b and cannot split into two
        // parameters.
        const QUrl url = _http->endpoint(QStringLiteral("/device/config"), {{QStringLiteral("device"), id}});
        _http->get(
            url, this,
            [this, fail](const HttpResponse &r) {
                if (!r.answered()) {
                    fail(r.error);
                    return;
                }
                if (r.status != 200)
                    return;
                try {
                    const Json obj = json::parseObject(r.body);
                    if (!reading::onlyTrue(obj, "ok"))
                        return;
                    const QString city = json::text(obj, "city").trimmed();
                    const QString country = json::text(obj, "country").trimmed();
                    // With both empty there is nothing to merge, so no write or notification. With
                    // "Lima" and an empty country, a local "PE" gives Lima and PE.
                    if (city.isEmpty() && country.isEmpty())
                        return;
                    // Applied over the settings of this moment: what the service leaves empty
                    // keeps its local value.
                    _proactivity = _proactivity.copyWith({
                        .city = city.isEmpty() ? _proactivity.city : city,
                        .country = country.isEmpty() ? _proactivity.country : country,
                    });
                    _persist();
                    _notify();
                } catch (const std::exception &e) {
                    fail(QString::fromUtf8(e.what()));
                }
            },
            _timing.configBound);
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }
}

}  // namespace tavik
