#pragma once

// The audio server's streams as the host answers them, kept without a process per question.
//
// One long-lived listener, `pactl subscribe` (under the C locale, so its lines read the same in
// every language), tells when a playing or recording stream appears, changes or goes. The
// streams themselves are read as before (`pactl -f json list sink-inputs` and
// `list source-outputs`), but only when asked after such a change: every question is answered
// from the last reading while nothing has changed since, and a burst of changes between two
// questions costs one reading. A question while a reading runs waits for it; never are two
// readings under way (a wedged server that has not let the last pair end gets no new pair, and
// the question is answered that nothing is known).
//
// The listener starts with the first question. When it ends or cannot start (no pactl, no
// sound server), nothing is known to play and it is tried again only after a wait that doubles
// from `firstRetry` up to `maxRetry`, at the first question after that wait; a listener that
// had run for `steady` or more starts the waits afresh. A listener tried again reads no streams
// at the question that started it, only at a later one that finds it still running, so a try
// while the server is still away costs one process. Waits are measured on Clock::current().

#include "host/platform/host_platform.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

namespace tavik {

class ProcessRunner;
struct ProcessOutcome;
struct ProcessRequest;

// The listener's waits, shortened by tests.
struct PactlAudioWatchSettings {
    std::chrono::milliseconds firstRetry{2000};
    std::chrono::milliseconds maxRetry{300000};
    std::chrono::milliseconds steady{60000};
};

class PactlAudioWatch : public QObject {
    Q_OBJECT
public:
    using Settings = PactlAudioWatchSettings;

    explicit PactlAudioWatch(ProcessRunner &runner, Settings settings = {}, QObject *parent = nullptr);
    ~PactlAudioWatch() override;

    // The streams now; nothing when no audio server answers. Answered now or on a later turn,
    // once, while `context` lives.
    void read(QObject *context, std::function<void(const std::optional<AudioSnapshot> &)> done);

    // While held, no listener starts and every question is answered that nothing is known to
    // play (a listener already running goes on).
    void setHeld(bool held) { m_held = held; }

    // The listener runs (started and not known to have ended).
    bool listening() const { return m_listening; }
    // The wait before the listener is tried again after its last end; zero before any end.
    std::chrono::milliseconds retryWait() const { return m_wait; }

    // The run that lists one of the server's stream lists, under the C locale.
    static ProcessRequest listRequest(const QString &list);
    // The listener's run, under the C locale.
    static ProcessRequest subscribeRequest();
    // Whether a line of `pactl subscribe` tells of a change to a playing or recording stream
    // ("Event 'change' on sink-input #12", "Event 'remove' on source-output #3").
    static bool changesStreams(const QByteArray &line);

private:
    using Answer = std::function<void(const std::optional<AudioSnapshot> &)>;

    void startListener();
    void listenerEnded(quint64 generation, const ProcessOutcome &outcome);
    void startReading();
    void readingDone(quint64 generation, const std::optional<AudioSnapshot> &snapshot);
    void answerWaiting(const std::optional<AudioSnapshot> &snapshot);

    ProcessRunner &m_runner;
    Settings m_settings;
    bool m_listening = false;
    bool m_held = false;
    quint64 m_generation = 0;          // one per listener: what an older one says is ignored
    QDateTime m_listenerStarted;
    QDateTime m_retryAt;               // no new listener before this (invalid: at once)
    std::chrono::milliseconds m_wait{0};
    std::optional<AudioSnapshot> m_snapshot;
    bool m_fresh = false;              // m_snapshot holds since the last change
    bool m_reading = false;
    bool m_changedWhileReading = false;
    int m_pactlRunning = 0;            // list runs started that have not ended
    QList<Answer> m_waiting;
};

}  // namespace tavik
