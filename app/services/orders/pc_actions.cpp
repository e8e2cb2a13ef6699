/*
 * Dispatches an order by name and makes sure it is answered at most once. ejecutar() wraps the
 * caller's callback in a responder, looks the name up in one static table, and then either runs
 * one of the two internal orders or calls the plugged-in handler with its arguments as texts. The
 * handler map and the public callbacks are the shared state; they have to be filled in before the
 * orders that need them arrive, since a missing handler is a failure and a missing internal
 * callback an empty success.
 */
#include "services/orders/pc_actions.h"

#include "utils/context_guard.h"
#include "utils/json.h"
#include "utils/unhandled.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace tavik {

namespace {

struct Orden {
    QString accion;
    QStringList argumentos;
};

// The order of the argument names is a contract: ejecutar() passes the texts by position, so the
// handler of "abrir" finds "q" at index 0 and "tipo" at index 1. Swapping two names here would
// swap them in the handler without an error.
const QList<Orden> &tabla()
{
    static const QList<Orden> orders = {
        {QStringLiteral("buscar_archivo"), {QStringLiteral("q")}},
        {QStringLiteral("abrir"), {QStringLiteral("q"), QStringLiteral("tipo")}},
        {QStringLiteral("musica"), {QStringLiteral("que")}},
        {QStringLiteral("abrir_url"), {QStringLiteral("url"), QStringLiteral("titulo")}},
        {QStringLiteral("sistema"), {QStringLiteral("que")}},
        {QStringLiteral("ordenar"), {QStringLiteral("carpeta")}},
        {QStringLiteral("abrir_pantalla"), {QStringLiteral("pantalla")}},
        {QStringLiteral("elegir_borrar"), {QStringLiteral("opciones"), QStringLiteral("titulo")}},
        {QStringLiteral("correo"), {QStringLiteral("para"), QStringLiteral("asunto"), QStringLiteral("cuerpo")}},
        {QStringLiteral("whatsapp"), {QStringLiteral("para"), QStringLiteral("texto")}},
    };
    return orders;
}

// The two orders answered here; the others belong to handlers.
bool esInterna(const QString &accion)
{
    return accion == QLatin1String("abrir_pantalla") || accion == QLatin1String("elegir_borrar");
}

// Runs `work` on a later turn of the event loop, only while `anchor` lives.
template<typename F>
void later(QObject *anchor, F &&work)
{
    QMetaObject::invokeMethod(anchor, std::forward<F>(work), Qt::QueuedConnection);
}

}  // namespace

PcActions::PcActions(ProcessRunner *runner, QObject *parent)
    : Osascript(runner, parent)
{
}

PcActions::~PcActions() = default;

// Derived from the table, so a new row there is at once a known name here.
const QStringList &PcActions::acciones()
{
    static const QStringList names = [] {
        QStringList out;
        for (const Orden &o : tabla())
            out.append(o.accion);
        return out;
    }();
    return names;
}

QStringList PcActions::argumentosDe(const QString &accion)
{
    for (const Orden &o : tabla())
        if (o.accion == accion)
            return o.argumentos;
    return {};
}

QString PcActions::argumento(const Json &args, const char *key)
{
    return json::textFormOf(args, key);
}

bool PcActions::setManejador(const QString &accion, Manejador manejador)
{
    // The internal orders are refused because ejecutar() answers them before it looks at the map,
    // so a handler stored for them would not run.
    if (!acciones().contains(accion) || esInterna(accion))
        return false;
    if (manejador)
        m_manejadores.insert(accion, std::move(manejador));
    else
        m_manejadores.remove(accion);
    return true;
}

bool PcActions::tieneManejador(const QString &accion) const
{
    return m_manejadores.contains(accion);
}

