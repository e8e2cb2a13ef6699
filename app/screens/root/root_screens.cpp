/*
 * Fills a table of factories, one for each kind of screen, and supplies the empty page some of
 * them fall back on. Running app() builds no screen: each lambda creates its widget when called,
 * from the context and parent it is then given. Two panels take constructor arguments from
 * context.panel, so their factories test it for null first.
 */
#include "screens/root/root_screens.h"

#include "screens/connecting/connecting_screen.h"
#include "screens/pairing/vinculo_screen.h"
#include "screens/panels/confirmar_orden_panel.h"
#include "screens/panels/organizar_panel.h"
#include "screens/panels/panel_borrar.h"
#include "screens/panels/panel_resultados.h"
#include "screens/permissions/permisos_screen.h"
#include "screens/setup/desktop_setup_screen.h"
#include "screens/shell/desktop_shell.h"
#include "services/panels/panel_controller.h"
#include "theme/tavik_theme.h"

#include <QPalette>

namespace tavik {

// The object name, such as "root-borrar", is what tells one empty page from another.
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
    // Every member gets a factory below; one left out would stay an empty std::function, which
    // throws when called.
    RootScreens s;
    // First-run setup: DesktopSetupScreen.
    s.setup = [](AppContext &context, QWidget *parent) { return new DesktopSetupScreen(context, parent); };
    // Pairing: VinculoScreen(deviceId, onNoEsMio, onAhoraNo).
    s.pairing = [](AppContext &context, QWidget *parent, const QString &deviceId, std::function<void()> onNoEsMio,
                   std::function<void()> onAhoraNo) {
        // The callbacks arrive by value, so moving them on spares a copy of what they capture.
        return new VinculoScreen(context, deviceId, std::move(onNoEsMio), std::move(onAhoraNo), {}, parent);
    };
    // PermisosScreen.
    s.permisos = [](AppContext &context, QWidget *parent) { return new PermisosScreen(context, parent); };
    // DesktopShell.
    s.shell = [](AppContext &context, QWidget *parent) { return new DesktopShell(context, parent); };
    // ConnectingScreen (remote wording, no secondary button).
    s.connecting = [](AppContext &context, QWidget *parent) { return new ConnectingScreen(context, true, parent); };
    // The floating panels: PanelResultados, OrganizarPanel, ConfirmarOrdenPanel, PanelBorrar.
    s.resultados = [](AppContext &context, QWidget *parent) -> QWidget * {
        // The arguments below dereference context.panel. The lambda spells out its return type
        // because its two returns have different pointer types.
        if (!context.panel)
            return paginaVacia(QStringLiteral("resultados"), parent);
        return new PanelResultados(context, context.panel->resultados(), context.panel->consulta(), parent);
    };
    s.ordenar = [](AppContext &context, QWidget *parent) -> QWidget * { return new OrganizarPanel(context, parent); };
    s.confirmar = [](AppContext &context, QWidget *parent) -> QWidget * { return new ConfirmarOrdenPanel(context, parent); };
    // Label and options are read when the factory runs, not when the table is filled.
    s.borrar = [](AppContext &context, QWidget *parent) -> QWidget * { return context.panel ? static_cast<QWidget *>(new PanelBorrar(context, context.panel->etiqueta(), context.panel->opciones(), parent)) : paginaVacia(QStringLiteral("borrar"), parent); };
    return s;
}

}  // namespace tavik
