#pragma once

// The finance screen with its editing pieces: the movements section, the movement editor, the
// setup wizard and the administration page. The shell's "Finanzas" section and the store's
// "Este mes" both open this.

#include "app_context.h"
#include "app_export.h"

namespace tavik {

class FinanzasScreen;

TAVIK_APP_EXPORT FinanzasScreen *crearFinanzasScreen(AppContext &context, QWidget *parent = nullptr,
                                                     bool conVolver = false);

}  // namespace tavik
