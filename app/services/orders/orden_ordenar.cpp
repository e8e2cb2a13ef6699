/*
 * Registers the "ordenar" handler, which passes its first argument to the organiser and relays the
 * result.
 */
#include "services/orders/orden_ordenar.h"

#include "services/orders/pc_actions.h"
#include "services/organizer/pc_organizer.h"

#include <QPointer>

namespace tavik {

void instalarOrdenOrdenar(PcActions &actions, PcOrganizer &organizer)
{
    // The handler runs later, so a guarded pointer lets it answer after the organiser is
    // destroyed.
    QPointer<PcOrganizer> org(&organizer);
    actions.setManejador(QStringLiteral("ordenar"), [org](const QStringList &args, PcActions::Respuesta responder) {
        if (!org) {
            responder(respuestas::noPudeHacerlo());
            return;
        }
        org->ordenar(args.value(0), nullptr, [responder](const PcResultado &r) { responder(r); });
    });
}

}  // namespace tavik
