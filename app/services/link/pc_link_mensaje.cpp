/*
 * Turns received bytes into a PcLinkMensaje and builds the two texts that go back. Decoding is a
 * chain of checks, cheapest first: size, nesting, JSON syntax, then the envelope's "t". Each
 * rejection returns an ignorado value with its reason, so callers branch on tipo and need no error
 * path. Nothing is shared between calls, which lets PcLinkService decode long frames on a worker
 * thread.
 */
#include "services/link/pc_link_mensaje.h"

namespace tavik {

namespace {

PcLinkMensaje ignorado(const QString &motivo)
{
    PcLinkMensaje m;
    m.tipo = PcLinkMensaje::Tipo::ignorado;
    m.motivo = motivo;
    return m;
}

// The deepest nesting of arrays and objects in a JSON text (strings skipped), stopping early
// once `limite` is passed.
int profundidad(const QByteArray &text, int limite)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            // Skips the escaped character, so a \" does not end the string. A backslash as the
            // last byte moves i past the end, and the loop condition stops there.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // For [[1]] depth goes 1, 2 and the result is 2. With a limite of 64, the 65th open
            // level returns 65 at once.
            deepest = std::max(deepest, ++depth);
            if (deepest > limite)
                return deepest;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

PcLinkMensaje PcLinkMensaje::decodificar(const QByteArray &frame, qsizetype maxBytes)
{
    if (frame.size() > maxBytes)
        return ignorado(QStringLiteral("frame too large (%1 bytes)").arg(frame.size()));
    // Must run before the parse: this scan is a flat loop, so its stack use does not grow with the
    // nesting it measures.
    if (profundidad(frame, kMaxProfundidad) > kMaxProfundidad)
        return ignorado(QStringLiteral("frame nested too deep"));

    std::optional<Json> parsed = json::tryParse(frame);
    if (!parsed)
        return ignorado(QStringLiteral("frame is not JSON"));
    // The parts kept are moved out of the envelope, never copied (an order can carry thousands
    // of options).
    Json &envelope = *parsed;
    if (!envelope.is_object())
        return ignorado(QStringLiteral("frame is not an object"));

    const auto t = envelope.find("t");
    if (t == envelope.end() || !t->is_string())
        return ignorado(QStringLiteral("frame without a known \"t\""));
    // A reference into envelope, so the "t" value must not be moved or erased while kind is still
    // compared.
    const std::string &kind = t->get_ref<const std::string &>();

    if (kind == "estado") {
        const auto inner = envelope.find("estado");
        if (inner == envelope.end() || !inner->is_object())
            return ignorado(QStringLiteral("\"estado\" without an object"));
        PcLinkMensaje m;
        m.tipo = Tipo::estado;
        m.estado = std::move(*inner);
        const auto updated = envelope.find("updated_at");
        // The envelope's value replaces an "updated_at" already inside the status; when it is null
        // or absent, the inner one stays.
        if (updated != envelope.end() && !updated->is_null())
            m.estado["updated_at"] = *updated;
        return m;
    }

    if (kind == "orden") {
        PcLinkMensaje m;
        m.tipo = Tipo::orden;
        m.id = json::textFormOf(envelope, "id");
        m.accion = json::textFormOf(envelope, "accion");
        const auto args = envelope.find("args");
        if (args == envelope.end() || args->is_null())
            m.args = Json::object();
        else if (args->is_object())
            m.args = std::move(*args);
        else
            m.argsValidos = false;
        return m;
    }

    return ignorado(QStringLiteral("frame of an unknown kind"));
}

QByteArray PcLinkMensaje::respuestaOrden(const QString &id, const PcResultado &resultado)
{
    Json answer = Json::object();
    answer["id"] = json::toStd(id);
    answer["ok"] = resultado.ok;
    if (!resultado.voz.isEmpty())
        answer["voz"] = json::toStd(resultado.voz);
    if (!resultado.clips.isEmpty()) {
        Json clips = Json::array();
        for (const QString &clip : resultado.clips)
            clips.push_back(json::toStd(clip));
        answer["clips"] = std::move(clips);
    }
    if (!resultado.textoError.isEmpty())
        answer["error"] = json::toStd(resultado.textoError);
    return json::dump(answer);
}

QByteArray PcLinkMensaje::media(bool sonando, bool reunion, const QString &clase, const QString &app)
{
    Json frame = Json::object();
    frame["t"] = "media";
    frame["sonando"] = sonando;
    frame["reunion"] = reunion;
    frame["clase"] = json::toStd(clase);
    // Empty texts are written as "" here, unlike in respuestaOrden, so all five keys are present
    // in every frame.
    frame["app"] = json::toStd(app);
    return json::dump(frame);
}

}  // namespace tavik
