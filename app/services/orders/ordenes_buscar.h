#pragma once

// The find and open orders of the robot: "buscar_archivo" (show the entries that match a word),
// "abrir" (a standard folder, a known web site, an application, or a found file or folder) and
// "abrir_url" (a web address). They search through the workspace service, open paths through
// the host, web addresses through the URL launcher (http and https only) and applications
// through the app launcher.

#include "app_export.h"
#include "services/workspace/ws_file.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tavik {

class AppLauncher;
class PcActions;
class UrlLauncher;
class WorkspaceService;

// Plugs the three orders into `actions`. Nothing is owned; all must outlive `actions`' orders.
// `urls` or `apps` may be null: then no address or application opens.
TAVIK_APP_EXPORT void instalarOrdenesBuscar(PcActions &actions, WorkspaceService &workspace, UrlLauncher *urls,
                                            AppLauncher *apps);

namespace ordenes_buscar {

// Trimmed, lower-cased, with á é í ó ú ü ñ (either case) folded to a e i o u u n.
TAVIK_APP_EXPORT QString plano(const QString &texto);
// The name without its extension ("a.b.txt" -> "a.b"; ".bashrc" and "informe" stay whole).
TAVIK_APP_EXPORT QString sinExt(const QString &nombre);
// The standard folder under HOME that a spoken name stands for, when it exists.
TAVIK_APP_EXPORT std::optional<QString> carpetaConocida(const QString &q);
// The start page of a known web site.
TAVIK_APP_EXPORT std::optional<QUrl> sitioConocido(const QString &q);
// The macOS application a spoken name stands for; "" when none.
TAVIK_APP_EXPORT QString appConocida(const QString &q);
// Hits for the results panel: exact names first, then fewer path levels, then newer.
TAVIK_APP_EXPORT QList<WsFile> ordenados(const QList<WsFile> &hits, const QString &q);

}  // namespace ordenes_buscar

}  // namespace tavik
