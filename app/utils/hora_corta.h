#pragma once

// The time of day as the app writes it everywhere: two-digit 24-hour hours and minutes joined
// by ":" ("09:05", "21:30").

#include "app_export.h"

#include <QDateTime>
#include <QString>
#include <QTime>

namespace tavik {

TAVIK_APP_EXPORT QString horaCorta(const QTime &hora);
// The local time of day of `momento`.
TAVIK_APP_EXPORT QString horaCorta(const QDateTime &momento);

}  // namespace tavik
