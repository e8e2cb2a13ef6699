#pragma once

// Starts an application by its name. One attempt per call; the caller decides what to try next.
//
// macOS form: "open -a <name>" (separate arguments, no shell); opened when it exits with 0.
// Linux stand-in: the installed desktop entry (".desktop" file) whose name matches is started
// with "gio launch <entry file>"; the name only chooses among installed entries and is never
// run itself. No matching entry: not opened.

#include "app_export.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavik {

class ProcessRunner;

class TAVIK_APP_EXPORT AppLauncher {
public:
    virtual ~AppLauncher();
    // `done(opened)` runs once, on a later turn of the event loop, only while `context` lives.
    virtual void abrirApp(const QString &nombre, QObject *context, std::function<void(bool)> done) = 0;
};

class TAVIK_APP_EXPORT OpenAppLauncher : public AppLauncher {
public:
    static constexpr int kLimiteMs = 15000;
    explicit OpenAppLauncher(ProcessRunner *runner) : m_runner(runner) {}
    void abrirApp(const QString &nombre, QObject *context, std::function<void(bool)> done) override;

private:
    ProcessRunner *m_runner;
};

class TAVIK_APP_EXPORT DesktopEntryAppLauncher : public AppLauncher {
public:
    static constexpr int kLimiteMs = 15000;
    // `carpetas`: where desktop entries are looked for, in order (default: the XDG
    // applications folders).
    explicit DesktopEntryAppLauncher(ProcessRunner *runner, QStringList carpetas = {});
    void abrirApp(const QString &nombre, QObject *context, std::function<void(bool)> done) override;
    // The entry file whose name (the "Name" key, or the file name without ".desktop", or its last
    // dotted part) matches `nombre` (trimmed, case and accents folded); "" when none does.
    QString entradaPara(const QString &nombre) const;

private:
    ProcessRunner *m_runner;
    QStringList m_carpetas;
};

// The form of this system.
TAVIK_APP_EXPORT std::unique_ptr<AppLauncher> crearAppLauncher(ProcessRunner *runner);

}  // namespace tavik
