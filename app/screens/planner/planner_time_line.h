#pragma once

// The day and week periods of the planner tab: one column per visible date over a 24-hour grid
// that scrolls, the timed items as blocks in side-by-side lanes, the all-day items in a strip
// above, a week header when more than one date is shown, and the now line on today's column.
// It only shows what it is given; its scroll position lives as long as it does and is set once,
// after it is first shown, to the hour before now. Shown whole in a page that scrolls (its grid
// taken out of its own scroll area), it asks the page for that first scroll instead.

#include "app_export.h"
#include "screens/planner/planner_items.h"
#include "screens/planner/planner_layout.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>

class QScrollArea;
class QScrollBar;

namespace tavik {

class PlannerTimeLineCanvas;
class PlannerTimeLineHeader;
class PlannerAllDayStrip;

class TAVIK_APP_EXPORT PlannerTimeLine : public QWidget {
    Q_OBJECT
public:
    explicit PlannerTimeLine(QWidget *parent = nullptr);

    // The visible dates, the items of each (in the same order, as itemsDelDia gives them) and
    // now, the time of the planner's rebuild.
    void setDatos(const QList<QDate> &fechas, const QList<QList<PItem>> &items, const QDateTime &now);

    const QList<QDate> &fechas() const { return _fechas; }
    bool compacto() const { return _fechas.size() > 1; }
    QScrollBar *scrollBar() const;
    QScrollArea *scrollArea() const { return _scroll; }
    // Whether the first scroll has been made.
    bool scrollHecho() const { return _scrollHecho; }
    // The grid (the hour lines and the blocks), whether in its own scroll area or not.
    QWidget *grilla() const;
    // The blocks of a column as drawn, in the grid's coordinates (the 00:00 line at y 8).
    QList<QRectF> bloquesDe(int columna) const;
    // Whether the now line is drawn, and its top in the grid.
    bool ahoraVisible() const;
    qreal ahoraTop() const;
    // Height of the all-day strip (0 when no visible date has an all-day item).
    int altoDiaCompleto() const;
    bool cabeceraVisible() const;
    // The text of a block's tooltip.
    static QString tooltipDe(const PItem &item);

Q_SIGNALS:
    // Once, after it is first shown while its grid stands whole in a page that scrolls: the page
    // should bring the point `y` of the grid (the hour before now) to the top of what shows.
    void desplazarPagina(int y);

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class PlannerTimeLineCanvas;
    friend class PlannerTimeLineHeader;
    friend class PlannerAllDayStrip;
    qreal _anchoColumna() const;

    QList<QDate> _fechas;
    QList<QList<PItem>> _timed;
    QList<QList<PItem>> _todoElDia;
    QDateTime _now;
    bool _scrollHecho = false;
    bool _paginaPedida = false;  // desplazarPagina() was emitted
    PlannerTimeLineHeader *_cabecera;
    PlannerAllDayStrip *_strip;
    QScrollArea *_scroll;
    PlannerTimeLineCanvas *_canvas;
};

}  // namespace tavik
