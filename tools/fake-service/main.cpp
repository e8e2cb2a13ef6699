#include "tests/support/fake_service.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    tavik::testing::FakeService service;
    const quint16 port = argc > 1 ? quint16(QByteArray(argv[1]).toUInt()) : 0;
    if (!service.start(port)) {
        QTextStream(stderr) << "tavik-fake-service: cannot listen\n";
        return 1;
    }
    QTextStream(stdout) << service.baseUrl() << Qt::endl;
    return app.exec();
}
