#include "app_entry.h"
#include "engine/host_context.h"
#include "engine/method_channel.h"
#include "engine/window_manager.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavik"));
    QApplication::setOrganizationName(QStringLiteral("Tavik"));

    engine::ChannelRegistry registry;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tavik"));
    auto *content = new QWidget(&window);
    window.setCentralWidget(content);
    engine::WidgetWindowManager windowManager(&window);

    engine::HostContext context{&registry, &windowManager, content};
    tavik::tavikAppMain(context);
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
