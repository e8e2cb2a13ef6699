#pragma once

// Reading helpers shared by the records of the robot's personal data (reminders, agenda, ideas,
// mail alerts, finance). They add to utils/json.h the few rules those records read by: flags
// that take any JSON value, lists whose non-object entries are skipped, ISO-8601 times.

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavik::reading {

// The member, or nullptr when missing. `object` must be an object.
inline const Json *memberOrNull(const Json &object, const char *key)
{
    json::requireObject(object);
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// True only for JSON true; any other value (1, "true", null) is false and never an error.
inline bool onlyTrue(const Json &object, const char *key)
{
    const Json *v = memberOrNull(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

// False only for JSON false; any other value, or none, is true.
inline bool unlessFalse(const Json &object, const char *key)
{
    const Json *v = memberOrNull(object, key);
    return !(v && v->is_boolean() && !v->get<bool>());
}

// The records read from a list member: missing or null gives an empty list, a member that is
// not a list throws ReadError, entries that are not objects are skipped.
template<typename Record, typename Read>
QList<Record> objectsOf(const Json &object, const char *key, Read read)
{
    QList<Record> out;
    const Json &items = json::list(object, key);
    out.reserve(qsizetype(items.size()));
    for (const Json &item : items) {
        if (item.is_object())
            out.append(read(item));
    }
    return out;
}

// objectsOf read from the answer's text as it is parsed (json::parseObjectEach): the same
// records and the same errors, without the whole answer held as JSON values. `rest`, when
// given, gets the answer without that list's elements.
template<typename Record, typename Read>
QList<Record> objectsOf(const json::Text &answer, const char *key, Read read, Json *rest = nullptr)
{
    QList<Record> out;
    // Room for as many records as the text opens objects (at least one per record): grown one
    // step at a time, a list of thousands would be moved again and again.
    out.reserve(answer.objectsOpened());
    Json resto = json::parseObjectEach(
        answer.bytes, key,
        [&](const Json &item) {
            if (item.is_object())
                out.append(read(item));
        },
        [&]() { out.clear(); });
    json::list(resto, key);  // a member that is not a list fails the read, as in objectsOf
    if (out.capacity() > 2 * out.size() + 16)
        out.squeeze();
    if (rest)
        *rest = std::move(resto);
    return out;
}

// A list of texts where every entry must be a text (null included): anything else throws.
inline QStringList strictTexts(const Json &object, const char *key)
{
    QStringList out;
    for (const Json &item : json::list(object, key)) {
        if (!item.is_string())
            throw ReadError(std::string("\"") + key + "\" holds " + item.type_name() + ", expected texts");
        out.append(json::fromStd(item.get_ref<const std::string &>()));
    }
    return out;
}

}  // namespace tavik::reading
