/*
 * Builds the planner view, then hands it the three widgets and the editor callback; the widgets
 * are constructed from the view itself, so it has to exist first.
 */
#include "screens/planner/planner_screen.h"

#include "screens/planner/planner_agenda_list.h"
#include "screens/planner/planner_filters.h"
#include "screens/planner/planner_side_column.h"
#include "screens/planner/planner_month.h"
#include "screens/planner/planner_time_line.h"
#include "screens/planner/reminder_editor.h"

namespace tavik {

PlannerView *crearPlanner(AppContext &ctx, QWidget *parent, PlannerTiming timing)
{
    auto *view = new PlannerView(ctx, parent, timing);
    view->setAgendaWidget(new PlannerAgendaList(*view));
    view->setFiltrosWidget(new PlannerFiltros(*view));
    view->setLateralWidget(new PlannerSideColumn(ctx, *view));
    // The callback holds ctx by reference, so the context must outlive the view that keeps it.
    view->setAbrirEditor([&ctx](PlannerView &planner, std::function<void(bool)> listo) {
        abrirEditorRecordatorio(ctx, &planner, std::move(listo));
    });
    return view;
}

}  // namespace tavik
