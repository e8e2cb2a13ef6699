#include "screens/files/archivos_columnas.h"

#include <QFontMetrics>

#include <algorithm>

namespace tavik {

Columnas columnas(const QRect &r)
{
    const int inner = std::max(0, r.width() - 2 * kPadX - kMenuCol);
    const int x0 = r.left() + kPadX;
    // The shares of the columns shown: all four while the date column keeps its least width,
    // then without "Tipo" (the row's icon tells the kind too), then without "Tamaño" as well.
    int unidades = 14;
    bool tipo = true;
    bool tamano = true;
    if (inner / 14 * 3 < kAnchoFecha) {
        tipo = false;
        unidades = 11;
        if (inner / 11 * 3 < kAnchoFecha) {
            tamano = false;
            unidades = 9;
        }
    }
    const int unidad = inner / unidades;
    // With the name and the date only, the date keeps its least width while it can.
    const int nombre = tamano ? unidad * 6 : std::min(unidad * 6, inner - std::min(kAnchoFecha, inner / 2));
    Columnas c;
    c.nombre = QRect(x0, r.top(), nombre, r.height());
    int x = c.nombre.right() + 1;
    if (tipo) {
        c.tipo = QRect(x, r.top(), unidad * 3, r.height());
        x = c.tipo.right() + 1;
    }
    // The last column shown takes what the units leave over.
    const int resto = x0 + inner - x;
    c.modificado = QRect(x, r.top(), tamano ? unidad * 3 : resto, r.height());
    if (tamano)
        c.tamano = QRect(c.modificado.right() + 1, r.top(), x0 + inner - c.modificado.right() - 1, r.height());
    c.menu = QRect(r.right() - kPadX - kMenuCol + 1, r.top(), kMenuCol, r.height());
    return c;
}

QString textoFila(const QFontMetrics &fm, const QString &t, int w)
{
    return fm.elidedText(t, Qt::ElideRight, std::max(0, w - 8));
}

}  // namespace tavik
