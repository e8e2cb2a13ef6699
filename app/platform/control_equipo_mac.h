#pragma once

// The macOS form of ControlEquipo: fixed AppleScript sources run with osascript ("-e", script;
// no shell) through the orders' script runner (Osascript, 2.5 s each), and the shutdown question as a "display
// dialog" that gives up after 12 s, waited for at most 17 s.

#include "platform/control_equipo.h"

#include <QPointer>

namespace tavik {

class TAVIK_APP_EXPORT ControlEquipoMac : public ControlEquipo {
    Q_OBJECT
public:
    static constexpr int kLimiteAvisoMs = 17000;
    static constexpr int kSegundosAviso = 12;

    explicit ControlEquipoMac(Osascript &osascript, QObject *parent = nullptr);

    void volumen(const QString &que, QObject *context, Fin done) override;
    void reproductorCorre(const QString &reproductor, QObject *context, Fin done) override;
    void ordenReproductor(const QString &reproductor, const QString &comando, QObject *context, Fin done) override;
    void sistema(const QString &que, QObject *context, Fin done) override;
    void avisoConCuenta(const QString &texto, QObject *context, std::function<void(bool)> done) override;

    // The scripts, byte for byte. An unknown command gives an empty text.
    static QString scriptVolumen(const QString &que);
    static QString scriptCorre(const QString &reproductor);
    static QString scriptReproductor(const QString &reproductor, const QString &comando);
    static QString scriptSistema(const QString &que);
    static QString scriptAviso(const QString &texto);

    void setLimiteAvisoMs(int ms) { m_limiteAvisoMs = ms; }

private:
    void correr(const QString &script, bool esperaTrue, QObject *context, Fin done);

    QPointer<Osascript> m_osascript;
    int m_limiteAvisoMs = kLimiteAvisoMs;
};

}  // namespace tavik
