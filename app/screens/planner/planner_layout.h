#pragma once

// The geometry of the planner's time line and month grid: hour rows, blocks in side-by-side
// lanes, the first scroll position, the month's 42 cells and how many items fit in a cell.
// Pure: no widget. Sizes are logical pixels.

#include "app_export.h"
#include "screens/planner/planner_items.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTime>

namespace tavik {

// One timed item of a day column, placed.
struct TAVIK_APP_EXPORT PlannerBloque {
    int carril = 0;   // lane number, from 0
    QRectF rect;      // in the column, from its top (the 00:00 line) and left edge
    bool operator==(const PlannerBloque &) const = default;
};

// How many items a month cell shows, and how many it leaves to the "+n más" line.
struct TAVIK_APP_EXPORT PlannerAjuste {
    int filas = 0;
    int resto = 0;
    bool operator==(const PlannerAjuste &) const = default;
};

class TAVIK_APP_EXPORT PlannerLayout {
public:
    static constexpr int kPxHora = 56;
    static constexpr int kMargenHoras = 58;    // the hour labels' gutter on the left
    static constexpr int kMargenDerecho = 16;
    static constexpr int kArribaGrilla = 8;    // the 00:00 line below the top of the scroll area
    static constexpr int kAltoGrilla = 24 * kPxHora + 16;  // 1360
    static constexpr int kAltoMinimoBloque = 22;
    static constexpr int kAltoMaximoBloque = 2000;
    static constexpr int kCeldas = 42;

    // The distance of a clock time from the 00:00 line (seconds ignored, the date too).
    static qreal y(const QTime &time);
    static qreal y(const QDateTime &time) { return y(time.toLocalTime().time()); }

    // The blocks of one date's timed items (in their order, earliest first) over a column
    // `width` wide. Lanes compare full date-times; the geometry uses clock times only.
    static QList<PlannerBloque> bloques(const QList<PItem> &items, qreal width);

    // Where the grid scrolls when a time line is first shown: the hour before now's, between
    // 07:00 and 20:00.
    static int scrollInicial(const QDateTime &now);

    // The first cell of the month grid: the Monday on or before the 1st of fecha's month.
    static QDate primeraCelda(const QDate &fecha);
    // The 42 dates of the grid, six weeks from primeraCelda.
    static QList<QDate> celdas(const QDate &fecha);
    // Items that fit a cell of inner height h: floor((h − 20) / 17) within 0..6, one fewer when
    // the date has more items than that (its line reserved for the remainder).
    static PlannerAjuste ajuste(qreal alturaInterior, int items);
    // "+3 más".
    static QString masTexto(int resto);
};

}  // namespace tavik
