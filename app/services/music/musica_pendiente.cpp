/*
 * Asks the service's /musica/pendiente endpoint about one device id and hands any link it returns
 * to the music service. Control starts in iniciar, which ties revisar to the foreground signal and
 * calls it once; revisar then either reschedules itself for lack of an id or sends a GET whose
 * callback reads the JSON and emits revisado.
 */
#include "services/music/musica_pendiente.h"

#include "app_context.h"
#include "services/http/tavik_http.h"
#include "services/music/musica_service.h"
#include "utils/json.h"
#include "utils/log.h"

#include <QTimer>

namespace tavik {

MusicaPendiente::MusicaPendiente(MusicaService &musica, TavikHttp &http, DeviceId deviceId, ChequeoTiming timing,
                                 QObject *parent)
    : QObject(parent), m_musica(musica), m_http(http), m_deviceId(std::move(deviceId)), m_timing(timing)
{
}

void MusicaPendiente::iniciar(AppContext &context)
{
    // Drops the earlier connection first, so calling iniciar twice does not run two checks per
    // activation.
    terminar();
    m_activa = connect(&context, &AppContext::appBecameActive, this, [this]() { revisar(); });
    revisar();
}

void MusicaPendiente::terminar()
{
    if (m_activa)
        disconnect(m_activa);
    m_activa = {};
}

void MusicaPendiente::revisar(int intento)
{
    QString id;
    try {
        id = m_deviceId ? m_deviceId().trimmed() : QString();
    } catch (...) {
        id.clear();
    }
    if (id.isEmpty()) {
        // With the defaults, intento 0 to 19 each schedule another try 3 s later and intento 20
        // gives up, about 60 s after the first. This path never sets m_ocupado and emits no
        // revisado.
        if (intento < m_timing.maxReintentos)
            QTimer::singleShot(m_timing.reintento, this, [this, intento]() { revisar(intento + 1); });
        return;
    }
    if (m_ocupado)
        return;
    m_ocupado = true;
    const QUrl url = m_http.endpoint(QStringLiteral("/musica/pendiente"), {{QStringLiteral("device"), id}});
    m_http.get(
        url, this,
        [this](const HttpResponse &r) {
            try {
                if (!r.answered())
                    throw std::runtime_error(r.error.toStdString());
                if (r.status == 200) {
                    const Json body = json::parseObject(r.body);
                    const auto hay = body.find("hay");
                    // Only a JSON true counts; 1 or "true" opens nothing.
                    if (hay != body.end() && hay->is_boolean() && hay->get<bool>()) {
                        const QString link = json::text(body, "url");
                        if (!link.isEmpty()) {
                            const QString titulo = body.contains("titulo") && !body["titulo"].is_null()
                                ? json::text(body, "titulo")
                                : json::text(body, "q");
                            logDebug(QStringLiteral("música pendiente: ") + titulo + QStringLiteral(" -> ") + link);
                            m_musica.abrirUrl(link);
                        }
                    }
                }
            } catch (const std::exception &e) {
                logDebug(QStringLiteral("música pendiente: ") + QString::fromUtf8(e.what()));
            } catch (...) {
                logDebug(QStringLiteral("música pendiente: error"));
            }
            // Cleared before the signal, so a directly connected slot may call revisar again
            // without being turned away.
            m_ocupado = false;
            Q_EMIT revisado();
        },
        m_timing.limite);
}

}  // namespace tavik
