/*
 * Handles the mail and WhatsApp orders, both of which may need a contact lookup before they can go
 * on. Mail ends in a compose window with at most one recipient; WhatsApp ends in a question whose
 * answer does not alter the reply. The handlers hold guarded pointers and check them again after a
 * lookup, since a service can disappear while it runs.
 */
#include "services/orders/ordenes_correo.h"

#include "services/mail/correo_web.h"
#include "services/mail/mail_service.h"
#include "services/orders/pc_actions.h"
#include "services/orders/pc_resultado.h"

#include <QPointer>

namespace tavik {

QString preguntaWhatsapp(const QString &nombre, const QString &texto)
{
    return QStringLiteral("¿Envío este WhatsApp a ") + nombre + QStringLiteral("?\n\n«") + texto + QStringLiteral("»");
}

void instalarOrdenesCorreo(PcActions &actions, MailService &mail, CorreoWeb &correoWeb)
{
    QPointer<PcActions> pa(&actions);
    QPointer<MailService> ms(&mail);
    QPointer<CorreoWeb> web(&correoWeb);

    actions.setManejador(QStringLiteral("correo"), [pa, ms, web](const QStringList &args, PcActions::Respuesta r) {
        const QString para = args.value(0);
        const QString asunto = args.value(1);
        const QString cuerpo = args.value(2);
        if (pa.isNull() || ms.isNull() || web.isNull()) {
            r(PcResultado::noPudeHacerlo());
            return;
        }
        // Shared by the direct route and the lookup route. An empty address becomes an empty
        // recipient list, not a list with one blank entry.
        auto componer = [web, asunto, cuerpo, r](const QString &direccion) {
            const QStringList destinatarios = direccion.isEmpty() ? QStringList() : QStringList{direccion};
            if (!web.isNull() && web->abrir(asunto, cuerpo, destinatarios))
                r(respuestas::correoListo());
            else
                r(PcResultado::noPudeHacerlo());
        };
        // Text with "@" is used as it stands, without a lookup. An empty recipient skips the
        // lookup too and composes with none.
        if (para.contains(QLatin1Char('@')) || para.isEmpty()) {
            componer(para.contains(QLatin1Char('@')) ? para : QString());
            return;
        }
        ms->buscarContacto(para, pa, [componer, r](const MailRespuesta<QString> &encontrado) {
            // Contacts out of reach composes without a recipient; any other failure fails the order.
            if (!encontrado.ok() && !encontrado.noDisponible) {
                r(PcResultado::noPudeHacerlo());
                return;
            }
            // A lookup that ended without a value gives an empty address, so the draft still
            // opens.
            componer(encontrado.valor.value_or(QString()));
        });
    });

    actions.setManejador(QStringLiteral("whatsapp"), [pa, ms](const QStringList &args, PcActions::Respuesta r) {
        const QString para = args.value(0);
        const QString texto = args.value(1);
        if (para.isEmpty() || texto.isEmpty() || pa.isNull() || ms.isNull()) {
            r(PcResultado::noPudeHacerlo());
            return;
        }
        ms->buscarTelefono(para, pa, [pa, texto, r](const MailRespuesta<TelefonoContacto> &encontrado) {
            if (!encontrado.ok() && !encontrado.noDisponible) {
                r(PcResultado::noPudeHacerlo());
                return;
            }
            // Without a value the default contact has no number, so unreachable contacts and an
            // unknown name get the same answer.
            const TelefonoContacto contacto = encontrado.valor.value_or(TelefonoContacto{});
            if (contacto.numero.isEmpty()) {
                r(respuestas::noEncontreContacto());
                return;
            }
            // The question is put, and whatever the answer, nothing is opened or sent.
            if (pa.isNull() || !pa->confirmar) {
                r(respuestas::noLoEnvie());
                return;
            }
            // The reply waits until the question is closed, and the choice itself is ignored.
            pa->confirmar(preguntaWhatsapp(contacto.nombre, texto), [r](bool) { r(respuestas::noLoEnvie()); });
        });
    });
}

}  // namespace tavik
