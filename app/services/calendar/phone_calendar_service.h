#pragma once

// The calendars of the device the app runs on, through the native channel "tavik.calendar"
// ("hasPermissions", "requestPermissions", "retrieveCalendars", all without arguments). The
// desktop host serves no such channel, so there every call answers "not implemented": no
// permission and no calendars. Holds nothing between calls; failures are ordinary answers.

#include "app_export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

namespace engine {
class ChannelRegistry;
}

namespace tavik {

class TAVIK_APP_EXPORT PhoneCalendarService {
public:
    static constexpr const char *kCanal = "tavik.calendar";

    explicit PhoneCalendarService(engine::ChannelRegistry *registry) : m_registry(registry) {}

    // "hasPermissions"; when that is not true, "requestPermissions". True only for an answer of
    // true; any error answers false.
    void ensurePermissions(QObject *context, std::function<void(bool)> done) const;

    // ensurePermissions, then (only when granted) "retrieveCalendars": the maps of the answered
    // list, in order. Anything else answers the empty list.
    void listCalendars(QObject *context, std::function<void(const QList<QVariantMap> &)> done) const;

    // The maps of a "retrieveCalendars" answer (null counts as empty; other items skipped).
    static QList<QVariantMap> calendariosDe(const QVariant &answer);

    // A calendar's name as shown: its "name" as text, or "Calendario" when it has none (missing,
    // null, or blank).
    static QString nombreDe(const QVariantMap &calendario);

private:
    void call(const QString &method, QObject *context, std::function<void(bool ok, const QVariant &)> done) const;

    QPointer<engine::ChannelRegistry> m_registry;
};

}  // namespace tavik
