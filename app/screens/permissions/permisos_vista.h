#pragma once

// What the permissions screen shows for each state, computed without widgets.

#include "app_export.h"
#include "services/permissions/permisos_service.h"
#include "theme/tavik_theme.h"

#include <QString>

namespace tavik::permisos_vista {

struct Icono {
    QString nombre;
    ColorRole color;
    friend bool operator==(const Icono &, const Icono &) = default;
};

// Empty grey circle, green filled check, amber filled error.
TAVIK_APP_EXPORT Icono iconoDe(PermisoEstado estado);
// The description, or the words that send the owner to System Settings when refused.
TAVIK_APP_EXPORT QString textoDe(const PermisoInfo &info);
// The label of the main button.
TAVIK_APP_EXPORT QString botonPrincipal(bool ocupado);

inline const QString kTitulo = QStringLiteral("Permisos de tu Mac");
inline const QString kExplicacion = QStringLiteral(
    "Tavik necesita esto una sola vez. Se piden todos ahora para que después, cuando le hables, no aparezca "
    "ningún cartel.");
inline const QString kSinPermiso = QStringLiteral("Sin permiso. Se activa en Ajustes del sistema.");
inline const QString kAbrirAjustes = QStringLiteral("Abrir Ajustes del sistema");
inline const QString kContinuar = QStringLiteral("Continuar");

}  // namespace tavik::permisos_vista
