#pragma once

// Running other programs: separate arguments (never a shell), the inherited environment (plus the
// request's own settings) and a time limit. A process that outlives its limit is reported as timed out but not killed; it is
// left to end on its own.

#include "app_export.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavik {

struct ProcessRequest {
    QString program;
    QStringList arguments;
    int timeoutMs = 0;  // 0: no limit
    // "NAME=value" settings put over the inherited environment (the rest is kept as it is).
    QStringList environment = {};
    bool operator==(const ProcessRequest &) const = default;
};

struct ProcessOutcome {
    enum class Kind { Finished, FailedToStart, TimedOut };
    Kind kind = Kind::Finished;
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return kind == Kind::Finished && exitCode == 0; }
};

using ProcessCallback = std::function<void(const ProcessOutcome &)>;

class TAVIK_APP_EXPORT ProcessRunner {
public:
    virtual ~ProcessRunner();
    // Starts the program; `done` runs once, on a later turn of the event loop, and only while
    // `context` lives.
    virtual void run(const ProcessRequest &request, QObject *context, ProcessCallback done) = 0;
    // Like run(); `ended` runs once more when the program has really ended (or could not start),
    // also when that is after its limit ran out, and only while `context` lives. Never for one
    // that never ends. This form can only tell ends it is answered about; a timed-out program is
    // taken as still running.
    virtual void runWatched(const ProcessRequest &request, QObject *context, ProcessCallback done,
                            std::function<void()> ended);
};

// The real runner over QProcess.
class TAVIK_APP_EXPORT QtProcessRunner : public ProcessRunner {
public:
    void run(const ProcessRequest &request, QObject *context, ProcessCallback done) override;
    void runWatched(const ProcessRequest &request, QObject *context, ProcessCallback done,
                    std::function<void()> ended) override;
};

}  // namespace tavik
