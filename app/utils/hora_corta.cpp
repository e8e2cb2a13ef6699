/*
 * Zero-pads the hour and minute and drops the seconds, so 9:05:59 gives "09:05"; a date-time is
 * converted to local time first.
 */
#include "utils/hora_corta.h"

namespace tavik {

QString horaCorta(const QTime &hora)
{
    return QStringLiteral("%1:%2")
        .arg(hora.hour(), 2, 10, QLatin1Char('0'))
        .arg(hora.minute(), 2, 10, QLatin1Char('0'));
}

QString horaCorta(const QDateTime &momento)
{
    return horaCorta(momento.toLocalTime().time());
}

}  // namespace tavik
