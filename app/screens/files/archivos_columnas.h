#pragma once

// The geometry the Files table shares between its heading, its rows and the list's hit testing:
// the row height, the columns across a row, and a cell's elided text.

#include "app_export.h"

#include <QRect>
#include <QString>

class QFontMetrics;

namespace tavik {

inline constexpr int kFilaAlto = 52;
inline constexpr int kMenuCol = 40;
inline constexpr int kPadX = 12;

// The least width of the date column (its widest dates, as "30 may 2024", and the cell's
// padding) before the table drops a column to give it room.
inline constexpr int kAnchoFecha = 96;

// The columns of the table (6 : 3 : 3 : 2, then 40 for the menu) across `r`. Where that would
// leave the date column under kAnchoFecha, "Tipo" is left out (6 : 3 : 2), and then "Tamaño"
// too (6 : 3, the date column kept at kAnchoFecha while the name keeps half the row); a column
// left out is an empty rectangle and is not drawn.
struct Columnas {
    QRect nombre, tipo, modificado, tamano, menu;
};

TAVIK_APP_EXPORT Columnas columnas(const QRect &r);

// `t` elided to fit a cell `w` wide.
TAVIK_APP_EXPORT QString textoFila(const QFontMetrics &fm, const QString &t, int w);

}  // namespace tavik
