#pragma once

// The geometry the Files table shares between its heading, its rows and the list's hit testing:
// the row height, the columns across a row, and a cell's elided text.

#include <QRect>
#include <QString>

class QFontMetrics;

namespace tavik {

inline constexpr int kFilaAlto = 52;
inline constexpr int kMenuCol = 40;
inline constexpr int kPadX = 12;

// The columns of the table (6 : 3 : 3 : 2, then 40 for the menu) across `r`.
struct Columnas {
    QRect nombre, tipo, modificado, tamano, menu;
};

Columnas columnas(const QRect &r);

// `t` elided to fit a cell `w` wide.
QString textoFila(const QFontMetrics &fm, const QString &t, int w);

}  // namespace tavik
