/*
 * Carries a mail check from device id to HTTP request to dialog. revisar() drives the chain, and
 * the presenter handed to the constructor opens the dialog. m_ocupado goes up when the request is
 * sent and stays up while a dialog is open; m_mostrando covers just the dialog. terminarCheck()
 * lowers both, whether the check found nothing, failed or had its dialog closed.
 */
#include "services/mail/correo_popup.h"

#include "app_context.h"
#include "models/correo.h"
#include "services/http/tavik_http.h"
#include "utils/json.h"
#include "utils/log.h"

#include <QTimer>
#include <QWidget>

namespace tavik {

CorreoPopup::CorreoPopup(TavikHttp &http, Anfitrion anfitrion, Presentador presentador, DeviceId deviceId,
                         ChequeoTiming timing, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_anfitrion(std::move(anfitrion))
    , m_presentador(std::move(presentador))
    , m_deviceId(std::move(deviceId))
    , m_timing(timing)
{
}

CorreoPopup::~CorreoPopup()
{
    // The dialog goes with the popup, without telling it (its close no longer counts).
    m_mostrando = false;
    if (QWidget *dialogo = m_dialogo.data()) {
        m_dialogo = nullptr;
        delete dialogo;
    }
}

void CorreoPopup::iniciar(AppContext &context)
{
    // An earlier connection is dropped first; otherwise a second iniciar() would make each
    // activation call revisar() twice.
    terminar();
    m_activa = connect(&context, &AppContext::appBecameActive, this, [this]() { revisar(); });
    revisar();
}

void CorreoPopup::terminar()
{
    if (m_activa)
        disconnect(m_activa);
    m_activa = {};
}

// Both flags are down before the signal, so a slot that calls revisar() straight from revisado()
// is not turned away by them.
void CorreoPopup::terminarCheck()
{
    m_ocupado = false;
    m_mostrando = false;
    Q_EMIT revisado();
}

void CorreoPopup::revisar(int intento)
{
    // An id source that is missing or throws counts as "no id yet" and leads to the retry below.
    QString id;
    try {
        id = m_deviceId ? m_deviceId().trimmed() : QString();
    } catch (...) {
        id.clear();
    }
    if (id.isEmpty()) {
        // With maxReintentos at 2 the id is read on attempts 0, 1 and 2; then the check gives up
        // without emitting revisado().
        if (intento < m_timing.maxReintentos)
            QTimer::singleShot(m_timing.reintento, this, [this, intento]() { revisar(intento + 1); });
        return;
    }
    if (m_ocupado || m_mostrando)
        return;
    m_ocupado = true;
    const QUrl url = m_http.endpoint(QStringLiteral("/correo/popup"), {{QStringLiteral("device"), id}});
    m_http.get(
        url, this,
        [this](const HttpResponse &r) {
            try {
                // The throw leads to the catch below, which logs the error; another status than
                // 200 ends the check without a log line.
                if (!r.answered())
                    throw std::runtime_error(r.error.toStdString());
                if (r.status != 200)
                    return terminarCheck();
                const Json body = json::parseObject(r.body);
                const auto hay = body.find("hay");
                // Only a JSON true counts: a missing "hay", 1 or "true" ends the check.
                if (hay == body.end() || !hay->is_boolean() || !hay->get<bool>())
                    return terminarCheck();
                QList<CorreoLlegado> correos;
                for (const Json &item : json::list(body, "items"))
                    if (item.is_object())
                        correos.append(CorreoLlegado::fromJson(item));
                if (correos.isEmpty())
                    return terminarCheck();
                const auto titulo = body.find("titulo");
                const QString texto = titulo == body.end() || titulo->is_null() ? QStringLiteral("Correos")
                                                                                : json::textForm(*titulo);
                QWidget *anfitrion = m_anfitrion ? m_anfitrion() : nullptr;
                if (!anfitrion || !anfitrion->window() || !m_presentador)
                    return terminarCheck();
                // Flag and number are set before the presenter runs, because it may call the close
                // callback before it returns.
                m_mostrando = true;
                const quint64 vez = ++m_vez;
                QPointer<CorreoPopup> self(this);
                // If dialog 2 is showing, a late close from dialog 1 carries vez 1 and is ignored.
                m_dialogo = m_presentador(anfitrion, texto, correos, [self, vez]() {
                    if (self && self->m_mostrando && self->m_vez == vez)
                        self->terminarCheck();
                });
                // If the callback already ran inside the presenter, m_mostrando is down and the
                // check must not end a second time.
                if (!m_dialogo) {
                    if (m_mostrando)
                        terminarCheck();
                    return;
                }
                Q_EMIT mostrado(m_dialogo);
            } catch (const std::exception &e) {
                logDebug(QStringLiteral("correo popup: ") + QString::fromUtf8(e.what()));
                terminarCheck();
            } catch (...) {
                logDebug(QStringLiteral("correo popup: error"));
                terminarCheck();
            }
        },
        m_timing.limite);
}

}  // namespace tavik
