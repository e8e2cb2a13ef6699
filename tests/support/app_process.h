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

    // Sets a preference before start (written to the file the app reads).
    void setPreference(const QString &key, const QString &value);
    void setPreference(const QString &key, qint64 value);
    // One more environment variable for the app.
    void setEnv(const QString &name, const QString &value);

    // Starts the app against `serviceUrl`; false when it could not start.
    bool start(const QString &serviceUrl);
    // Ends it (terminate, then kill) and waits.
    void stop();
    bool running() const;
    qint64 pid() const;

    // Everything the app wrote on standard error so far.
    QString log();
    // Runs the event loop until a log line contains `text`.
    bool waitForLog(const QString &text, int timeoutMs = 10000);
    // Resident memory of the app in kB (VmRSS); 0 when unknown.
    qint64 rssKb() const;

private:
    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_process;
    QStringList m_extraEnv;
    QString m_log;
};

}  // namespace tavik::testing
