#include "host/platform/pactl_audio_watch.h"

#include "host/platform/pactl_audio.h"
#include "platform/process_runner.h"
#include "utils/clock.h"
#include "utils/context_guard.h"
#include "utils/log.h"
#include "utils/unhandled.h"

#include <algorithm>
#include <memory>

namespace tavik {

namespace {

constexpr int kListLimitMs = 1000;

}  // namespace

PactlAudioWatch::PactlAudioWatch(ProcessRunner &runner, Settings settings, QObject *parent)
    : QObject(parent), m_runner(runner), m_settings(settings)
{
}

PactlAudioWatch::~PactlAudioWatch() = default;

ProcessRequest PactlAudioWatch::listRequest(const QString &list)
{
    // The output is parsed: numbers must not follow the owner's locale ("0,00" is no JSON).
    return ProcessRequest{QStringLiteral("pactl"),
                          {QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"), list},
                          kListLimitMs,
                          {QStringLiteral("LC_ALL=C")}};
}

ProcessRequest PactlAudioWatch::subscribeRequest()
{
    // Its lines are read: they must not be translated.
    return ProcessRequest{QStringLiteral("pactl"), {QStringLiteral("subscribe")}, 0, {QStringLiteral("LC_ALL=C")}};
}

bool PactlAudioWatch::changesStreams(const QByteArray &line)
{
    return line.startsWith("Event '")
           && (line.contains("' on sink-input #") || line.contains("' on source-output #"));
}

void PactlAudioWatch::read(QObject *context, std::function<void(const std::optional<AudioSnapshot> &)> done)
{
    auto answer = onceWhileAlive<const std::optional<AudioSnapshot> &>(context, std::move(done));
    if (!m_listening && m_held) {
        answer(std::nullopt);
        return;
    }
    if (!m_listening) {
        const QDateTime now = Clock::current().now();
        // A clock set back since the last end does not hold the listener off for longer.
        const bool waited = !m_retryAt.isValid() || now >= m_retryAt
                            || now < m_retryAt.addMSecs(-qint64(m_wait.count()));
        if (waited) {
            const bool again = m_retryAt.isValid();
            startListener();
            if (again) {
                // A listener tried again after an end: the server was away, and most likely
                // still is, so this question reads nothing; the streams are read at the next
                // question if the listener still runs then. No server costs one process a try.
                answer(std::nullopt);
                return;
            }
        }
    }
    if (!m_listening) {
        // No audio server to ask (no pactl, or its listener ended): nothing is known to play.
        answer(std::nullopt);
        return;
    }
    if (m_fresh) {
        answer(m_snapshot);
        return;
    }
    m_waiting.append(std::move(answer));
    if (!m_reading)
        startReading();
}

void PactlAudioWatch::startListener()
{
    m_listening = true;
    m_fresh = false;
    m_snapshot.reset();
    m_listenerStarted = Clock::current().now();
    const quint64 generation = ++m_generation;
    m_runner.listen(
        subscribeRequest(), this,
        [this, generation](const QByteArray &line) {
            if (generation != m_generation || !changesStreams(line))
                return;
            // A change: the next question reads the streams again.
            m_fresh = false;
            if (m_reading)
                m_changedWhileReading = true;
        },
        [this, generation](const ProcessOutcome &outcome) {
            guarded([&]() { listenerEnded(generation, outcome); });
        });
}

void PactlAudioWatch::listenerEnded(quint64 generation, const ProcessOutcome &outcome)
{
    if (generation != m_generation || !m_listening)
        return;
    m_listening = false;
    m_fresh = false;
    m_snapshot.reset();
    const QDateTime now = Clock::current().now();
    const qint64 ran = m_listenerStarted.msecsTo(now);
    if (m_wait.count() == 0 || ran >= qint64(m_settings.steady.count()))
        m_wait = m_settings.firstRetry;
    else
        m_wait = std::min(m_wait * 2, m_settings.maxRetry);
    m_retryAt = now.addMSecs(qint64(m_wait.count()));
    const QString why = outcome.kind == ProcessOutcome::Kind::FailedToStart
                            ? QStringLiteral("could not start")
                            : QStringLiteral("ended with code ") + QString::number(outcome.exitCode);
    logDebug(QStringLiteral("host audio: pactl subscribe ") + why + QStringLiteral("; next try in ")
             + QString::number(m_wait.count() / 1000.0) + QStringLiteral(" s"));
}

void PactlAudioWatch::startReading()
{
    // A wedged audio server must not gather a pair of processes at every question: while a
    // previous pair has not ended, nothing new starts and nothing is known to play.
    if (m_pactlRunning > 0) {
        logDebug(QStringLiteral("host audio: the previous pactl runs have not ended, not starting more"));
        answerWaiting(std::nullopt);
        return;
    }
    m_reading = true;
    m_changedWhileReading = false;
    const quint64 generation = m_generation;
    struct Join {
        std::optional<QByteArray> sinkInputs;
        std::optional<QByteArray> sourceOutputs;
        int left = 2;
        bool failed = false;
    };
    auto join = std::make_shared<Join>();
    const auto finish = [this, join, generation]() {
        if (--join->left > 0)
            return;
        // No audio server (or one that does not answer in time): nothing is known to play.
        if (join->failed)
            readingDone(generation, std::nullopt);
        else
            readingDone(generation, audioDePactl(*join->sinkInputs, *join->sourceOutputs));
    };
    const auto list = [this, join, finish](const char *what, std::optional<QByteArray> Join::*slot) {
        ++m_pactlRunning;
        m_runner.runWatched(listRequest(QString::fromLatin1(what)), this,
                            [join, finish, slot](const ProcessOutcome &outcome) {
                                guarded([&]() {
                                    if (outcome.succeeded())
                                        (*join).*slot = outcome.standardOutput;
                                    else
                                        join->failed = true;
                                    finish();
                                });
                            },
                            [this]() { m_pactlRunning = std::max(0, m_pactlRunning - 1); });
    };
    list("sink-inputs", &Join::sinkInputs);
    list("source-outputs", &Join::sourceOutputs);
}

void PactlAudioWatch::readingDone(quint64 generation, const std::optional<AudioSnapshot> &snapshot)
{
    m_reading = false;
    // Kept only when it still tells the state: the same listener, and no change since it began.
    if (generation == m_generation && m_listening && snapshot && !m_changedWhileReading) {
        m_snapshot = snapshot;
        m_fresh = true;
    }
    answerWaiting(snapshot);
}

void PactlAudioWatch::answerWaiting(const std::optional<AudioSnapshot> &snapshot)
{
    const QList<Answer> waiting = std::exchange(m_waiting, {});
    for (const Answer &answer : waiting)
        answer(snapshot);
}

}  // namespace tavik
