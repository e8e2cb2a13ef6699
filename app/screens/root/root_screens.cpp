#include "screens/root/root_screens.h"

#include "theme/tavik_theme.h"

#include <QPalette>

namespace tavik {

QWidget *paginaVacia(const QString &nombre, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("root-") + nombre);
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, color(ColorRole::PageBackground));
    page->setPalette(p);
    return page;
}

RootScreens RootScreens::app()
{
    RootScreens s;
    // First-run setup: DesktopSetupScreen.
    s.setup = [](AppContext &, QWidget *parent) { return paginaVacia(QStringLiteral("setup"), parent); };
    // Pairing: VinculoScreen(deviceId, onNoEsMio, onAhoraNo).
    s.pairing = [](AppContext &, QWidget *parent, const QString &, std::function<void()>, std::function<void()>) {
        return paginaVacia(QStringLiteral("pairing"), parent);
    };
    // PermisosScreen.
    s.permisos = [](AppContext &, QWidget *parent) { return paginaVacia(QStringLiteral("permisos"), parent); };
    // DesktopShell.
    s.shell = [](AppContext &, QWidget *parent) { return paginaVacia(QStringLiteral("shell"), parent); };
    // ConnectingScreen (remote wording, no secondary button).
    s.connecting = [](AppContext &, QWidget *parent) { return paginaVacia(QStringLiteral("connecting"), parent); };
    // The floating panels: PanelResultados, OrganizarPanel, ConfirmarOrdenPanel, PanelBorrar.
    s.resultados = [](AppContext &, QWidget *parent) { return paginaVacia(QStringLiteral("resultados"), parent); };
    s.ordenar = [](AppContext &, QWidget *parent) { return paginaVacia(QStringLiteral("ordenar"), parent); };
    s.confirmar = [](AppContext &, QWidget *parent) { return paginaVacia(QStringLiteral("confirmar"), parent); };
    s.borrar = [](AppContext &, QWidget *parent) { return paginaVacia(QStringLiteral("borrar"), parent); };
    return s;
}

}  // namespace tavik
