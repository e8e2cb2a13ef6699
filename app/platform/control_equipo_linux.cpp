/*
 * Drives the volume by running pactl and asks the shutdown question in a window, while player and
 * power orders go straight to a queued failure. Raising the volume takes two runs, a read and then
 * a write; lowering and muting take one. Process results become an Osa through Osascript::osaDe. A
 * ContextGuard made when the order comes in is checked before its callback runs, so an asker that
 * has gone hears nothing.
 */
#include "platform/control_equipo_linux.h"

#include "platform/aviso_con_cuenta.h"
#include "platform/control_equipo_mac.h"
#include "platform/process_runner.h"
#include "utils/context_guard.h"
#include "utils/unhandled.h"

#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace tavik {

namespace {

const QString kSink = QStringLiteral("@DEFAULT_SINK@");
constexpr int kPaso = 12;

}  // namespace

ControlEquipoLinux::ControlEquipoLinux(ProcessRunner &runner, QObject *parent)
    : ControlEquipo(parent)
    , m_runner(runner)
    , m_esperaAvisoMs(AvisoConCuenta::kEsperaMs)
{
}

// The first match is the first channel's level: in "front-left: 48000 / 73% / -8.12 dB" the 48000
// has no % after it, so 73 is taken. The other channels are not looked at.
std::optional<int> ControlEquipoLinux::leerPorcentaje(const QByteArray &salida)
{
    static const QRegularExpression porcentaje(QStringLiteral("(\\d{1,4})%"));
    const auto m = porcentaje.match(QString::fromUtf8(salida));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

// Queued on this object, so a refusal also arrives on a later turn, and is dropped if the object
// dies first.
void ControlEquipoLinux::fallar(QObject *context, Fin done)
{
    const ContextGuard caller(context);
    QMetaObject::invokeMethod(
        this,
        [caller, done = std::move(done)]() {
            if (caller.alive() && done)
                guarded([&] { done(Osa::fallo); });
        },
        Qt::QueuedConnection);
}

void ControlEquipoLinux::pactl(const QStringList &argumentos, QObject *context, Fin done)
{
    ProcessRequest request;
    request.program = QStringLiteral("pactl");
    request.arguments = argumentos;
    request.timeoutMs = m_limiteMs;
    const ContextGuard caller(context);
    try {
        // done is copied into the callback, not moved, because the catch below still needs it if
        // run() throws.
        m_runner.run(request, context ? context : this, [caller, done](const ProcessOutcome &outcome) {
            if (caller.alive() && done)
                done(Osascript::osaDe(outcome, false));
        });
    } catch (...) {
        fallar(context, std::move(done));
    }
}

void ControlEquipoLinux::volumen(const QString &que, QObject *context, Fin done)
{
    if (que == QLatin1String("vol-")) {
        pactl({QStringLiteral("set-sink-volume"), kSink, QStringLiteral("-%1%").arg(kPaso)}, context, std::move(done));
        return;
    }
    if (que == QLatin1String("mute")) {
        // Sets mute instead of toggling it, so asking twice leaves the sound off.
        pactl({QStringLiteral("set-sink-mute"), kSink, QStringLiteral("1")}, context, std::move(done));
        return;
    }
    if (que != QLatin1String("vol+")) {
        fallar(context, std::move(done));
        return;
    }
    // Up: read the level first, so that it stops at 100 % as the system's scale does.
    ProcessRequest lectura;
    lectura.program = QStringLiteral("pactl");
    lectura.arguments = {QStringLiteral("get-sink-volume"), kSink};
    lectura.timeoutMs = m_limiteMs;
    // With a context, the callback is tied to that context and may come after this object has
    // died, hence the weak pointer checked before the second run.
    QPointer<ControlEquipoLinux> self(this);
    const ContextGuard caller(context);
    QPointer<QObject> ctx(context);
    try {
        m_runner.run(lectura, context ? context : this, [self, caller, ctx, done](const ProcessOutcome &outcome) {
            if (!caller.alive() || !done)
                return;
            const Osa osa = Osascript::osaDe(outcome, false);
            const auto actual = osa == Osa::ok ? leerPorcentaje(outcome.standardOutput) : std::nullopt;
            if (osa != Osa::ok || !actual || self.isNull()) {
                // A failed read keeps its own result, so a timeout stays sinPermiso; a good run
                // without a percentage becomes fallo.
                done(osa == Osa::ok ? Osa::fallo : osa);
                return;
            }
            // 50 gives 62 and 95 gives 100. The outer max keeps a level already above 100: 130
            // gives min(100, 142) = 100, then max(130, 100) = 130, so "vol+" never lowers it.
            const int nuevo = std::max(*actual, std::min(100, *actual + kPaso));
            self->pactl({QStringLiteral("set-sink-volume"), kSink, QString::number(nuevo) + QLatin1Char('%')},
                        ctx.data(), done);
        });
    } catch (...) {
        fallar(context, std::move(done));
    }
}

void ControlEquipoLinux::reproductorCorre(const QString &, QObject *context, Fin done)
{
    fallar(context, std::move(done));
}

void ControlEquipoLinux::ordenReproductor(const QString &, const QString &, QObject *context, Fin done)
{
    fallar(context, std::move(done));
}

void ControlEquipoLinux::sistema(const QString &, QObject *context, Fin done)
{
    // Never carried out on this system.
    fallar(context, std::move(done));
}

void ControlEquipoLinux::avisoConCuenta(const QString &texto, QObject *context, std::function<void(bool)> done)
{
    const ContextGuard caller(context);
    auto *aviso = new AvisoConCuenta(texto, m_esperaAvisoMs);
    m_aviso = aviso;
    connect(aviso, &AvisoConCuenta::respondido, this, [caller, done = std::move(done)](bool si) {
        if (caller.alive() && done)
            guarded([&] { done(si); });
    });
    // The question goes with whoever asked it, and with this object.
    if (context)
        connect(context, &QObject::destroyed, aviso, [aviso]() { aviso->responder(false); });
    // The window is the receiver of this connection, so the connection ends with the window and
    // the captured pointer is not used after that. Here the window just goes, without an answer.
    connect(this, &QObject::destroyed, aviso, [aviso]() { aviso->deleteLater(); });
    aviso->show();
    aviso->raise();
    aviso->activateWindow();
}

std::unique_ptr<ControlEquipo> crearControlEquipo(Osascript &osascript, ProcessRunner &runner, QObject *parent)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(runner);
    return std::make_unique<ControlEquipoMac>(osascript, parent);
#else
    Q_UNUSED(osascript);
    return std::make_unique<ControlEquipoLinux>(runner, parent);
#endif
}

}  // namespace tavik
