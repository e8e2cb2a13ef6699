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

namespace {

// The events of one answer, read one element at a time.
class LectorDeAgenda {
public:
    // Room for `n` events, at most (see reading::objectsOf).
    void reservar(qsizetype n) { m_leidos.reserve(size_t(n)); }

    void empezar()
    {
        m_given.clear();
        m_leidos.clear();
    }

    void leer(const Json &item)
    {
        if (!item.is_object())
            return;
        // The ids the service gave, so that no made-up one equals any of them.
        const auto idIt = item.find("id");
        const bool sinId = idIt == item.end() || idIt->is_null();
        if (!sinId)
            m_given.insert(json::textForm(*idIt));
        if (CalendarEvent::esPropio(item))
            return;
        qint64 startMs = 0;
        CalendarEvent e = tavik::leer(item, QString(), startMs);
        // A start out of QDateTime's range keeps the order it had (that of its converted value).
        const qint64 inicio = e.start.isValid() ? startMs : e.start.toMSecsSinceEpoch();
        m_leidos.push_back({inicio, sinId, std::move(e)});
    }

    QList<CalendarEvent> terminar(qint64 nowMicros)
    {
        // Events without an id take the time of reading, one microsecond apart so that two of
        // them never share one, skipping the ids of other events in the same answer.
        qint64 nextMicros = nowMicros;
        for (PorInicio &p : m_leidos) {
            if (!p.sinId)
                continue;
            QString id = QString::number(nextMicros++);
            while (m_given.contains(id))
                id = QString::number(nextMicros++);
            p.event.id = id;
        }
        // Sorted by start as an instant, the milliseconds the service gave: a local date-time
        // turned back into milliseconds asks the C library for the zone each time, once per
        // comparison.
        std::stable_sort(m_leidos.begin(), m_leidos.end(),
                         [](const PorInicio &a, const PorInicio &b) { return a.inicio < b.inicio; });
        QList<CalendarEvent> out;
        out.reserve(qsizetype(m_leidos.size()));
        for (PorInicio &p : m_leidos)
            out.append(std::move(p.event));
        return out;
    }

private:
    struct PorInicio {
        qint64 inicio;
        bool sinId;
        CalendarEvent event;
    };
    QSet<QString> m_given;
    std::vector<PorInicio> m_leidos;
};

}  // namespace

QList<CalendarEvent> CalendarEvent::listFromAgenda(const Json &answer, qint64 nowMicros)
{
    json::requireObject(answer);
    LectorDeAgenda lector;
    for (const Json &item : json::list(answer, "events"))
        lector.leer(item);
    return lector.terminar(nowMicros);
}

QList<CalendarEvent> CalendarEvent::listFromAgenda(const json::Text &answer, qint64 nowMicros)
{
    LectorDeAgenda lector;
    lector.reservar(answer.objectsOpened());
    const Json resto = json::parseObjectEach(
        answer.bytes, "events", [&](const Json &item) { lector.leer(item); }, [&]() { lector.empezar(); });
    json::list(resto, "events");  // a member that is not a list fails the read
    return lector.terminar(nowMicros);
}

}  // namespace tavik
