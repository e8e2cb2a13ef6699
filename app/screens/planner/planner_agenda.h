#pragma once

// What the agenda tab and the planner's side column compute for drawing: the agenda list's
// groups (the selected day, the next day, the days after), each row's second line and which row
// is the next thing ahead; the kind filters of the filter panel; the upcoming one-off reminders
// and their date lines; the recommendations' accent colours and the "y N más ↓" text. Pure: no
// widget.

#include "app_export.h"
#include "models/reminder.h"
#include "screens/planner/planner_items.h"
#include "utils/json_fwd.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QRgb>
#include <QString>

namespace tavik {

// One kind filter of the agenda's filter panel.
struct TAVIK_APP_EXPORT AgendaFiltro {
    QString clave;     // "todos", "evento", "recordatorio", "tarea", "rutina"
    QString etiqueta;  // "Todos", "Eventos" ...
    QString icono;     // Material Symbols glyph name
    QRgb color = 0;
};

// One row of the agenda list.
struct TAVIK_APP_EXPORT AgendaFila {
    PItem item;
    bool pasado = false;     // timed and already ended: drawn at half opacity
    bool proximo = false;    // the next timed item ahead: carries the "Próximo" pill
    QString segundaLinea;    // "Ya pasó · 09:00", "Vie, 7 de mar · Todo el día" ...
    bool operator==(const AgendaFila &) const = default;
};

// One group of the agenda list: its title, its item count and its rows.
struct TAVIK_APP_EXPORT AgendaGrupo {
    QString titulo;          // "Hoy", "Mañana · Jue, 6 de mar", "Próximos" ...
    QList<AgendaFila> filas;
    bool operator==(const AgendaGrupo &) const = default;
};

class TAVIK_APP_EXPORT PlannerAgenda {
public:
    // Colours of the filter panel and the side column (ARGB).
    static constexpr QRgb kColorTodos = 0xB8FFFFFF;
    static constexpr QRgb kColorProximo = 0xFFC6A15B;
    static constexpr QRgb kRecoChoque = 0xFFEF5350;
    static constexpr QRgb kRecoPendiente = 0xFFF08A3C;
    static constexpr QRgb kRecoManana = 0xFFC6A15B;
    static constexpr QRgb kRecoLibre = 0xFF3DB87A;
    static constexpr QRgb kRecoOtra = 0xFF9B7FE8;
    // How many upcoming reminders the side column shows.
    static constexpr int kProximasVisibles = 2;

    // The kind filters in the panel's order.
    static const QList<AgendaFiltro> &filtros();

    // The list's header text: "Hoy · Mié, 5 de mar" for today, else the short date alone.
    static QString cabecera(const QDate &fecha, const QDateTime &now);

    // Whether a row's item has passed: timed, and its end lies before now.
    static bool pasado(const PItem &item, const QDateTime &now);
    // The row's second line: "Ya pasó" when past; the short date of the start in the upcoming
    // group; then "Todo el día" or the start time, joined with " · ".
    static QString segundaLinea(const PItem &item, const QDateTime &now, bool enProximos);
    // The index of the next item: the first, in list order, that is timed and starts after now;
    // -1 when there is none.
    static int siguiente(const QList<PItem> &items, const QDateTime &now);
    // The list's groups: the items of `fecha`, of the day after, and of later days; empty
    // groups are left out. Items dated before `fecha` (none, from the planner) join the first.
    static QList<AgendaGrupo> grupos(const QDate &fecha, const QDateTime &now, const QList<PItem> &items);

    // The upcoming one-off reminders: not repeating and with a next time (enabled or not),
    // earliest first. The side column shows the first kProximasVisibles.
    static QList<Reminder> proximas(const QList<Reminder> &reminders);
    // "6/3 · 09:00", or "5/3" for an all-day reminder.
    static QString lineaProxima(const Reminder &reminder);

    // The accent of a recommendation by its "tipo"; violet for any other value or none.
    static QRgb colorReco(const Json &reco);
    // A text key of a recommendation: the "tipo", "etiqueta", "texto" as text (missing: empty).
    static QString textoDe(const Json &reco, const char *key);
    // The key a card is kept under: its "id" as text, or its position when it has none.
    static QString claveReco(const Json &reco, int posicion);
    // "y 1 más ↓", "y 3 más ↓".
    static QString textoMas(int n);
};

}  // namespace tavik
