#pragma once

// The lower part of the planner's side column, under its three figures: the upcoming one-off
// reminders, then the recommendations filling the rest. It follows the planner view's rebuilds
// and acts through the controller (turning a reminder on or off, deleting it) and the view
// ("Ver todo" shows the agenda tab).

#include "app_export.h"

#include <QWidget>

namespace tavik {

class AppContext;
class PlannerProximas;
class PlannerRecomendaciones;
class PlannerView;

class TAVIK_APP_EXPORT PlannerSideColumn : public QWidget {
    Q_OBJECT
public:
    PlannerSideColumn(AppContext &context, PlannerView &view, QWidget *parent = nullptr);
    PlannerProximas *proximas() const { return _proximas; }
    PlannerRecomendaciones *recomendaciones() const { return _recos; }

private:
    PlannerProximas *_proximas;
    PlannerRecomendaciones *_recos;
};

}  // namespace tavik
