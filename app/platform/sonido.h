#pragma once

// Short system sounds. The panel sound plays when the main window turns into a floating panel
// and on the robot's open-screen order; nothing waits for it and a sound that cannot play is
// simply not heard.

#include "app_export.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavik {

class ProcessRunner;
struct ProcessRequest;

class TAVIK_APP_EXPORT Sonido {
public:
    virtual ~Sonido();
    // Plays the panel sound once, without waiting for it.
    virtual void avisoPanel() = 0;
};

// macOS: "afplay" with the system's Glass sound.
class TAVIK_APP_EXPORT SonidoMac : public Sonido {
public:
    explicit SonidoMac(ProcessRunner *runner);
    void avisoPanel() override;

    static ProcessRequest peticion();

private:
    ProcessRunner *m_runner;
};

// Linux: a freedesktop event sound through "canberra-gtk-play" or, without it, "paplay" with
// the sound theme's file; nothing when neither is installed.
class TAVIK_APP_EXPORT SonidoLinux : public Sonido {
public:
    // `buscar` finds a program on PATH ("" when missing); `existe` tells whether a file exists.
    using Buscar = std::function<QString(const QString &program)>;
    using Existe = std::function<bool(const QString &path)>;

    explicit SonidoLinux(ProcessRunner *runner, Buscar buscar = {}, Existe existe = {});
    void avisoPanel() override;

    // What would be started, or nothing.
    std::optional<ProcessRequest> peticion() const;

    static const QString kEvento;
    static const QString kArchivo;

private:
    ProcessRunner *m_runner;
    Buscar m_buscar;
    Existe m_existe;
};

// The form for this system, over `runner` (which must outlive it).
TAVIK_APP_EXPORT std::unique_ptr<Sonido> crearSonido(ProcessRunner *runner);

}  // namespace tavik
