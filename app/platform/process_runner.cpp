#include "platform/process_runner.h"

#include "utils/context_guard.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace tavik {

namespace {

// The longest line a listener may print; a longer one is dropped, not kept growing.
constexpr qsizetype kMaxLine = 64 * 1024;

void setUp(QProcess *process, const ProcessRequest &request)
{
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
}

// The outcome of a program that could not start, with what the system said of it.
ProcessOutcome failedToStart(const QByteArray &why = {})
{
    ProcessOutcome outcome;
    outcome.kind = ProcessOutcome::Kind::FailedToStart;
    outcome.exitCode = -1;
    outcome.standardError = why;
    return outcome;
}

}  // namespace

ProcessRunner::~ProcessRunner() = default;

void ProcessRunner::listen(const ProcessRequest &, QObject *context, LineCallback, ProcessCallback ended)
{
    // No program is kept running here: as if it could not start.
    const ContextGuard caller(context);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [caller, ended = std::move(ended)]() {
            if (!caller.alive() || !ended)
                return;
            ended(failedToStart());
        },
        Qt::QueuedConnection);
}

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
    setUp(process, request);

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
        answer(failedToStart(process->errorString().toUtf8()));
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

void QtProcessRunner::listen(const ProcessRequest &request, QObject *context, LineCallback line, ProcessCallback ended)
{
    // Owned by the application, like every process here, and stopped when its owner goes away.
    auto *process = new QProcess(QCoreApplication::instance());
    setUp(process, request);
    const ContextGuard caller(context);
    struct State {
        QByteArray pending;       // output after the last complete line
        QByteArray errors;        // the end of its error output, for the outcome
        bool ended = false;
    };
    auto state = std::make_shared<State>();

    const auto readLines = [process, state, caller, line]() {
        state->pending.append(process->readAllStandardOutput());
        QList<QByteArray> lines;
        qsizetype start = 0;
        for (qsizetype end = state->pending.indexOf('\n'); end >= 0; end = state->pending.indexOf('\n', start)) {
            QByteArray one = state->pending.mid(start, end - start);
            if (one.endsWith('\r'))
                one.chop(1);
            lines.append(one);
            start = end + 1;
        }
        state->pending.remove(0, start);
        if (state->pending.size() > kMaxLine)
            state->pending.clear();
        for (const QByteArray &one : std::as_const(lines)) {
            if (!caller.alive() || !line)
                return;
            line(one);
        }
    };
    const auto finish = [state, caller, ended = std::move(ended)](const ProcessOutcome &outcome) {
        if (state->ended)
            return;
        state->ended = true;
        if (caller.alive() && ended)
            ended(outcome);
    };

    QObject::connect(process, &QProcess::readyReadStandardOutput, process, readLines);
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, state]() {
        state->errors.append(process->readAllStandardError());
        if (state->errors.size() > 4096)
            state->errors = state->errors.right(4096);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, state, finish](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        const ProcessOutcome outcome = failedToStart(process->errorString().toUtf8());
        // Through the queue: QProcess reports some failures to start from inside start().
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [finish, outcome]() { finish(outcome); }, Qt::QueuedConnection);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, state, readLines, finish](int exitCode, QProcess::ExitStatus status) {
                         readLines();
                         ProcessOutcome outcome;
                         outcome.exitCode = status == QProcess::NormalExit ? exitCode : -1;
                         outcome.standardError = state->errors + process->readAllStandardError();
                         finish(outcome);
                         process->deleteLater();
                     });
    if (context) {
        QObject::connect(context, &QObject::destroyed, process, [process]() {
            // A listener ends at once when asked; one that does not is not left behind.
            process->terminate();
            if (!process->waitForFinished(200)) {
                process->kill();
                process->waitForFinished(200);
            }
        });
    }
    process->start();
}

}  // namespace tavik
