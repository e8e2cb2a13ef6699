/*
 * Stacks the upcoming reminders over the recommendations and keeps both in step with the planner
 * view through one sync step that refills both lists. Requests from the upper list go out to the
 * controller or the view, and the handlers here leave the lists untouched; new contents arrive
 * with the view's next rebuild.
 */
#include "screens/planner/planner_side_column.h"

#include "app_context.h"
#include "screens/planner/planner_recos.h"
#include "screens/planner/planner_upcoming.h"
#include "screens/planner/planner_month.h"
#include "screens/planner/planner_time_line.h"
#include "screens/planner/planner_view.h"
#include "services/controller/tavik_controller.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tavik {

PlannerSideColumn::PlannerSideColumn(AppContext &context, PlannerView &view, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plannerColumna"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    _proximas = new PlannerProximas(this);
    col->addWidget(_proximas);
    _recos = new PlannerRecomendaciones(this);
    col->addWidget(_recos, 1);

    // The QPointer turns null once the controller is destroyed, which is why each lambda tests it
    // before use.
    QPointer<TavikController> controller = context.controller;
    PlannerView *v = &view;
    connect(_proximas, &PlannerProximas::verTodoPedido, v, [v] { v->setEnAgenda(true); });
    connect(_proximas, &PlannerProximas::cambiarPedido, this, [this, controller](const QString &id, bool on) {
        if (controller)
            controller->toggleReminder(id, on, this);
    });
    connect(_proximas, &PlannerProximas::borrarPedido, this, [this, controller](const QString &id) {
        if (controller)
            controller->deleteReminder(id, this);
    });
    // Without a controller the upcoming list is emptied, while the recommendations still come from
    // the view.
    auto sync = [this, v, controller] {
        _proximas->mostrar(controller ? controller->reminders() : QList<Reminder>());
        _recos->mostrar(v->recos());
    };
    connect(v, &PlannerView::reconstruido, this, sync);
    // Fills the lists at once, since the signal only reports later rebuilds.
    sync();
}

}  // namespace tavik
