#pragma once

// How the Files screen (and the dashboard's recent files) words and draws one workspace entry:
// its size, its modification time, its kind label, icon and colour, and the short folder shown
// under an entry that lies outside the workspace. Plain functions, no widgets.

#include "app_export.h"
#include "services/workspace/ws_file.h"
#include "theme/tavik_theme.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tavik {

// "—" below 1 byte; "512 B"; whole KB below 1 MiB ("2 KB" for 1536, halves away from zero);
// one decimal MB below 1 GiB ("1.3 MB" for 1,310,720; halves up); one decimal GB from 1 GiB.
// "." as the decimal separator, no thousands separator.
TAVIK_APP_EXPORT QString tamanoLegible(qint64 bytes);

// "Hoy, 09:05", "Ayer, 21:30", "Hace 3 días" (2 to 6 calendar days ago, local time), else
// "8 mar" or, in another year than today's, "8 mar 2025". A time after today takes the date
// form too. `hoy` is today's local date.
TAVIK_APP_EXPORT QString cuandoLegible(const QDateTime &t, const QDate &hoy);
// The same against today's date on the app's clock.
TAVIK_APP_EXPORT QString cuandoLegible(const QDateTime &t);

// "Carpeta", "Documento", ...; for any other kind its extension upper-cased, or "Archivo".
TAVIK_APP_EXPORT QString tipoDe(const WsFile &f);
// The Material icon name of the entry's kind.
TAVIK_APP_EXPORT QString iconoDe(const WsFile &f);
// The theme role of the entry's kind colour, and that colour.
TAVIK_APP_EXPORT ColorRole rolColorDe(WsKind kind);
TAVIK_APP_EXPORT QColor colorDe(const WsFile &f);

// The folder of `path` for a second line: "…/Documents/Proyectos" when it has more than three
// segments (the root "/" counting as the first), else the folder itself ("/Users/usuario").
TAVIK_APP_EXPORT QString _carpetaCorta(const QString &path);

// A typed name made into a file name: trimmed, every "/" and ":" replaced by "-".
TAVIK_APP_EXPORT QString _limpiar(const QString &typed);

// The summary line of a search: "Sin resultados para \"<typed as typed>\"", or "1 resultado en el
// workspace", "12 resultados en tus carpetas".
TAVIK_APP_EXPORT QString resumenBusqueda(qsizetype count, const QString &typed, WsScope scope);
// "No trajiste nada.", "1 archivo en Recibidos.", "3 archivos en Recibidos.".
TAVIK_APP_EXPORT QString textoTraidos(qsizetype count);
// The recipients of the mail dialog: split at "," and ";", trimmed, blank pieces dropped.
TAVIK_APP_EXPORT QStringList destinatarios(const QString &para);

// The row actions, in their declared order.
enum class AccionArchivo { abrir, revelar, correo, renombrar, borrar, copiarRuta };

struct TAVIK_APP_EXPORT ItemMenuArchivo {
    AccionArchivo accion = AccionArchivo::abrir;
    QString icono;
    QString etiqueta;
    bool peligro = false;         // drawn in red
    bool separadorAntes = false;  // a line above it
    bool operator==(const ItemMenuArchivo &) const = default;
};

// The row menu of an entry; `dentro`: the entry lies inside the workspace.
TAVIK_APP_EXPORT QList<ItemMenuArchivo> menuDe(const WsFile &f, bool dentro);

// One crumb of the trail: its label, the folder it opens ("" = the root), and whether it is the
// current (last, not tappable) one.
struct TAVIK_APP_EXPORT Miga {
    QString etiqueta;
    QString destino;
    bool actual = false;
    bool operator==(const Miga &) const = default;
};

// The trail for `carpeta` ("" = the root) under `root`: "Tavik", then one crumb per segment.
TAVIK_APP_EXPORT QList<Miga> migasDe(const QString &root, const QString &carpeta);
// "Archivos" at the root, else the folder's last segment.
TAVIK_APP_EXPORT QString tituloDe(const QString &carpeta);
// The folder one level up ("" when that is the root).
TAVIK_APP_EXPORT QString carpetaPadre(const QString &root, const QString &carpeta);
// The name the "Volver a" row shows: "Tavik" at the first level, else the parent's name.
TAVIK_APP_EXPORT QString nombrePadre(const QString &root, const QString &carpeta);

}  // namespace tavik
