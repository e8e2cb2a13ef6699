#pragma once

// JSON on nlohmann::ordered_json: written in the order keys were inserted, read leniently.
//
// Reading rules shared by every answer of the service:
//  - a missing key or null gives the caller's default;
//  - a whole number is expected: any JSON number is accepted, truncated toward zero and
//    saturated to 64 bits;
//  - a key holding another JSON type than expected throws ReadError, which fails the read of
//    the whole answer.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace tavik {

class TAVIK_APP_EXPORT ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

// Parses a whole document. Throws ReadError on malformed text.
TAVIK_APP_EXPORT Json parse(const QByteArray &text);
// Parses and requires an object at the top. Throws ReadError otherwise.
TAVIK_APP_EXPORT Json parseObject(const QByteArray &text);
// An answer's text, for the reads that take its long list as it is parsed (parseObjectEach).
struct Text {
    const QByteArray &bytes;

    // How many objects the text opens: at least one per object in its lists, so room enough for
    // the records read from them.
    qsizetype objectsOpened() const { return qsizetype(std::count(bytes.cbegin(), bytes.cend(), '{')); }
};

// Parses and requires an object at the top, as parseObject does, but hands the elements of its
// list member `key` one by one to `element` as they are parsed, each one freed before the next
// is read: a list of thousands is read in the memory of one element, never held whole as JSON
// values. The object answered holds the rest, `key` an empty list (a `key` that is not a list
// stays as it is). When `key` comes again the last one counts, as with parse: `restart` is
// called each time it comes. Whatever `element` throws ends the parse.
TAVIK_APP_EXPORT Json parseObjectEach(const QByteArray &text, const char *key,
                                      const std::function<void(const Json &)> &element,
                                      const std::function<void()> &restart);

// Parses without throwing; nothing when malformed.
TAVIK_APP_EXPORT std::optional<Json> tryParse(const QByteArray &text);

// Compact UTF-8 text of a value (invalid UTF-8 in strings is replaced, never thrown).
TAVIK_APP_EXPORT QByteArray dump(const Json &value);

TAVIK_APP_EXPORT std::string toStd(const QString &text);
TAVIK_APP_EXPORT QString fromStd(const std::string &text);

// Whole number of a JSON number: truncated toward zero, saturated to 64 bits.
TAVIK_APP_EXPORT qint64 wholeOf(const Json &number);

// Field readers for one object. `object` must be a JSON object (else ReadError).
TAVIK_APP_EXPORT QString text(const Json &object, const char *key, const QString &fallback = {});
TAVIK_APP_EXPORT qint64 whole(const Json &object, const char *key, qint64 fallback = 0);
TAVIK_APP_EXPORT std::optional<qint64> wholeOrNone(const Json &object, const char *key);
TAVIK_APP_EXPORT double number(const Json &object, const char *key, double fallback = 0);
TAVIK_APP_EXPORT bool flag(const Json &object, const char *key, bool fallback = false);
// A flag that also accepts the number 1 (exactly) as true; any other number is false.
TAVIK_APP_EXPORT bool flagOrOne(const Json &object, const char *key, bool fallback = false);
// An object member: nullptr when missing or null, ReadError when not an object.
TAVIK_APP_EXPORT const Json *object(const Json &object, const char *key);
// A list member, read in place (no copy of the list): an empty list when missing or null,
// ReadError when not a list. The reference lives as long as `object`.
TAVIK_APP_EXPORT const Json &list(const Json &object, const char *key);
// A list of texts: ReadError when an item is not a text (nulls are skipped).
TAVIK_APP_EXPORT QStringList texts(const Json &object, const char *key);

// The text form of any value: a string as it is, a whole number without fraction, another
// number in its shortest form, true/false, "" for null; lists and objects as compact JSON.
TAVIK_APP_EXPORT QString textForm(const Json &value);
// textForm of a member, "" when missing.
TAVIK_APP_EXPORT QString textFormOf(const Json &object, const char *key);

// Throws ReadError unless the value is an object.
TAVIK_APP_EXPORT void requireObject(const Json &value, const char *what = "answer");

}  // namespace json
}  // namespace tavik