void PcActions::ejecutar(const QString &accion, const Json &args, QObject *context, Respuesta done)
{
    // One answer per order, always on a later turn, dropped when the caller is gone.
    const ContextGuard caller(context);
    // Shared by all copies of the responder, since a handler may copy it into several callbacks.
    // With a plain captured bool each copy would keep its own flag and could answer again.
    auto answered = std::make_shared<bool>(false);
    QPointer<PcActions> self(this);
    Respuesta responder = [self, caller, answered, done = std::move(done)](const PcResultado &r) {
        if (*answered || self.isNull())
            return;
        *answered = true;
        // Queued even when the handler answers at once, so `done` does not run inside ejecutar().
        // The caller is tested on that later turn, because it can go away between the answer and
        // its delivery.
        later(self.data(), [caller, done, r]() {
            if (!caller.alive() || !done)
                return;
            guarded([&] { done(r); });
        });
    };

    try {
        if (!acciones().contains(accion)) {
            responder(PcResultado::noPudeHacerlo());
            return;
        }
        if (accion == QLatin1String("abrir_pantalla")) {
            abrirPantallaOrden(args, responder);
            return;
        }
        if (accion == QLatin1String("elegir_borrar")) {
            elegirBorrarOrden(args, responder);
            return;
        }
        // A copy, not a reference into the map: a handler that replaces or removes itself through
        // setManejador() while it runs stays alive until it returns.
        const Manejador manejador = m_manejadores.value(accion);
        if (!manejador) {
            responder(PcResultado::noPudeHacerlo());
            return;
        }
        // Missing arguments become empty texts, so the handler gets as many entries as the table
        // names for this order.
        QStringList argumentos;
        for (const QString &name : argumentosDe(accion))
            argumentos.append(argumento(args, name.toUtf8().constData()));
        manejador(argumentos, responder);
    } catch (const std::exception &) {
        // A handler may throw after it has answered; the flag in the responder then keeps the
        // first answer and drops this one.
        responder(PcResultado::noPudeHacerlo());
    } catch (...) {
        responder(PcResultado::noPudeHacerlo());
    }
}

void PcActions::abrirPantallaOrden(const Json &args, const Respuesta &responder)
{
    const QString pantalla = argumento(args, "pantalla");
    // Nothing to open, or nobody to open it, counts as an empty success and not as a failure.
    if (pantalla.isEmpty() || !abrirPantalla) {
        responder(PcResultado::vacio());
        return;
    }
    // Awaited, but whatever it does, the order answers the empty success.
    try {
        abrirPantalla(pantalla, args, [responder]() { responder(PcResultado::vacio()); });
    } catch (...) {
        responder(PcResultado::vacio());
    }
}

void PcActions::elegirBorrarOrden(const Json &args, const Respuesta &responder)
{
    // "opciones": missing or null is no option; a list keeps its objects; anything else fails the
    // order (the caller's catch answers "No pude hacerlo.").
    const Json &lista = json::list(args, "opciones");
    // The list itself when it holds only objects (the usual case), a copy of its objects else.
    std::optional<Json> soloObjetos;
    if (!std::all_of(lista.begin(), lista.end(), [](const Json &item) { return item.is_object(); })) {
        soloObjetos = Json::array();
        for (const Json &item : lista)
            if (item.is_object())
                soloObjetos->push_back(item);
    }
    // May refer to the local copy, which ends with this call, so a callback that needs the options
    // later must copy them. With [{"a":1}, 5] the copy holds just the object; with [5] it is empty
    // and the panel is not shown.
    const Json &opciones = soloObjetos ? *soloObjetos : lista;
    const QString titulo = argumento(args, "titulo");
    if (opciones.empty() || !elegirBorrar) {
        responder(PcResultado::vacio());
        return;
    }
    try {
        elegirBorrar(titulo, opciones, [responder]() { responder(PcResultado::vacio()); });
    } catch (...) {
        responder(PcResultado::vacio());
    }
}

PcResultado PcActions::respuesta(Osa osa)
{
    switch (osa) {
    case Osa::ok:
        return respuestas::listo();
    case Osa::fallo:
        return respuestas::noPude();
    case Osa::sinPermiso:
        // A missing permission leaves the switch and gets the answer that asks the owner to check
        // the computer.
        break;
    }
    return respuestas::noPudeRevisa();
}

}  // namespace tavik
