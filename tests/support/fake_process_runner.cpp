/*
 * Stands in for starting programs, both one-shot runs and long-lived listeners. run() records the
 * request, lets pick() choose a scripted answer, turns it into an outcome and queues the callback.
 * listen() stores a shared record that tests address by index, in order of creation, to feed it
 * lines and end it once. Callbacks are queued on an anchor object, so none runs inside the call
 * that caused it and tests must turn the event loop to see results.
 */
#include "tests/support/fake_process_runner.h"

#include <QMetaObject>
#include <QPointer>

namespace tavik::testing {

ScriptedAnswer ScriptedAnswer::output(const QByteArray &out)
{
    ScriptedAnswer a;
    a.standardOutput = out;
    return a;
}

ScriptedAnswer ScriptedAnswer::exit(int code, const QByteArray &err)
{
    ScriptedAnswer a;
    a.exitCode = code;
    a.standardError = err;
    return a;
}

ScriptedAnswer ScriptedAnswer::cannotStart()
{
    ScriptedAnswer a;
    a.kind = Kind::CannotStart;
    a.exitCode = -1;
    return a;
}

ScriptedAnswer ScriptedAnswer::never()
{
    ScriptedAnswer a;
    a.kind = Kind::Never;
    return a;
}

ScriptedAnswer ScriptedAnswer::timedOut()
{
    ScriptedAnswer a;
    a.kind = Kind::TimedOut;
    a.exitCode = -1;
    return a;
}

FakeProcessRunner::FakeProcessRunner() = default;
FakeProcessRunner::~FakeProcessRunner() = default;

QList<tavik::ProcessRequest> FakeProcessRunner::requestsFor(const QString &program) const
{
    QList<tavik::ProcessRequest> out;
    for (const auto &r : m_requests)
        if (r.program == program)
            out.append(r);
    return out;
}

// The handler comes first, then the queue, then the program's own answer, then the default. Queued
// answers are used once each, whatever the program: with two queued, the third call falls through
// to the program's answer. While a handler is set, the queue is not consumed.
ScriptedAnswer FakeProcessRunner::pick(const tavik::ProcessRequest &request)
{
    if (m_handler)
        return m_handler(request);
    if (!m_queue.empty()) {
        ScriptedAnswer a = m_queue.front();
        m_queue.pop_front();
        return a;
    }
    const auto it = m_byProgram.constFind(request.program);
    return it != m_byProgram.constEnd() ? it.value() : m_default;
}

void FakeProcessRunner::run(const tavik::ProcessRequest &request, QObject *context, tavik::ProcessCallback done)
{
    // Recorded before pick(), so a handler that looks at the recorded requests finds the current
    // one among them.
    m_requests.append(request);
    const ScriptedAnswer answer = pick(request);
    // The callback is dropped uncalled; the recorded request and this counter are what remains of
    // the run.
    if (answer.kind == ScriptedAnswer::Kind::Never) {
        ++m_neverEnding;
        return;
    }
    tavik::ProcessOutcome outcome;
    switch (answer.kind) {
    case ScriptedAnswer::Kind::CannotStart:
        outcome.kind = tavik::ProcessOutcome::Kind::FailedToStart;
        outcome.standardError = QByteArrayLiteral("execvp: No such file or directory");
        break;
    case ScriptedAnswer::Kind::TimedOut:
        outcome.kind = tavik::ProcessOutcome::Kind::TimedOut;
        break;
    default:
        outcome.kind = tavik::ProcessOutcome::Kind::Finished;
        outcome.standardOutput = answer.standardOutput;
        outcome.standardError = answer.standardError;
        break;
    }
    outcome.exitCode = answer.exitCode;
    // A scripted error text replaces the stock one of a failed start, and is the only way a
    // time-out gets any.
    if (!answer.standardError.isEmpty())
        outcome.standardError = answer.standardError;

    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        &m_anchor,
        [guard, hasContext, outcome, done = std::move(done)]() {
            // A context that was never given does not block the callback; one destroyed while the
            // answer was queued does.
            if ((hasContext && guard.isNull()) || !done)
                return;
            done(outcome);
        },
        Qt::QueuedConnection);
}

void FakeProcessRunner::listen(const tavik::ProcessRequest &request, QObject *context, tavik::LineCallback line,
                               tavik::ProcessCallback ended)
{
    // Shared so that lines and ends already queued keep the record alive by themselves.
    auto listener = std::make_shared<Listener>();
    listener->request = request;
    listener->context = context;
    listener->hasContext = context != nullptr;
    listener->line = std::move(line);
    listener->ended = std::move(ended);
    m_listeners.push_back(listener);
    // A preset answer ends the new listener before listen() returns, so it can never print; its
    // `ended` callback still comes on a later turn.
    if (m_listenerAnswer)
        endListener(listenerCount() - 1, *m_listenerAnswer);
}

QList<tavik::ProcessRequest> FakeProcessRunner::listenRequests() const
{
    QList<tavik::ProcessRequest> out;
    for (const auto &l : m_listeners)
        out.append(l->request);
    return out;
}

bool FakeProcessRunner::listenerRunning(int index) const
{
    // Out-of-range indexes, negative ones included, count as not running, which makes printLines()
    // and endListener() ignore them.
    return index >= 0 && index < listenerCount() && m_listeners[size_t(index)]->running;
}

void FakeProcessRunner::printLines(int index, const QList<QByteArray> &lines)
{
    if (!listenerRunning(index))
        return;
    const std::shared_ptr<Listener> listener = m_listeners[size_t(index)];
    QMetaObject::invokeMethod(
        &m_anchor,
        [listener, lines]() {
            for (const QByteArray &line : lines) {
                // Checked before each line because handling one may destroy the context; the
                // remaining lines are then dropped.
                if (listener->endReported || !listener->alive() || !listener->line)
                    return;
                listener->line(line);
            }
        },
        Qt::QueuedConnection);
}

void FakeProcessRunner::endListener(int index, const ScriptedAnswer &how)
{
    if (!listenerRunning(index))
        return;
    const std::shared_ptr<Listener> listener = m_listeners[size_t(index)];
    // Cleared at once, while `endReported` waits for the queued call. Lines queued earlier
    // therefore still arrive: printing a and b, then ending, delivers a, b and the end in that
    // order. Later lines or a second end do nothing.
    listener->running = false;
    // Scripted standard output is not carried over, since a listener's output goes through
    // printLines().
    tavik::ProcessOutcome outcome;
    outcome.exitCode = how.exitCode;
    outcome.standardError = how.standardError;
    if (how.kind == ScriptedAnswer::Kind::CannotStart)
        outcome.kind = tavik::ProcessOutcome::Kind::FailedToStart;
    QMetaObject::invokeMethod(
        &m_anchor,
        [listener, outcome]() {
            listener->endReported = true;
            if (listener->alive() && listener->ended)
                listener->ended(outcome);
        },
        Qt::QueuedConnection);
}

}  // namespace tavik::testing
