#pragma once

// The alerts for awaited mail that the robot keeps on the service (from a sender, with a
// subject, or any mail; once or every time), each with the mails that have arrived for it.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavik {

// One arrived mail.
struct TAVIK_APP_EXPORT CorreoLlegado {
    qint64 id = 0;
    bool visto = true;                 // missing counts as seen
    QString de;                        // sender
    QString asunto;                    // subject
    QString url;                       // opens the mail
    std::optional<QDateTime> llego;    // local; none when missing or not a valid ISO-8601 text

    // A wrong type (a text under "id", a number under "visto" or "de") throws ReadError.
    static CorreoLlegado fromJson(const Json &object);

    struct Changes {
        std::optional<bool> visto = std::nullopt;
    };
    CorreoLlegado copyWith(const Changes &changes) const;

    bool operator==(const CorreoLlegado &) const = default;
};

// One mail alert.
struct TAVIK_APP_EXPORT CorreoAviso {
    qint64 id = 0;
    QString tipo;                       // "remitente", "asunto", "cualquiera"
    QString valor;                      // the sender or subject awaited
    QString modo = QStringLiteral("uno");  // "uno" or "todos"
    std::optional<QDateTime> vence;     // local
    std::optional<QDateTime> creado;    // local
    bool activo = false;                // only JSON true sets it
    QList<CorreoLlegado> llegados;

    // A wrong type throws ReadError; entries of "llegados" that are not objects are skipped.
    static CorreoAviso fromJson(const Json &object);

    struct Changes {
        std::optional<QList<CorreoLlegado>> llegados = std::nullopt;
    };
    CorreoAviso copyWith(const Changes &changes) const;

    // The number of arrived mails not yet seen.
    qsizetype nuevos() const;

    bool operator==(const CorreoAviso &) const = default;
};

// An ISO-8601 date-time text as local time; a text without a zone is local time already (one
// the clocks skipped moves forward by the gap, see utils/local_datetime.h).
// Nothing when the text is empty or not a valid date-time.
TAVIK_APP_EXPORT std::optional<QDateTime> fechaIsoLocal(const QString &text);

}  // namespace tavik

// Only Qt's shared values and plain ones: a list grows by moving its bytes.
Q_DECLARE_TYPEINFO(tavik::CorreoLlegado, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tavik::CorreoAviso, Q_RELOCATABLE_TYPE);
