#pragma once

// Reading ISO 8601 date-times ("2025-10-05T00:30:00", with or without milliseconds, a "Z" or an
// offset). One with a zone or offset is that instant, shown in local time. One without is a
// local wall-clock time: when that time does not exist because the clocks jumped forward over it
// (a spring-forward gap), it is moved forward by the gap, as a clock would show it ("00:30" where
// midnight jumps to 01:00 reads as 01:30). Qt alone answers such a time as invalid.

#include "app_export.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavik {

// The date-time in local time, or nothing when the text is not an ISO date-time.
TAVIK_APP_EXPORT std::optional<QDateTime> leerFechaHoraLocal(const QString &text);

}  // namespace tavik
