// The agenda of the linked calendars and the service's suggestions for it.

#include "services/controller/tavik_controller.h"
#include "services/controller/tavik_controller_data_common.h"

#include "utils/clock.h"

namespace tavik {

const QList<CalendarEvent> &TavikController::agendaLocal() const
{
    // The app keeps no calendar of its own; the planner shows the service's agenda only.
    static const QList<CalendarEvent> none;
    return none;
}

void TavikController::fetchGCalEvents(QObject *context, Done done)
{
    _fetchState(
        QStringLiteral("/gcal/agenda"), &_loadingGcal, QStringLiteral("tavik_controller: error fetching GCal events "),
        [previos = _gcalEvents](const json::Text &body) {
            const qint64 nowMicros = Clock::current().now().toMSecsSinceEpoch() * 1000;
            QList<CalendarEvent> events = CalendarEvent::listFromAgenda(body, nowMicros);
            // The same events as held when asked: that very list (see fetchReminders).
            return events == previos ? previos : events;
        },
        [this](std::optional<QList<CalendarEvent>> events) {
            _gcalErr = !events;
            if (events)
                _gcalEvents = std::move(*events);
        },
        // The same bytes again are not read again: events without an id keep the ids made up
        // when they were first read.
        &std::as_const(_gcalEvents), context, std::move(done));
}

void TavikController::fetchRecos(QObject *context, Done done)
{
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest(finish);
    if (id.isEmpty())
        return;
    data::getObject(
        *_http, this, _http->endpoint(QStringLiteral("/agenda/recomendaciones"), {{QStringLiteral("device"), id}}),
        QStringLiteral("tavik_controller: recomendaciones "),
        [](const Json &body) {
            QList<Json> list;
            for (const Json &item : json::list(body, "recos"))
                if (item.is_object())
                    list.append(item);
            return list;
        },
        [this, finish](std::optional<QList<Json>> list) {
            // Notified only when the list was replaced.
            if (list) {
                _recos = std::move(*list);
                _notify();
            }
            finish();
        });
}

}  // namespace tavik
