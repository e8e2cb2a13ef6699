#pragma once

// The order "musica": the output volume ("vol+", "vol-", "mute") and what is playing ("play",
// "pausa", "next", "prev"). A player command first posts the system media key through the host
// ("mediaKey"); when the key cannot be posted it drives the first running player of Spotify and
// Music itself. "play" before any media key has worked asks the host whether something is
// sounding ("audioEstado") and answers "No hay nada sonando." when nothing is.

#include "app_export.h"
#include "services/workspace/workspace_canal.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavik {

class ControlEquipo;
class PcActions;

struct ComandoMusica {
    QString que;
    QString volumen;   // for a volume command: its name for ControlEquipo::volumen
    int tecla = 0;     // for a player command: the system media key code
    QString comando;   // for a player command: what the player is told
    bool esVolumen() const { return !volumen.isEmpty(); }
};

// The command of a "que", compared exactly; nothing for an unknown one.
TAVIK_APP_EXPORT std::optional<ComandoMusica> comandoMusica(const QString &que);
// The players tried in order when the media key did not work.
TAVIK_APP_EXPORT const QStringList &reproductoresMusica();

// Plugs the handler of "musica" into `actions`. `canal` reaches the host; `equipo` runs the
// volume and player steps. Both objects must live as long as `actions` receives orders (an order
// arriving after `equipo` is gone answers "No pude hacerlo.").
TAVIK_APP_EXPORT void instalarOrdenesMusica(PcActions &actions, CanalWorkspace canal, ControlEquipo &equipo);

}  // namespace tavik
