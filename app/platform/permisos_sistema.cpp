/*
 * Checks for macOS privacy access, runs scripts and opens settings, with a Linux form that answers
 * as if access were granted. The macOS form sends its commands through the ProcessRunner; without
 * one it still answers, on a later turn. The Linux form starts no process.
 */
#include "platform/permisos_sistema.h"

#include "utils/context_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>

namespace tavik {

namespace {

// Runs `action` on a later turn of the event loop while `context` (when given) lives.
void despues(QObject *context, std::function<void()> action)
{
    const ContextGuard caller(context);
    QObject *anchor = context ? context : QCoreApplication::instance();
    if (!anchor)
        return;
    QMetaObject::invokeMethod(
        anchor,
        [caller, action = std::move(action)]() {
            if (caller.alive() && action)
                action();
        },
        Qt::QueuedConnection);
}

}  // namespace

PermisosSistema::~PermisosSistema() = default;

PermisosSistemaMac::PermisosSistemaMac(ProcessRunner *runner) : m_runner(runner) {}

// macOS lets a program open this database only when it has Full Disk Access, so opening it is the
// whole test and nothing is read. A missing file also answers false.
bool PermisosSistemaMac::abreBasePrivacidad(const QString &home)
{
    QFile db(QDir(home).filePath(QStringLiteral("Library/Application Support/com.apple.TCC/TCC.db")));
    if (!db.open(QIODevice::ReadOnly))
        return false;
    db.close();
    return true;
}

void PermisosSistemaMac::osascript(const QString &script, QObject *context, ProcessCallback done)
{
    if (!m_runner) {
        despues(context, [done]() {
            // Shaped like a program that did not start, so the callback needs no separate case for
            // a missing runner.
            if (done)
                done(ProcessOutcome{ProcessOutcome::Kind::FailedToStart, -1, {}, {}});
        });
        return;
    }
    m_runner->run({QStringLiteral("osascript"), {QStringLiteral("-e"), script}, 0}, context, std::move(done));
}

void PermisosSistemaMac::abrirAjustes(const QString &direccion, QObject *context, std::function<void()> done)
{
    if (!m_runner) {
        despues(context, std::move(done));
        return;
    }
    // The outcome is ignored: done runs even when open failed, so it does not mean that the
    // settings are showing.
    m_runner->run({QStringLiteral("open"), {direccion}, 0}, context, [done](const ProcessOutcome &) {
        if (done)
            done();
    });
}

bool PermisosSistemaLinux::abreBasePrivacidad(const QString &)
{
    return true;
}

void PermisosSistemaLinux::osascript(const QString &, QObject *context, ProcessCallback done)
{
    despues(context, [done]() {
        // Exit status 0 with "true" is what a granted check looks like, the same pair that
        // Osascript::osaDe accepts with esperaTrue.
        if (done)
            done(ProcessOutcome{ProcessOutcome::Kind::Finished, 0, QByteArrayLiteral("true\n"), {}});
    });
}

void PermisosSistemaLinux::abrirAjustes(const QString &, QObject *context, std::function<void()> done)
{
    despues(context, std::move(done));
}

std::unique_ptr<PermisosSistema> crearPermisosSistema(ProcessRunner *runner)
{
#ifdef Q_OS_MACOS
    return std::make_unique<PermisosSistemaMac>(runner);
#else
    Q_UNUSED(runner);
    return std::make_unique<PermisosSistemaLinux>();
#endif
}

}  // namespace tavik
