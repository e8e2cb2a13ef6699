#include "utils/unhandled.h"

#include <QDebug>

namespace tavik {

namespace {
UnhandledObserver &observer()
{
    static UnhandledObserver instance;
    return instance;
}
}  // namespace

void reportUnhandled(const QString &error)
{
    qWarning().noquote() << QStringLiteral("Unhandled async error: ") + error;
    // Copy first: the observer may replace itself.
    const UnhandledObserver current = observer();
    if (current)
        current(error);
}

void reportUnhandled(const std::exception &error)
{
    reportUnhandled(QString::fromUtf8(error.what()));
}

UnhandledObserver setUnhandledObserver(UnhandledObserver next)
{
    UnhandledObserver previous = std::move(observer());
    observer() = std::move(next);
    return previous;
}

}  // namespace tavik
