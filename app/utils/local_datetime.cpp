#include "utils/local_datetime.h"

#include <QDate>
#include <QTime>

namespace tavik {

namespace {

// A wall-clock time in a gap: read with the offset in force before the jump, the instant it
// names shows, in local time, as that time plus the gap.
std::optional<QDateTime> pastTheGap(const QDate &date, const QTime &time)
{
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    // Offsets are at most ±14 h and jumps a few hours: 18 h earlier is before the jump.
    constexpr qint64 kBefore = 18 * 3600 * 1000LL;
    const int offsetBefore = QDateTime::fromMSecsSinceEpoch(wall - kBefore, Qt::LocalTime).offsetFromUtc();
    const QDateTime moved = QDateTime::fromMSecsSinceEpoch(wall - qint64(offsetBefore) * 1000, Qt::LocalTime);
    // Only a time the clocks skipped moves forward, and never by more than a day.
    if (!moved.isValid() || moved.date() < date || moved.date() > date.addDays(1))
        return std::nullopt;
    return moved;
}

}  // namespace

std::optional<QDateTime> leerFechaHoraLocal(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (parsed.isValid())
        return parsed.toLocalTime();

    // Invalid as a whole: a local time the clocks skipped reads as valid date and valid time.
    if (text.size() < 16 || (text.at(10) != QLatin1Char('T') && text.at(10) != QLatin1Char(' ')))
        return std::nullopt;
    const QString timePart = text.mid(11);
    // With a zone or offset the instant always exists; its text was wrong.
    if (timePart.contains(QLatin1Char('Z')) || timePart.contains(QLatin1Char('+')) || timePart.contains(QLatin1Char('-')))
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(timePart, Qt::ISODateWithMs);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return pastTheGap(date, time);
}

}  // namespace tavik
