#pragma once

// What the planner screen shows and the figures it computes from the controller's lists: the
// period (a day, a week, a month, or fourteen agenda days), its title, the agenda's gathered
// items and counts, the legend and the side column's figures. Pure: no widget. Every day step
// counts calendar dates (QDate), so a change of daylight-saving time never skips or repeats a
// day.

#include "app_export.h"
#include "screens/planner/planner_items.h"
#include "utils/json_fwd.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QRgb>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavik {

// The period of the planner tab.
enum class Vista { dia, semana, mes };

// The state the planner view keeps; it lives as long as the view.
struct TAVIK_APP_EXPORT PlannerState {
    Vista vista = Vista::dia;
    QDate fecha;                               // the selected date (today when created)
    bool enAgenda = false;                     // the agenda tab is shown
    QString filtro = QStringLiteral("todos");  // "todos", "evento", "recordatorio", "tarea", "rutina"
    bool verCompletados = false;               // the agenda also lists timed items that ended
    QSet<QString> ocultos;                     // source labels the agenda leaves out

    bool operator==(const PlannerState &) const = default;
};

// One legend entry, one filter count, one calendar of the agenda's calendar filter.
struct TAVIK_APP_EXPORT LeyendaEntrada {
    QString etiqueta;
    QRgb color = 0;
    int cuenta = 0;
    bool operator==(const LeyendaEntrada &) const = default;
};

// What the agenda tab draws (its list, filter panel and calendar filter).
struct TAVIK_APP_EXPORT AgendaDatos {
    QList<PItem> reunidos;                      // gathered over fourteen days, before the kind filter
    QList<QPair<QString, int>> conteos;         // "todos", "evento", "recordatorio", "tarea", "rutina"
    QList<QPair<QString, QRgb>> calendarios;    // source label → colour, in order of first appearance
    QList<PItem> lista;                         // reunidos that pass the kind filter
};

// The three figures at the top of the side column.
struct TAVIK_APP_EXPORT PlannerFiguras {
    int eventosHoy = 0;   // today's calendar events and "suceso" reminders
    int pendientes = 0;   // enabled one-off reminders with a next time
    int rutinas = 0;      // enabled repeating reminders
    bool operator==(const PlannerFiguras &) const = default;
};

class TAVIK_APP_EXPORT PlannerPeriods {
public:
    using ItemsDe = std::function<QList<PItem>(const QDate &)>;

    // Days of the agenda tab.
    static constexpr int kDiasAgenda = 14;

    // Name tables: weekdays Monday first, months from January.
    static const QStringList &diasCortos();
    static const QStringList &mesesCortos();
    static const QStringList &mesesLargos();

    // The Monday of the date's week.
    static QDate lunes(const QDate &date);
    // The date after one step back (n = -1) or forward (+1): agenda tab n days; month: the 1st
    // of the month n months away; week: 7 n days; day: n days.
    static QDate mover(const PlannerState &state, int n);
    // The dates of the period: the date; the seven dates from its Monday; every date of its month.
    static QList<QDate> diasVisibles(Vista vista, const QDate &fecha);
    // "Lun, 3 de mar".
    static QString fechaCorta(const QDate &date);
    // The period's title: fechaCorta; "3 – 9 de mar" or "28 abr – 4 may"; "Marzo 2025".
    static QString titulo(Vista vista, const QDate &fecha);
    // The text with its first character upper-cased.
    static QString cap(const QString &text);
    // Whether an agenda item passes the kind filter.
    static bool pasaFiltro(const QString &filtro, const PItem &item);
    // The period named by a navigation request's view text: "semana", "mes", else the day.
    static Vista vistaDe(const QString &texto);
    // Applies a navigation request: with a date, shows that date in the planner tab in the
    // named period and answers true; without one changes nothing and answers false.
    static bool irAlPedido(PlannerState &state, const std::optional<QDateTime> &fecha, const QString &vista);

    // The legend over the items of every visible date: Calendario, Eventos, Tareas,
    // Recordatorios, Rutinas, with their counts (0 shows too).
    static QList<LeyendaEntrada> leyenda(const QList<PItem> &items);
    // The same over the items of each visible date.
    static QList<LeyendaEntrada> leyendaPorDia(const QList<QList<PItem>> &porDia);
    // The agenda's items over fourteen days from state.fecha, at `now`.
    static AgendaDatos agenda(const PlannerState &state, const QDateTime &now, const QList<CalendarEvent> &events,
                              const ItemsDe &itemsDe);
    // The side column's figures.
    static PlannerFiguras figuras(const QList<PItem> &itemsDeHoy, const QList<Reminder> &reminders);
    // The recommendations still current at `now`: "vence_s" (whole seconds; missing or not a
    // number counts as 0) later than now. Entries that are not objects are left out.
    static QList<Json> recosVigentes(const QList<Json> &recos, const QDateTime &now);
};

}  // namespace tavik
