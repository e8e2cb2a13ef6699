#pragma once

// A watch of a set of folders, each on its own (not what lies below it), that says what changed
// in them.
//
// On Linux it is one inotify descriptor, read on the thread that owns the watch when it has
// something to say, and it names the entries: one that came or went (created, removed, moved in
// or out), one written and closed, one whose status changed (times, permissions), and a watched
// folder moved or removed itself. Other systems use Qt's watcher, which can only name the folder
// whose entries changed. Nothing is polled, so a watch at rest costs nothing.
//
// A file that is being written stays unannounced until it is closed: an announcement per write
// would keep a debounced listener waiting for as long as a program writes.

#include "app_export.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;
class QFileSystemWatcher;

namespace tavik {

class TAVIK_APP_EXPORT VigiaCarpetas : public QObject {
    Q_OBJECT
public:
    explicit VigiaCarpetas(QObject *parent = nullptr);
    ~VigiaCarpetas() override;

    // Watches exactly `carpetas` from now on (a folder that cannot be watched is left out, as a
    // folder that is gone).
    void vigilar(const QSet<QString> &carpetas);
    // The folders watched now.
    QStringList carpetas() const;
    // Whether this system's watch names the entries that changed (entradas), or only their
    // folders (carpeta).
    static bool nombraEntradas();

Q_SIGNALS:
    // Entries that changed, each as its folder's path, "/" and its name; a watched folder that was
    // moved or removed is named by its own path. One signal for what the system told at once.
    void entradas(const QStringList &rutas);
    // The entries of a watched folder changed, and this watch cannot say which; an empty path:
    // anything may have changed (the system dropped announcements, or entries changed in a
    // folder moved since it was given, whose new path this watch does not know yet).
    void carpeta(const QString &ruta);

private:
    void leer();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_aviso;
    QHash<int, QString> m_porDescriptor;
    QHash<QString, int> m_porCarpeta;
    QSet<int> m_movidas;  // folders moved since they were given
    std::unique_ptr<QFileSystemWatcher> m_qt;
};

}  // namespace tavik
