#pragma once

// Debug lines of the app: one line, prefixed with its area ("tavik_controller: ", "WS canal ").

#include "app_export.h"

#include <QString>

namespace tavik {

TAVIK_APP_EXPORT void logDebug(const QString &line);

}  // namespace tavik
