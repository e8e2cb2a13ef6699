#pragma once

// The real application executable (Tavik_Workspace) for end-to-end tests: started offscreen in a
// private home (temporary HOME, XDG folders and runtime folder; no session bus, so no secret
// store answers and nothing reaches a real desktop), pointed at a fake service, with its
// preferences written beforehand and its log lines collected.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tavik::testing {

class AppProcess {
public:
    AppProcess();
    ~AppProcess();
    AppProcess(const AppProcess &) = delete;
    AppProcess &operator=(const AppProcess &) = delete;

    // The program built next to the tests (TAVIK_TEST_BUILD_DIR); empty when unknown.
    static QString program();
    // Starts `path` instead (an installed copy of the program).
    void setProgram(const QString &path) { m_program = path; }

    // Sets a preference before start (written to the file the app reads).
    void setPreference(const QString &key, const QString &value);
    void setPreference(const QString &key, qint64 value);
    // One more environment variable for the app (it may replace one of the defaults).
    void setEnv(const QString &name, const QString &value);
    // The private home's root folder (holding home, config, data, cache and runtime) and the
    // preferences file the app reads.
    QString root() const { return m_home.path(); }
    QString preferencesFile() const;

    // Starts the app against `serviceUrl`; false when it could not start. It may be started again
    // once stopped: the same home, so what the first run stored is there for the next.
    bool start(const QString &serviceUrl);
    // Ends it (terminate, then kill) and waits.
    void stop();
    bool running() const;
    qint64 pid() const;

    // Everything the app wrote on standard error since it was last started.
    QString log();
    // Runs the event loop until a log line contains `text`.
    bool waitForLog(const QString &text, int timeoutMs = 10000);
    // Resident memory of the app in kB (VmRSS); 0 when unknown.
    qint64 rssKb() const;

private:
    QTemporaryDir m_home;
    QString m_program = program();
    std::unique_ptr<QProcess> m_process;
    QStringList m_extraEnv;
    QString m_log;
};

}  // namespace tavik::testing
