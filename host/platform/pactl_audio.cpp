#include "host/platform/pactl_audio.h"

#include "utils/json.h"

#include <QString>

namespace tavik {

namespace {

// A property's value as text (pactl prints every property as a string; tolerate numbers).
QString textOf(const Json &value)
{
    if (value.is_string())
        return json::fromStd(value.get<std::string>());
    if (value.is_number_integer() || value.is_number_unsigned())
        return json::textForm(value);
    return {};
}

QVariantMap propertiesOf(const Json &stream)
{
    QVariantMap out;
    const auto it = stream.find("properties");
    if (it == stream.end() || !it->is_object())
        return out;
    for (auto prop = it->begin(); prop != it->end(); ++prop)
        out.insert(json::fromStd(prop.key()), textOf(prop.value()));
    return out;
}

// pactl prints its numbers with printf, so under a locale with a decimal comma an object member
// reads `"balance":0,00`, which is no JSON. In an object a comma is always followed by a member
// name in quotes, never by a digit: a comma between the digits of a number there is its decimal
// separator. Nothing else is changed (text inside strings is left alone).
QByteArray withDecimalPoints(const QByteArray &text)
{
    QByteArray out = text;
    QList<char> open;  // the containers around the current position
    bool inString = false;
    bool escaped = false;
    bool inNumber = false;
    bool numberHasPoint = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char c = out.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        const bool digit = c >= '0' && c <= '9';
        if (inNumber) {
            if (digit || c == 'e' || c == 'E' || c == '+' || c == '-')
                continue;
            if (c == '.') {
                numberHasPoint = true;
                continue;
            }
            inNumber = false;
            if (c == ',' && !numberHasPoint && !open.isEmpty() && open.constLast() == '{' && i + 1 < out.size()
                && out.at(i + 1) >= '0' && out.at(i + 1) <= '9') {
                out[i] = '.';
                inNumber = true;
                numberHasPoint = true;
                continue;
            }
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            open.append(c);
            break;
        case '}':
        case ']':
            if (!open.isEmpty())
                open.removeLast();
            break;
        default:
            if (digit || c == '-') {
                inNumber = true;
                numberHasPoint = false;
            }
            break;
        }
    }
    return out;
}

// A stream plays (or records) unless it is corked, i.e. paused by its application.
bool running(const Json &stream)
{
    const auto it = stream.find("corked");
    return it == stream.end() || !it->is_boolean() || !it->get<bool>();
}

struct Stream {
    qint64 pid = 0;  // 0: no process known
    AudioApp app;
};

// The running streams of one list in the server's order, or nothing when the text is no list.
std::optional<QList<Stream>> runningStreams(const QByteArray &text)
{
    auto parsed = json::tryParse(text);
    if (!parsed)
        parsed = json::tryParse(withDecimalPoints(text));
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    QList<Stream> streams;
    for (const Json &stream : *parsed) {
        if (!stream.is_object() || !running(stream))
            continue;
        const QVariantMap properties = propertiesOf(stream);
        Stream s;
        bool ok = false;
        const qint64 pid = properties.value(QStringLiteral("application.process.id")).toString().toLongLong(&ok);
        if (ok && pid > 0)
            s.pid = pid;
        s.app = appDePropiedades(properties);
        streams.append(s);
    }
    return streams;
}

}  // namespace

AudioApp appDePropiedades(const QVariantMap &properties)
{
    const auto prop = [&properties](const char *key) {
        return properties.value(QString::fromLatin1(key)).toString().trimmed();
    };
    AudioApp app;
    for (const char *key : {"pipewire.access.portal.app_id", "application.id", "application.process.binary"}) {
        app.id = prop(key);
        if (!app.id.isEmpty())
            break;
    }
    app.name = prop("application.name");
    if (app.name.isEmpty())
        app.name = app.id;
    return app;
}

std::optional<AudioSnapshot> audioDePactl(const QByteArray &sinkInputs, const QByteArray &sourceOutputs)
{
    const auto salidas = runningStreams(sinkInputs);
    const auto entradas = runningStreams(sourceOutputs);
    if (!salidas || !entradas)
        return std::nullopt;

    AudioSnapshot snapshot;
    // A stream without a process still makes its device run.
    snapshot.dispositivoSalida = !salidas->isEmpty();
    snapshot.dispositivoEntrada = !entradas->isEmpty();
    const auto add = [&snapshot](const QList<Stream> &streams, QList<qint64> &pids) {
        for (const Stream &s : streams) {
            if (s.pid == 0)
                continue;
            if (!pids.contains(s.pid))
                pids.append(s.pid);
            if (!snapshot.apps.contains(s.pid) && !s.app.isEmpty())
                snapshot.apps.insert(s.pid, s.app);
        }
    };
    add(*salidas, snapshot.salida);
    add(*entradas, snapshot.entrada);
    return snapshot;
}

}  // namespace tavik
