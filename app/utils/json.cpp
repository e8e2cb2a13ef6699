/*
 * Parses JSON text, writes it back and reads typed fields out of it. The throwing parsers turn the
 * library's parse errors into ReadError, so a caller has one type to catch. Most field readers
 * look their key up through member(), which makes a missing key and a null the same thing, and
 * report a wrong type through wrongType(). parseObjectEach does not build the whole tree:
 * LectorPorElementos follows the parser's events by depth and sends them to one of two Armador
 * builders, one for the object answered and one for the list element being read.
 */
#include "utils/json.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace tavik::json {

namespace {

// Being [[noreturn]], it can end a reader such as flagOrOne without a return after it.
[[noreturn]] void wrongType(const char *key, const char *expected, const Json &got)
{
    throw ReadError(std::string("\"") + key + "\" is " + got.type_name() + ", expected " + expected);
}

const Json *member(const Json &object, const char *key)
{
    // find() on a value that is not an object just finds nothing, so without this check a wrong
    // answer would read as one with its keys missing.
    requireObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into `object`: good only while that value lives and is not changed.
    return &*it;
}

}  // namespace

Json parse(const QByteArray &text)
{
    try {
        return Json::parse(text.constBegin(), text.constEnd());
    } catch (const Json::exception &e) {
        throw ReadError(std::string("malformed JSON: ") + e.what());
    }
}

Json parseObject(const QByteArray &text)
{
    Json value = parse(text);
    requireObject(value);
    return value;
}

namespace {

// Builds one value from the parser's events, as Json::parse does (a key given twice: the last
// value counts, in the first one's place).
class Armador {
public:
    explicit Armador(Json &destino) : m_destino(destino) {}

    void valor(Json &&v) { lugar() = std::move(v); }
    void abrir(Json &&vacio)
    {
        // The place is looked up before the push, while the innermost open value is still the
        // parent.
        Json &j = lugar();
        j = std::move(vacio);
        m_abiertos.push_back(&j);
    }
    void cerrar() { m_abiertos.pop_back(); }
    // operator[] finds the member or adds it as null, so a repeated key leads back to its first
    // place.
    void clave(std::string &k) { m_miembro = &(*m_abiertos.back())[std::move(k)]; }

private:
    // Where the next value goes: the whole value, the next element of the open list, or the
    // member of the open object whose key came last. Only the innermost open value grows, so
    // the pointers to the values that hold it stay good.
    Json &lugar()
    {
        if (m_abiertos.empty())
            return m_destino;
        Json &abierto = *m_abiertos.back();
        if (abierto.is_array()) {
            abierto.emplace_back();
            return abierto.back();
        }
        return *m_miembro;
    }

    Json &m_destino;
    std::vector<Json *> m_abiertos;
    // Once a nested object closes this still points inside it, but the parser sends a key before
    // each member's value, so it is set again before use.
    Json *m_miembro = nullptr;
};

// The parser's events for parseObjectEach: the elements of the top object's list `key` are
// built apart, one at a time; everything else into the object answered.
class LectorPorElementos {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    LectorPorElementos(Json &raiz, const char *key, const std::function<void(const Json &)> &element,
                       const std::function<void()> &restart)
        : m_resto(raiz), m_key(key), m_element(element), m_restart(restart)
    {
    }

