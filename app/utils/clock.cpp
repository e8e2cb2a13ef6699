/*
 * Hands out the installed clock, or a system clock made on first use; an installed clock must
 * outlive its use.
 */
#include "utils/clock.h"

namespace tavik {

namespace {
const Clock *installed = nullptr;
}

Clock::~Clock() = default;

const Clock &Clock::current()
{
    static const SystemClock system;
    return installed ? *installed : system;
}

void Clock::setCurrent(const Clock *clock)
{
    installed = clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

}  // namespace tavik
