/*
 * Maps a permission's state to its row's icon, colour and text, and the busy flag to the main
 * button's label, as plain functions of their arguments.
 */
#include "screens/permissions/permisos_vista.h"

namespace tavik::permisos_vista {

Icono iconoDe(PermisoEstado estado)
{
    switch (estado) {
    case PermisoEstado::concedido:
        return {QStringLiteral("check_circle"), ColorRole::Success};
    case PermisoEstado::denegado:
        return {QStringLiteral("error"), ColorRole::Warning};
    case PermisoEstado::pendiente:
        break;
    }
    return {QStringLiteral("radio_button_unchecked"), ColorRole::TextMuted};
}

QString textoDe(const PermisoInfo &info)
{
    // Only a refusal replaces the description; pending and granted permissions both keep it.
    return info.estado == PermisoEstado::denegado ? kSinPermiso : info.descripcion;
}

QString botonPrincipal(bool ocupado)
{
    return ocupado ? QStringLiteral("Esperando tu respuesta\u2026") : QStringLiteral("Dar permisos");
}

}  // namespace tavik::permisos_vista
