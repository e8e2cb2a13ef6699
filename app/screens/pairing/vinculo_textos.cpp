/*
 * Maps each mode to its fixed Spanish texts and checks typed input by length and equality, with no
 * state of its own. The screen calls titulo and texto when it builds a body, and the two error
 * checks before it sends anything that sets a PIN.
 */
#include "screens/pairing/vinculo_textos.h"

namespace tavik {

QString VinculoTextos::titulo(VinculoModo modo, const QString &corto)
{
    switch (modo) {
    case VinculoModo::cargando:
        return {};
    case VinculoModo::sinRed:
        return QStringLiteral("Sin conexión");
    case VinculoModo::crear:
        return QStringLiteral("Protege a ") + corto;
    case VinculoModo::entrar:
        return corto + QStringLiteral(" ya tiene dueño");
    case VinculoModo::codigo:
        return QStringLiteral("Revisa tu correo");
    }
    // Reached only by a value outside the enum; a new mode needs a case in each switch here.
    return {};
}

QString VinculoTextos::texto(VinculoModo modo, const QString &corto, const QString &email)
{
    switch (modo) {
    case VinculoModo::cargando:
        return {};
    case VinculoModo::sinRed:
        return QStringLiteral("Para vincular a ") + corto + QStringLiteral(" el teléfono necesita internet.");
    case VinculoModo::crear:
        return QStringLiteral("Crea un PIN de 6 números. Se pedirá a cualquier otro teléfono que quiera vincular "
                              "este Tavik. El correo sirve para recuperarlo si lo olvidas.");
    case VinculoModo::entrar:
        return QStringLiteral("Ingresa el PIN de este Tavik para vincularlo a este teléfono.");
    case VinculoModo::codigo:
        // An empty address falls back to a general phrase, so the sentence stays complete.
        return QStringLiteral("Enviamos un código a ") + (email.isEmpty() ? QStringLiteral("el correo del dueño") : email)
               + QStringLiteral(". Vence en 15 minutos. Al cambiar el PIN se desvinculan los demás teléfonos.");
    }
    return {};
}

QStringList VinculoTextos::campos(VinculoModo modo)
{
    switch (modo) {
    case VinculoModo::crear:
        // The screen's rebuild writes these labels out itself, so a change here has to be made
        // there too.
        return {QStringLiteral("PIN"), QStringLiteral("Repite el PIN"), QStringLiteral("Correo")};
    case VinculoModo::entrar:
        return {QStringLiteral("PIN")};
    case VinculoModo::codigo:
        return {QStringLiteral("Código"), QStringLiteral("PIN nuevo"), QStringLiteral("Repite el PIN nuevo")};
    case VinculoModo::cargando:
    case VinculoModo::sinRed:
        break;
    }
    return {};
}

// Length comes first: "12345" twice gives the length error, "123456" with "123465" the mismatch.
// The repetition needs no length check, as equality covers it.
std::optional<QString> VinculoTextos::errorPines(const QString &pin, const QString &repetido)
{
    if (pin.size() != 6)
        return QStringLiteral("El PIN lleva 6 números.");
    if (pin != repetido)
        return QStringLiteral("Los dos PIN no coinciden.");
    return std::nullopt;
}

std::optional<QString> VinculoTextos::errorCodigo(const QString &codigo)
{
    // Counts characters and does not look at whether they are digits.
    if (codigo.size() != 6)
        return QStringLiteral("El código lleva 6 números.");
    return std::nullopt;
}

}  // namespace tavik
