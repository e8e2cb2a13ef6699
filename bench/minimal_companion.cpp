// The reference program of the benchmarks: the least a tray companion can be. One window, a tray
// item and the app's own PC-link client answering every order at once ("ok"), nothing else — no
// screens, no services, no fonts of its own, and not the App library (only the link client's
// sources are built into it). The benchmarks run it beside Tavik_Workspace in the
// same run, under the same environment (TAVIK_SERVICE_URL, the robot id below), and read the
// same lines on standard error:
//   "tavik: first frame"  the window's first paint
//   "tavik: link open"    the PC link connected
//
//   minimal_companion [robot-id]        (default "tavik-0a1b2c")

#include "services/http/tavik_http.h"
#include "services/link/pc_link_service.h"
#include "services/orders/pc_actions.h"
#include "services/orders/pc_resultado.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstdio>

namespace {

void reportLine(const char *line)
{
    std::fprintf(stderr, "tavik: %s\n", line);
    std::fflush(stderr);
}

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_painted) {
            m_painted = true;
            reportLine("first frame");
        }
    }

private:
    bool m_painted = false;
};

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QString robot = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tavik-0a1b2c");

    Window window;
    window.setWindowTitle(QStringLiteral("Tavik"));
    window.resize(1000, 700);
    window.show();

    QPixmap dot(16, 16);
    dot.fill(Qt::darkYellow);
    QSystemTrayIcon tray{QIcon(dot)};
    tray.show();

    // Every order is answered at once, the way the app answers an order it can carry out.
    tavik::PcActions actions;
    for (const QString &accion : tavik::PcActions::acciones())
        actions.setManejador(accion, [](const QStringList &, tavik::PcActions::Respuesta responder) {
            tavik::PcResultado ok;
            ok.ok = true;  // nothing to say, no clips
            responder(ok);
        });
    tavik::TavikHttp http;
    tavik::PcLinkService link(&actions, &http, tavik::CanalWorkspace());
    QObject::connect(&link, &tavik::PcLinkService::conectadoChanged, &link, [](bool conectado) {
        if (conectado)
            reportLine("link open");
    });
    link.iniciar(robot);
    return app.exec();
}
