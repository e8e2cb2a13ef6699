#include "screens/files/archivos_columnas.h"

#include <QFontMetrics>

#include <algorithm>

namespace tavik {

Columnas columnas(const QRect &r)
{
    const int inner = std::max(0, r.width() - 2 * kPadX - kMenuCol);
    const int unidad = inner / 14;
    const int x0 = r.left() + kPadX;
    Columnas c;
    c.nombre = QRect(x0, r.top(), unidad * 6, r.height());
    c.tipo = QRect(c.nombre.right() + 1, r.top(), unidad * 3, r.height());
    c.modificado = QRect(c.tipo.right() + 1, r.top(), unidad * 3, r.height());
    c.tamano = QRect(c.modificado.right() + 1, r.top(), inner - unidad * 12, r.height());
    c.menu = QRect(r.right() - kPadX - kMenuCol + 1, r.top(), kMenuCol, r.height());
    return c;
}

QString textoFila(const QFontMetrics &fm, const QString &t, int w)
{
    return fm.elidedText(t, Qt::ElideRight, std::max(0, w - 8));
}

}  // namespace tavik
