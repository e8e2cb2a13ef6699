#pragma once

// What the Multimedia view computes, without widgets: the label and colour of a track's state,
// the order of the folder chips, the tracks under the chosen folder, the drop overlay's text and
// the notice of a cut folder walk.

#include "app_export.h"
#include "services/music/musica_sd_service.h"
#include "theme/tavik_theme.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavik {

struct TAVIK_APP_EXPORT EtiquetaEstado {
    QString texto;
    ColorRole color;
    bool operator==(const EtiquetaEstado &) const = default;
};

class TAVIK_APP_EXPORT MultimediaFormat {
public:
    // "Subiendo…", "En cola", "Convirtiendo…", "Esperando a Tavik", "En Tavik", else
    // "Error: <message>" (or "Error" without one).
    static EtiquetaEstado etiqueta(const QString &estado, const QString &mensaje);
    // The folders sorted by their characters' code points (upper case before lower case).
    static QStringList ordenChips(QStringList carpetas);
    // The tracks whose folder is exactly the chosen one (all of them when none is chosen).
    static QList<PistaSd> visibles(const QList<PistaSd> &pistas, const std::optional<QString> &carpeta);
    // "Suelta para subir a " + the chosen folder, or + "Tavik".
    static QString textoSoltar(const std::optional<QString> &carpeta);
    // The notice when a bound cut the walk of dropped folders: "«<name>» es muy grande: subo solo
    // parte de sus canciones." for one, "Esas carpetas son muy grandes: …" for several.
    static QString avisoRecorte(const QStringList &carpetas);
    // The extensions the file chooser offers, in both cases (file chooser filters may be
    // case-sensitive), as one "Audio" group.
    static QString filtroAudio();
};

}  // namespace tavik
