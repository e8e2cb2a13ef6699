#pragma once

// Records every address the code under test asked to open; answers `result`.

#include "platform/url_launcher.h"

#include <QList>
#include <QUrl>

namespace tavik::testing {

class FakeUrlLauncher : public UrlLauncher {
public:
    bool abrir(const QUrl &url) override
    {
        opened.append(url);
        return result;
    }
    QList<QUrl> opened;
    bool result = true;
};

}  // namespace tavik::testing
