#pragma once

// The order "sistema": "apagar", "reiniciar", "suspender" and "bloquear". Shutting down and
// restarting first ask the owner for 12 s ("Cancelar" keeps the computer on and answers
// "Claro."; no answer lets it go ahead).

#include "app_export.h"

#include <QString>

namespace tavik {

class ControlEquipo;
class PcActions;

// The question shown before "apagar" or "reiniciar".
TAVIK_APP_EXPORT QString avisoSistema(const QString &que);

// Plugs the handler of "sistema" into `actions`; `equipo` asks and carries the order out.
TAVIK_APP_EXPORT void instalarOrdenesSistema(PcActions &actions, ControlEquipo &equipo);

}  // namespace tavik
