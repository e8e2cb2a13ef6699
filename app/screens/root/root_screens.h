#pragma once

// The screens the root view shows, one factory each. A screen that has not landed yet shows an
// empty themed page named after it ("root-<name>"). Each feature replaces its own line in
// root_screens.cpp with its screen.

#include "app_context.h"
#include "app_export.h"

#include <QString>

#include <functional>

namespace tavik {

using PairingFactory = std::function<QWidget *(AppContext &context, QWidget *parent, const QString &deviceId,
                                               std::function<void()> onNoEsMio, std::function<void()> onAhoraNo)>;

struct TAVIK_APP_EXPORT RootScreens {
    ScreenFactory setup;
    PairingFactory pairing;
    ScreenFactory permisos;
    ScreenFactory shell;
    ScreenFactory connecting;
    // The floating panels; each reads its data from context.panel.
    ScreenFactory resultados;
    ScreenFactory ordenar;
    ScreenFactory confirmar;
    ScreenFactory borrar;

    // The app's screens.
    static RootScreens app();
};

// An empty page in the theme's page background, for a screen still to come.
TAVIK_APP_EXPORT QWidget *paginaVacia(const QString &nombre, QWidget *parent);

}  // namespace tavik
