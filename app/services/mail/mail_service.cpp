/*
 * Sends AppleScript to the host over the workspace channel and turns its replies into typed
 * results. A request takes its script from mail_scripts, correr() hands it to ejecutar(), and the
 * matching reader converts the text on the way back. A result is a value, a MailNoDisponible with
 * a message for the owner, or another failure with its raw text. Callbacks are skipped once the
 * caller's context is gone, and failures found before anything is sent are reported on a later
 * event loop turn, not inside the call.
 */
#include "services/mail/mail_service.h"

#include "engine/host_context.h"
#include "engine/method_channel.h"
#include "utils/context_guard.h"
#include "utils/unhandled.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariantMap>

namespace tavik {

namespace {

// Runs `work` on a later turn of the event loop.
void despues(std::function<void()> work)
{
    // The application object is the anchor, so the queued work does not depend on the caller's
    // lifetime; the callbacks check that themselves. Without an application object the work is
    // dropped.
    QObject *anchor = QCoreApplication::instance();
    if (!anchor)
        return;
    QMetaObject::invokeMethod(anchor, [work = std::move(work)]() { guarded(work); }, Qt::QueuedConnection);
}

// Runs one script and reads its text result with `leer` (which may throw MailNoDisponible).
template<typename T>
void correr(MailServiceCanal &service, const QString &script, QObject *context, std::function<T(const QString &)> leer,
            MailService::Fin<T> done)
{
    // Both kinds of failure pass through with only the result type changed, and `leer` sees
    // nothing but successful output. Finding nothing is not a failure: for output without "@",
    // leerContacto() gives an empty text and it is delivered through exito().
    service.ejecutar(script, context, [leer = std::move(leer), done = std::move(done)](const MailRespuesta<QString> &r) {
        if (!done)
            return;
        if (r.noDisponible) {
            done(MailRespuesta<T>::noDisp(*r.noDisponible));
            return;
        }
        if (!r.valor) {
            done(MailRespuesta<T>::otro(r.fallo));
            return;
        }
        done(MailRespuesta<T>::exito(leer(*r.valor)));
    });
}

}  // namespace

// The message is kept twice: as UTF-8 for what() and as a QString for display.
MailNoDisponible::MailNoDisponible(const QString &mensaje_, bool permiso_)
    : std::runtime_error(mensaje_.toStdString())
    , mensaje(mensaje_)
    , permiso(permiso_)
{
}

const QString MailService::kSoloMacOS = QStringLiteral("Solo disponible en macOS.");
const QString MailService::kAjustesAutomatizacion =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation");

MailService::~MailService() = default;

MailNoDisponible MailService::traducir(const QString &code, const QString &message)
{
    // "applescript:-1743" loses its prefix and is read as -1743. A code that is not a whole number
    // counts as 0, which matches no case and falls to the general message.
    QString resto = code;
    const qsizetype at = resto.indexOf(QLatin1String("applescript:"));
    if (at >= 0)
        resto.remove(at, int(qstrlen("applescript:")));
    bool ok = false;
    qint64 numero = resto.toLongLong(&ok);
    if (!ok)
        numero = 0;
    switch (numero) {
    // Only this pair sets permiso, which lets a caller tell a missing permission from the other
    // refusals.
    case -1743:
    case -10004:
        return MailNoDisponible(
            QStringLiteral("macOS no le dio permiso a Tavik para usar Mail. Actívalo en Ajustes del Sistema › "
                           "Privacidad y seguridad › Automatización › Tavik Workspace › Mail."),
            true);
    case -600:
    case -609:
        return MailNoDisponible(QStringLiteral("Mail no está abierto. Ábrelo y vuelve a intentar."));
    case -128:
        return MailNoDisponible(QStringLiteral("Cancelado."));
    default:
        break;
    }
    // For other codes the host's own message is shown, if it sent one.
    return MailNoDisponible(message.isEmpty() ? QStringLiteral("Mail no respondió.") : message);
}

MailServiceCanal::MailServiceCanal(engine::ChannelRegistry *registry, QObject *parent)
    : MailService(parent)
    , m_registry(registry)
{
}

void MailServiceCanal::ejecutar(const QString &script, QObject *context, Fin<QString> done)
{
    // Whether the caller is alive is checked when the answer arrives, not when the script is sent.
    const ContextGuard caller(context);
    auto fin = [caller, done = std::move(done)](const MailRespuesta<QString> &r) {
        if (caller.alive() && done)
            done(r);
    };
    // Queued so that `done` does not run before ejecutar() has returned.
    if (m_registry.isNull()) {
        despues([fin]() { fin(MailRespuesta<QString>::noDisp(MailNoDisponible(kSoloMacOS))); });
        return;
    }
    // A host that does not implement the method gets the same "macOS only" answer as a missing
    // registry. A null reply value counts as success with empty text, since a script need not
    // return anything.
    auto onReply = [fin](const engine::MethodReply &reply) {
        guarded([&] {
            if (reply.isNotImplemented()) {
                fin(MailRespuesta<QString>::noDisp(MailNoDisponible(kSoloMacOS)));
            } else if (reply.isError()) {
                fin(MailRespuesta<QString>::noDisp(traducir(reply.code, reply.message)));
            } else {
                fin(MailRespuesta<QString>::exito(reply.value.isNull() ? QString() : reply.value.toString()));
            }
        });
    };
    try {
        m_registry->send(engine::kWorkspaceChannel, QStringLiteral("runAppleScript"),
                         QVariantMap{{QStringLiteral("source"), script}}, onReply, context);
    } catch (const std::exception &e) {
        // The text is copied out now because the exception no longer exists when the queued work
        // runs.
        const QString texto = QString::fromUtf8(e.what());
        despues([fin, texto]() { fin(MailRespuesta<QString>::otro(texto)); });
    } catch (...) {
        despues([fin]() { fin(MailRespuesta<QString>::otro(QStringLiteral("unknown error"))); });
    }
}

void MailServiceCanal::cuentas(QObject *context, Fin<QList<CuentaCorreo>> done)
{
    // The result type is written out because it cannot be deduced from a plain function passed as
    // a std::function.
    correr<QList<CuentaCorreo>>(*this, mail_scripts::cuentas(), context, mail_scripts::leerCuentas, std::move(done));
}

void MailServiceCanal::redactar(const QStringList &para, const QString &asunto, const QString &cuerpo,
                                const QString &remitente, bool enviar, const QStringList &adjuntos, QObject *context,
                                Fin<Nada> done)
{
    // The script's output is ignored; a success says only that it ran without an error.
    correr<Nada>(*this, mail_scripts::redactar(para, asunto, cuerpo, remitente, enviar, adjuntos), context,
                 [](const QString &) { return Nada(); }, std::move(done));
}

void MailServiceCanal::buscarContacto(const QString &nombre, QObject *context, Fin<QString> done)
{
    correr<QString>(*this, mail_scripts::buscarContacto(nombre), context, mail_scripts::leerContacto, std::move(done));
}

void MailServiceCanal::buscarTelefono(const QString &nombre, QObject *context, Fin<TelefonoContacto> done)
{
    correr<TelefonoContacto>(*this, mail_scripts::buscarTelefono(nombre), context, mail_scripts::leerTelefono,
                             std::move(done));
}

void MailServiceCanal::abrirAjustesDeAutomatizacion(QObject *context, std::function<void()> done)
{
    const ContextGuard caller(context);
    auto fin = [caller, done = std::move(done)]() {
        if (caller.alive() && done)
            done();
    };
    // `done` is still called, on a later turn, so a caller waiting for it is not left hanging. It
    // carries no result: it means the attempt is over, not that the settings opened.
    if (m_registry.isNull()) {
        despues(fin);
        return;
    }
    // The flag the host answers is not needed.
    m_registry->send(engine::kWorkspaceChannel, QStringLiteral("openUrl"),
                     QVariantMap{{QStringLiteral("url"), kAjustesAutomatizacion}},
                     [fin](const engine::MethodReply &) { guarded(fin); }, context);
}

}  // namespace tavik
