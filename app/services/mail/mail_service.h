#pragma once

// Mail and Contacts on this computer, driven by AppleScript that the host runs through the
// channel method "runAppleScript". Every failure of Mail or Contacts comes back as a
// MailNoDisponible with a ready-made Spanish message; where the host cannot run scripts (any
// system but macOS) that message is "Solo disponible en macOS.".
//
// MailService is the interface the orders and the screens use, so a screen's test can hand in a
// fake; MailServiceCanal is the real one over the channel. Every answer comes on a later turn of
// the event loop, exactly once, and only while the caller's context (when given) lives.

#include "app_export.h"
#include "services/mail/mail_scripts.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <variant>

namespace engine {
class ChannelRegistry;
}

namespace tavik {

// Mail or Contacts cannot be used. `permiso`: macOS refused the automation permission, so a
// screen may offer the button that opens the privacy pane.
class TAVIK_APP_EXPORT MailNoDisponible : public std::runtime_error {
public:
    explicit MailNoDisponible(const QString &mensaje, bool permiso = false);
    QString mensaje;
    bool permiso = false;
    bool operator==(const MailNoDisponible &o) const { return mensaje == o.mensaje && permiso == o.permiso; }
};

// The answer of one mail operation: its value, or MailNoDisponible, or another failure (the
// channel gone, a host fault) described in `fallo`.
template<typename T>
struct MailRespuesta {
    std::optional<T> valor;
    std::optional<MailNoDisponible> noDisponible;
    QString fallo;

    static MailRespuesta exito(T v) { return MailRespuesta{std::move(v), std::nullopt, QString()}; }
    static MailRespuesta noDisp(const MailNoDisponible &e) { return MailRespuesta{std::nullopt, e, QString()}; }
    static MailRespuesta otro(const QString &texto) { return MailRespuesta{std::nullopt, std::nullopt, texto}; }
    bool ok() const { return valor.has_value(); }
};

using Nada = std::monostate;

class TAVIK_APP_EXPORT MailService : public QObject {
    Q_OBJECT
public:
    template<typename T>
    using Fin = std::function<void(const MailRespuesta<T> &)>;

    static const QString kSoloMacOS;        // "Solo disponible en macOS."
    static const QString kAjustesAutomatizacion;  // the Automation pane of System Settings

    using QObject::QObject;
    ~MailService() override;

    // The enabled accounts that have an address, in Mail's order.
    virtual void cuentas(QObject *context, Fin<QList<CuentaCorreo>> done) = 0;
    // Creates a message: `para` the addresses, `remitente` the sender, `enviar` true to send at
    // once (else it stays open in Mail), `adjuntos` file paths.
    virtual void redactar(const QStringList &para, const QString &asunto, const QString &cuerpo,
                          const QString &remitente, bool enviar, const QStringList &adjuntos, QObject *context,
                          Fin<Nada> done) = 0;
    // The first e-mail address of the contacts whose name contains `nombre`, or empty.
    virtual void buscarContacto(const QString &nombre, QObject *context, Fin<QString> done) = 0;
    // A contact's name and best phone number; both empty when none.
    virtual void buscarTelefono(const QString &nombre, QObject *context, Fin<TelefonoContacto> done) = 0;
    // Opens the Automation pane of System Settings; `done` when the host answered.
    virtual void abrirAjustesDeAutomatizacion(QObject *context, std::function<void()> done) = 0;

    // The MailNoDisponible of a script error reply: the number after "applescript:" in `code`
    // picks the message (-1743/-10004 permission, -600/-609 Mail not open, -128 cancelled),
    // else the error's own message, or "Mail no respondió." without one.
    static MailNoDisponible traducir(const QString &code, const QString &message);
};

// The real service over the channel "tavik/workspace".
class TAVIK_APP_EXPORT MailServiceCanal : public MailService {
    Q_OBJECT
public:
    explicit MailServiceCanal(engine::ChannelRegistry *registry, QObject *parent = nullptr);

    void cuentas(QObject *context, Fin<QList<CuentaCorreo>> done) override;
    void redactar(const QStringList &para, const QString &asunto, const QString &cuerpo, const QString &remitente,
                  bool enviar, const QStringList &adjuntos, QObject *context, Fin<Nada> done) override;
    void buscarContacto(const QString &nombre, QObject *context, Fin<QString> done) override;
    void buscarTelefono(const QString &nombre, QObject *context, Fin<TelefonoContacto> done) override;
    void abrirAjustesDeAutomatizacion(QObject *context, std::function<void()> done) override;

    // Runs one script and answers its text result (null counts as empty).
    void ejecutar(const QString &script, QObject *context, Fin<QString> done);

private:
    QPointer<engine::ChannelRegistry> m_registry;
};

}  // namespace tavik
