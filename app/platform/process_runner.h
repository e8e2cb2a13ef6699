#pragma once

// Running other programs: separate arguments (never a shell), the inherited environment and a
// time limit. A process that outlives its limit is reported as timed out but not killed; it is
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
};

// The real runner over QProcess.
class TAVIK_APP_EXPORT QtProcessRunner : public ProcessRunner {
public:
    void run(const ProcessRequest &request, QObject *context, ProcessCallback done) override;
};

}  // namespace tavik
