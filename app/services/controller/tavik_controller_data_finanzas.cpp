// The owner's finances on the service: the month summary, period reports, the history, the
// settings, and the changes to movements, budget and settings.

#include "services/controller/tavik_controller.h"
#include "services/controller/tavik_controller_data_common.h"

#include "models/record_reading.h"

namespace tavik {

void TavikController::fetchFinanzas(QObject *context, Done done)
{
    // Neither a loading flag nor a held value is given, so every 200 answer is read again, even
    // with unchanged bytes. Listeners are still notified when the request starts and when its
    // result is kept.
    _fetchState(
        QStringLiteral("/finanzas/resumen"), nullptr, QStringLiteral("tavik_controller: error fetching finanzas "),
        [](const Json &body) { return FinResumen::fromJson(body); },
        [this](std::optional<FinResumen> resumen) {
            // Without this test a failed request would replace the summary on show with nothing.
            if (resumen)
                _finResumen = std::move(resumen);
        },
        nullptr, context, std::move(done));
}

// The report goes to the caller alone and nothing of it is kept in the controller. The caller gets
// nothing when there is no device, when the request fails, on a status other than 200 or when the
// body can't be read.
void TavikController::fetchFinPeriodo(const QString &p, qint64 off, QObject *context,
                                      std::function<void(const std::optional<FinPeriodo> &)> done)
{
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest([finish]() { finish(std::nullopt); });
    if (id.isEmpty())
        return;
    const QueryItems query{{QStringLiteral("device"), id},
                           {QStringLiteral("p"), p},
                           {QStringLiteral("off"), QString::number(off)}};
    // A period can list thousands of movements: read like the lists, off this thread when long.
    _http->get(_http->endpoint(QStringLiteral("/finanzas/periodo"), query), this,
               data::handler([this, finish](const HttpResponse &r) {
                   // A body of kLecturaAparteBytes or more may be parsed on another thread, so the
                   // reader captures nothing of the controller. The result comes back to this
                   // thread before finish runs, and is dropped if the controller is gone by then.
                   _leerRespuesta(r, QStringLiteral("tavik_controller: finanzas periodo "),
                                  [](const Json &body) { return FinPeriodo::fromJson(body); }, finish);
               }));
}

// The caller gets an empty list both when there are no months and when the request or the reading
// failed; the two can't be told apart here.
void TavikController::fetchFinHistorico(QObject *context, std::function<void(const QList<FinMesHist> &)> done)
{
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest([finish]() { finish({}); });
    if (id.isEmpty())
        return;
    const QueryItems query{{QStringLiteral("device"), id}, {QStringLiteral("meses"), QStringLiteral("12")}};
    data::getObject(
        *_http, this, _http->endpoint(QStringLiteral("/finanzas/historico"), query),
        QStringLiteral("tavik_controller: finanzas historico "),
        [](const Json &body) { return reading::objectsOf<FinMesHist>(body, "meses", &FinMesHist::fromJson); },
        [finish](const std::optional<QList<FinMesHist>> &meses) { finish(meses.value_or(QList<FinMesHist>{})); });
}

void TavikController::fetchFinConfig(QObject *context, std::function<void(const std::optional<FinConfig> &)> done)
{
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest([finish]() { finish(std::nullopt); });
    if (id.isEmpty())
        return;
    data::getObject(*_http, this, _http->endpoint(QStringLiteral("/finanzas/config"), {{QStringLiteral("device"), id}}),
                    QStringLiteral("tavik_controller: finanzas config "),
                    [](const Json &body) { return FinConfig::fromJson(body); },
                    [this, finish](const std::optional<FinConfig> &config) {
                        // Stored before finish runs, so a caller that looks at the controller from
                        // its completion finds the new settings. After a failure the held settings
                        // stay, while the caller is given nothing rather than those.
                        if (config)
                            _finConfig = config;
                        finish(config);
                    });
}

// The common way out for the finance changes: post, then fetch the summary again after a 200
// answer, then answer true. The path becomes part of the log line, as in "tavik_controller:
// finanzas /finanzas/delete " followed by the error.
void TavikController::_finPost(const QString &path, const Json &fields, QObject *context, FlagDone done)
{
    _postChange(path, fields, QStringLiteral("tavik_controller: finanzas ") + path + QLatin1Char(' '),
                &TavikController::fetchFinanzas, context, std::move(done));
}

void TavikController::addMovimiento(const QString &tipo, qint64 monto, const QString &categoria,
                                    const QString &descripcion, const QDateTime &fecha, QObject *context,
                                    FlagDone done)
{
    // The date goes as whole seconds since the epoch, whatever its time zone: 1970-01-02 00:00 UTC
    // is sent as 86400.
    const Json fields = {{"tipo", json::toStd(tipo)},
                         {"monto", monto},
                         {"categoria", json::toStd(categoria)},
                         {"descripcion", json::toStd(descripcion)},
                         {"ts", fecha.toSecsSinceEpoch()}};
    _finPost(QStringLiteral("/finanzas"), fields, context, std::move(done));
}

// The whole record is sent, not only what changed, so the caller must pass the untouched fields
// with their current values. The ts goes out as held, with no conversion.
void TavikController::editMovimiento(const Movimiento &movimiento, QObject *context, FlagDone done)
{
    const Json fields = {{"id", json::toStd(movimiento.id)},
                         {"tipo", json::toStd(movimiento.tipo)},
                         {"monto", movimiento.monto},
                         {"categoria", json::toStd(movimiento.categoria)},
                         {"descripcion", json::toStd(movimiento.descripcion)},
                         {"ts", movimiento.ts}};
    _finPost(QStringLiteral("/finanzas/editar"), fields, context, std::move(done));
}

void TavikController::deleteMovimiento(const QString &movimientoId, QObject *context, FlagDone done)
{
    _finPost(QStringLiteral("/finanzas/delete"), {{"id", json::toStd(movimientoId)}}, context, std::move(done));
}

void TavikController::setPresupuesto(qint64 monto, QObject *context, FlagDone done)
{
    _finPost(QStringLiteral("/finanzas/presupuesto"), {{"monto", monto}}, context, std::move(done));
}

void TavikController::saveFinConfig(const FinConfig &config, QObject *context, FlagDone done)
{
    auto finish = data::reply(context, std::move(done));
    // The context is null on purpose, since finish already guards the caller. Given the real
    // context, this step would be skipped once the caller's object was gone, and the settings
    // would not be read again after the save.
    _finPost(QStringLiteral("/finanzas/config"), config.toJson(), nullptr, [this, finish](bool ok) {
        if (!ok) {
            finish(false);
            return;
        }
        // The order is save, summary, settings, answer. True means that the save was accepted: a
        // failed read here is ignored and leaves the former settings held.
        fetchFinConfig(nullptr, [finish](const std::optional<FinConfig> &) { finish(true); });
    });
}

}  // namespace tavik
