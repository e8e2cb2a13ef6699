/*
 * Reads the platform's two steady clocks and brings both to whole milliseconds through one shared
 * conversion, so their readings can be compared.
 */
#include "utils/sleep_clocks.h"

#include <QtGlobal>

#ifdef Q_OS_MACOS
#include <mach/mach_time.h>
#else
#include <time.h>
#endif

namespace tavik {

namespace {

#ifdef Q_OS_MACOS

qint64 machMs(uint64_t ticks)
{
    static const mach_timebase_info_data_t base = [] {
        mach_timebase_info_data_t info{};
        mach_timebase_info(&info);
        return info;
    }();
    // Ticks times numer over denom is nanoseconds; floating point keeps that product from
    // overflowing 64 bits. At 125/3, 24000000 ticks give 1000 ms.
    return qint64(static_cast<long double>(ticks) * base.numer / base.denom / 1e6L);
}

class SystemSleepClocks : public SleepClocks {
public:
    qint64 awakeMs() const override { return machMs(mach_absolute_time()); }
    qint64 totalMs() const override { return machMs(mach_continuous_time()); }
};

#else

qint64 readMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    // Widened before multiplying, so a 32-bit tv_sec cannot overflow; 2 s and 1999999 ns give
    // 2001.
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class SystemSleepClocks : public SleepClocks {
public:
    qint64 awakeMs() const override { return readMs(CLOCK_MONOTONIC); }
#ifdef CLOCK_BOOTTIME
    qint64 totalMs() const override { return readMs(CLOCK_BOOTTIME); }
#else
    qint64 totalMs() const override { return readMs(CLOCK_MONOTONIC); }  // no way to see a suspend
#endif
};

#endif

}  // namespace

SleepClocks::~SleepClocks() = default;

const SleepClocks &SleepClocks::system()
{
    // Built once, on the first call, even when threads race to it.
    static const SystemSleepClocks clocks;
    return clocks;
}

}  // namespace tavik
