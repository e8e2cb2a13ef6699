/*
 * Shows a note that follows the controller's ancsReady flag, and a button that closes the sheet
 * and opens the app choice over the store. The context reference is taken from the view at
 * construction, so refreshing the note never goes through the view. Only the button needs the
 * view, and it holds it through a guarded pointer.
 */
#include "screens/store/notificaciones_sheet.h"

#include "app_context.h"
#include "screens/notifications/app_notifications_screen.h"
#include "screens/store/integraciones_view.h"
#include "screens/store/nota_card.h"
#include "screens/store/sheet_button.h"
#include "services/controller/tavik_controller.h"
#include "utils/coalesced_update.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tavik {

NotificacionesModalContent::NotificacionesModalContent(IntegracionesView &view, QWidget *parent)
    : SheetBody(parent), m_ctx(view.context())
{
    descripcion(QStringLiteral("Permite que Tavik reciba las notificaciones importantes de tu teléfono (WhatsApp, "
                               "llamadas, recordatorios) por Bluetooth."));
    m_nota = new NotaCard(QString(), ColorRole::Warning, this);
    columna()->addWidget(m_nota);
    m_elegir = new SheetButton(QStringLiteral("tune"), QStringLiteral("Elegir qué apps pueden notificar"),
                               SheetButton::Estilo::Oscuro, ColorRole::TextPrimary, this);
    columna()->addWidget(m_elegir);
    QPointer<IntegracionesView> vista(&view);
    connect(m_elegir, &QAbstractButton::clicked, this, [this, vista] {
        // The sheet closes first, so the page does not open beneath it. After that the lambda uses
        // only its own copy of vista, and if the view has gone the click does no more than close
        // the sheet.
        cerrarSheet();
        if (vista)
            vista->pushPage(new AppNotificationsScreen(vista->context()));
    });
    if (m_ctx.controller)
        coalesce(m_ctx.controller, &TavikController::changed, this, [this] { mostrar(); });
    // Fills the note, which was created empty, with the current state; the connection above covers
    // only later changes.
    mostrar();
}

void NotificacionesModalContent::mostrar()
{
    // A missing controller counts as no link, so the pairing instructions are shown.
    const bool ancs = m_ctx.controller && m_ctx.controller->status().ancsReady;
    if (ancs)
        m_nota->set(QStringLiteral("Enlace Bluetooth ANCS activo: tu teléfono está transmitiendo alertas a Tavik."),
                    ColorRole::Success);
    else
        m_nota->set(QStringLiteral("Para conectar, abre la app en tu iPhone o Android y empareja por Bluetooth."),
                    ColorRole::Warning);
}

}  // namespace tavik
