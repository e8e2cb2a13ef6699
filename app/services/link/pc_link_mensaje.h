#pragma once

// The frames of the PC link, as plain values: decoding what the service pushes ("estado",
// "orden") and encoding what the app sends (an order's answer, "media"). No I/O here, so the
// decoder can be fed anything (it is fuzzed).

#include "app_export.h"
#include "services/orders/pc_resultado.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>

namespace tavik {

struct TAVIK_APP_EXPORT PcLinkMensaje {
    // Frames above this size are ignored: nothing the service sends comes near it.
    static constexpr qsizetype kMaxBytes = 1024 * 1024;
    // Deeper nesting is ignored too: the status and the orders are a few levels deep, and deep
    // values would only cost stack when copied or written.
    static constexpr int kMaxProfundidad = 64;

    enum class Tipo { ignorado, estado, orden };

    Tipo tipo = Tipo::ignorado;
    // Why a frame was ignored (never the frame's content); for tests and diagnosis.
    QString motivo;

    // "estado": the status object, with the envelope's "updated_at" when that is not null.
    Json estado;

    // "orden": the text forms of "id" and "accion", and "args" (an empty object when absent or
    // null). argsValidos is false when "args" held anything else: such an order is not run.
    QString id;
    QString accion;
    Json args = Json::object();
    bool argsValidos = true;

    static PcLinkMensaje decodificar(const QByteArray &frame, qsizetype maxBytes = kMaxBytes);

    // The answer to one order: {"id","ok","voz","clips","error"} in this order, the empty
    // "voz", "clips" and "error" left out. No "t".
    static QByteArray respuestaOrden(const QString &id, const PcResultado &resultado);

    // {"t":"media","sonando","reunion","clase","app"} in this order.
    static QByteArray media(bool sonando, bool reunion, const QString &clase, const QString &app);
};

}  // namespace tavik
