#pragma once

// Opens an address in the application that handles it (the browser, the mail program, System
// Settings). Screens and services open outside addresses only through this, so tests can record
// what would have opened. Callers decide which schemes they accept (see allowsWebUrl).

#include "app_export.h"

#include <QUrl>

namespace tavik {

class TAVIK_APP_EXPORT UrlLauncher {
public:
    virtual ~UrlLauncher();
    // True when the handling application was started.
    virtual bool abrir(const QUrl &url) = 0;
};

// The desktop's own launcher (QDesktopServices).
class TAVIK_APP_EXPORT DesktopUrlLauncher : public UrlLauncher {
public:
    bool abrir(const QUrl &url) override;
};

// True for an absolute http or https address with a host; with `allowMailto`, a mailto address too.
TAVIK_APP_EXPORT bool allowsWebUrl(const QUrl &url, bool allowMailto = false);

}  // namespace tavik
