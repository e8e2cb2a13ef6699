#pragma once

// Running other programs: separate arguments (never a shell), the inherited environment (plus the
// request's own settings) and a time limit. A process that outlives its limit is reported as timed out but not killed; it is
// left to end on its own.
//
// A listener is the other kind: a long-lived program (such as `pactl subscribe`) whose output
// is read line by line for as long as it runs, with no time limit; it is stopped when its owner
// goes away.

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
using LineCallback = std::function<void(const QByteArray &line)>;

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
    // Starts a listener (the request's time limit is not used): `line` runs for each line it
    // prints on standard output (without its line end), in order, and `ended` once when it has
    // ended or could not start (its standard output is not kept), each on a later turn of the
    // event loop and only while `context` lives. When `context` goes away the program is
    // stopped. A runner that cannot keep programs running answers that it could not start.
    virtual void listen(const ProcessRequest &request, QObject *context, LineCallback line, ProcessCallback ended);
};

// The real runner over QProcess.
class TAVIK_APP_EXPORT QtProcessRunner : public ProcessRunner {
public:
    void run(const ProcessRequest &request, QObject *context, ProcessCallback done) override;
    void runWatched(const ProcessRequest &request, QObject *context, ProcessCallback done,
                    std::function<void()> ended) override;
    void listen(const ProcessRequest &request, QObject *context, LineCallback line, ProcessCallback ended) override;
};

}  // namespace tavik
