/*
 * Deletes one stored preference when the event loop next runs, and passes web links to the
 * platform launcher, returning false for those refused.
 */
#include "services/music/musica_service.h"

#include "platform/url_launcher.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace tavik {

const QString MusicaService::kYoutubeMusic = QStringLiteral("https://music.youtube.com/");

MusicaService::MusicaService(Preferences *prefs, UrlLauncher *urls, QObject *parent)
    : QObject(parent), m_prefs(prefs), m_urls(urls)
{
}

void MusicaService::init()
{
    // The removal runs later, when the preferences may be gone, hence the guarded pointer;
    // destroying this service first cancels it.
    QPointer<Preferences> prefs(m_prefs);
    QTimer::singleShot(0, this, [prefs]() {
        if (prefs)
            prefs->remove(QStringLiteral("musica_proveedor"));
    });
}

bool MusicaService::abrirUrl(const QString &text)
{
    try {
        // Tolerant parsing mends bad encoding but adds no scheme, so "music.youtube.com" alone is
        // refused below.
        const QUrl url(text.trimmed(), QUrl::TolerantMode);
        if (!url.isValid() || url.scheme().isEmpty())
            return false;
        // Links come from the service: only web addresses leave the app.
        if (!allowsWebUrl(url)) {
            logDebug(QStringLiteral("música: enlace no web ignorado"));
            return false;
        }
        // Without a launcher the result is false.
        return m_urls && m_urls->abrir(url);
    } catch (...) {
        return false;
    }
}

}  // namespace tavik
