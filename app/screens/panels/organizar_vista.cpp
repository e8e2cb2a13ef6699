/*
 * Holds the calculations behind the tidy-up panels, free of widgets and of state that changes
 * between calls. Moves are first grouped into batches, whose number sets the interval between
 * chips and the length of the animation. For a given time, the frame function lays out the
 * category boxes and then places each batch as waiting, flying or landed. The remaining functions
 * measure and wrap the category names and build the texts and path pieces the panels show.
 */
#include "screens/panels/organizar_vista.h"

#include <QEasingCurve>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tavik::organizar_vista {

// Keeps the number of chips near 34 however many files moved. The batch size is the count divided
// by 34, rounded up: 34 moves give 1, 35 give 2, and 100 give 3, which is 34 chips when they share
// one category. Each further category can add one part-filled batch.
QList<Tanda> agrupar(const QList<OrgMovimiento> &moves)
{
    QList<Tanda> out;
    if (moves.isEmpty())
        return out;
    const int tamano = std::clamp(int((moves.size() + 33) / 34), 1, 999);
    if (tamano == 1) {
        for (const OrgMovimiento &m : moves)
            out.append({m.monton, nombreDe(m.origen), 1});
        return out;
    }
    // Positions grouped by category, categories in order of first appearance.
    QStringList orden;
    QHash<QString, QList<int>> grupos;
    for (int i = 0; i < moves.size(); ++i) {
        const QString &monton = moves.at(i).monton;
        if (!grupos.contains(monton))
            orden.append(monton);
        grupos[monton].append(i);
    }
    QList<QPair<int, Tanda>> conPosicion;
    for (const QString &monton : std::as_const(orden)) {
        const QList<int> &pos = grupos.value(monton);
        // Cuts one category into batches of neighbouring moves, the last one taking the rest: 7
        // moves at size 3 give 3, 3 and 1. The position of each batch's first move is kept for the
        // sort below.
        for (int i = 0; i < pos.size(); i += tamano) {
            const int n = std::min(tamano, int(pos.size()) - i);
            conPosicion.append({pos.at(i), Tanda{monton, nombreDe(moves.at(pos.at(i)).origen), n}});
        }
    }
    // Puts the batches back in the order of the moves, so that the categories' chips mix instead
    // of flying one category after another.
    std::stable_sort(conPosicion.begin(), conPosicion.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &p : std::as_const(conPosicion))
        out.append(p.second);
    return out;
}

// Spreads the starts over about 1.9 seconds, within 40 to 90 ms each: 10 batches give 90, 30 give
// 63 and 50 give 40.
int paso(int tandas)
{
    const double n = std::max(1, tandas);
    return int(std::round(std::clamp(1900.0 / n, 40.0, 90.0)));
}

// One interval longer than the last landing: 30 batches at 63 ms land by 29 * 63 + 460 = 2287, and
// the total is 2350.
int duracion(int tandas, int paso)
{
    return std::max(1, tandas) * paso + kVueloMs;
}

// The curve is built on the first call and then reused; progress outside 0 to 1 is clamped.
qreal easeIn(qreal p)
{
    static const QEasingCurve curva = []() {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.55, 0.055), QPointF(0.675, 0.19), QPointF(1, 1));
        return c;
    }();
    return curva.valueForProgress(std::clamp(p, 0.0, 1.0));
}

// The boxes are laid out first because the chips aim at them. c.cajas keeps the order of
// `montones`, so an index found in that list is also the box's index.
Cuadro cuadro(const QList<Tanda> &tandas, const QStringList &montones, qreal t, int paso, qreal ancho, qreal alto,
              qreal anchoMinimo)
{
    Cuadro c;
    if (montones.isEmpty())
        return c;
    const int n = int(montones.size());
    int columnas = n;
    if (anchoMinimo > 0 && ancho / n < anchoMinimo) {
        // At least one box per row, even when the area is narrower than one box; zero would break
        // the division below.
        const int caben = std::max(1, int(ancho / anchoMinimo));
        const int filas = (n + caben - 1) / caben;
        // Evens out the rows: 7 boxes with room for 5 need 2 rows, which become 3 over 4 rather
        // than 2 over 5.
        columnas = (n + filas - 1) / filas;
    }
    const int filas = (n + columnas - 1) / columnas;
    // With 5 boxes, a width of 564 and a minimum of 150, 3 fit in a row, so there are 2 rows of 3
    // columns. Two boxes 188 wide go on top, starting at (564 - 376) / 2 = 94.
    const int arriba = n - (filas - 1) * columnas;  // boxes in the top row, which may be short
    const qreal w = ancho / columnas;
    for (int i = 0; i < n; ++i) {
        const int fila = i < arriba ? 0 : 1 + (i - arriba) / columnas;
        const int columna = i < arriba ? i : (i - arriba) % columnas;
        const qreal x = (fila == 0 && arriba < columnas ? (ancho - arriba * w) / 2 : 0) + columna * w;
        // Counted from the bottom edge: in a height of 300 with two rows, the lower one starts at
        // 226 and the upper at 144.
        const qreal y = alto - (filas - fila) * kCajaAlto - (filas - 1 - fila) * kHuecoFilas;
        c.cajas.append({QRectF(x, y, w, kCajaAlto), montones.at(i), 0});
    }
    const qreal x0 = ancho / 2 - kChipAncho / 2;
    for (int k = 0; k < tandas.size(); ++k) {
        const Tanda &tanda = tandas.at(k);
        // Chip k starts at paso * k and flies for 460 ms. At 500 ms with an interval of 90, chip 0
        // has landed, chip 1 is at 410 / 460 = 0.89 and chip 6 has not started.
        const qreal p = (t - qreal(paso) * k) / kVueloMs;
        const int g = int(montones.indexOf(tanda.monton));
        if (p <= 0)
            continue;
        if (p >= 1) {
            // A landed batch adds all its files to the box at once. A category with no box is
            // neither counted nor drawn.
            if (g >= 0)
                c.cajas[g].llegados += tanda.cantidad;
            continue;
        }
        if (g < 0)
            continue;
        const qreal e = easeIn(p);
        const QRectF &destino = c.cajas.at(g).rect;
        const qreal destinoX = destino.center().x() - kChipAncho / 2;
        const qreal left = x0 + (destinoX - x0) * e;
        // The chip's upper edge goes from 6 below the top of the area to 16 above the box's top
        // edge.
        const qreal top = 6 + (destino.top() - kChipAlto) * e;
        Chip chip;
        chip.rect = QRectF(left, top, kChipAncho, kChipAlto);
        chip.escala = 1 - 0.25 * e;
        // Fades over the last quarter of the flight, by time and not by the eased position: at p =
        // 0.9 the opacity is 0.4.
        chip.opacidad = p < 0.75 ? 1.0 : (1 - p) / 0.25;
        chip.tanda = k;
        c.chips.append(chip);
    }
    return c;
}

