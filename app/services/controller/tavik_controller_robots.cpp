// The robots that have reported themselves to this app, kept under "pairedTaviks", and the group
// the service is told they form once there are two or more.

#include "services/controller/tavik_controller.h"

#include "services/http/tavik_http.h"
#include "utils/json.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <algorithm>
#include <exception>

namespace tavik {

namespace {

const QString kPairedTaviks = QStringLiteral("pairedTaviks");

}  // namespace

void TavikController::_loadPairedTaviks(Preferences &store)
{
    // The cleaned list is not written back here; it reaches the store with the next change.
    _pairedTaviks = PairedTavik::listFromStored(store.string(kPairedTaviks, QString()));
}

void TavikController::_rememberPairedTavik(const QString &id, const QString &nombre,
                                           const std::optional<QString> &remoteId)
{
    if (!PairedTavik::idValido(id))
        return;
    auto it = std::find_if(_pairedTaviks.begin(), _pairedTaviks.end(),
                           [&id](const PairedTavik &p) { return p.id == id; });
    if (it == _pairedTaviks.end()) {
        _pairedTaviks.append(PairedTavik{id, nombre, remoteId});
    } else {
        const std::optional<QString> newRemote = remoteId ? remoteId : it->remoteId;
        if (it->nombre == nombre && it->remoteId == newRemote)
            return;  // nothing new: no write, no request, no notification
        *it = PairedTavik{id, nombre, newRemote};
    }
    _persistPairedTaviks();
    _notify();
}

void TavikController::_persistPairedTaviks()
{
    // Statuses may come before loading opened the store; the list is stored all the same.
    Preferences *store = _prefs ? _prefs : _store;
    if (store)
        store->setString(kPairedTaviks, PairedTavik::listToStored(_pairedTaviks));
    _sincronizarGrupo();
}

void TavikController::_sincronizarGrupo()
{
    QStringList ids;
    for (const auto &p : std::as_const(_pairedTaviks))
        ids.append(p.id);
    if (ids.size() < 2 || !_http)
        return;
    try {
        Json devices = Json::array();
        for (const auto &id : std::as_const(ids))
            devices.push_back(json::toStd(id));
        Json body = Json::object();
        body["devices"] = devices;
        _http->post(_http->endpoint(QStringLiteral("/grupo")), {{"Content-Type", "application/json"}},
                    HttpBody::json(body), this, [](const HttpResponse &r) {
                        if (!r.answered())
                            logDebug(QStringLiteral("tavik_controller: grupo ") + r.error);
                    });
    } catch (const std::exception &e) {
        logDebug(QStringLiteral("tavik_controller: grupo ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace tavik
