#include "platform/process_runner.h"

#include "utils/context_guard.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace tavik {

ProcessRunner::~ProcessRunner() = default;

void ProcessRunner::runWatched(const ProcessRequest &request, QObject *context, ProcessCallback done,
                               std::function<void()> ended)
{
    run(request, context, [done = std::move(done), ended = std::move(ended)](const ProcessOutcome &outcome) {
        if (outcome.kind != ProcessOutcome::Kind::TimedOut && ended)
            ended();
        if (done)
            done(outcome);
    });
}

void QtProcessRunner::run(const ProcessRequest &request, QObject *context, ProcessCallback done)
{
    runWatched(request, context, std::move(done), {});
}

void QtProcessRunner::runWatched(const ProcessRequest &request, QObject *context, ProcessCallback done,
                                 std::function<void()> ended)
{
    // The process belongs to the application, not to the caller: it must outlive a caller that
    // goes away and a limit that runs out.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(request.program);
    process->setArguments(request.arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    if (!request.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &setting : request.environment) {
            const qsizetype equals = setting.indexOf(QLatin1Char('='));
            if (equals > 0)
                environment.insert(setting.left(equals), setting.mid(equals + 1));
        }
        process->setProcessEnvironment(environment);
    }

    const ContextGuard caller(context);
    // Queued like the answer, so the end never comes before it.
    const auto markEnded = [caller, ended = std::move(ended)]() {
        if (!ended)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [caller, ended]() {
                if (caller.alive())
                    ended();
            },
            Qt::QueuedConnection);
    };
    auto answered = std::make_shared<bool>(false);
    auto answer = [caller, answered, done = std::move(done)](const ProcessOutcome &outcome) {
        if (*answered)
            return;
        *answered = true;
        // Through the queue: QProcess reports some failures to start from inside start().
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [caller, done, outcome]() {
                if (!caller.alive() || !done)
                    return;
                done(outcome);
            },
            Qt::QueuedConnection);
    };

    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer, markEnded](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        ProcessOutcome outcome;
        outcome.kind = ProcessOutcome::Kind::FailedToStart;
        outcome.exitCode = -1;
        outcome.standardError = process->errorString().toUtf8();
        answer(outcome);
        markEnded();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, answer, markEnded](int exitCode, QProcess::ExitStatus status) {
        ProcessOutcome outcome;
        outcome.kind = ProcessOutcome::Kind::Finished;
        outcome.exitCode = status == QProcess::NormalExit ? exitCode : -1;
        outcome.standardOutput = process->readAllStandardOutput();
        outcome.standardError = process->readAllStandardError();
        answer(outcome);
        markEnded();
        process->deleteLater();
    });
    if (request.timeoutMs > 0) {
        QTimer::singleShot(request.timeoutMs, process, [answer]() {
            ProcessOutcome outcome;
            outcome.kind = ProcessOutcome::Kind::TimedOut;
            outcome.exitCode = -1;
            answer(outcome);
        });
    }
    process->start();
}

}  // namespace tavik
