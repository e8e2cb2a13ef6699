#pragma once

// The answer to one of the robot's PC orders. A failed answer carries the same text as what the
// robot says and as its error text; a successful one has an empty error text. On the PC link
// the fields travel as "ok", "voz", "clips" and "error", the empty ones left out.

#include <QString>
#include <QStringList>

namespace tavik {

struct PcResultado {
    bool ok = true;
    QString voz;         // what the robot says; may be empty
    QStringList clips;   // prerecorded clips the robot plays, in order; "#N" says the number N
    QString textoError;  // empty when ok

    static PcResultado listo(const QString &voz = {}, const QStringList &clips = {})
    {
        return PcResultado{true, voz, clips, QString()};
    }

    static PcResultado error(const QString &texto, const QStringList &clips = {})
    {
        return PcResultado{false, texto, clips, texto};
    }

    // The empty success: ok, nothing to say, no clips.
    static const PcResultado &vacio()
    {
        static const PcResultado instancia;
        return instancia;
    }

    // The answer of an unknown order and of a handler that failed.
    static PcResultado noPudeHacerlo()
    {
        return error(QStringLiteral("No pude hacerlo."), {QStringLiteral("no_pude"), QStringLiteral("hacerlo")});
    }

    bool operator==(const PcResultado &) const = default;
};

}  // namespace tavik
