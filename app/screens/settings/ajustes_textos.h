#pragma once

// What the settings view computes, with no widget: the permissions summary, the "checked at"
// tail, the hints of refused permissions, and when the robot id can be saved.

#include "app_export.h"
#include "services/permissions/permisos_service.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavik {

class TAVIK_APP_EXPORT AjustesTextos
{
public:
    // "Falta 1 permiso", "Faltan 2 permisos", "Todo en orden", "1 sin confirmar", "3 sin confirmar".
    static QString resumen(const QList<PermisoInfo> &items);
    // "" without a time; else " Revisado a las HH:MM.".
    static QString revisado(const std::optional<QDateTime> &momento);
    // The fixed hint of a refused permission.
    static QString pista(PermisoId id);
    static QString explicacion();
    // "Guardar" is on when the field's text, trimmed, differs from the stored id.
    static bool puedeGuardar(const QString &texto, const QString &robotId) { return texto.trimmed() != robotId; }
};

}  // namespace tavik
