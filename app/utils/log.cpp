/*
 * Writes each line to Qt's debug output without quotes or escapes.
 */
#include "utils/log.h"

#include <QDebug>

namespace tavik {

void logDebug(const QString &line)
{
    qDebug().noquote() << line;
}

}  // namespace tavik
