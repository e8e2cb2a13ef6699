// The typed preferences store on a real INI file: what each type reads back as, after the
// store is opened again as the next run would.

#include "tests/support/temp_preferences.h"

#include <QSignalSpy>
#include <QTest>

using tavik::testing::TempPreferences;

class TestPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsReadBackAsTheyWere_data();
    void listsReadBackAsTheyWere();
    void missingKeyIsNone();
    void typesReadBack();
    void aTextIsNotAList_data();
    void aTextIsNotAList();
    void wrongTypesAreNone();
    void removeAndChangeSignal();
};

void TestPreferences::listsReadBackAsTheyWere_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::newRow("empty") << QStringList();
    QTest::newRow("one item") << QStringList{QStringLiteral("tavik-0a1b2c")};
    QTest::newRow("one empty item") << QStringList{QString()};
    QTest::newRow("items with commas and quotes")
        << QStringList{QStringLiteral("a, b"), QStringLiteral("\"c\""), QStringLiteral("ñ=;")};
    QTest::newRow("the tag itself as an item") << QStringList{QStringLiteral("@list")};
}

void TestPreferences::listsReadBackAsTheyWere()
{
    QFETCH(QStringList, list);
    TempPreferences store;
    store->setStringList(QStringLiteral("apps"), list);
    QVERIFY(store->contains(QStringLiteral("apps")));
    QCOMPARE(store->stringList(QStringLiteral("apps")), std::optional<QStringList>(list));
    auto again = store.reopen();
    QVERIFY(again->contains(QStringLiteral("apps")));
    QCOMPARE(again->stringList(QStringLiteral("apps")), std::optional<QStringList>(list));
    // A list is not a text.
    QCOMPARE(again->string(QStringLiteral("apps")), std::optional<QString>());
}

void TestPreferences::missingKeyIsNone()
{
    TempPreferences store;
    QVERIFY(!store->contains(QStringLiteral("apps")));
    QCOMPARE(store->stringList(QStringLiteral("apps")), std::optional<QStringList>());
    QCOMPARE(store->string(QStringLiteral("apps")), std::optional<QString>());
    QCOMPARE(store->integer(QStringLiteral("apps")), std::optional<qint64>());
    QCOMPARE(store->flag(QStringLiteral("apps")), std::optional<bool>());
    QCOMPARE(store->string(QStringLiteral("apps"), QStringLiteral("x")), QStringLiteral("x"));
    QCOMPARE(store->integer(QStringLiteral("apps"), 9), qint64(9));
    QCOMPARE(store->flag(QStringLiteral("apps"), true), true);
}

void TestPreferences::typesReadBack()
{
    TempPreferences store;
    store->setString(QStringLiteral("robotDeviceId"), QStringLiteral("tavik-0a1b2c"));
    store->setString(QStringLiteral("vacio"), QString());
    store->setString(QStringLiteral("json"), QStringLiteral(R"({"tavik-0a1b2c":"tok,en"})"));
    store->setInteger(QStringLiteral("grande"), qint64(1) << 40);
    store->setInteger(QStringLiteral("negativo"), -7);
    store->setFlag(QStringLiteral("si"), true);
    store->setFlag(QStringLiteral("no"), false);
    auto again = store.reopen();
    QCOMPARE(again->string(QStringLiteral("robotDeviceId")), std::optional<QString>(QStringLiteral("tavik-0a1b2c")));
    QCOMPARE(again->string(QStringLiteral("vacio")), std::optional<QString>(QString()));
    QVERIFY(again->contains(QStringLiteral("vacio")));
    QCOMPARE(again->string(QStringLiteral("json")),
             std::optional<QString>(QStringLiteral(R"({"tavik-0a1b2c":"tok,en"})")));
    QCOMPARE(again->integer(QStringLiteral("grande")), std::optional<qint64>(qint64(1) << 40));
    QCOMPARE(again->integer(QStringLiteral("negativo")), std::optional<qint64>(-7));
    QCOMPARE(again->flag(QStringLiteral("si")), std::optional<bool>(true));
    QCOMPARE(again->flag(QStringLiteral("no")), std::optional<bool>(false));
}

void TestPreferences::aTextIsNotAList_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("tavik-0a1b2c");
    QTest::newRow("with commas") << QStringLiteral("a, b, c");
    QTest::newRow("empty") << QString();
    QTest::newRow("the list tag") << QStringLiteral("@list");
    QTest::newRow("starts with the list tag") << QStringLiteral("@list, x");
}

void TestPreferences::aTextIsNotAList()
{
    QFETCH(QString, text);
    TempPreferences store;
    store->setString(QStringLiteral("k"), text);
    QCOMPARE(store->stringList(QStringLiteral("k")), std::optional<QStringList>());
    QCOMPARE(store->string(QStringLiteral("k")), std::optional<QString>(text));
    auto again = store.reopen();
    QCOMPARE(again->stringList(QStringLiteral("k")), std::optional<QStringList>());
    QCOMPARE(again->string(QStringLiteral("k")), std::optional<QString>(text));
}

void TestPreferences::wrongTypesAreNone()
{
    TempPreferences store;
    store->setString(QStringLiteral("texto"), QStringLiteral("doce"));
    store->setString(QStringLiteral("casi"), QStringLiteral("1"));
    store->setInteger(QStringLiteral("numero"), 1);
    auto again = store.reopen();
    QCOMPARE(again->integer(QStringLiteral("texto")), std::optional<qint64>());
    QCOMPARE(again->flag(QStringLiteral("texto")), std::optional<bool>());
    QCOMPARE(again->flag(QStringLiteral("numero")), std::optional<bool>());
    QCOMPARE(again->flag(QStringLiteral("casi"), false), false);
}

void TestPreferences::removeAndChangeSignal()
{
    TempPreferences store;
    QSignalSpy changed(&store.prefs(), &tavik::Preferences::changed);
    store->setString(QStringLiteral("a"), QStringLiteral("x"));
    store->remove(QStringLiteral("a"));
    store->remove(QStringLiteral("a"));  // already gone: nothing to tell
    QCOMPARE(changed.size(), 2);
    QVERIFY(!store->contains(QStringLiteral("a")));
    auto again = store.reopen();
    QVERIFY(!again->contains(QStringLiteral("a")));
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
