/*
 * Turns clock times into distances down a day column and places a day's timed items as rectangles
 * in parallel lanes. It also lists the dates of a month grid and splits a cell's items into rows
 * shown and a remainder. It keeps no state: results depend on the arguments and, for date-times,
 * on the local time zone.
 */
#include "screens/planner/planner_layout.h"

#include <algorithm>
#include <cmath>

namespace tavik {

qreal PlannerLayout::y(const QTime &time)
{
    return (time.hour() + time.minute() / 60.0) * kPxHora;
}

QList<PlannerBloque> PlannerLayout::bloques(const QList<PItem> &items, qreal width)
{
    // First pass: finCarril holds the end of each lane's last item, and an item takes the first
    // lane already free at its start. 09:00-10:00, 09:30-10:30 and 10:00-11:00 get lanes 0, 1 and
    // 0. Widths wait for the second pass because they need the final lane count.
    QList<QDateTime> finCarril;
    QList<int> carriles;
    carriles.reserve(items.size());
    for (const PItem &item : items) {
        int lane = -1;
        for (int i = 0; i < finCarril.size(); ++i) {
            if (finCarril[i] <= item.inicio) {
                lane = i;
                break;
            }
        }
        if (lane < 0) {
            lane = int(finCarril.size());
            finCarril << item.fin;
        } else {
            finCarril[lane] = item.fin;
        }
        carriles << lane;
    }
    const qreal laneWidth = width / qreal(std::max<qsizetype>(1, finCarril.size()));
    QList<PlannerBloque> out;
    out.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        const PItem &item = items[i];
        const qreal top = y(item.inicio) + 1;
        // Fifteen minutes give 14 - 2 = 12 px, raised to the minimum of 22.
        const qreal height =
            std::clamp<qreal>(y(item.fin) - y(item.inicio) - 2, kAltoMinimoBloque, kAltoMaximoBloque);
        out << PlannerBloque{carriles[i], QRectF(carriles[i] * laneWidth + 2, top, laneWidth - 4, height)};
    }
    return out;
}

int PlannerLayout::scrollInicial(const QDateTime &now)
{
    return std::clamp(now.toLocalTime().time().hour() - 1, 7, 20) * kPxHora;
}

QDate PlannerLayout::primeraCelda(const QDate &fecha)
{
    const QDate first(fecha.year(), fecha.month(), 1);
    return first.addDays(-(first.dayOfWeek() - 1));
}

QList<QDate> PlannerLayout::celdas(const QDate &fecha)
{
    const QDate first = primeraCelda(fecha);
    QList<QDate> out;
    out.reserve(kCeldas);
    for (int i = 0; i < kCeldas; ++i)
        out << first.addDays(i);
    return out;
}

PlannerAjuste PlannerLayout::ajuste(qreal alturaInterior, int items)
{
    int n = std::clamp(int(std::floor((alturaInterior - 20) / 17)), 0, 6);
    // An inner height of 100 has room for 4 rows: 4 items all show, but 6 give 3 rows and a
    // remainder of 3.
    if (items > n)
        n = std::clamp(n - 1, 0, 6);
    n = std::min(n, std::max(0, items));
    return PlannerAjuste{n, std::max(0, items - n)};
}

QString PlannerLayout::masTexto(int resto)
{
    return QStringLiteral("+") + QString::number(resto) + QStringLiteral(" más");
}

}  // namespace tavik
