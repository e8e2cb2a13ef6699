#pragma once

// The Linux stand-ins for the host's macOS facilities:
//  - open files and URLs with the desktop's default applications (QDesktopServices);
//  - reveal through the file manager's D-Bus interface (org.freedesktop.FileManager1.ShowItems),
//    else open the parent folder;
//  - trash with QFile::moveToTrash into the home trash, only when the data folder exists, with
//    the trash entry's original path then written percent-encoded;
//  - pick files with a non-modal file dialog;
//  - pin in the sidebar through the GTK bookmarks file; the folder icon through a ".directory" file;
//  - media keys through one MPRIS player on the session bus;
//  - the audio state from `pactl -f json` under the C locale, read again only when a long-lived
//    `pactl subscribe` tells of a change (PactlAudioWatch); window titles of browsers from their
//    MPRIS players;
//  - no scripts; Linux has no accessibility or automation gate, so those probes answer granted,
//    and no bundle identifiers, so no application is found running by one.
// Programs run through a ProcessRunner with separate arguments and a time limit.

#include "host/platform/host_platform.h"
#include "host/platform/mpris.h"
#include "host/platform/pactl_audio_watch.h"

#include <QDBusConnection>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <chrono>

namespace tavik {

class ProcessRunner;
struct ProcessRequest;

class HostPlatformLinux : public QObject, public HostPlatform {
    Q_OBJECT
public:
    HostPlatformLinux(ProcessRunner &runner, const QDBusConnection &bus, QObject *parent = nullptr,
                      PactlAudioWatch::Settings audio = {});

    // The window that file dialogs belong to.
    void setDialogParent(QWidget *window) { m_dialogParent = window; }
    // How long after a folder is given the app's icon its picture is written (tests: none).
    void setIconWriteDelay(std::chrono::milliseconds delay) { m_iconWriteDelay = delay; }

    bool setFolderIcon(const QString &path) override;
    void addToSidebar(const QString &path, QObject *context, std::function<void(SidebarResult)> done) override;
    void reveal(const QString &path) override;
    bool openPath(const QString &path) override;
    bool openUrl(const QUrl &url) override;
    bool trash(const QString &path) override;
    void pickFiles(bool multiple, QObject *context, std::function<void(const QStringList &)> done) override;
    void runScript(const QString &source, QObject *context, std::function<void(const ScriptResult &)> done) override;
    bool accessibilityTrusted(bool prompt) override;
    void postMediaKey(int key, QObject *context, std::function<void(bool)> done) override;
    qint64 automationStatus(const QString &bundle) override;
    bool appRunning(const QString &bundle) override;
    void readAudio(QObject *context, std::function<void(const std::optional<AudioSnapshot> &)> done) override;
    void holdAudio() override;
    void releaseAudio() override;
    void windowTitle(qint64 pid, const AudioApp &app, QObject *context,
                     std::function<void(const std::optional<QString> &)> done) override;

    // The GTK bookmarks file ("gtk-3.0/bookmarks" in the user's configuration folder).
    static QString bookmarksFile();
    // The MPRIS bus-name prefixes under which a browser publishes its players.
    static QStringList mprisNamesFor(const AudioApp &app);
    // The run that lists one of the audio server's stream lists, under the C locale.
    static ProcessRequest pactlRequest(const QString &list);
    // Rewrites the "Path=" line of the ".trashinfo" that goes with `inTrash` (a path in a trash's
    // "files" folder) percent-encoded, as the freedesktop trash reads it; Qt writes it raw, so a
    // name with "%", a line break or "%2E%2E%2F" would restore elsewhere or break the entry.
    static bool fixTrashInfo(const QString &original, const QString &inTrash);

private:
    void openParentFolder(const QString &path);
    // Moves a link whose target is gone into the home trash (Qt refuses those), with its entry.
    static bool trashDanglingLink(const QString &link, const QString &trashFolder);
    QString folderIconName();

    QDBusConnection m_bus;
    Mpris m_mpris;
    QPointer<QWidget> m_dialogParent;
    PactlAudioWatch m_audio;
    std::chrono::milliseconds m_iconWriteDelay{3000};
    // Writes the folder icon's picture, off the global pool (whose threads the painting borrows).
    QThreadPool m_writer;
};

}  // namespace tavik
