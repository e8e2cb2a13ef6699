/*
 * Checks the JSON helpers in two groups. The first reads single values out of a parsed object:
 * whole numbers are cut or clamped into qint64, a value of the wrong type throws ReadError, and a
 * missing or null one gives the default. The second runs parseObjectEach, which hands over the
 * elements of one top-level list through a callback, against plain parseObject on the same bytes,
 * so parseObject serves as the reference for both results and failures. Table-driven tests take
 * their rows from the function of the same name ending in _data.
 */
#include "utils/json.h"

#include <QTest>

using tavik::Json;
using tavik::ReadError;
namespace json = tavik::json;

class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeNumbers_data();
    void wholeNumbers();
    void wrongTypeFails();
    void missingAndNullGiveDefault();
    void textForm_data();
    void textForm();
    void writingKeepsKeyOrder();
    void parseEachAsParse_data();
    void parseEachAsParse();
    void parseEachFails_data();
    void parseEachFails();
    void parseEachStopsAtElementError();
};

void TestJson::wholeNumbers_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("int") << QByteArray(R"({"n":42})") << qint64(42);
    QTest::newRow("negative") << QByteArray(R"({"n":-7})") << qint64(-7);
    QTest::newRow("fraction truncated") << QByteArray(R"({"n":3.9})") << qint64(3);
    // Truncation differs from rounding down here: -3.9 gives -3, where a floor would give -4.
    QTest::newRow("negative fraction toward zero") << QByteArray(R"({"n":-3.9})") << qint64(-3);
    // 1e30 is far above the qint64 maximum of about 9.2e18. Casting such a double straight to
    // qint64 is undefined in C++, so the range has to be checked before the conversion.
    QTest::newRow("huge float saturates") << QByteArray(R"({"n":1e30})") << std::numeric_limits<qint64>::max();
    QTest::newRow("huge negative saturates") << QByteArray(R"({"n":-1e30})") << std::numeric_limits<qint64>::min();
    // This is 2^64 - 1, which fits an unsigned 64-bit integer but not qint64; wrapping it would
    // give -1 instead of the maximum.
    QTest::newRow("unsigned above int64 saturates") << QByteArray(R"({"n":18446744073709551615})")
                                                   << std::numeric_limits<qint64>::max();
}

void TestJson::wholeNumbers()
{
    QFETCH(QByteArray, document);
    QFETCH(qint64, expected);
    QCOMPARE(json::whole(json::parseObject(document), "n"), expected);
}

void TestJson::wrongTypeFails()
{
    // Each key holds a value its reader must refuse, even where a conversion looks easy: "5" is
    // not read as a number, nor 5 as a text. Under "l" is an object and under "o" a list, so the
    // two container readers are checked against each other's type.
    const Json obj = json::parseObject(R"({"n":"5","t":5,"f":"yes","l":{},"o":[]})");
    QVERIFY_THROWS_EXCEPTION(ReadError, json::whole(obj, "n"));
    QVERIFY_THROWS_EXCEPTION(ReadError, json::text(obj, "t"));
    QVERIFY_THROWS_EXCEPTION(ReadError, json::flag(obj, "f"));
    QVERIFY_THROWS_EXCEPTION(ReadError, json::list(obj, "l"));
    QVERIFY_THROWS_EXCEPTION(ReadError, json::object(obj, "o"));
    QVERIFY_THROWS_EXCEPTION(ReadError, json::parseObject("[1]"));
    QVERIFY_THROWS_EXCEPTION(ReadError, json::parse("{nope"));
}

void TestJson::missingAndNullGiveDefault()
{
    const Json obj = json::parseObject(R"({"n":null})");
    // A key that is present with null counts as absent, so the caller's 9 comes back and no
    // ReadError is thrown.
    QCOMPARE(json::whole(obj, "n", 9), qint64(9));
    QCOMPARE(json::text(obj, "missing", QStringLiteral("x")), QStringLiteral("x"));
    QVERIFY(json::list(obj, "n").empty());
    QVERIFY(json::object(obj, "n") == nullptr);
    QCOMPARE(json::flagOrOne(json::parseObject(R"({"a":1,"b":2,"c":1.0,"d":true})"), "a"), true);
    // Only 1 counts as true among these numbers: 2 gives false, unlike the usual rule that any
    // non-zero number is true.
    QCOMPARE(json::flagOrOne(json::parseObject(R"({"a":1,"b":2})"), "b"), false);
}

void TestJson::textForm_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << QByteArray(R"("hola")") << QStringLiteral("hola");
    QTest::newRow("int") << QByteArray("7") << QStringLiteral("7");
    QTest::newRow("whole float") << QByteArray("7.0") << QStringLiteral("7");
    QTest::newRow("fraction") << QByteArray("0.1") << QStringLiteral("0.1");
    // QCOMPARE treats a null QString and an empty one as equal, so this row pins an empty text,
    // not which of the two it is.
    QTest::newRow("null") << QByteArray("null") << QString();
    QTest::newRow("bool") << QByteArray("true") << QStringLiteral("true");
}

void TestJson::textForm()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QCOMPARE(json::textForm(json::parse(value)), expected);
}

void TestJson::writingKeepsKeyOrder()
{
    // The keys are added out of alphabetical order on purpose: a sorting object type would write
    // "alpha" first. The expected bytes also fix compact output and a "ñ" written as itself, not
    // as an escape.
    Json obj;
    obj["device"] = "tavik-0a1b2c";
    obj["zeta"] = 1;
    obj["alpha"] = "ñ";
    QCOMPARE(json::dump(obj), QByteArray(R"({"device":"tavik-0a1b2c","zeta":1,"alpha":"ñ"})"));
}

