// The alerts for awaited mail, on the service.

#include "services/controller/tavik_controller.h"
#include "services/controller/tavik_controller_data_common.h"

#include "models/record_reading.h"

namespace tavik {

namespace {

// The same text is both the address asked and the key under which _fetchState keeps the
// fingerprint of the last answer read, so fetching and marking must share it: with another
// spelling, marcarCorreoVisto would drop nothing.
QString avisosPath()
{
    return QStringLiteral("/correo/avisos");
}

}  // namespace

void TavikController::fetchCorreoAvisos(QObject *context, Done done)
{
    // Passing the held list turns the fingerprint check on: a 200 answer with the same bytes
    // yields that list without being parsed.
    _fetchState(
        avisosPath(), &_loadingAvisos,
        QStringLiteral("tavik_controller: error fetching avisos de correo "),
        [](const json::Text &body) {
            return reading::objectsOf<CorreoAviso>(body, "avisos", &CorreoAviso::fromJson);
        },
        [this](std::optional<QList<CorreoAviso>> avisos) {
            // A failed read leaves the former alerts in place and only raises the error flag.
            // Moving the list out leaves the optional engaged, so the test below still tells
            // success from failure.
            if (avisos)
                _correoAvisos = std::move(*avisos);
            _avisosErr = !avisos;
        },
        &std::as_const(_correoAvisos), context, std::move(done));
}

void TavikController::marcarCorreoVisto(qint64 mailId, QObject *context, Done done)
{
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest(finish);
    if (id.isEmpty())
        return;
    // Marked here at once; the service is told afterwards and not asked again.
    QList<CorreoAviso> marked;
    marked.reserve(_correoAvisos.size());
    for (const CorreoAviso &aviso : std::as_const(_correoAvisos)) {
        QList<CorreoLlegado> llegados;
        llegados.reserve(aviso.llegados.size());
        // A mailId of 0 marks every mail of every alert. With 7, only mails whose id is 7 are
        // marked and the others are copied as they were.
        for (const CorreoLlegado &c : aviso.llegados)
            llegados.append(mailId == 0 || c.id == mailId ? c.copyWith({.visto = true}) : c);
        marked.append(aviso.copyWith({.llegados = llegados}));
    }
    _correoAvisos = std::move(marked);
    // No longer what an answer held: the next answer is read, whatever its bytes.
    _huellaLeida.remove(avisosPath());
    _notify();

    QueryItems query{{QStringLiteral("device"), id}};
    if (mailId == 0)
        query.append({QStringLiteral("todos"), QStringLiteral("1")});
    else
        query.append({QStringLiteral("id"), QString::number(mailId)});
    // The completion runs whatever the outcome, so it tells the caller that the call ended, not
    // that the service took it.
    data::post(*_http, this, _http->endpoint(QStringLiteral("/correo/avisos/visto"), query), std::nullopt,
               QStringLiteral("tavik_controller: error marcando correo visto "),
               [finish](const HttpResponse &) { finish(); });
}

// The alert is named by the query, after the device.
void TavikController::cancelarCorreoAviso(qint64 avisoId, QObject *context, FlagDone done)
{
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest([finish]() { finish(false); });
    if (id.isEmpty())
        return;
    const QueryItems query{{QStringLiteral("device"), id}, {QStringLiteral("id"), QString::number(avisoId)}};
    // The query already names the device, so this goes through _sendChange with no body instead of
    // _postChange. The caller gets true after a 200 answer and once the refetch has ended, even if
    // that refetch failed.
    _sendChange(_http->endpoint(QStringLiteral("/correo/avisos/cancelar"), query), std::nullopt,
                QStringLiteral("tavik_controller: error cancelando aviso "), &TavikController::fetchCorreoAvisos,
                finish);
}

void TavikController::editarCorreoAviso(qint64 avisoId, const QString &tipo, const QString &valor, QObject *context,
                                        FlagDone done)
{
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest([finish]() { finish(false); });
    if (id.isEmpty())
        return;
    // Device and alert travel in the query, unlike the changes sent through _postChange, which put
    // the device in the body.
    const QueryItems query{{QStringLiteral("device"), id}, {QStringLiteral("id"), QString::number(avisoId)}};
    // The body carries only the changes.
    const Json changes = {{"tipo", json::toStd(tipo)}, {"valor", json::toStd(valor.trimmed())}};
    _sendChange(_http->endpoint(QStringLiteral("/correo/avisos/editar"), query), changes,
                QStringLiteral("tavik_controller: error editando aviso "), &TavikController::fetchCorreoAvisos,
                finish);
}

}  // namespace tavik
