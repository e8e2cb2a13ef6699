#pragma once

// The planner screen as the shell shows it: the planner view with its agenda list, the agenda's
// filter panel and the side column's lists installed.

#include "app_export.h"
#include "screens/planner/planner_view.h"

class QWidget;

namespace tavik {

class AppContext;

TAVIK_APP_EXPORT PlannerView *crearPlanner(AppContext &ctx, QWidget *parent = nullptr, PlannerTiming timing = {});

}  // namespace tavik
