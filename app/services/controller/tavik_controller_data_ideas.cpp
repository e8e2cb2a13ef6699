// The owner's ideas and notes, on the service.

#include "services/controller/tavik_controller.h"
#include "services/controller/tavik_controller_data_common.h"

#include "models/record_reading.h"

namespace tavik {

void TavikController::fetchNotas(QObject *context, Done done)
{
    _fetchState(
        QStringLiteral("/notas"), &_loadingNotas, QStringLiteral("tavik_controller: error fetching notas "),
        [](const json::Text &body) { return reading::objectsOf<Nota>(body, "notas", &Nota::fromJson); },
        [this](std::optional<QList<Nota>> notas) {
            // On failure the notes already held stay and only the error flag changes; a later good
            // answer clears it.
            if (notas)
                _notas = std::move(*notas);
            _notasErr = !notas;
        },
        &std::as_const(_notas), context, std::move(done));
}

void TavikController::createNota(const QString &texto, QObject *context, FlagDone done)
{
    const QString t = texto.trimmed();
    // Text of spaces alone trims to nothing and no request is sent. The false still comes on a
    // later turn of the event loop, so the completion never runs inside this call.
    if (t.isEmpty()) {
        data::later(this, [finish = data::reply(context, std::move(done))]() { finish(false); });
        return;
    }
    _postChange(QStringLiteral("/notas"), {{"texto", json::toStd(t)}}, QStringLiteral("tavik_controller: create nota "),
                &TavikController::fetchNotas, context, std::move(done));
}

// Nothing is removed locally: the note leaves the list when the refetch after a 200 answer brings
// the new one. A refused deletion leaves the held notes untouched and answers false.
void TavikController::deleteNota(const QString &notaId, QObject *context, FlagDone done)
{
    _postChange(QStringLiteral("/notas/delete"), {{"id", json::toStd(notaId)}},
                QStringLiteral("tavik_controller: delete nota "), &TavikController::fetchNotas, context,
                std::move(done));
}

}  // namespace tavik
