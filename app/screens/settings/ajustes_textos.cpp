/*
 * Produces the settings view's Spanish texts from plain values, without widgets or state. The
 * permission list becomes one line in which refused permissions outrank unconfirmed ones, and the
 * time of the last check becomes a tail for the explanation.
 */
#include "screens/settings/ajustes_textos.h"

#include "utils/hora_corta.h"

namespace tavik {

namespace {
QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
}  // namespace

QString AjustesTextos::resumen(const QList<PermisoInfo> &items)
{
    qsizetype denegados = 0, pendientes = 0;
    for (const PermisoInfo &i : items) {
        denegados += i.estado == PermisoEstado::denegado ? 1 : 0;
        pendientes += i.estado == PermisoEstado::pendiente ? 1 : 0;
    }
    // Two refused and three pending give "Faltan 2 permisos"; the pending ones are mentioned only
    // when none is refused.
    if (denegados == 1)
        return s("Falta 1 permiso");
    if (denegados >= 2)
        return s("Faltan ") + QString::number(denegados) + s(" permisos");
    // An empty list also ends here.
    if (pendientes == 0)
        return s("Todo en orden");
    return QString::number(pendientes) + s(" sin confirmar");
}

QString AjustesTextos::revisado(const std::optional<QDateTime> &momento)
{
    if (!momento)
        return {};
    // The leading space lets the caller append this straight after the explanation's full stop.
    return s(" Revisado a las ") + horaCorta(*momento) + s(".");
}

QString AjustesTextos::pista(PermisoId id)
{
    switch (id) {
    case PermisoId::carpetas: return s("Abre el panel y dale acceso a Descargas, Documentos y Escritorio.");
    case PermisoId::accesibilidad:
        return s("Abre el panel y activa \"Tavik Workspace\". Sin esto no funcionan las teclas de música.");
    case PermisoId::automatizacion: return s("Abre el panel y activa lo que cuelga de \"Tavik Workspace\".");
    case PermisoId::reproductor: return s("Abre Spotify o Música una vez y vuelve a revisar.");
    }
    return {};
}

QString AjustesTextos::explicacion()
{
    return s("macOS los puede quitar solo cuando la app se actualiza. Los que salen en gris no están mal: macOS no "
             "deja consultarlos hasta que se piden una primera vez.");
}

}  // namespace tavik
