#pragma once

// What the tidy-up panels compute: the batches that fly as chips, the timing, one frame of the
// flight, and the panels' texts.

#include "app_export.h"
#include "services/organizer/pc_organizer.h"

#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QStringList>

class QFont;

namespace tavik::organizar_vista {

// One batch of moved files, flown as one chip.
struct Tanda {
    QString monton;
    QString nombre;  // the file name of the batch's first move
    int cantidad = 1;
    friend bool operator==(const Tanda &, const Tanda &) = default;
};

constexpr int kVueloMs = 460;
constexpr qreal kChipAncho = 132;
constexpr qreal kChipAlto = 22;
constexpr qreal kCajaAlto = 74;
constexpr qreal kHuecoFilas = 8;  // between rows of boxes

TAVIK_APP_EXPORT QList<Tanda> agrupar(const QList<OrgMovimiento> &moves);
// The interval between one chip's start and the next, for `tandas` batches.
TAVIK_APP_EXPORT int paso(int tandas);
// The whole animation, in milliseconds.
TAVIK_APP_EXPORT int duracion(int tandas, int paso);
// The cubic ease-in curve (0.55, 0.055, 0.675, 0.19).
TAVIK_APP_EXPORT qreal easeIn(qreal p);

struct Caja {
    QRectF rect;
    QString monton;
    int llegados = 0;
};
struct Chip {
    QRectF rect;  // before scaling
    qreal escala = 1;
    qreal opacidad = 1;
    int tanda = 0;
};
struct Cuadro {
    QList<Caja> cajas;
    QList<Chip> chips;  // in flight, in batch order
};
// One frame of the flight at `transcurrido` milliseconds. The boxes share one row along the
// bottom when each gets at least `anchoMinimo`; otherwise they wrap into as few rows as that
// allows, stacked upwards from the bottom, with the boxes spread evenly over the rows (a shorter
// top row is centred). Each chip flies from the top centre to just above its own box.
TAVIK_APP_EXPORT Cuadro cuadro(const QList<Tanda> &tandas, const QStringList &montones, qreal transcurrido, int paso,
                               qreal ancho, qreal alto, qreal anchoMinimo = 0);
// The narrowest box whose name area holds the longest word of every category name in `font`.
TAVIK_APP_EXPORT qreal anchoMinimoCaja(const QStringList &montones, const QFont &font);
// A category name as drawn in a name area `ancho` wide: one line when it fits, else wrapped
// between words onto two, the second cut with an ellipsis when it still does not fit.
TAVIK_APP_EXPORT QStringList lineasNombre(const QString &nombre, const QFont &font, qreal ancho);
// The space around a box's name: the box's inset in its cell and the name's side margins.
constexpr qreal kCajaMargen = 4;
constexpr qreal kNombreMargen = 6;
// The category names sorted by their character codes.
TAVIK_APP_EXPORT QStringList montonesOrdenados(const QList<QPair<QString, int>> &resumen);

TAVIK_APP_EXPORT QString chipTexto(const Tanda &tanda);
TAVIK_APP_EXPORT QString titulo(int movidos);
TAVIK_APP_EXPORT QString avisoDeshacer(int devueltos, const QString &carpeta);
// The last path element, and the folder that holds it.
TAVIK_APP_EXPORT QString nombreDe(const QString &path);
TAVIK_APP_EXPORT QString padreDe(const QString &path);

// The confirm panel's texts.
inline const QString kConfirmarTitulo = QStringLiteral("¿Ordeno esta carpeta?");
inline const QString kConfirmarTexto =
    QStringLiteral("Reparte los archivos sueltos en montones dentro de la misma carpeta. No entra en las subcarpetas y "
                   "no borra nada; se puede deshacer.");

}  // namespace tavik::organizar_vista
