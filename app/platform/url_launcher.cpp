/*
 * Passes addresses to the desktop and offers a separate scheme check, which abrir does not apply
 * itself.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace tavik {

UrlLauncher::~UrlLauncher() = default;

bool DesktopUrlLauncher::abrir(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool allowsWebUrl(const QUrl &url, bool allowMailto)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // A mailto address carries its recipient in the path, so a bare "mailto:" is refused.
    return allowMailto && scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

}  // namespace tavik
