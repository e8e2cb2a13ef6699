#pragma once

// Opens music links in other applications: the links the robot leaves for this computer and the
// YouTube Music web player. One instance for the process; it has no state of its own.

#include "app_export.h"

#include <QObject>
#include <QString>

namespace tavik {

class Preferences;
class UrlLauncher;

class TAVIK_APP_EXPORT MusicaService : public QObject {
    Q_OBJECT
public:
    // The address of the YouTube Music web player.
    static const QString kYoutubeMusic;

    // Neither is owned; both may be null (then nothing is removed / nothing opens).
    MusicaService(Preferences *prefs, UrlLauncher *urls, QObject *parent = nullptr);

    // Removes the old preference "musica_proveedor" on the next turn of the event loop.
    void init();

    // Opens `url` in the application that handles it. Only web addresses (http, https with a
    // host) are handed over: a link that does not parse, has no scheme or another scheme answers
    // false, as does a launcher that fails.
    bool abrirUrl(const QString &url);
    bool abrirApp() { return abrirUrl(kYoutubeMusic); }

Q_SIGNALS:
    // Never emitted today; screens may watch it.
    void changed();

private:
    Preferences *m_prefs;
    UrlLauncher *m_urls;
};

}  // namespace tavik
