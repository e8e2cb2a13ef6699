/*
 * Answers an order to shut down, restart, suspend or lock the computer. The handler checks the
 * word, then either asks first through avisoConCuenta() or goes straight to llevarACabo(), which
 * runs the step and turns its outcome into an answer. Both objects are held by weak pointers,
 * because the answers come back through callbacks.
 */
#include "services/orders/ordenes_sistema.h"

#include "platform/control_equipo.h"
#include "services/orders/pc_actions.h"
#include "services/orders/pc_resultado.h"

#include <QPointer>

namespace tavik {

namespace {

bool esOrdenSistema(const QString &que)
{
    return que == QLatin1String("apagar") || que == QLatin1String("reiniciar") || que == QLatin1String("suspender")
        || que == QLatin1String("bloquear");
}

void llevarACabo(const QPointer<PcActions> &pa, const QPointer<ControlEquipo> &eq, const QString &que,
                 const PcActions::Respuesta &r)
{
    // The object may have gone while the question was on screen, so it is tested again here.
    if (eq.isNull()) {
        r(PcResultado::noPudeHacerlo());
        return;
    }
    eq->sistema(que, pa, [que, r](Osa osa) {
        if (osa != Osa::ok) {
            r(PcActions::respuesta(osa));
            return;
        }
        // A shutdown that went through says "Chao."; the other three words answer "Listo.".
        r(que == QLatin1String("apagar") ? respuestas::chao() : respuestas::listo());
    });
}

}  // namespace

QString avisoSistema(const QString &que)
{
    return QStringLiteral("Tavik va a ") + que + QStringLiteral(" la computadora.");
}

void instalarOrdenesSistema(PcActions &actions, ControlEquipo &equipo)
{
    QPointer<PcActions> pa(&actions);
    QPointer<ControlEquipo> eq(&equipo);
    actions.setManejador(QStringLiteral("sistema"), [pa, eq](const QStringList &args, PcActions::Respuesta r) {
        // Without an argument value(0) gives an empty text, which matches none of the four words.
        const QString que = args.value(0);
        if (!esOrdenSistema(que)) {
            r(respuestas::noEntendi());
            return;
        }
        if (pa.isNull() || eq.isNull()) {
            r(PcResultado::noPudeHacerlo());
            return;
        }
        if (que == QLatin1String("apagar") || que == QLatin1String("reiniciar")) {
            eq->avisoConCuenta(avisoSistema(que), pa, [pa, eq, que, r](bool si) {
                if (!si) {
                    r(respuestas::claro());
                    return;
                }
                llevarACabo(pa, eq, que, r);
            });
            return;
        }
        llevarACabo(pa, eq, que, r);
    });
}

}  // namespace tavik
