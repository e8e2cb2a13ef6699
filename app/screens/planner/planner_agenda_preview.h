#pragma once

// A plain list of the agenda tab's items under their dates, drawn rather than built row by row
// so that any number of items scrolls smoothly. The planner view shows it in the agenda tab
// until the agenda list proper is set with PlannerView::setAgendaWidget.

#include "app_export.h"
#include "screens/planner/planner_items.h"

#include <QList>
#include <QWidget>

class QScrollArea;

namespace tavik {

class TAVIK_APP_EXPORT PlannerAgendaPreview : public QWidget {
    Q_OBJECT
public:
    explicit PlannerAgendaPreview(QWidget *parent = nullptr);
    void setItems(const QList<PItem> &items);
    int filas() const { return int(_items.size()); }
    QScrollArea *scrollArea() const { return _scroll; }

private:
    class Lista;
    QList<PItem> _items;
    QScrollArea *_scroll;
    Lista *_lista;
};

}  // namespace tavik