void TestJson::parseEachAsParse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("starts");  // times "items" comes at the top
    QTest::newRow("objects") << QByteArray(R"({"n":2,"items":[{"a":1,"b":"ñ"},{"a":2}],"z":true})") << 1;
    QTest::newRow("nested values in elements")
        << QByteArray(R"({"items":[{"a":{"b":[1,{"c":[]}],"d":{}},"e":[[],[2.5,null]]},[3,[4]],{"f":{"items":[9]}}]})") << 1;
    QTest::newRow("scalars and nulls") << QByteArray(R"({"items":[1,"dos",null,true,-3,2.5e300,18446744073709551615]})") << 1;
    QTest::newRow("empty list") << QByteArray(R"({"items":[],"after":1})") << 1;
    QTest::newRow("no list") << QByteArray(R"({"other":[{"a":1}]})") << 0;
    QTest::newRow("list is null") << QByteArray(R"({"items":null})") << 1;
    QTest::newRow("list is an object") << QByteArray(R"({"items":{"a":[1,2]}})") << 1;
    QTest::newRow("list is a text") << QByteArray(R"({"items":"[1]"})") << 1;
    // Elements 1 and 2 are handed over before the second "items" is met; the restart then discards
    // them and only 3 is left, as with parse, where the later key wins.
    QTest::newRow("list given twice") << QByteArray(R"({"items":[{"a":1},{"a":2}],"x":0,"items":[{"a":3}]})") << 2;
    // A null also counts as a start, so the restart callback must run for it; otherwise the
    // element of the first list would be kept although the final value is null.
    QTest::newRow("list then null") << QByteArray(R"({"items":[{"a":1}],"items":null})") << 2;
    QTest::newRow("null then list") << QByteArray(R"({"items":null,"items":[{"a":1}]})") << 2;
    // Only the top-level key is handed over in pieces. The list inside "inner" stays whole in the
    // returned object and causes no restart.
    QTest::newRow("same key deeper") << QByteArray(R"({"inner":{"items":[{"a":1}]},"items":[{"b":2}]})") << 1;
    QTest::newRow("key repeated in an element") << QByteArray(R"({"items":[{"a":1,"a":2,"b":3}]})") << 1;
    QTest::newRow("empty object") << QByteArray("{}") << 0;
    QTest::newRow("spaces") << QByteArray(" \n{ \"items\" : [ { \"a\" : [ ] } , 7 ] }\n") << 1;
}

// The elements handed over (after the last restart) and the object answered are what parse
// gives, the list emptied.
void TestJson::parseEachAsParse()
{
    QFETCH(QByteArray, text);
    Json expected = json::parseObject(text);
    Json expectedElements = Json::array();
    // When "items" is null, an object or a text, no elements are expected and the value must stay
    // unchanged in the returned object.
    if (expected.contains("items") && expected["items"].is_array()) {
        expectedElements = expected["items"];
        expected["items"] = Json::array();
    }
    Json elements = Json::array();
    int restarts = 0;
    const Json rest = json::parseObjectEach(
        text, "items", [&](const Json &e) { elements.push_back(e); },
        [&]() {
            // The restart has to come before the first element of its list, since clearing here
            // would otherwise lose elements that belong to the result.
            elements = Json::array();
            ++restarts;
        });
    // Comparing the written text makes key order and number form count too.
    QCOMPARE(json::dump(elements), json::dump(expectedElements));
    QCOMPARE(json::dump(rest), json::dump(expected));
    QFETCH(int, starts);
    QCOMPARE(restarts, starts);
}

void TestJson::parseEachFails_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("cut inside the list") << QByteArray(R"({"items":[{"a":1},{"a":)");
    // The list itself is complete and only the closing brace is absent, so having received
    // elements does not mean the document is valid.
    QTest::newRow("cut after the list") << QByteArray(R"({"items":[{"a":1}])");
    QTest::newRow("bad value in an element") << QByteArray(R"({"items":[{"a":tru}]})");
    QTest::newRow("invalid UTF-8") << QByteArray("{\"items\":[{\"a\":\"\xff\"}]}");
    QTest::newRow("text after the object") << QByteArray(R"({"items":[]} [])");
    // 1e400 is beyond the largest double, about 1.8e308, so parsing itself fails. 1e30 does parse,
    // and is clamped only when read as a whole number.
    QTest::newRow("number too large") << QByteArray(R"({"items":[1e400]})");
    QTest::newRow("a list at the top") << QByteArray(R"([{"items":[1]}])");
    QTest::newRow("a number at the top") << QByteArray("5");
    QTest::newRow("nothing") << QByteArray();
}

void TestJson::parseEachFails()
{
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(ReadError, json::parseObject(text));
    QVERIFY_THROWS_EXCEPTION(ReadError, json::parseObjectEach(text, "items", [](const Json &) {}, []() {}));
}

void TestJson::parseEachStopsAtElementError()
{
    // The second element makes the callback throw: the counter goes to 2 before whole refuses "x".
    // The error must leave parseObjectEach as a ReadError, and the third element must not be
    // handed over, or the count would be 3.
    const QByteArray text(R"({"items":[{"a":1},{"a":"x"},{"a":3}]})");
    int seen = 0;
    const auto read = [&](const Json &e) {
        ++seen;
        json::whole(e, "a");
    };
    QVERIFY_THROWS_EXCEPTION(ReadError, json::parseObjectEach(text, "items", read, []() {}));
    QCOMPARE(seen, 2);
}

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
