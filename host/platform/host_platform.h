#pragma once

// The operating-system facilities behind the channel "tavik/workspace", as one interface. The
// channel's own rules (arguments, defaults, answer shapes) live in WorkspaceChannel and are shared;
// each OS supplies the facilities (this build has the Linux stand-ins) and tests use a fake.
//
// Synchronous members do quick, bounded work. Asynchronous members answer through `done`, exactly
// once, now or on a later turn of the event loop, and only while `context` lives; none of them
// blocks the GUI thread.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tavik {

// The application behind an audio process: an identifier to classify it by (a bundle identifier,
// a desktop or Flatpak application id, or an executable name) and the name shown to the owner.
struct AudioApp {
    QString id;
    QString name;
    bool isEmpty() const { return id.isEmpty() && name.isEmpty(); }
    bool operator==(const AudioApp &) const = default;
};

// What the audio system reports at one moment.
struct AudioSnapshot {
    // Process ids with running output and with running input, each once, in the system's order.
    QList<qint64> salida;
    QList<qint64> entrada;
    // The application of each listed process; a process without an entry maps to no application.
    QHash<qint64, AudioApp> apps;
    // Whether the default output and input devices run; consulted only when no process is listed.
    bool dispositivoSalida = false;
    bool dispositivoEntrada = false;
};

enum class SidebarResult { Ok, Permiso, Error };

struct ScriptResult {
    enum class Kind {
        Value,         // the script ran; `value` is its result as text (possibly empty)
        Error,         // the script ran and failed
        CannotCreate,  // the script could not even be created
        Unavailable,   // this system cannot run scripts at all
    };
    Kind kind = Kind::Unavailable;
    QString value;
    std::optional<qint64> errorNumber;
    std::optional<QString> errorMessage;
};

class HostPlatform {
public:
    virtual ~HostPlatform();

    // Gives the item at `path` (known to exist) the application's icon; true when it was set.
    virtual bool setFolderIcon(const QString &path) = 0;
    // Pins the item at `path` (known to exist) in the file manager's sidebar.
    virtual void addToSidebar(const QString &path, QObject *context, std::function<void(SidebarResult)> done) = 0;
    // Shows the item selected in the file manager. Fire and forget.
    virtual void reveal(const QString &path) = 0;
    // Opens the item in its default application; true when it was handed over.
    virtual bool openPath(const QString &path) = 0;
    // Opens a (valid, absolute) URL in its default application; true when it was handed over.
    virtual bool openUrl(const QUrl &url) = 0;
    // Moves the item to the user's trash; true only when it is there.
    virtual bool trash(const QString &path) = 0;
    // Lets the user choose existing files without blocking; the chosen paths, or none when cancelled.
    virtual void pickFiles(bool multiple, QObject *context, std::function<void(const QStringList &)> done) = 0;
    virtual void runScript(const QString &source, QObject *context, std::function<void(const ScriptResult &)> done) = 0;

    // Whether the host may drive other applications' user interface (prompting the user when
    // `prompt` and the system has such a prompt).
    virtual bool accessibilityTrusted(bool prompt) = 0;
    // Posts one system media key (down, then up); true when both were posted.
    virtual void postMediaKey(int key, QObject *context, std::function<void(bool)> done) = 0;
    // The status of the permission to automate the application with that identifier (0 granted).
    virtual qint64 automationStatus(const QString &bundle) = 0;
    virtual bool appRunning(const QString &bundle) = 0;

    // The processes that play or record sound; nothing when no audio system answers.
    virtual void readAudio(QObject *context, std::function<void(const std::optional<AudioSnapshot> &)> done) = 0;
    // Until `releaseAudio`, nothing watches the audio system: a question about it is answered that
    // nothing is known to play. The window's first frame is not held up by the audio server.
    virtual void holdAudio() {}
    virtual void releaseAudio() {}
    // The title of the focused window of the application behind process `pid`, or nothing.
    virtual void windowTitle(qint64 pid, const AudioApp &app, QObject *context,
                             std::function<void(const std::optional<QString> &)> done) = 0;
};

}  // namespace tavik
