#pragma once

// The legend of item kinds with their counts over the visible dates, in a wrapping row.

#include "app_export.h"
#include "screens/planner/planner_state.h"

#include <QList>
#include <QWidget>

namespace tavik {

class FlowLayout;

// One entry: a 9 px dot, the label dim, the count bold white.
class TAVIK_APP_EXPORT PlannerLegendEntry : public QWidget {
    Q_OBJECT
public:
    explicit PlannerLegendEntry(QWidget *parent = nullptr);
    void setEntrada(const LeyendaEntrada &entrada);
    const LeyendaEntrada &entrada() const { return _entrada; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LeyendaEntrada _entrada;
};

class TAVIK_APP_EXPORT PlannerLegend : public QWidget {
    Q_OBJECT
public:
    explicit PlannerLegend(QWidget *parent = nullptr);
    void setEntradas(const QList<LeyendaEntrada> &entradas);
    QList<LeyendaEntrada> entradas() const;

private:
    FlowLayout *_flow;
    QList<PlannerLegendEntry *> _entries;
};

}  // namespace tavik
