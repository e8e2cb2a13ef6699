/*
 * Turns each order into an AppleScript text and hands it to the shared Osascript, which runs it
 * and answers with an Osa. A volume or system word that its builder does not know yields an empty
 * script, which is answered as a failure without starting anything. The shutdown question takes
 * another path: it uses the runner behind Osascript directly, because the dialog stays up longer
 * than the script limit allows and its output has to be read.
 */
#include "platform/control_equipo_mac.h"

#include "platform/applescript.h"
#include "platform/process_runner.h"
#include "utils/context_guard.h"
#include "utils/unhandled.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tavik {

namespace {

// Without an anchor the work is queued on the application object; with neither it is dropped.
void despues(QObject *anchor, std::function<void()> work)
{
    if (!anchor)
        anchor = QCoreApplication::instance();
    if (anchor)
        QMetaObject::invokeMethod(anchor, [work = std::move(work)]() { guarded(work); }, Qt::QueuedConnection);
}

}  // namespace

// The Linux form links against this definition too, so this source is needed on both systems.
ControlEquipo::~ControlEquipo() = default;

ControlEquipoMac::ControlEquipoMac(Osascript &osascript, QObject *parent)
    : ControlEquipo(parent)
    , m_osascript(&osascript)
{
}

QString ControlEquipoMac::scriptVolumen(const QString &que)
{
    if (que == QLatin1String("vol+"))
        return QStringLiteral("set volume output volume (output volume of (get volume settings) + 12)");
    if (que == QLatin1String("vol-"))
        return QStringLiteral("set volume output volume (output volume of (get volume settings) - 12)");
    if (que == QLatin1String("mute"))
        return QStringLiteral("set volume with output muted");
    return {};
}

// The script prints true or false and exits with 0 either way, which is why reproductorCorre also
// has the output checked.
QString ControlEquipoMac::scriptCorre(const QString &reproductor)
{
    return QStringLiteral("tell application \"System Events\" to (name of processes) contains ")
        + applescript::literal(reproductor);
}

// Only the player's name is quoted as a text; comando is script code and goes in as it stands, so
// it must be one of the fixed commands.
QString ControlEquipoMac::scriptReproductor(const QString &reproductor, const QString &comando)
{
    return QStringLiteral("tell application ") + applescript::literal(reproductor) + QStringLiteral(" to ") + comando;
}

QString ControlEquipoMac::scriptSistema(const QString &que)
{
    if (que == QLatin1String("apagar"))
        return QStringLiteral("tell application \"System Events\" to shut down");
    if (que == QLatin1String("reiniciar"))
        return QStringLiteral("tell application \"System Events\" to restart");
    if (que == QLatin1String("suspender"))
        return QStringLiteral("tell application \"System Events\" to sleep");
    // Control-Command-Q is the macOS shortcut that locks the screen.
    if (que == QLatin1String("bloquear"))
        return QStringLiteral("tell application \"System Events\" to keystroke \"q\" using {control down, command down}");
    return {};
}

QString ControlEquipoMac::scriptAviso(const QString &texto)
{
    return QStringLiteral("display dialog ") + applescript::literal(texto)
        + QStringLiteral(" buttons {\"Cancelar\", \"Ahora\"} default button \"Ahora\" with icon caution giving up after ")
        + QString::number(kSegundosAviso);
}

void ControlEquipoMac::correr(const QString &script, bool esperaTrue, QObject *context, Fin done)
{
    // m_osascript is a weak pointer, so the object behind it may have died before this order came.
    if (script.isEmpty() || m_osascript.isNull()) {
        const ContextGuard caller(context);
        despues(this, [caller, done]() {
            if (caller.alive() && done)
                done(Osa::fallo);
        });
        return;
    }
    m_osascript->osascript(script, esperaTrue, context, std::move(done));
}

void ControlEquipoMac::volumen(const QString &que, QObject *context, Fin done)
{
    correr(scriptVolumen(que), false, context, std::move(done));
}

void ControlEquipoMac::reproductorCorre(const QString &reproductor, QObject *context, Fin done)
{
    correr(scriptCorre(reproductor), true, context, std::move(done));
}

void ControlEquipoMac::ordenReproductor(const QString &reproductor, const QString &comando, QObject *context, Fin done)
{
    correr(scriptReproductor(reproductor, comando), false, context, std::move(done));
}

void ControlEquipoMac::sistema(const QString &que, QObject *context, Fin done)
{
    correr(scriptSistema(que), false, context, std::move(done));
}

void ControlEquipoMac::avisoConCuenta(const QString &texto, QObject *context, std::function<void(bool)> done)
{
    const ContextGuard caller(context);
    auto fin = [caller, done = std::move(done)](bool si) {
        if (caller.alive() && done)
            done(si);
    };
    ProcessRunner *runner = m_osascript.isNull() ? nullptr : m_osascript->runner();
    if (!runner) {
        despues(this, [fin]() { fin(false); });
        return;
    }
    ProcessRequest request;
    request.program = QStringLiteral("osascript");
    request.arguments = {QStringLiteral("-e"), scriptAviso(texto)};
    // Must stay above the 12 s of the dialog: at 17 s a question left alone still has 5 s to start
    // and to report that it gave up, instead of timing out into a no.
    request.timeoutMs = m_limiteAvisoMs;
    try {
        runner->run(request, context ? context : this, [fin](const ProcessOutcome &outcome) {
            // "Cancelar" ends the script with an error; a dialog that gave up answers "gave up:true"
            // and lets the order go ahead. Not ending in time, or not starting, is a no.
            if (outcome.kind != ProcessOutcome::Kind::Finished || outcome.exitCode != 0) {
                fin(false);
                return;
            }
            // A dialog that gave up prints "button returned:, gave up:true", which has no
            // "Cancelar" in it and so counts as a yes.
            fin(!outcome.standardOutput.contains("Cancelar"));
        });
    } catch (...) {
        despues(this, [fin]() { fin(false); });
    }
}

}  // namespace tavik
