#pragma once

// An event of the calendars the owner linked on the service (Google, Microsoft), as the planner
// shows it next to the reminders.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavik {

enum class CalSource { google, apple, phone, local, outlook };

// "CalSource.google" ...
TAVIK_APP_EXPORT QString toString(CalSource source);

struct TAVIK_APP_EXPORT CalendarEvent {
    QString id;
    QString title;
    QDateTime start;                  // local
    std::optional<QDateTime> end;     // local; only when it lies after the start
    bool allDay = false;
    CalSource source = CalSource::google;

    // True when the service's event object comes from the robot's own agenda ("prov" "tavik"),
    // which the planner already shows as reminders. Throws ReadError when "prov" is not a text.
    static bool esPropio(const Json &object);

    // Reads one event of GET /gcal/agenda: "id" (any value as text; missing or null gives
    // `fallbackId`), "title" ("Evento"), "startMs"/"endMs" (epoch ms, truncated), "allDay" (only
    // JSON true), "prov" ("ms" is outlook, anything else google). A wrong type throws ReadError.
    static CalendarEvent fromJson(const Json &object, const QString &fallbackId);

    // The events of one agenda answer (an object with the list "events"): non-objects and the
    // robot's own events skipped, sorted by start (equal starts keep the service's order). Ids
    // are the service's; an event without one gets `nowMicros` as decimal text, the next such
    // event nowMicros + 1, and so on. Throws ReadError on a wrong type anywhere, or when the
    // answer or "events" has the wrong shape.
    static QList<CalendarEvent> listFromAgenda(const Json &answer, qint64 nowMicros);
    // The same, read from the answer's text as it is parsed (json::parseObjectEach).
    static QList<CalendarEvent> listFromAgenda(const json::Text &answer, qint64 nowMicros);

    bool operator==(const CalendarEvent &) const = default;
};

}  // namespace tavik

// Only Qt's shared values and plain ones: a list grows by moving its bytes.
Q_DECLARE_TYPEINFO(tavik::CalendarEvent, Q_RELOCATABLE_TYPE);
