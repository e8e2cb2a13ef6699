#pragma once

// The orders "correo" and "whatsapp". "correo" opens a new mail for the owner to review and send:
// "para" is an address (it holds "@") or a contact's name looked up in Contacts; a name Contacts
// does not know composes without a recipient. "whatsapp" looks up the contact's phone number and
// puts the message to the confirmation step (PcActions::confirmar), which in this app always
// declines: nothing is ever opened or sent.

#include "app_export.h"

#include <QString>

namespace tavik {

class CorreoWeb;
class MailService;
class PcActions;

// The confirmation question of a WhatsApp message.
TAVIK_APP_EXPORT QString preguntaWhatsapp(const QString &nombre, const QString &texto);

// Plugs the handlers of "correo" and "whatsapp" into `actions`. The services must live as long
// as `actions` receives orders (an order arriving after one is gone answers "No pude hacerlo.").
TAVIK_APP_EXPORT void instalarOrdenesCorreo(PcActions &actions, MailService &mail, CorreoWeb &correoWeb);

}  // namespace tavik