    // The handlers answer true to keep the parser going; a failure leaves as an exception instead.
    bool null() { return valor(Json()); }
    bool boolean(bool v) { return valor(Json(v)); }
    bool number_integer(number_integer_t v) { return valor(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return valor(Json(v)); }
    bool number_float(number_float_t v, const string_t &) { return valor(Json(v)); }
    bool string(string_t &v) { return valor(Json(std::move(v))); }
    bool binary(binary_t &v) { return valor(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return abrir(Json::object()); }
    bool start_array(std::size_t) { return abrir(Json::array()); }
    bool end_object() { return cerrar(); }
    bool end_array() { return cerrar(); }

    bool key(string_t &k)
    {
        // A key inside the list belongs to an object within an element, so its builder already
        // exists.
        if (m_enLista) {
            m_armaElemento->clave(k);
            return true;
        }
        // Only depth 1 counts: a key of the same name deeper down does not start the list.
        if (m_abiertos == 1) {
            m_esLaLista = k == m_key;
            if (m_esLaLista)
                m_restart();
        }
        // clave() moves the text out of `k`, so the comparison above has to come first.
        m_resto.clave(k);
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e)
    {
        throw ReadError(std::string("malformed JSON: ") + e.what());
    }

private:
    bool valor(Json &&v)
    {
        if (m_enLista) {
            // At depth 2 a plain value is a whole element: in [7, {"a": 1}] the 7 arrives at depth
            // 2, the 1 at depth 3.
            if (m_abiertos == 2) {
                m_elemento = std::move(v);
                entregar();
            } else {
                m_armaElemento->valor(std::move(v));
            }
            return true;
        }
        m_resto.valor(std::move(v));
        return true;
    }

    bool abrir(Json &&vacio)
    {
        if (m_enLista) {
            if (m_abiertos == 2)
                m_armaElemento.emplace(m_elemento);
            m_armaElemento->abrir(std::move(vacio));
        } else if (m_abiertos == 1 && m_esLaLista && vacio.is_array()) {
            // The list itself: it stays in the object answered, empty.
            m_resto.abrir(std::move(vacio));
            // Closed at once, so that the elements' events never reach this builder; cerrar() must
            // then not close it again.
            m_resto.cerrar();
            m_enLista = true;
        } else {
            m_resto.abrir(std::move(vacio));
        }
        // Counted last: the tests above use the depth of the value that holds the new one.
        ++m_abiertos;
        return true;
    }

    bool cerrar()
    {
        // Counted first, so the tests below see what remains open. For {"k": [{"a": 1}]} read by
        // "k", the inner object's end leaves 2 and delivers it, the list's end leaves 1, and the
        // top object's end leaves 0.
        --m_abiertos;
        if (m_enLista) {
            if (m_abiertos == 1) {
                m_enLista = false;
                return true;
            }
            m_armaElemento->cerrar();
            if (m_abiertos == 2)
                entregar();
            return true;
        }
        m_resto.cerrar();
        return true;
    }

    void entregar()
    {
        // The builder points into m_elemento, so it goes before the value is replaced; after a
        // plain value there is none to drop.
        m_armaElemento.reset();
        m_element(m_elemento);
        m_elemento = Json();
    }

    Armador m_resto;
    const char *m_key;
    // References to the caller's functions: the reader must not outlive the parseObjectEach call.
    const std::function<void(const Json &)> &m_element;
    const std::function<void()> &m_restart;
    int m_abiertos = 0;      // values open: 1 inside the top object, 2 inside its list
    bool m_esLaLista = false;  // the last key of the top object is `key`
    bool m_enLista = false;
    Json m_elemento;
    std::optional<Armador> m_armaElemento;
};

}  // namespace

Json parseObjectEach(const QByteArray &text, const char *key, const std::function<void(const Json &)> &element,
                     const std::function<void()> &restart)
{
    Json raiz;
    LectorPorElementos lector(raiz, key, element, restart);
    try {
        // Elements are handed over before the rest of the text is checked, so a ReadError may come
        // after `element` has run; the caller must then drop what it gathered.
        Json::sax_parse(text.constBegin(), text.constEnd(), &lector);
    } catch (const Json::exception &e) {
        throw ReadError(std::string("malformed JSON: ") + e.what());
    }
    requireObject(raiz);
    return raiz;
}

std::optional<Json> tryParse(const QByteArray &text)
{
    // The last argument turns exceptions off: malformed text gives a discarded value instead.
    Json value = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QByteArray dump(const Json &value)
{
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::string toStd(const QString &text)
{
    return text.toStdString();
}

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

qint64 wholeOf(const Json &number)
{
    // is_number_integer() is true for unsigned numbers too, and those may not fit in a qint64.
    if (number.is_number_integer() && !number.is_number_unsigned())
        return number.get<qint64>();
    if (number.is_number_unsigned()) {
        const auto u = number.get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    if (number.is_number_float()) {
        const double d = std::trunc(number.get<double>());
        // Converting NaN or an out-of-range double to an integer is undefined, so these cases are
        // settled before the cast.
        if (std::isnan(d))
            return 0;
        // As a double this constant rounds up to 2^63, the first value that does not fit, hence >=
        // and not >.
        if (d >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    throw ReadError(std::string("expected a number, got ") + number.type_name());
}

QString text(const Json &object, const char *key, const QString &fallback)
{
    const Json *v = member(object, key);
    if (!v)
        return fallback;
    if (!v->is_string())
        wrongType(key, "a text", *v);
    return fromStd(v->get_ref<const std::string &>());
}

qint64 whole(const Json &object, const char *key, qint64 fallback)
{
    const auto v = wholeOrNone(object, key);
    return v ? *v : fallback;
}

std::optional<qint64> wholeOrNone(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongType(key, "a number", *v);
    return wholeOf(*v);
}

double number(const Json &object, const char *key, double fallback)
{
    const Json *v = member(object, key);
    if (!v)
        return fallback;
    if (!v->is_number())
        wrongType(key, "a number", *v);
    return v->get<double>();
}

bool flag(const Json &object, const char *key, bool fallback)
{
    const Json *v = member(object, key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        wrongType(key, "a flag", *v);
    return v->get<bool>();
}

bool flagOrOne(const Json &object, const char *key, bool fallback)
{
    const Json *v = member(object, key);
    if (!v)
        return fallback;
    if (v->is_boolean())
        return v->get<bool>();
    // A fraction is compared as it is: through wholeOf 1.5 would become 1 and count as true.
    if (v->is_number())
        return v->is_number_float() ? v->get<double>() == 1.0 : wholeOf(*v) == 1;
    wrongType(key, "a flag or a number", *v);
}

const Json *object(const Json &obj, const char *key)
{
    const Json *v = member(obj, key);
    if (v && !v->is_object())
        wrongType(key, "an object", *v);
    return v;
}

const Json &list(const Json &obj, const char *key)
{
    // Static, so that the reference answered stays good after the call.
    static const Json empty = Json::array();
    const Json *v = member(obj, key);
    if (!v)
        return empty;
    if (!v->is_array())
        wrongType(key, "a list", *v);
    return *v;
}

QStringList texts(const Json &obj, const char *key)
{
    QStringList out;
    for (const Json &item : list(obj, key)) {
        if (item.is_null())
            continue;
        if (!item.is_string())
            wrongType(key, "a list of texts", item);
        out.append(fromStd(item.get_ref<const std::string &>()));
    }
    return out;
}

QString textForm(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return {};
    case Json::value_t::string:
        return fromStd(value.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        // 5.0 gives "5" and 2.5 goes on to dump(). The bound stays below 2^63, so the cast is
        // always in range.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return QString::number(qint64(d));
        return QString::fromUtf8(dump(value));  // shortest form that reads back the same
    }
    default:
        return QString::fromUtf8(dump(value));
    }
}

QString textFormOf(const Json &obj, const char *key)
{
    // Does not go through member(): any type of value has a text form, so only a non-object `obj`
    // throws.
    requireObject(obj);
    const auto it = obj.find(key);
    return it == obj.end() ? QString() : textForm(*it);
}

void requireObject(const Json &value, const char *what)
{
    if (!value.is_object())
        throw ReadError(std::string(what) + " is " + value.type_name() + ", expected an object");
}

}  // namespace tavik::json
