#pragma once

// Media players on the session bus (MPRIS): which players there are, what they play, and the
// play/pause, next and previous commands. Every call is asynchronous and bounded.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tavik {

struct MprisPlayer {
    QString service;  // "org.mpris.MediaPlayer2.<name>"
    QString status;   // "Playing", "Paused", "Stopped", or empty when unknown
    QString title;    // the title of what it plays, possibly empty

    // The part of the bus name after "org.mpris.MediaPlayer2.".
    QString name() const;
};

class Mpris : public QObject {
    Q_OBJECT
public:
    explicit Mpris(const QDBusConnection &bus, int timeoutMs = 1000, QObject *parent = nullptr);

    // Every player on the bus, ordered by bus name; empty when there is no bus or it does not answer.
    void players(QObject *context, std::function<void(const QList<MprisPlayer> &)> done);

    // Calls a method of the player interface without arguments ("PlayPause", "Next", "Previous");
    // true when the player answered without an error.
    void command(const QString &service, const QString &method, QObject *context, std::function<void(bool)> done);

    // The one player that media keys drive: the first one playing, else the first one paused,
    // else the first one.
    static std::optional<MprisPlayer> chosen(const QList<MprisPlayer> &players);

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
};

}  // namespace tavik