// Measures words and not whole names, since names may wrap at spaces. A longest word of 70.3 gives
// 71 + 20 + 8 = 99; no names at all give 28.
qreal anchoMinimoCaja(const QStringList &montones, const QFont &font)
{
    const QFontMetricsF fm(font);
    qreal palabra = 0;
    for (const QString &monton : montones)
        for (const QString &p : monton.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            palabra = std::max(palabra, fm.horizontalAdvance(p));
    // A little air beside the longest word, so that it never touches the box's border.
    return std::ceil(palabra) + 2 * (kCajaMargen + kNombreMargen) + 8;
}

// Gives one or two lines, never more, which is what the box's layout allows for.
QStringList lineasNombre(const QString &nombre, const QFont &font, qreal ancho)
{
    const QFontMetricsF fm(font);
    if (fm.horizontalAdvance(nombre) <= ancho)
        return {nombre};
    QTextLayout layout(nombre, font);
    QTextOption opcion;
    opcion.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opcion);
    layout.beginLayout();
    QTextLine primera = layout.createLine();
    primera.setLineWidth(ancho);
    layout.endLayout();
    // Only the first line is laid out. Its length says where the name breaks, and trimming drops
    // the space at the break.
    const int corte = primera.textLength();
    const QString uno = nombre.left(corte).trimmed();
    const QString resto = nombre.mid(corte).trimmed();
    // Word wrapping does not split a word, so a first word wider than the area leaves no usable
    // break. The whole name is then cut to one line.
    if (uno.isEmpty() || resto.isEmpty() || fm.horizontalAdvance(uno) > ancho)
        return {fm.elidedText(nombre, Qt::ElideRight, ancho)};
    return {uno, fm.elidedText(resto, Qt::ElideRight, ancho)};
}

QStringList montonesOrdenados(const QList<QPair<QString, int>> &resumen)
{
    QStringList out;
    for (const auto &p : resumen)
        out.append(p.first);
    // QString's operator< compares UTF-16 code units, which is the code-point order here.
    std::sort(out.begin(), out.end());
    return out;
}

// The number counts the files beside the named one: a batch of 3 reads as the name followed by
// "+2".
QString chipTexto(const Tanda &tanda)
{
    if (tanda.cantidad <= 1)
        return tanda.nombre;
    return tanda.nombre + QStringLiteral("  +") + QString::number(tanda.cantidad - 1);
}

QString titulo(int movidos)
{
    return QStringLiteral("Ordené ") + QString::number(movidos) + QStringLiteral(" archivos");
}

QString avisoDeshacer(int devueltos, const QString &carpeta)
{
    if (devueltos <= 0)
        return QStringLiteral("No pude devolver nada.");
    return QStringLiteral("Devolví ") + QString::number(devueltos) + QLatin1Char(' ')
         + (devueltos == 1 ? QStringLiteral("archivo") : QStringLiteral("archivos")) + QStringLiteral(" a ") + carpeta
         + QLatin1Char('.');
}

// Trailing slashes are dropped first: "/a/b/" gives "b". A name without a slash comes back whole,
// and "/" gives an empty string.
QString nombreDe(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// "/a/b/" gives "/a", and both "/a" and "/" give "/". A path without a slash has no parent here
// and gives an empty string.
QString padreDe(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int i = p.lastIndexOf(QLatin1Char('/'));
    if (i < 0)
        return QString();
    return i == 0 ? QStringLiteral("/") : p.left(i);
}

}  // namespace tavik::organizar_vista
