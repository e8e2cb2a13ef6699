#include "utils/tavik_id.h"

namespace tavik {

QString tavikIdCorto(const QString &id)
{
    // Count characters, not UTF-16 units, so that a pair is never cut in half.
    qsizetype start = id.size();
    for (int taken = 0; taken < 4 && start > 0; ++taken) {
        --start;
        if (start > 0 && id.at(start).isLowSurrogate() && id.at(start - 1).isHighSurrogate())
            --start;
    }
    return QStringLiteral("Tavik-") + id.mid(start).toUpper();
}

}  // namespace tavik
