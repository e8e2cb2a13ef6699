/*
 * Finds the media players on a D-Bus connection, reads the status and title of each, picks one and
 * sends it commands. players() lists the bus names, queries the matching services in parallel and
 * answers once the last of them has replied or failed. chosen() picks from that list, and
 * command() calls a method on the picked player's service. Answers arrive on a later turn of the
 * event loop, even with the bus disconnected, and only while the caller's context lives.
 */
#include "host/platform/mpris.h"

#include "utils/context_guard.h"
#include "utils/unhandled.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QVariantMap>

#include <algorithm>
#include <memory>

namespace tavik {

namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A map nested inside a D-Bus reply can arrive still marshalled as a QDBusArgument, for which
// toMap() would give an empty map.
QVariantMap mapOf(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// Runs `handle` with the reply of an asynchronous call once it has come (or failed).
void whenAnswered(const QDBusConnection &bus, const QDBusMessage &call, int timeoutMs, QObject *owner,
                  std::function<void(const QDBusMessage &)> handle)
{
    // The watcher is a child of `owner`: if that is destroyed first, `handle` never runs, so
    // handlers may capture the owner's `this`.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [handle = std::move(handle)](QDBusPendingCallWatcher *w) {
                         w->deleteLater();
                         guarded([&]() { handle(w->reply()); });
                     });
}

}  // namespace

QString MprisPlayer::name() const
{
    // "org.mpris.MediaPlayer2.firefox.instance1" gives "firefox.instance1": an instance suffix
    // stays, so callers match by prefix.
    return service.startsWith(kPrefix) ? service.mid(kPrefix.size()) : service;
}

Mpris::Mpris(const QDBusConnection &bus, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_timeoutMs(timeoutMs)
{
}

void Mpris::players(QObject *context, std::function<void(const QList<MprisPlayer> &)> done)
{
    auto answer = onceWhileAlive<const QList<MprisPlayer> &>(context, std::move(done));
    if (!m_bus.isConnected()) {
        // Queued, so the caller is never answered before this call returns, just as with a real
        // reply.
        QMetaObject::invokeMethod(this, [answer]() { answer({}); }, Qt::QueuedConnection);
        return;
    }
    const QDBusMessage listNames = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    whenAnswered(m_bus, listNames, m_timeoutMs, this, [this, answer](const QDBusMessage &reply) {
        QStringList services;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            for (const QString &name : reply.arguments().constFirst().toStringList()) {
                if (name.startsWith(kPrefix))
                    services.append(name);
            }
        }
        // The bus promises no order; sorting makes the choice between equal players repeatable.
        std::sort(services.begin(), services.end());
        // With no service to query, no reply would ever bring the count to zero, so the answer is
        // given here.
        if (services.isEmpty()) {
            answer({});
            return;
        }
        struct Pending {
            QList<MprisPlayer> players;
            int left = 0;
        };
        auto pending = std::make_shared<Pending>();
        pending->left = int(services.size());
        for (const QString &service : services) {
            pending->players.append(MprisPlayer{service, {}, {}});
            // An index, not a reference: later appends may reallocate the list.
            const int index = int(pending->players.size()) - 1;
            QDBusMessage getAll = QDBusMessage::createMethodCall(
                service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
            getAll << kPlayerInterface;
            whenAnswered(m_bus, getAll, m_timeoutMs, this, [pending, index, answer](const QDBusMessage &props) {
                if (props.type() == QDBusMessage::ReplyMessage && !props.arguments().isEmpty()) {
                    const QVariantMap map = mapOf(props.arguments().constFirst());
                    MprisPlayer &player = pending->players[index];
                    player.status = map.value(QStringLiteral("PlaybackStatus")).toString();
                    const QVariantMap metadata = mapOf(map.value(QStringLiteral("Metadata")));
                    player.title = metadata.value(QStringLiteral("xesam:title")).toString();
                }
                // Failures and timeouts count too, leaving that player listed with empty status
                // and title. With three services, `left` goes 3, 2, 1, 0 and the last reply
                // answers.
                if (--pending->left == 0)
                    answer(pending->players);
            });
        }
    });
}

void Mpris::command(const QString &service, const QString &method, QObject *context, std::function<void(bool)> done)
{
    auto answer = onceWhileAlive<bool>(context, std::move(done));
    if (!m_bus.isConnected()) {
        QMetaObject::invokeMethod(this, [answer]() { answer(false); }, Qt::QueuedConnection);
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(service, kPath, kPlayerInterface, method);
    whenAnswered(m_bus, call, m_timeoutMs, this, [answer](const QDBusMessage &reply) {
        // True means the player replied without an error, not that playback changed.
        answer(reply.type() == QDBusMessage::ReplyMessage);
    });
}

std::optional<MprisPlayer> Mpris::chosen(const QList<MprisPlayer> &players)
{
    // One full pass per status, so a playing player wins over a paused one listed before it.
    for (const QString &status : {QStringLiteral("Playing"), QStringLiteral("Paused")}) {
        for (const MprisPlayer &player : players) {
            if (player.status == status)
                return player;
        }
    }
    if (players.isEmpty())
        return std::nullopt;
    // None plays or is paused: the first listed is taken, even if its status is empty.
    return players.constFirst();
}

}  // namespace tavik
