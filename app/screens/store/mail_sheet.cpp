/*
 * Fills the Mail sheet from three pieces of state: an optional account list, an optional message
 * and a permission flag. cargar() resets them, draws once and asks the mail service; the answer
 * writes the state again and mostrar() rebuilds the contents of m_estado from it. Without a
 * service the answer is written on the spot, so both routes end in the same drawing code.
 */
#include "screens/store/mail_sheet.h"

#include "app_context.h"
#include "screens/store/nota_card.h"
#include "screens/store/sheet_button.h"
#include "screens/store/store_sheet_parts.h"
#include "services/mail/mail_service.h"
#include "utils/unhandled.h"

#include <QVBoxLayout>

namespace tavik {

MailModalContent::MailModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent), m_ctx(ctx)
{
    descripcion(QStringLiteral(
        "Tavik se integra con la aplicación Mail nativa de macOS para enviar archivos y adjuntos sin pedirte contraseñas."));
    m_estado = new QWidget(this);
    auto *l = new QVBoxLayout(m_estado);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    columna()->addWidget(m_estado);
    cargar();
}

// Read from the NotaCard widgets found at any depth under this body, not from a stored list, so it
// follows what mostrar() has put there.
QStringList MailModalContent::notas() const
{
    QStringList out;
    for (NotaCard *n : findChildren<NotaCard *>())
        out.append(n->text());
    return out;
}

void MailModalContent::cargar()
{
    m_cuentas.reset();
    m_mensaje.reset();
    m_permiso = false;
    mostrar();
    if (!m_ctx.mail) {
        // No mail service in this build: the same answer as a host without Mail.
        m_cuentas = QList<CuentaCorreo>{};
        m_mensaje = MailService::kSoloMacOS;
        mostrar();
        return;
    }
    m_ctx.mail->cuentas(this, [this](const MailRespuesta<QList<CuentaCorreo>> &r) {
        // The answer may come after the sheet has closed; it is then dropped before any state or
        // widget is touched.
        if (!abierta())
            return;
        if (r.ok()) {
            m_cuentas = *r.valor;
        } else if (r.noDisponible) {
            m_cuentas = QList<CuentaCorreo>{};
            m_mensaje = r.noDisponible->mensaje;
            m_permiso = r.noDisponible->permiso;
        } else {
            // Any other failure goes to the general reporter, and the state stays as cargar()
            // reset it.
            reportUnhandled(r.fallo);
            return;
        }
        mostrar();
    });
}

// Rebuilds the whole panel on each call. m_ajustes and m_filas describe the widgets being cleared,
// so they are reset along with them. An unset account list and an empty one take the same branch,
// where m_mensaje, if set, replaces the default text.
void MailModalContent::mostrar()
{
    limpiar(m_estado);
    m_ajustes = nullptr;
    m_filas.clear();
    // The cast relies on the QVBoxLayout that the constructor gives m_estado; another layout type
    // there would make it invalid.
    auto *l = static_cast<QVBoxLayout *>(m_estado->layout());
    if (!m_cuentas || m_cuentas->isEmpty()) {
        if (m_mensaje)
            l->addWidget(new NotaCard(*m_mensaje, ColorRole::Warning, m_estado));
        else
            l->addWidget(new NotaCard(QStringLiteral("No se detectaron cuentas en la app Mail de macOS."),
                                      ColorRole::TextMuted, m_estado));
    } else {
        for (const CuentaCorreo &c : *m_cuentas) {
            // With address D and name N the recorded row is "D · N"; with an empty name it is just
            // "D", with no dangling separator.
            m_filas.append(c.nombre.isEmpty() ? c.direccion : c.direccion + QStringLiteral(" · ") + c.nombre);
            l->addWidget(fila(QStringLiteral("mail_outline"), ColorRole::Warning, c.direccion, c.nombre, m_estado));
        }
    }
    if (m_permiso) {
        m_ajustes = new SheetButton(QStringLiteral("lock_open"), QStringLiteral("Abrir Ajustes de Privacidad de macOS"),
                                    SheetButton::Estilo::Contorno, ColorRole::Warning, m_estado);
        connect(m_ajustes, &QAbstractButton::clicked, this, [this] {
            if (m_ctx.mail)
                m_ctx.mail->abrirAjustesDeAutomatizacion(this, [] {});
        });
        l->addWidget(m_ajustes);
    }
}

}  // namespace tavik
