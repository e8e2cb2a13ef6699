#pragma once

// How the tests of the SD-card music service compare track lists: one line per track.

#include "services/music/musica_sd_service.h"

#include <QStringList>

namespace tavik::testing {

// "id|c|n|e|m" of each track, to compare lists in one line.
inline QStringList resumen(const QList<PistaSd> &pistas)
{
    QStringList out;
    for (const PistaSd &p : pistas)
        out << QStringList{p.id, p.carpeta, p.nombre, p.estado, p.mensaje}.join(QLatin1Char('|'));
    return out;
}

}  // namespace tavik::testing
