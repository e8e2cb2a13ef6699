#pragma once

// The planner's entries: calendar events of the linked calendars and the owner's reminders,
// merged one day at a time. No widget. Local times are worked out once per list of events and
// reminders (PlannerIndice), not once per day asked for: each conversion to local time asks the
// C library for the zone again, which dominated the month's cost with thousands of items. The
// planner view keeps the items of the days it shows until the events or the reminders change.

#include "app_export.h"
#include "models/calendar_event.h"
#include "models/reminder.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRgb>
#include <QString>

namespace tavik {

// The kind of a planner entry.
enum class PTipo {
    calendario,    // an event of a linked calendar
    evento,        // a reminder of the service kind "suceso"
    recordatorio,  // a timed one-off reminder
    tarea,         // an all-day one-off reminder
    rutina,        // one time of day of a repeating reminder
};

// One entry as the time line, the month grid, the legend and the agenda draw it.
struct TAVIK_APP_EXPORT PItem {
    QString titulo;
    QDateTime inicio;        // local
    QDateTime fin;           // local; after inicio
    bool todoElDia = false;  // shown in the all-day strip, never as a timed block
    PTipo tipo = PTipo::recordatorio;
    QRgb color = 0;          // ARGB: the kind's or the calendar source's colour
    QString icono;           // Material Symbols glyph name
    QString etiqueta;        // the calendar's name or the kind's name

    bool operator==(const PItem &) const = default;
};

class TAVIK_APP_EXPORT PlannerItems {
public:
    // Colours of the kinds (ARGB), as the legend shows them.
    static constexpr QRgb kColorCalendario = 0xFFF28B82;
    static constexpr QRgb kColorEvento = 0xFF5B9BF0;
    static constexpr QRgb kColorTarea = 0xFF9B7FE8;
    static constexpr QRgb kColorRecordatorio = 0xFFC6A15B;
    static constexpr QRgb kColorRutina = 0xFF3DB87A;
    // Every reminder-based item lasts this long.
    static constexpr int kMinutosRecordatorio = 30;

    // The label and colour of a calendar's source ("Google" 0xFFF28B82, "Tavik" for local ...).
    static QString etiquetaDe(CalSource source);
    static QRgb colorDe(CalSource source);

    // The items of one calendar date, earliest start first. An event counts on its start date
    // only; a one-off reminder on the date of its next time; a repeating one on every day that
    // counts ("semanal": its week days; any other repetition: every day), once per time of day.
    // At equal starts: events, then one-off reminders, then routine times, each in list order.
    // The index of the last lists asked about is kept (per thread) and built again when the
    // lists or the local time zone change, so that asking for the days of a month one by one
    // converts each item's times once.
    static QList<PItem> itemsDelDia(const QDate &day, const QList<CalendarEvent> &events,
                                    const QList<Reminder> &reminders);

    // The item of a one-off reminder placed at `when`.
    static PItem itemDe(const Reminder &reminder, const QDateTime &when);

    // Whether two date-times fall on the same local calendar date.
    static bool mismoDia(const QDateTime &a, const QDateTime &b);

    // `time` on `day` in local time; a time the clocks skipped moves forward by the gap.
    static QDateTime enElDia(const QDate &day, const QTime &time);
};

// The items of one list of events and one of reminders, ready to be given by date. Building it
// converts every event's and one-off reminder's times to local time once and groups them by
// local date in one pass; the routines' times are listed per week day in the order a day shows
// them. itemsDelDia(day) then gives exactly what PlannerItems::itemsDelDia gives, touching only
// that date's items and its week day's routine times, and converts each distinct time of day
// once. Valid while the local time zone is the one it was built in (see ZonaLocal). Building it
// and asking it for dates need no widget: another thread may do either, as long as no two
// threads use one index while it is being built.
class TAVIK_APP_EXPORT PlannerIndice {
public:
    PlannerIndice() = default;
    PlannerIndice(const QList<CalendarEvent> &events, const QList<Reminder> &reminders);

    QList<PItem> itemsDelDia(const QDate &day) const;

private:
    // An item with its start as milliseconds since the epoch (UTC), the sort key.
    struct Fechado {
        qint64 instante = 0;
        PItem item;
    };
    struct DelDia {
        QList<Fechado> eventos;  // in the events' list order
        QList<Fechado> sueltos;  // one-off reminders, in the reminders' list order
    };
    struct Rutina {
        QString titulo;
        QString icono;
    };
    // One time of day of a routine: its minute of the day, the routine and the time's place in
    // the routine's times.
    struct HoraRutina {
        int minuto = 0;
        int rutina = 0;
        int hora = 0;
    };
    QHash<QDate, DelDia> _porDia;
    QList<Rutina> _rutinas;
    // Per week day (0 = Sunday), the routine times that count on it, by minute of the day, then
    // routine, then place: the order of a day whose clock runs evenly.
    QList<HoraRutina> _horasPorDiaSemana[7];
};

// What local time follows: the zone's name (TZ, or the system's zone) and the offset from UTC
// now. Two equal values convert times the same way as far as the planner can tell; a change of
// either (the owner moved the computer to another zone, the clocks changed) makes PlannerIndice
// built before it stale.
struct TAVIK_APP_EXPORT ZonaLocal {
    QByteArray nombre;
    int desfase = 0;

    static ZonaLocal actual();
    bool operator==(const ZonaLocal &) const = default;
};

}  // namespace tavik

// Only Qt's shared values and plain ones: a list grows by moving its bytes.
Q_DECLARE_TYPEINFO(tavik::PItem, Q_RELOCATABLE_TYPE);
