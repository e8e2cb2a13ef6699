#pragma once

// The agenda tab's list: a header with the selected day between two arrows, the "Hoy" button
// when another day is selected and the "Ver completados" switch; under it the items of fourteen
// days grouped as the selected day, the next day and the days after ("Próximos"). The rows are
// drawn rather than built one widget each, so any number of items scrolls smoothly. The list
// keeps no state: the planner view hands it what to show after every rebuild and it calls the
// view's actions. When the items of the same days change (a fetch, the minute's tick), the row
// at the top of the scrolled list stays where it was on screen.

#include "app_export.h"
#include "screens/planner/planner_agenda.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>

class QScrollArea;

namespace tavik {

class PlannerNavFecha;
class PlannerPillButton;
class PlannerSwitch;
class PlannerView;
class StyledLabel;

class TAVIK_APP_EXPORT PlannerAgendaList : public QWidget {
    Q_OBJECT
public:
    // Heights of the drawn parts.
    static constexpr int kAltoGrupo = 46;
    static constexpr int kAltoFila = 64;

    // Follows the view's rebuilds and calls its actions.
    explicit PlannerAgendaList(PlannerView &view, QWidget *parent = nullptr);

    // Shows the items of the fourteen days from `fecha` at `now`.
    void mostrar(const QDate &fecha, const QDateTime &now, const QList<PItem> &items, bool verCompletados);

    // --- what is shown, for tests and the gallery ---------------------------------------------
    const QList<AgendaGrupo> &grupos() const { return _grupos; }
    QString cabecera() const;
    // Where a row is drawn in the scrolling area's content (invalid when there is no such row).
    QRect rectFila(int grupo, int fila) const;
    PlannerNavFecha *nav() const { return _nav; }
    PlannerPillButton *botonHoy() const { return _hoy; }
    PlannerSwitch *switchCompletados() const { return _switch; }
    QScrollArea *scrollArea() const { return _scroll; }
    QWidget *lienzo() const;

Q_SIGNALS:
    void verCompletadosPedido(bool ver);
    void moverPedido(int n);
    void hoyPedido();

private:
    class Lienzo;
    QList<AgendaGrupo> _grupos;
    QDate _fecha;                 // the selected day of the groups shown
    bool _verCompletados = false;
    PlannerNavFecha *_nav;
    PlannerPillButton *_hoy;
    PlannerSwitch *_switch;
    QScrollArea *_scroll;
    Lienzo *_lienzo;
};

}  // namespace tavik
