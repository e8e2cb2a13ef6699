#include "models/calendar_event.h"

#include <QSet>

#include <algorithm>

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

CalendarEvent CalendarEvent::fromJson(const Json &object, const QString &fallbackId)
{
    json::requireObject(object, "event");
    CalendarEvent e;
    const auto idIt = object.find("id");
    e.id = (idIt == object.end() || idIt->is_null()) ? fallbackId : json::textForm(*idIt);
    e.title = json::text(object, "title", QStringLiteral("Evento"));
    const qint64 startMs = json::whole(object, "startMs");
    const qint64 endMs = json::whole(object, "endMs");
    e.start = QDateTime::fromMSecsSinceEpoch(startMs);
    if (endMs > startMs)
        e.end = QDateTime::fromMSecsSinceEpoch(endMs);
    const auto allDay = object.find("allDay");
    e.allDay = allDay != object.end() && allDay->is_boolean() && allDay->get<bool>();
    e.source = json::text(object, "prov") == QLatin1String("ms") ? CalSource::outlook : CalSource::google;
    return e;
}

QList<CalendarEvent> CalendarEvent::listFromAgenda(const Json &answer, qint64 nowMicros)
{
    json::requireObject(answer);
    const Json events = json::list(answer, "events");

    // Read everything first: a wrong type anywhere fails the whole answer.
    QList<CalendarEvent> out;
    QList<bool> sinId;
    for (const Json &item : events) {
        if (!item.is_object() || esPropio(item))
            continue;
        const auto idIt = item.find("id");
        sinId.append(idIt == item.end() || idIt->is_null());
        out.append(fromJson(item, QString()));
    }

    QSet<QString> taken;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (!sinId[i])
            taken.insert(out[i].id);

    QSet<QString> seen;
    qint64 next = nowMicros;
    for (qsizetype i = 0; i < out.size(); ++i) {
        CalendarEvent &e = out[i];
        if (sinId[i]) {
            while (taken.contains(QString::number(next)))
                ++next;
            e.id = QString::number(next++);
            taken.insert(e.id);
            seen.insert(e.id);
            continue;
        }
        if (!seen.contains(e.id)) {
            seen.insert(e.id);
            continue;
        }
        for (int n = 2;; ++n) {
            const QString candidate = e.id + QLatin1Char('#') + QString::number(n);
            if (!taken.contains(candidate)) {
                e.id = candidate;
                taken.insert(candidate);
                seen.insert(candidate);
                break;
            }
        }
    }

    std::stable_sort(out.begin(), out.end(), [](const CalendarEvent &a, const CalendarEvent &b) {
        return a.start.toMSecsSinceEpoch() < b.start.toMSecsSinceEpoch();
    });
    return out;
}

}  // namespace tavik
