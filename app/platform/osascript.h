#pragma once

// Runs AppleScript with osascript ("-e", script; no shell) through a ProcessRunner, bounded in
// time, and reads each run as an Osa. The robot's orders (PcActions) and the computer's own
// steps (ControlEquipo) run their scripts through the same one.

#include "app_export.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tavik {

class ProcessRunner;
struct ProcessOutcome;

// The outcome of one AppleScript run. sinPermiso: the script did not end in time, which is how
// a pending macOS permission prompt shows.
enum class Osa { ok, fallo, sinPermiso };

class TAVIK_APP_EXPORT Osascript : public QObject {
    Q_OBJECT
public:
    static constexpr int kLimiteOsascriptMs = 2500;

    // `runner` (not owned) starts osascript; without one every script run is a failure.
    explicit Osascript(ProcessRunner *runner = nullptr, QObject *parent = nullptr);
    ~Osascript() override;

    // Runs `script` with osascript ("-e", script; no shell) for at most 2.5 s. A run that does not
    // end in time answers sinPermiso and is left running; a run that cannot start, or ends with
    // a non-zero status, fallo; with `esperaTrue` the trimmed output must be exactly "true".
    // `done` runs on a later turn, only while `context` (when given) lives.
    void osascript(const QString &script, bool esperaTrue, QObject *context, std::function<void(Osa)> done);
    // How a process outcome reads as an Osa.
    static Osa osaDe(const ProcessOutcome &outcome, bool esperaTrue);

    ProcessRunner *runner() const { return m_runner; }
    void setRunner(ProcessRunner *runner) { m_runner = runner; }
    // The time limit of each script run (kLimiteOsascriptMs unless a test shortens it).
    void setLimiteOsascriptMs(int ms) { m_limiteOsascriptMs = ms; }

private:
    ProcessRunner *m_runner = nullptr;
    int m_limiteOsascriptMs = kLimiteOsascriptMs;
};

}  // namespace tavik
