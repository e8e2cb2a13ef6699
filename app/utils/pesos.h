#pragma once

// The money text of the app: whole pesos, "." between groups of three digits, "$" in front and
// "-" before it when negative. 0 is "$0", 1234567 is "$1.234.567", -5000 is "-$5.000".

#include "app_export.h"

#include <QString>

namespace tavik {

TAVIK_APP_EXPORT QString pesos(qint64 monto);

}  // namespace tavik
