#pragma once

// The AppleScript sources that drive Mail and Contacts, and the readers of their answers. Pure
// text work, shared by the mail service and its tests. Every outside text (subject, body, sender,
// addresses, paths, names) enters a script only as one escaped string literal.

#include "app_export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavik {

// One Mail account: its name and its first e-mail address.
struct CuentaCorreo {
    QString nombre;
    QString direccion;
    bool operator==(const CuentaCorreo &) const = default;
};

// A contact's name and best phone number (digits only); both empty when none was found.
struct TelefonoContacto {
    QString nombre;
    QString numero;
    bool operator==(const TelefonoContacto &) const = default;
};

namespace mail_scripts {

// The accents of the vowels removed ("á" → "a", "Ü" → "U"); "ñ" and the case stay.
TAVIK_APP_EXPORT QString sinTildes(const QString &text);

// Lists the enabled accounts that have an address: one "name\taddress" line each.
TAVIK_APP_EXPORT QString cuentas();
// Creates a message in Mail and sends it (`enviar`) or leaves it open.
TAVIK_APP_EXPORT QString redactar(const QStringList &para, const QString &asunto, const QString &cuerpo,
                                  const QString &remitente, bool enviar, const QStringList &adjuntos);
// The e-mail addresses of the contacts whose name contains `nombre` (accents removed).
TAVIK_APP_EXPORT QString buscarContacto(const QString &nombre);
// "name|label|value" lines of the phones of the contacts whose name contains `nombre`.
TAVIK_APP_EXPORT QString buscarTelefono(const QString &nombre);

TAVIK_APP_EXPORT QList<CuentaCorreo> leerCuentas(const QString &salida);
// The first line holding "@", trimmed; empty when none.
TAVIK_APP_EXPORT QString leerContacto(const QString &salida);
// The first mobile number of 11 or more digits (10 digits get the prefix "57"), else the first
// valid number, else two empty texts.
TAVIK_APP_EXPORT TelefonoContacto leerTelefono(const QString &salida);

}  // namespace mail_scripts
}  // namespace tavik
