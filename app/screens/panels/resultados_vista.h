#pragma once

// What the results panel shows, computed without widgets: the title from the entries, the search
// words between typographic quotes, each entry's kind icon and the folder that holds it, and
// where the selection goes when a new list arrives.

#include "app_export.h"
#include "services/workspace/ws_file.h"

#include <QList>
#include <QString>

namespace tavik::resultados_vista {

// The kind of an entry by its folder flag and extension (the workspace's kinds, in their order).
enum class Tipo { carpeta, documento, hoja, presentacion, pdf, imagen, audio, video, nota, codigo, otro };

TAVIK_APP_EXPORT Tipo tipoDe(const WsFile &entrada);
// The Material glyph of a kind.
TAVIK_APP_EXPORT QString icono(Tipo tipo);
// "Encontré una carpeta", "Encontré 3 archivos", ... An empty list counts as all folders.
TAVIK_APP_EXPORT QString titulo(const QList<WsFile> &entradas);
// The search words between “ and ”.
TAVIK_APP_EXPORT QString subtitulo(const QString &consulta);
// The path of the folder that holds the entry.
TAVIK_APP_EXPORT QString carpetaDe(const QString &path);
// The selection to keep when a list of `total` entries replaces the shown one: the same index
// while it is inside the list, else the first row.
TAVIK_APP_EXPORT int seleccionTras(int seleccion, int total);

}  // namespace tavik::resultados_vista
