/*
 * Carries out the "musica" order by looking the word up in a table and taking one of two routes.
 * Volume commands go straight to the equipment control. Player commands run as a chain of
 * asynchronous steps: the media key, then each known player in turn, then a permission query that
 * selects the failure answer. The chain's state lives in a shared object that each pending
 * callback keeps alive, and a working key is remembered in the actions object for later orders.
 */
#include "services/orders/ordenes_musica.h"

#include "platform/control_equipo.h"
#include "services/orders/pc_actions.h"
#include "services/orders/pc_resultado.h"

#include <QPointer>
#include <QVariantMap>

#include <memory>

namespace tavik {

namespace {

bool esVerdad(const std::optional<QVariant> &value)
{
    // The type is checked first because QVariant would also convert a number or a text to true;
    // only a real boolean counts.
    return value && value->typeId() == QMetaType::Bool && value->toBool();
}

// One "musica" order for a player command, from the media key to the last fallback.
struct Reproduccion : std::enable_shared_from_this<Reproduccion> {
    // These may turn null between steps, so the callbacks that use them test them first.
    QPointer<PcActions> actions;
    QPointer<ControlEquipo> equipo;
    CanalWorkspace canal;
    ComandoMusica comando;
    PcActions::Respuesta responder;

    void empezar()
    {
        // Until a key press has succeeded, "play" first asks whether audio is sounding, and
        // silence or an unusable answer ends the order. tecla() sets the flag, so later orders
        // skip the question.
        if (comando.que == QLatin1String("play") && !actions->teclasFuncionan) {
            auto self = shared_from_this();
            canal.invocarCanal(QStringLiteral("audioEstado"), QVariant(), actions,
                               [self](const std::optional<QVariant> &answer) {
                                   const bool sonando = answer && answer->typeId() == QMetaType::QVariantMap
                                       && esVerdad(answer->toMap().value(QStringLiteral("sonando")));
                                   if (!sonando) {
                                       self->responder(respuestas::nadaSonando());
                                       return;
                                   }
                                   self->tecla();
                               });
            return;
        }
        tecla();
    }

    void tecla()
    {
        // Needs the object to be owned by a shared_ptr already; the captured copy keeps it alive
        // until the answer arrives.
        auto self = shared_from_this();
        canal.invocarCanal(QStringLiteral("mediaKey"), QVariantMap{{QStringLiteral("key"), qint64(comando.tecla)}},
                           actions, [self](const std::optional<QVariant> &answer) {
                               if (esVerdad(answer) && !self->actions.isNull()) {
                                   self->actions->teclasFuncionan = true;
                                   self->responder(respuestas::listo());
                                   return;
                               }
                               // Anything but a true answer moves on to the players, starting with
                               // the first in the list.
                               self->reproductor(0);
                           });
    }

    // Tries player i and calls itself with i + 1 on failure. With two players, indexes 0 and 1 are
    // tried and 2 leads to accesibilidad().
    void reproductor(qsizetype i)
    {
        const QStringList &lista = reproductoresMusica();
        if (i >= lista.size()) {
            accesibilidad();
            return;
        }
        if (equipo.isNull()) {
            responder(PcResultado::noPudeHacerlo());
            return;
        }
        auto self = shared_from_this();
        const QString nombre = lista.at(i);
        equipo->reproductorCorre(nombre, actions, [self, i, nombre](Osa corre) {
            // Missing permission ends the order at once, without trying the next player.
            if (corre == Osa::sinPermiso) {
                self->responder(respuestas::noPudeRevisa());
                return;
            }
            if (corre == Osa::fallo || self->equipo.isNull()) {
                self->reproductor(i + 1);
                return;
            }
            self->equipo->ordenReproductor(nombre, self->comando.comando, self->actions, [self, i](Osa hecho) {
                // Only a failure passes to the next player; other outcomes, missing permission
                // included, become the answer.
                if (hecho == Osa::fallo) {
                    self->reproductor(i + 1);
                    return;
                }
                self->responder(PcActions::respuesta(hecho));
            });
        });
    }

    void accesibilidad()
    {
        auto self = shared_from_this();
        canal.invocarCanal(QStringLiteral("accesibilidad"), QVariant(), actions,
                           [self](const std::optional<QVariant> &answer) {
                               // Everything else has failed by now, so both answers report
                               // failure; only a true reply selects the plain one.
                               self->responder(esVerdad(answer) ? respuestas::noPude() : respuestas::noPudeRevisa());
                           });
    }
};

}  // namespace

std::optional<ComandoMusica> comandoMusica(const QString &que)
{
    // Columns are the word, the volume command, the media key and the player command. "play" and
    // "pausa" send the same key, 16, and differ only in the player command. Words match exactly,
    // including case.
    static const QList<ComandoMusica> tabla = {
        {QStringLiteral("vol+"), QStringLiteral("vol+"), 0, {}},
        {QStringLiteral("vol-"), QStringLiteral("vol-"), 0, {}},
        {QStringLiteral("mute"), QStringLiteral("mute"), 0, {}},
        {QStringLiteral("play"), {}, 16, QStringLiteral("playpause")},
        {QStringLiteral("pausa"), {}, 16, QStringLiteral("pause")},
        {QStringLiteral("next"), {}, 17, QStringLiteral("next track")},
        {QStringLiteral("prev"), {}, 18, QStringLiteral("previous track")},
    };
    for (const ComandoMusica &c : tabla)
        if (c.que == que)
            return c;
    return std::nullopt;
}

const QStringList &reproductoresMusica()
{
    // The order here is the order in which players are tried.
    static const QStringList lista{QStringLiteral("Spotify"), QStringLiteral("Music")};
    return lista;
}

void instalarOrdenesMusica(PcActions &actions, CanalWorkspace canal, ControlEquipo &equipo)
{
    QPointer<PcActions> pa(&actions);
    QPointer<ControlEquipo> eq(&equipo);
    actions.setManejador(QStringLiteral("musica"), [pa, eq, canal](const QStringList &args, PcActions::Respuesta r) {
        const auto comando = comandoMusica(args.value(0));
        if (!comando) {
            r(respuestas::noEntendi());
            return;
        }
        if (pa.isNull() || eq.isNull()) {
            r(PcResultado::noPudeHacerlo());
            return;
        }
        if (comando->esVolumen()) {
            eq->volumen(comando->volumen, pa, [r](Osa osa) { r(PcActions::respuesta(osa)); });
            return;
        }
        // Each order gets its own object, so overlapping orders do not share progress. It must
        // come from make_shared, because the steps call shared_from_this().
        auto orden = std::make_shared<Reproduccion>();
        orden->actions = pa;
        orden->equipo = eq;
        orden->canal = canal;
        orden->comando = *comando;
        orden->responder = r;
        orden->empezar();
    });
}

}  // namespace tavik
