#include "app_entry.h"

#include "startup/arranque.h"
#include "theme/fonts.h"
#include "theme/tavik_theme.h"
#include "utils/zona_del_sistema.h"

#include <QApplication>
#include <QDebug>

namespace tavik {

bool tavikAppMain(const engine::HostContext &context)
{
    // Before the first local time is read on any thread.
    zona::fijar();
    return arrancarApp(context, ArranqueOpciones::desdeEntorno());
}

bool arrancarApp(const engine::HostContext &context, ArranqueOpciones opciones)
{
    if (!context.contentParent)
        return false;
    try {
        // The bundled fonts and the dark theme hold for every window of the process.
        // (The Files editor's monospace waits for the first frame: Arranque registers it then.)
        loadFirstFrameFonts();
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            applyTavikTheme(*app, false);
    } catch (const std::exception &e) {
        // Start-up goes on with the toolkit's own look.
        qWarning().noquote() << QStringLiteral("Startup error: ") + QString::fromUtf8(e.what());
    }
    // Lives with the window for the rest of the process.
    auto *arranque = new Arranque(context, std::move(opciones));
    return arranque->iniciar();
}

}  // namespace tavik
