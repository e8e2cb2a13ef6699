// Tavik_Workspace: the application executable. One instance runs per user; launching it again
// brings that instance's window back and ends.
//
// For the end-to-end tests only: an instance started with TAVIK_TEST_CONTROL=1 also accepts the
// messages "close", "quit" and "report" from later launches, and a launch with
// TAVIK_TEST_COMMAND=<message> sends that message instead of "show", prints the answer and never
// becomes the instance itself.

#include "app_entry.h"
#include "host/app_delegate.h"
#include "host/guarded_application.h"
#include "host/host_app.h"
#include "host/platform/host_platform_linux.h"
#include "host/single_instance.h"
#include "platform/process_runner.h"

#include <QApplication>
#include <QDBusConnection>
#include <QThreadPool>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    tavik::GuardedApplication app(argc, argv);
    // The raster engine splits every fill taller than a few dozen lines across the global thread
    // pool, one thread per core by default. For this window's cards the hand-offs cost more than
    // they save (the first frame came later with them), and every thread keeps its memory: two
    // are enough. The app's own background work runs on pools of its own.
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    QApplication::setApplicationName(QStringLiteral("Tavik"));
    QApplication::setOrganizationName(QStringLiteral("Tavik"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavik"));
    QApplication::setWindowIcon(tavik::AppDelegate::icono());
    // The window's close button hides it; only "Salir de Tavik" ends the application.
    QApplication::setQuitOnLastWindowClosed(false);

    const bool testControl = qEnvironmentVariable("TAVIK_TEST_CONTROL") == QLatin1String("1");
    const QByteArray testCommand = qgetenv("TAVIK_TEST_COMMAND");

    tavik::SingleInstance instance(tavik::SingleInstance::defaultDirectory());
    QObject::connect(&instance, &tavik::SingleInstance::answered, &app, [&testCommand](const QByteArray &reply) {
        if (!testCommand.isEmpty())
            std::fprintf(stdout, "%s\n", reply.constData());
        if (reply == "unknown") {
            std::fprintf(stderr, "Tavik: the running instance refused the message\n");
            QCoreApplication::exit(1);
            return;
        }
        QCoreApplication::exit(0);
    });
    QObject::connect(&instance, &tavik::SingleInstance::failed, &app, [](const QString &reason) {
        std::fprintf(stderr, "Tavik: %s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    });

    tavik::QtProcessRunner runner;
    std::unique_ptr<tavik::HostPlatformLinux> platform;
    std::unique_ptr<tavik::HostApp> host;
    instance.setHandler([&host](const QByteArray &message) {
        return host ? host->command(message) : QByteArray("unknown");
    });

    if (instance.start(testCommand.isEmpty() ? QByteArray("show") : testCommand, testCommand.isEmpty())
        == tavik::SingleInstance::Role::Secondary)
        return app.exec();

    // Only the instance that runs the app warms its start up: a later launch only hands its
    // message over and ends.
    const tavik::StartupWarmUp warmUp;

    platform = std::make_unique<tavik::HostPlatformLinux>(runner, QDBusConnection::sessionBus());
    host = std::make_unique<tavik::HostApp>(*platform, &tavik::tavikAppMain, testControl);
    host->start();
    platform->setDialogParent(host->window());
    const int code = app.exec();
    host.reset();
    return code;
}
