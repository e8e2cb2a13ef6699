#pragma once

// The Linux stand-in of ControlEquipo:
//  - volume through `pactl` on the default sink: up 12 % (never past 100 %), down 12 %, mute;
//  - no scriptable players (the media keys reach the MPRIS players through the host), so no
//    player is ever found running here;
//  - shut down, restart, sleep and lock are never carried out: each answers as a failed script;
//  - the shutdown question in an AvisoConCuenta window.

#include "platform/control_equipo.h"

#include <QPointer>

#include <optional>

namespace tavik {

class AvisoConCuenta;

class TAVIK_APP_EXPORT ControlEquipoLinux : public ControlEquipo {
    Q_OBJECT
public:
    explicit ControlEquipoLinux(ProcessRunner &runner, QObject *parent = nullptr);

    void volumen(const QString &que, QObject *context, Fin done) override;
    void reproductorCorre(const QString &reproductor, QObject *context, Fin done) override;
    void ordenReproductor(const QString &reproductor, const QString &comando, QObject *context, Fin done) override;
    void sistema(const QString &que, QObject *context, Fin done) override;
    void avisoConCuenta(const QString &texto, QObject *context, std::function<void(bool)> done) override;

    void setLimiteMs(int ms) { m_limiteMs = ms; }
    void setEsperaAvisoMs(int ms) { m_esperaAvisoMs = ms; }
    // The question shown now, if any (for tests).
    AvisoConCuenta *avisoAbierto() const { return m_aviso; }

    // The first percentage that `pactl get-sink-volume` prints; nothing when there is none.
    static std::optional<int> leerPorcentaje(const QByteArray &salida);

private:
    void pactl(const QStringList &argumentos, QObject *context, Fin done);
    void fallar(QObject *context, Fin done);

    ProcessRunner &m_runner;
    int m_limiteMs = Osascript::kLimiteOsascriptMs;
    int m_esperaAvisoMs;
    QPointer<AvisoConCuenta> m_aviso;
};

}  // namespace tavik
