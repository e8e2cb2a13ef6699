/*
 * Reads the device's calendars by chaining calls on a native channel. listCalendars first goes
 * through ensurePermissions, which asks whether access is granted and requests it if not, and then
 * fetches the list. Each step passes through call, which turns the reply into a success flag and a
 * value. The steps run strictly one after another, each started from the previous reply.
 */
#include "services/calendar/phone_calendar_service.h"

#include "engine/method_channel.h"

#include <QTimer>

namespace tavik {

void PhoneCalendarService::call(const QString &method, QObject *context,
                                std::function<void(bool, const QVariant &)> done) const
{
    if (m_registry.isNull()) {
        // Nobody to ask: answer as a channel nobody serves, on a later turn.
        QPointer<QObject> guard(context);
        // Separates "no context given", where done still runs, from "context destroyed", where it
        // must not.
        const bool hasContext = context != nullptr;
        QTimer::singleShot(0, [guard, hasContext, done] {
            if (hasContext && guard.isNull())
                return;
            done(false, {});
        });
        return;
    }
    engine::MethodChannel channel(QString::fromLatin1(kCanal), m_registry.data());
    channel.invokeMethod(
        method, QVariant(),
        [done](const engine::MethodReply &reply) { done(reply.isSuccess(), reply.value); }, context);
}

void PhoneCalendarService::ensurePermissions(QObject *context, std::function<void(bool)> done) const
{
    if (!done)
        done = [](bool) {};
    // The service is copied into the callback, so the second request works even if the original
    // object is gone by then. The copy is cheap: it holds one guarded pointer to the registry.
    const PhoneCalendarService self = *this;
    call(QStringLiteral("hasPermissions"), context, [self, context, done](bool ok, const QVariant &value) {
        // The type is checked as well as the value because toBool also converts: a reply of 1 or
        // "true" does not count as granted.
        if (ok && value.typeId() == QMetaType::Bool && value.toBool()) {
            done(true);
            return;
        }
        self.call(QStringLiteral("requestPermissions"), context, [done](bool ok2, const QVariant &value2) {
            done(ok2 && value2.typeId() == QMetaType::Bool && value2.toBool());
        });
    });
}

QList<QVariantMap> PhoneCalendarService::calendariosDe(const QVariant &answer)
{
    QList<QVariantMap> out;
    if (!answer.isValid() || answer.isNull() || answer.typeId() != QMetaType::QVariantList)
        return out;
    for (const QVariant &item : answer.toList()) {
        if (item.typeId() == QMetaType::QVariantMap) {
            // Maps and hashes are both accepted, and a hash is copied into a map so that callers
            // handle one type.
            out.append(item.toMap());
        } else if (item.typeId() == QMetaType::QVariantHash) {
            const QVariantHash h = item.toHash();
            QVariantMap m;
            for (auto it = h.begin(); it != h.end(); ++it)
                m.insert(it.key(), it.value());
            out.append(m);
        }
    }
    return out;
}

QString PhoneCalendarService::nombreDe(const QVariantMap &calendario)
{
    const QVariant name = calendario.value(QStringLiteral("name"));
    const QString texto = name.isNull() ? QString() : name.toString();
    // Trimming serves the blank test alone: "   " becomes "Calendario", while " Trabajo " is
    // returned with its spaces.
    return texto.trimmed().isEmpty() ? QStringLiteral("Calendario") : texto;
}

void PhoneCalendarService::listCalendars(QObject *context,
                                         std::function<void(const QList<QVariantMap> &)> done) const
{
    if (!done)
        done = [](const QList<QVariantMap> &) {};
    const PhoneCalendarService self = *this;
    ensurePermissions(context, [self, context, done](bool granted) {
        if (!granted) {
            done({});
            return;
        }
        self.call(QStringLiteral("retrieveCalendars"), context, [done](bool ok, const QVariant &value) {
            // A failed call gives an empty list, the same answer as a refused permission.
            done(ok ? calendariosDe(value) : QList<QVariantMap>{});
        });
    });
}

}  // namespace tavik
