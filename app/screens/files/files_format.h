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

}  // namespace tavik
