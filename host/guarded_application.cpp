/*
 * Wraps Qt's event delivery so that exceptions from event handlers are caught here, before they
 * can unwind into Qt's event loop.
 */
#include "host/guarded_application.h"

#include "utils/unhandled.h"

#include <exception>

namespace tavik {

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportUnhandled(e);
    } catch (...) {
        // Something not derived from std::exception carries no message to report.
        reportUnhandled(QStringLiteral("unknown error"));
    }
    return false;
}

}  // namespace tavik
