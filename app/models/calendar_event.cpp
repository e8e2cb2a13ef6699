#include "models/calendar_event.h"

#include "utils/json.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace tavik {

QString toString(CalSource source)
{
    switch (source) {
    case CalSource::google:
        return QStringLiteral("CalSource.google");
    case CalSource::apple:
        return QStringLiteral("CalSource.apple");
    case CalSource::phone:
        return QStringLiteral("CalSource.phone");
    case CalSource::local:
        return QStringLiteral("CalSource.local");
    case CalSource::outlook:
        return QStringLiteral("CalSource.outlook");
    }
    return {};
}

bool CalendarEvent::esPropio(const Json &object)
{
    return json::text(object, "prov") == QLatin1String("tavik");
}

namespace {

// One event, and its start as read (epoch ms) for sorting without converting it back.
CalendarEvent leer(const Json &object, const QString &fallbackId, qint64 &startMs)
{
    json::requireObject(object, "event");
    CalendarEvent e;
    const auto idIt = object.find("id");
    e.id = (idIt == object.end() || idIt->is_null()) ? fallbackId : json::textForm(*idIt);
    e.title = json::text(object, "title", QStringLiteral("Evento"));
    startMs = json::whole(object, "startMs");
    const qint64 endMs = json::whole(object, "endMs");
    e.start = QDateTime::fromMSecsSinceEpoch(startMs);
    if (endMs > startMs)
        e.end = QDateTime::fromMSecsSinceEpoch(endMs);
    const auto allDay = object.find("allDay");
    e.allDay = allDay != object.end() && allDay->is_boolean() && allDay->get<bool>();
    e.source = json::text(object, "prov") == QLatin1String("ms") ? CalSource::outlook : CalSource::google;
    return e;
}

}  // namespace

CalendarEvent CalendarEvent::fromJson(const Json &object, const QString &fallbackId)
{
    qint64 startMs = 0;
    return leer(object, fallbackId, startMs);
}

QList<CalendarEvent> CalendarEvent::listFromAgenda(const Json &answer, qint64 nowMicros)
{
    json::requireObject(answer);
    QList<CalendarEvent> out;
    const Json &items = json::list(answer, "events");
    // The ids the service gave, so that no made-up one equals any of them.
    QSet<QString> given;
    for (const Json &item : items) {
        if (!item.is_object())
            continue;
        const auto idIt = item.find("id");
        if (idIt != item.end() && !idIt->is_null())
            given.insert(json::textForm(*idIt));
    }
    // Events without an id take the time of reading, one microsecond apart so that two of them
    // never share one, skipping the ids of other events in the same answer.
    qint64 nextMicros = nowMicros;
    const auto madeUp = [&]() {
        QString id = QString::number(nextMicros++);
        while (given.contains(id))
            id = QString::number(nextMicros++);
        return id;
    };
    // Sorted by start as an instant, the milliseconds the service gave: a local date-time turned
    // back into milliseconds asks the C library for the zone each time, once per comparison.
    struct PorInicio {
        qint64 inicio;
        CalendarEvent event;
    };
    std::vector<PorInicio> leidos;
    leidos.reserve(items.size());
    for (const Json &item : items) {
        if (!item.is_object() || esPropio(item))
            continue;
        const auto idIt = item.find("id");
        const bool sinId = idIt == item.end() || idIt->is_null();
        qint64 startMs = 0;
        CalendarEvent e = leer(item, sinId ? madeUp() : QString(), startMs);
        // A start out of QDateTime's range keeps the order it had (that of its converted value).
        const qint64 inicio = e.start.isValid() ? startMs : e.start.toMSecsSinceEpoch();
        leidos.push_back({inicio, std::move(e)});
    }
    std::stable_sort(leidos.begin(), leidos.end(),
                     [](const PorInicio &a, const PorInicio &b) { return a.inicio < b.inicio; });
    out.reserve(qsizetype(leidos.size()));
    for (PorInicio &p : leidos)
        out.append(std::move(p.event));
    return out;
}

}  // namespace tavik
