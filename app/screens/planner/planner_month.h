#pragma once

// The month period of the planner tab: six weeks of seven days, Monday first; each day a cell
// with its number, as many of its items as fit and "+n más" for the rest. Every cell is one
// tap target (also by keyboard) that emits diaElegido with its date.

#include "app_export.h"
#include "screens/planner/planner_items.h"
#include "screens/planner/planner_layout.h"

#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT PlannerMonthCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlannerMonthCell(QWidget *parent = nullptr);
    void setDatos(const QDate &fecha, const QList<PItem> &items, bool delMes, bool hoy);
    const QDate &fecha() const { return _fecha; }
    const QList<PItem> &items() const { return _items; }
    bool delMes() const { return _delMes; }
    bool hoy() const { return _hoy; }
    // The inner height and what fits in it now.
    qreal alturaInterior() const;
    PlannerAjuste ajuste() const { return PlannerLayout::ajuste(alturaInterior(), int(_items.size())); }
    // The remainder line, empty when every item shows.
    QString masTexto() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate _fecha;
    QList<PItem> _items;
    bool _delMes = true;
    bool _hoy = false;
};

class TAVIK_APP_EXPORT PlannerMonth : public QWidget {
    Q_OBJECT
public:
    explicit PlannerMonth(QWidget *parent = nullptr);
    // The selected date (its month is shown), the items of each of the 42 cells in order, now.
    void setDatos(const QDate &fecha, const QList<QList<PItem>> &items, const QDateTime &now);
    const QList<PlannerMonthCell *> &celdas() const { return _celdas; }
    PlannerMonthCell *celda(const QDate &fecha) const;

Q_SIGNALS:
    void diaElegido(const QDate &fecha);

private:
    QList<PlannerMonthCell *> _celdas;
};

}  // namespace tavik
