#pragma once

// The time seam: code that reads "now" asks a Clock, so that tests can set the time. Delays are
// plain durations in each service's settings, shortened by tests.

#include "app_export.h"

#include <QDateTime>

namespace tavik {

class TAVIK_APP_EXPORT Clock {
public:
    virtual ~Clock();
    virtual QDateTime now() const = 0;

    // The process-wide clock: the system clock unless a test installed another.
    static const Clock &current();
    // Installs `clock` (not owned) as the current clock; nullptr restores the system clock.
    static void setCurrent(const Clock *clock);
};

class TAVIK_APP_EXPORT SystemClock : public Clock {
public:
    QDateTime now() const override;
};

// A clock that stands still until told otherwise.
class TAVIK_APP_EXPORT ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::currentDateTime()) : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &now) { m_now = now; }
    void advanceSecs(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};

}  // namespace tavik
