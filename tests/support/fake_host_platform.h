#pragma once

// A HostPlatform for tests: records every facility asked for, with its argument, and answers from
// fields that the test sets. Asynchronous answers come on a later turn of the event loop, and only
// while the caller's context lives.

#include "host/platform/host_platform.h"

#include <QList>
#include <QObject>
#include <QVariant>

namespace tavik::testing {

class FakeHostPlatform : public tavik::HostPlatform {
public:
    struct Call {
        QString what;  // the member's name, e.g. "trash"
        QVariant argument;
        bool operator==(const Call &) const = default;
    };

    // Every call, in order.
    QList<Call> calls;
    QStringList callNames() const;

    bool folderIconAnswer = true;
    tavik::SidebarResult sidebarAnswer = tavik::SidebarResult::Ok;
    bool openPathAnswer = true;
    bool openUrlAnswer = true;
    bool trashAnswer = true;
    // The files the picker answers; nothing keeps the picker open until finishPick().
    std::optional<QStringList> pickAnswer = QStringList();
    tavik::ScriptResult scriptAnswer;
    bool trusted = true;
    bool mediaKeyAnswer = true;
    qint64 automationAnswer = 0;
    bool appRunningAnswer = false;
    // The audio system's answer; nothing means no audio system.
    std::optional<tavik::AudioSnapshot> audio;
    // Window titles by application identifier; a missing one reads as no title.
    QHash<QString, QString> titles;
    // Whether the audio system is held off (holdAudio without releaseAudio since).
    bool audioHeld = false;

    // Answers the picker left open.
    void finishPick(const QStringList &paths);

    bool setFolderIcon(const QString &path) override;
    void addToSidebar(const QString &path, QObject *context, std::function<void(tavik::SidebarResult)> done) override;
    void reveal(const QString &path) override;
    bool openPath(const QString &path) override;
    bool openUrl(const QUrl &url) override;
    bool trash(const QString &path) override;
    void pickFiles(bool multiple, QObject *context, std::function<void(const QStringList &)> done) override;
    void runScript(const QString &source, QObject *context, std::function<void(const tavik::ScriptResult &)> done) override;
    bool accessibilityTrusted(bool prompt) override;
    void postMediaKey(int key, QObject *context, std::function<void(bool)> done) override;
    qint64 automationStatus(const QString &bundle) override;
    bool appRunning(const QString &bundle) override;
    void readAudio(QObject *context, std::function<void(const std::optional<tavik::AudioSnapshot> &)> done) override;
    void windowTitle(qint64 pid, const tavik::AudioApp &app, QObject *context,
                     std::function<void(const std::optional<QString> &)> done) override;
    void holdAudio() override { audioHeld = true; }
    void releaseAudio() override { audioHeld = false; }

private:
    void later(QObject *context, std::function<void()> work);

    QObject m_anchor;
    std::function<void(const QStringList &)> m_openPick;
};

}  // namespace tavik::testing
