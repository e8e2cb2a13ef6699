#pragma once

// What the music and system orders ask of the computer itself: change the volume, find and drive
// a music player, shut down, restart, sleep or lock, and ask the owner before a shutdown or a
// restart. The orders' own logic (which step comes next, which answer) is shared; each system
// supplies the steps: ControlEquipoMac (osascript scripts) and ControlEquipoLinux (pactl, a
// confirmation window; power orders are never carried out there). crearControlEquipo() picks
// the one of this system.
//
// Every step answers through `done` exactly once, on a later turn of the event loop, and only
// while `context` (when given) lives.

#include "app_export.h"
#include "platform/osascript.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tavik {

class ProcessRunner;

class TAVIK_APP_EXPORT ControlEquipo : public QObject {
    Q_OBJECT
public:
    using Fin = std::function<void(Osa)>;

    using QObject::QObject;
    ~ControlEquipo() override;

    // "vol+", "vol-" (12 steps of 100 up or down) or "mute".
    virtual void volumen(const QString &que, QObject *context, Fin done) = 0;
    // Whether the player ("Spotify", "Music") runs: ok when it does, fallo when not.
    virtual void reproductorCorre(const QString &reproductor, QObject *context, Fin done) = 0;
    // Gives a running player a command ("playpause", "pause", "next track", "previous track").
    virtual void ordenReproductor(const QString &reproductor, const QString &comando, QObject *context, Fin done) = 0;
    // "apagar", "reiniciar", "suspender" or "bloquear".
    virtual void sistema(const QString &que, QObject *context, Fin done) = 0;
    // Shows `texto` with "Cancelar" and "Ahora" for 12 s; true when the owner chose "Ahora" or
    // left it alone until it gave up; false for "Cancelar" and for every doubt.
    virtual void avisoConCuenta(const QString &texto, QObject *context, std::function<void(bool)> done) = 0;
};

// The form for this system: the macOS one on macOS (scripts through `osascript`, the orders'
// script runner), the Linux stand-in elsewhere (programs through `runner`).
TAVIK_APP_EXPORT std::unique_ptr<ControlEquipo> crearControlEquipo(Osascript &osascript, ProcessRunner &runner,
                                                                  QObject *parent = nullptr);

}  // namespace tavik
