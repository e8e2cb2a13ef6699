#include "platform/osascript.h"

#include "platform/process_runner.h"
#include "utils/context_guard.h"
#include "utils/unhandled.h"

#include <QMetaObject>
#include <QTimer>

#include <memory>
#include <utility>

namespace tavik {

namespace {

// Runs `work` on a later turn of the event loop, only while `anchor` lives.
template<typename F>
void later(QObject *anchor, F &&work)
{
    QMetaObject::invokeMethod(anchor, std::forward<F>(work), Qt::QueuedConnection);
}

}  // namespace

Osascript::Osascript(ProcessRunner *runner, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
{
}

Osascript::~Osascript() = default;

Osa Osascript::osaDe(const ProcessOutcome &outcome, bool esperaTrue)
{
    switch (outcome.kind) {
    case ProcessOutcome::Kind::TimedOut:
        return Osa::sinPermiso;
    case ProcessOutcome::Kind::FailedToStart:
        return Osa::fallo;
    case ProcessOutcome::Kind::Finished:
        break;
    }
    if (outcome.exitCode != 0)
        return Osa::fallo;
    if (esperaTrue && outcome.standardOutput.trimmed() != "true")
        return Osa::fallo;
    return Osa::ok;
}

void Osascript::osascript(const QString &script, bool esperaTrue, QObject *context, std::function<void(Osa)> done)
{
    const ContextGuard caller(context);
    auto answered = std::make_shared<bool>(false);
    auto finish = [caller, answered, done = std::move(done)](Osa osa) {
        if (*answered)
            return;
        *answered = true;
        if (!caller.alive() || !done)
            return;
        guarded([&] { done(osa); });
    };
    // The bound holds here too, so a runner that never answers still gets the order an answer;
    // the runner's own answer, when it comes later, is ignored.
    QTimer::singleShot(m_limiteOsascriptMs, context ? context : this, [finish]() { finish(Osa::sinPermiso); });
    if (!m_runner) {
        later(this, [finish]() { finish(Osa::fallo); });
        return;
    }
    ProcessRequest request;
    request.program = QStringLiteral("osascript");
    request.arguments = {QStringLiteral("-e"), script};
    request.timeoutMs = m_limiteOsascriptMs;
    try {
        m_runner->run(request, context ? context : this,
                      [finish, esperaTrue](const ProcessOutcome &outcome) { finish(osaDe(outcome, esperaTrue)); });
    } catch (...) {
        later(this, [finish]() { finish(Osa::fallo); });
    }
}

}  // namespace tavik
