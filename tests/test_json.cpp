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
};

void TestJson::wholeNumbers_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("int") << QByteArray(R"({"n":42})") << qint64(42);
    QTest::newRow("negative") << QByteArray(R"({"n":-7})") << qint64(-7);
    QTest::newRow("fraction truncated") << QByteArray(R"({"n":3.9})") << qint64(3);
    QTest::newRow("negative fraction toward zero") << QByteArray(R"({"n":-3.9})") << qint64(-3);
    QTest::newRow("huge float saturates") << QByteArray(R"({"n":1e30})") << std::numeric_limits<qint64>::max();
    QTest::newRow("huge negative saturates") << QByteArray(R"({"n":-1e30})") << std::numeric_limits<qint64>::min();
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
    QCOMPARE(json::whole(obj, "n", 9), qint64(9));
    QCOMPARE(json::text(obj, "missing", QStringLiteral("x")), QStringLiteral("x"));
    QVERIFY(json::list(obj, "n").empty());
    QVERIFY(json::object(obj, "n") == nullptr);
    QCOMPARE(json::flagOrOne(json::parseObject(R"({"a":1,"b":2,"c":1.0,"d":true})"), "a"), true);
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
    Json obj;
    obj["device"] = "tavik-0a1b2c";
    obj["zeta"] = 1;
    obj["alpha"] = "ñ";
    QCOMPARE(json::dump(obj), QByteArray(R"({"device":"tavik-0a1b2c","zeta":1,"alpha":"ñ"})"));
}

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
