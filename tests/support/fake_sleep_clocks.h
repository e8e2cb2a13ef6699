#pragma once

// A pair of suspend-telling clocks moved by hand: stall() moves both alike (a busy thread),
// suspend() only the one that counts suspended time.

#include "utils/sleep_clocks.h"

namespace tavik::testing {

class FakeSleepClocks : public tavik::SleepClocks {
public:
    qint64 awakeMs() const override { return m_awake; }
    qint64 totalMs() const override { return m_total; }

    void stall(qint64 ms)
    {
        m_awake += ms;
        m_total += ms;
    }
    void suspend(qint64 ms) { m_total += ms; }

private:
    // Not equal at the start, as on a machine that has slept before.
    qint64 m_awake = 3'600'000;
    qint64 m_total = 3'700'000;
};

}  // namespace tavik::testing
