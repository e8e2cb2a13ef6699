/*
 * Launches an application by handing its name to the macOS open command through the process
 * runner, and reports whether that succeeded.
 */
#include "platform/app_launcher.h"

#include "platform/process_runner.h"
#include "utils/context_guard.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tavik {

void OpenAppLauncher::abrirApp(const QString &nombre, QObject *context, std::function<void(bool)> done)
{
    const ContextGuard caller(context);
    auto finish = [caller, done](bool opened) {
        if (caller.alive() && done)
            done(opened);
    };
    if (!m_runner) {
        // Posted to the application object, not the context, so finish itself must check that the
        // caller still lives.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [finish]() { finish(false); }, Qt::QueuedConnection);
        return;
    }
    ProcessRequest request;
    request.program = QStringLiteral("open");
    // The name is an argument of its own, so spaces in it need no quoting.
    request.arguments = {QStringLiteral("-a"), nombre};
    request.timeoutMs = kLimiteMs;
    m_runner->run(request, context, [finish](const ProcessOutcome &outcome) { finish(outcome.succeeded()); });
}

}  // namespace tavik
