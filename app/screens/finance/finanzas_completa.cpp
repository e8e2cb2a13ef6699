/*
 * Builds the finance screen and gives it callbacks that create the movements section, refresh it,
 * open the movement editor and make the setup and administration pages. The filter travels in a
 * circle: the screen's values seed the section, a change in the section is written back to the
 * screen, and the screen then rebuilds. Each callback that uses the application context holds it
 * by reference, so the context has to outlive the screen.
 */
#include "screens/finance/finanzas_completa.h"

#include "screens/finance/finanzas_admin.h"
#include "screens/finance/finanzas_movimientos.h"
#include "screens/finance/finanzas_screen.h"
#include "screens/finance/finanzas_wizard.h"
#include "screens/finance/movimiento_editor.h"

#include <QPointer>

#include <optional>

namespace tavik {

namespace {

MovimientosFiltro filtroDe(const FinanzasScreen &screen)
{
    MovimientosFiltro filtro;
    filtro.tipo = screen.filtroTipo();
    filtro.cat = screen.filtroCat();
    filtro.limite = screen.limite();
    filtro.verTodos = screen.verTodos();
    return filtro;
}

}  // namespace

FinanzasScreen *crearFinanzasScreen(AppContext &context, QWidget *parent, bool conVolver)
{
    FinanzasScreen::Hooks hooks;
    hooks.movimientos = [&context](FinanzasScreen &screen, const FinPeriodo &periodo, QWidget *padre) -> QWidget * {
        auto *seccion = new FinanzasMovimientos(context, periodo, filtroDe(screen), padre);
        QPointer<FinanzasScreen> pantalla(&screen);
        QObject::connect(seccion, &FinanzasMovimientos::filtroCambiado, &screen, [pantalla](const MovimientosFiltro &f) {
            if (!pantalla)
                return;
            // All four values go in before reconstruir, so that call finds the complete new filter
            // and not a mix of old and new.
            pantalla->setFiltroTipo(f.tipo);
            pantalla->setFiltroCat(f.cat);
            pantalla->setLimite(f.limite);
            pantalla->setVerTodos(f.verTodos);
            pantalla->reconstruir();
        });
        QObject::connect(seccion, &FinanzasMovimientos::editarPedido, &screen, [pantalla](const Movimiento &m) {
            if (pantalla)
                pantalla->editar(m);
        });
        return seccion;
    };
    hooks.actualizarMovimientos = [](FinanzasScreen &screen, const FinPeriodo &periodo, QWidget *seccion) {
        auto *movimientos = qobject_cast<FinanzasMovimientos *>(seccion);
        // False tells the caller that the widget is no movements section and nothing was updated.
        if (!movimientos)
            return false;
        movimientos->actualizar(periodo, filtroDe(screen));
        return true;
    };
    // The editor answers through the screen, which lives while the sheet is open (the section
    // that a row belongs to goes when a load brings no report).
    hooks.editor = [&context](FinanzasScreen &screen, const std::optional<Movimiento> &m) {
        QPointer<FinanzasScreen> pantalla(&screen);
        // The reload runs from the editor's callback, by which time the screen may be gone, hence
        // the guarded pointer.
        abrirEditorMovimiento(context, &screen, m, [pantalla]() {
            if (pantalla)
                pantalla->cargar(true);
        });
    };
    hooks.asistente = [&context](const FinConfig &config, std::function<void(bool)> cerrar) -> QWidget * {
        // No parent is passed here, so whoever calls the hook has to place the page and own it.
        auto *pagina = new FinanzasAsistente(context, config);
        QObject::connect(pagina, &FinanzasAsistente::cerrado, pagina, [cerrar](bool guardado) { cerrar(guardado); });
        return pagina;
    };
    hooks.admin = [&context](const FinConfig &config, std::function<void(bool)> cerrar) -> QWidget * {
        auto *pagina = new FinanzasAdmin(context, config);
        QObject::connect(pagina, &FinanzasAdmin::cerrado, pagina, [cerrar](bool guardado) { cerrar(guardado); });
        return pagina;
    };
    return new FinanzasScreen(context, parent, conVolver, std::move(hooks));
}

}  // namespace tavik
