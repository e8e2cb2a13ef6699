#include "platform/process_runner.h"

#include "utils/context_guard.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace tavik {

ProcessRunner::~ProcessRunner() = default;

void QtProcessRunner::run(const ProcessRequest &request, QObject *context, ProcessCallback done)
{
    // The process belongs to the application, not to the caller: it must outlive a caller that
    // goes away and a limit that runs out.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(request.program);
    process->setArguments(request.arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);

    const ContextGuard caller(context);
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

    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        ProcessOutcome outcome;
        outcome.kind = ProcessOutcome::Kind::FailedToStart;
        outcome.exitCode = -1;
        outcome.standardError = process->errorString().toUtf8();
        answer(outcome);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, answer](int exitCode, QProcess::ExitStatus status) {
        ProcessOutcome outcome;
        outcome.kind = ProcessOutcome::Kind::Finished;
        outcome.exitCode = status == QProcess::NormalExit ? exitCode : -1;
        outcome.standardOutput = process->readAllStandardOutput();
        outcome.standardError = process->readAllStandardError();
        answer(outcome);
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
