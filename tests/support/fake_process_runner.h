#pragma once

// A ProcessRunner for tests: records every request and answers from a script instead of
// starting anything. Answers come on a later turn of the event loop, like the real runner's,
// and only while the caller's context lives.
//
// runWatched() reports a program's end with its answer; one answered "never" or "timed out" is
// taken as still running, so its end never comes.
//
// Which answer a request gets: the next queued one (enqueue), else the one set for its program
// (answerFor), else the default (exit 0, no output).
//
// A listener (listen()) is recorded apart (listenRequests) and runs until the test makes it end
// (endListener), printing the lines the test gives it (printLines); with setListenerAnswer every
// new listener ends at once instead.

#include "platform/process_runner.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavik::testing {

struct ScriptedAnswer {
    enum class Kind { Finish, CannotStart, Never, TimedOut };
    Kind kind = Kind::Finish;
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;

    // Ends with exit code 0 and this output.
    static ScriptedAnswer output(const QByteArray &out = {});
    // Ends with this exit code and this error output.
    static ScriptedAnswer exit(int code, const QByteArray &err = {});
    // The program cannot be started.
    static ScriptedAnswer cannotStart();
    // The program never ends: no answer ever comes, whatever the time limit.
    static ScriptedAnswer never();
    // The time limit ran out (answered at once, as if the limit had passed).
    static ScriptedAnswer timedOut();
};

class FakeProcessRunner : public tavik::ProcessRunner {
public:
    FakeProcessRunner();
    ~FakeProcessRunner() override;

    void run(const tavik::ProcessRequest &request, QObject *context, tavik::ProcessCallback done) override;

    // Every request, in order.
    const QList<tavik::ProcessRequest> &requests() const { return m_requests; }
    QList<tavik::ProcessRequest> requestsFor(const QString &program) const;
    void clearRequests() { m_requests.clear(); }

    void enqueue(const ScriptedAnswer &answer) { m_queue.push_back(answer); }
    void answerFor(const QString &program, const ScriptedAnswer &answer) { m_byProgram.insert(program, answer); }
    void setDefault(const ScriptedAnswer &answer) { m_default = answer; }
    // Decides each answer itself (takes over from queue and program answers while set).
    void setHandler(std::function<ScriptedAnswer(const tavik::ProcessRequest &)> handler) { m_handler = std::move(handler); }

    // Requests answered "never" so far.
    int neverEnding() const { return m_neverEnding; }

    void listen(const tavik::ProcessRequest &request, QObject *context, tavik::LineCallback line,
                tavik::ProcessCallback ended) override;
    // Every listener started so far, in order.
    QList<tavik::ProcessRequest> listenRequests() const;
    int listenerCount() const { return int(m_listeners.size()); }
    // Whether that listener still runs (started and not ended).
    bool listenerRunning(int index) const;
    // The listener prints these lines; they arrive together on a later turn of the event loop.
    void printLines(int index, const QList<QByteArray> &lines);
    // The listener ends (ScriptedAnswer::exit(n) or cannotStart()), reported on a later turn.
    void endListener(int index, const ScriptedAnswer &how = ScriptedAnswer::exit(0));
    // How every listener started from now on ends at once; nothing: they run until ended.
    void setListenerAnswer(std::optional<ScriptedAnswer> answer) { m_listenerAnswer = std::move(answer); }

private:
    struct Listener {
        tavik::ProcessRequest request;
        QPointer<QObject> context;
        bool hasContext = false;
        tavik::LineCallback line;
        tavik::ProcessCallback ended;
        bool running = true;       // as the test sees it
        bool endReported = false;  // its end was delivered: no line comes after it
        bool alive() const { return !hasContext || !context.isNull(); }
    };

    ScriptedAnswer pick(const tavik::ProcessRequest &request);

    QObject m_anchor;  // pending answers die with the runner
    QList<tavik::ProcessRequest> m_requests;
    std::deque<ScriptedAnswer> m_queue;
    QHash<QString, ScriptedAnswer> m_byProgram;
    ScriptedAnswer m_default;
    std::function<ScriptedAnswer(const tavik::ProcessRequest &)> m_handler;
    int m_neverEnding = 0;
    std::vector<std::shared_ptr<Listener>> m_listeners;
    std::optional<ScriptedAnswer> m_listenerAnswer;
};

}  // namespace tavik::testing
