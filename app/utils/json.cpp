#include "utils/json.h"

#include <cmath>
#include <limits>

namespace tavik::json {

namespace {

[[noreturn]] void wrongType(const char *key, const char *expected, const Json &got)
{
    throw ReadError(std::string("\"") + key + "\" is " + got.type_name() + ", expected " + expected);
}

const Json *member(const Json &object, const char *key)
{
    requireObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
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

std::optional<Json> tryParse(const QByteArray &text)
{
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
    if (number.is_number_integer() && !number.is_number_unsigned())
        return number.get<qint64>();
    if (number.is_number_unsigned()) {
        const auto u = number.get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    if (number.is_number_float()) {
        const double d = std::trunc(number.get<double>());
        if (std::isnan(d))
            return 0;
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
