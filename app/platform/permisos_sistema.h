#pragma once

// The OS side of the privacy permissions that the channel does not serve: whether the system's
// privacy database can be opened (only with Full Disk Access), running an AppleScript that makes
// the system ask for an automation, and opening a System Settings privacy pane.
//
// macOS form: opens "~/Library/Application Support/com.apple.TCC/TCC.db", runs "osascript -e
// <script>" with no time limit (a system prompt keeps it waiting until the owner answers) and
// "open <address>". Linux stand-in: Linux has no such gates, so everything answers granted at
// once and no settings pane exists to open.

#include "app_export.h"
#include "platform/process_runner.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tavik {

class TAVIK_APP_EXPORT PermisosSistema {
public:
    virtual ~PermisosSistema();
    // Whether the privacy database under `home` opens for reading (closed again at once).
    virtual bool abreBasePrivacidad(const QString &home) = 0;
    // True where the owner's folders have no privacy gate: asking for them is granted outright.
    virtual bool carpetasSinPuerta() const { return false; }
    // Runs the script; `done` runs once, on a later turn, while `context` lives.
    virtual void osascript(const QString &script, QObject *context, ProcessCallback done) = 0;
    // Opens the System Settings address; `done` runs once when that ended, whatever happened.
    virtual void abrirAjustes(const QString &direccion, QObject *context, std::function<void()> done) = 0;
};

class TAVIK_APP_EXPORT PermisosSistemaMac : public PermisosSistema {
public:
    explicit PermisosSistemaMac(ProcessRunner *runner);
    bool abreBasePrivacidad(const QString &home) override;
    void osascript(const QString &script, QObject *context, ProcessCallback done) override;
    void abrirAjustes(const QString &direccion, QObject *context, std::function<void()> done) override;

private:
    ProcessRunner *m_runner;
};

class TAVIK_APP_EXPORT PermisosSistemaLinux : public PermisosSistema {
public:
    bool abreBasePrivacidad(const QString &home) override;
    bool carpetasSinPuerta() const override { return true; }
    // Answers exit 0 with the output "true" (a script would have been allowed).
    void osascript(const QString &script, QObject *context, ProcessCallback done) override;
    void abrirAjustes(const QString &direccion, QObject *context, std::function<void()> done) override;
};

// The form for this system, over `runner` (which must outlive it).
TAVIK_APP_EXPORT std::unique_ptr<PermisosSistema> crearPermisosSistema(ProcessRunner *runner);

}  // namespace tavik
