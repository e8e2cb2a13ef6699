#pragma once

// Two steady clocks that tell a suspended computer from a busy one. Both count from the same
// start and never go back; the "awake" one stands still while the system is suspended, the
// "total" one keeps counting. So the gap between them grows only while the system sleeps, and a
// thread that was merely held up sees both advance alike.
//
// Linux: CLOCK_MONOTONIC (awake) and CLOCK_BOOTTIME (total). macOS: mach_absolute_time (awake)
// and mach_continuous_time (total).

#include "app_export.h"

#include <QtGlobal>

namespace tavik {

class TAVIK_APP_EXPORT SleepClocks {
public:
    virtual ~SleepClocks();
    // Milliseconds counted while the system runs.
    virtual qint64 awakeMs() const = 0;
    // Milliseconds counted while the system runs and while it is suspended.
    virtual qint64 totalMs() const = 0;

    // The system's pair.
    static const SleepClocks &system();
};

}  // namespace tavik
