// Feeds arbitrary frames to the PC link's decoder and, for the orders it yields, to the order
// dispatcher, then writes the answer frame. Nothing may crash, hang or break the answer's shape:
// the answer must read back as an object whose "id" is the order's and whose "ok" is a flag.

#include "services/orders/pc_actions.h"
#include "services/link/pc_link_mensaje.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>

using tavik::Json;
using tavik::PcActions;
using tavik::PcLinkMensaje;
using tavik::PcResultado;

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Aborting is what makes the fuzzer treat the current input as a failure and keep it; the text on
// stderr says which rule was broken.
[[noreturn]] void broken(const char *what)
{
    fprintf(stderr, "fuzz_pc_link: %s\n", what);
    abort();
}

// Built on the first call and reused for later inputs. The handlers capture nothing, so they carry
// no state of their own from one input to the next.
PcActions &dispatcher()
{
    static PcActions *actions = [] {
        auto *a = new PcActions(nullptr);
        // Handlers that answer from their arguments, fail, or answer twice: the dispatcher must
        // cope with each.
        a->setManejador(QStringLiteral("buscar_archivo"), [](const QStringList &args, PcActions::Respuesta r) {
            r(PcResultado::listo(args.join(QLatin1Char('|')), args));
        });
        a->setManejador(QStringLiteral("abrir"), [](const QStringList &args, PcActions::Respuesta r) {
            // value() gives an empty string for a missing index, so an order with too few
            // arguments is still answered.
            r(PcResultado::error(args.value(0), {args.value(1)}));
        });
        a->setManejador(QStringLiteral("musica"), [](const QStringList &args, PcActions::Respuesta) {
            // Covers both kinds of exception: a first argument of odd length, such as "abc",
            // throws a std::exception, while an even length or a missing argument throws a plain
            // int.
            if (args.value(0).size() % 2)
                throw std::runtime_error("odd");
            throw 1;
        });
        a->setManejador(QStringLiteral("correo"), [](const QStringList &args, PcActions::Respuesta r) {
            r(PcResultado::listo(args.value(2)));
            // This second answer must be dropped by the dispatcher; if it came through, the
            // callback in LLVMFuzzerTestOneInput would stop the run.
            r(PcResultado::noPudeHacerlo());
        });
        a->abrirPantalla = [](const QString &, const Json &args, PcActions::Hecho hecho) {
            (void)tavik::json::dump(args);
            // Reports completion at once, since an order that waits for a screen would otherwise
            // stay unanswered.
            hecho();
        };
        a->elegirBorrar = [](const QString &, const Json &opciones, PcActions::Hecho hecho) {
            if (!opciones.is_array())
                broken("delete options are not a list");
            for (const Json &o : opciones)
                if (!o.is_object())
                    broken("a delete option is not an object");
            hecho();
        };
        return a;
    }();
    return *actions;
}

// Writes the answer frame and parses it again, so the checks apply to the bytes that would be sent
// and not to the object they came from.
void checkAnswer(const QString &id, const PcResultado &resultado)
{
    const QByteArray frame = PcLinkMensaje::respuestaOrden(id, resultado);
    const std::optional<Json> back = tavik::json::tryParse(frame);
    if (!back || !back->is_object())
        broken("the answer is not a JSON object");
    // The id must be the first member, not merely present, and its text form must equal the
    // order's id.
    if (back->begin().key() != "id" || tavik::json::textFormOf(*back, "id") != id)
        broken("the answer does not lead with its id");
    const auto ok = back->find("ok");
    if (ok == back->end() || !ok->is_boolean())
        broken("the answer has no flag \"ok\"");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Static, so that the application object outlives this function; the event processing for
    // later inputs depends on it.
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    return 0;
}

// Decodes the input twice, with a small limit and with the default one, then checks the second
// result by its kind. Only an order with valid arguments goes on to the dispatcher.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(data), qsizetype(size));

    // The size bound itself, on a small limit.
    const PcLinkMensaje small = PcLinkMensaje::decodificar(frame, 64);
    // Works in one direction only: 65 bytes must be ignored, while a frame of 64 or fewer may be
    // ignored for other reasons.
    if (frame.size() > 64 && small.tipo != PcLinkMensaje::Tipo::ignorado)
        broken("a frame above the limit was not ignored");

    const PcLinkMensaje m = PcLinkMensaje::decodificar(frame);
    switch (m.tipo) {
    case PcLinkMensaje::Tipo::ignorado:
        if (m.motivo.isEmpty())
            broken("an ignored frame without a reason");
        break;
    case PcLinkMensaje::Tipo::estado:
        if (!m.estado.is_object())
            broken("a status that is not an object");
        (void)tavik::json::dump(m.estado);
        break;
    case PcLinkMensaje::Tipo::orden: {
        if (!m.argsValidos)
            break;
        if (!m.args.is_object())
            broken("order arguments that are not an object");
        std::optional<PcResultado> answer;
        dispatcher().ejecutar(m.accion, m.args, nullptr, [&](const PcResultado &r) {
            // The dispatcher may call back directly or later, so the first answer is stored and a
            // second one is caught here.
            if (answer)
                broken("an order answered twice");
            answer = r;
        });
        // Gives a queued answer up to 50 passes of the event loop. An answer that came directly
        // skips the loop, and the bound keeps a lost one from hanging the fuzzer.
        for (int turn = 0; turn < 50 && !answer; ++turn)
            QCoreApplication::processEvents();
        if (!answer)
            broken("an order was not answered");
        checkAnswer(m.id, *answer);
        break;
    }
    }
    (void)PcLinkMensaje::media(size % 2, size % 3, m.accion, m.id);
    return 0;
}
