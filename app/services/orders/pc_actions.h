#pragma once

// Carries out on this computer the orders the robot sends over the PC link. ejecutar() picks the
// order's handler by its exact (case-sensitive) name, reads the arguments the order names as
// texts and answers one PcResultado. "abrir_pantalla" and "elegir_borrar" are handled here;
// the other eight orders are carried out by handlers that their feature groups plug in with
// setManejador(), so they arrive without touching the dispatch. An order whose handler is
// missing, fails, or whose name is unknown answers "No pude hacerlo.".
//
// Orders are not serialised: each call runs while others are still waiting for their work.

#include "app_export.h"
#include "platform/osascript.h"
#include "services/orders/pc_resultado.h"
#include "utils/json_fwd.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavik {

struct WsFile;  // services/workspace/ws_file.h
class ProcessRunner;

// Script runs (osascript(), osaDe(), the runner and its time limit) come from Osascript.
class TAVIK_APP_EXPORT PcActions : public Osascript {
    Q_OBJECT
public:
    using Respuesta = std::function<void(const PcResultado &resultado)>;
    // The handler of one order. `argumentos` are the texts of the arguments that the order
    // names, in the order of argumentosDe(accion). It answers exactly once through `responder`,
    // now or later (extra answers are ignored). A handler that throws answers
    // "No pude hacerlo.".
    using Manejador = std::function<void(const QStringList &argumentos, Respuesta responder)>;
    // Tells an awaited callback's caller that it finished.
    using Hecho = std::function<void()>;

    // `runner` (not owned) starts osascript; without one every script run is a failure.
    explicit PcActions(ProcessRunner *runner = nullptr, QObject *parent = nullptr);
    ~PcActions() override;

    // The ten orders, in dispatch order.
    static const QStringList &acciones();
    // The argument names that an order reads; empty for an unknown name.
    static QStringList argumentosDe(const QString &accion);
    // The argument rule: a missing key or null gives "", any other value its ordinary text form
    // (a number in decimal, a flag as true or false). Nothing is trimmed or lower-cased.
    static QString argumento(const Json &args, const char *key);

    // Runs one order. `args` is the order's argument object. `done` runs once, on a later turn of
    // the event loop, and only while `context` (when given) lives.
    void ejecutar(const QString &accion, const Json &args, QObject *context, Respuesta done);

    // The handler seam. Plugs (or, with an empty function, removes) the handler of one of
    // "buscar_archivo", "abrir", "musica", "abrir_url", "sistema", "ordenar", "correo" and
    // "whatsapp". False, and nothing changes, for any other name.
    bool setManejador(const QString &accion, Manejador manejador);
    bool tieneManejador(const QString &accion) const;

    // The standard answer of a script run: "Listo." / "No pude." / "No pude. Revisa, por favor.".
    static PcResultado respuesta(Osa osa);

    // --- Callbacks, set once by the service graph before the link can deliver an order ---
    // Shows the search-results panel; called without waiting.
    std::function<void(const QList<WsFile> &lista, const QString &consulta)> mostrarResultados;
    // Opens a screen of the desktop shell; awaited (call `hecho` when done); failures ignored.
    std::function<void(const QString &pantalla, const Json &args, Hecho hecho)> abrirPantalla;
    // Shows the delete-choice panel with option objects; awaited; failures ignored.
    std::function<void(const QString &titulo, const Json &opciones, Hecho hecho)> elegirBorrar;
    // Asks a yes/no question; awaited. The service graph's answers no at once.
    std::function<void(const QString &pregunta, std::function<void(bool si)> respuesta)> confirmar;

    // Set once a media key was posted successfully; kept in memory only.
    bool teclasFuncionan = false;

private:
    void abrirPantallaOrden(const Json &args, const Respuesta &responder);
    void elegirBorrarOrden(const Json &args, const Respuesta &responder);

    QHash<QString, Manejador> m_manejadores;
};

}  // namespace tavik
