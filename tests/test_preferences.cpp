// The typed preferences store on a real INI file: what each type reads back as, after the
// store is opened again as the next run would. Long texts kept apart in files of their own,
// written on the store's worker: read back at once and after reopening, the latest of quick
// writes wins, a write still on its way when the store closes reaches the disk, a text stored
// the old way is read and then moved out of the preferences file, and a value of another kind
// takes a long text's place.

#include "tests/support/held_writer.h"
#include "tests/support/temp_preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using tavik::testing::HeldWriter;
using tavik::testing::TempPreferences;

namespace {


// A file that cannot be opened and an empty file both give an empty array. A check that some text
// is gone would pass on either, so it is paired with a check that another text is still there.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Qt Test runs each slot as a test of its own, and a slot ending in _data supplies the rows for
// the one it is named after. Values are mostly checked twice: on the store that took them, which
// may answer from memory, and on a store opened again on the same path, which has only the disk to
// go by. Where the timing of a long write matters, a HeldWriter keeps the store's worker busy
// until open() is called, so the state before the write can be looked at without a race.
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
    void longTextReadsBack_data();
    void longTextReadsBack();
    void latestLongTextWins();
    void longTextOnItsWayReachesDiskWhenStoreCloses();
    void textStoredTheOldWayIsReadThenMoved();
    void failedLongWriteKeepsTheOldCopy();
    void otherKindTakesLongTextsPlace_data();
    void otherKindTakesLongTextsPlace();
};

// The rows are lists that are easily confused with something else once they are written as INI
// text.
void TestPreferences::listsReadBackAsTheyWere_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::newRow("empty") << QStringList();
    QTest::newRow("one item") << QStringList{QStringLiteral("tavik-0a1b2c")};
    // A list of one empty text has size 1 and the row before it has size 0. The two must not read
    // back as the same list.
    QTest::newRow("one empty item") << QStringList{QString()};
    // In INI text a comma separates list items, quotes delimit a value, "=" ends the key and ";"
    // starts a comment. Each of them occurs here inside an item.
    QTest::newRow("items with commas and quotes")
        << QStringList{QStringLiteral("a, b"), QStringLiteral("\"c\""), QStringLiteral("ñ=;")};
    // The store marks its lists with this tag, so an item that equals the tag must not be
    // swallowed when the mark is taken off.
    QTest::newRow("the tag itself as an item") << QStringList{QStringLiteral("@list")};
}

void TestPreferences::listsReadBackAsTheyWere()
{
    QFETCH(QStringList, list);
    TempPreferences store;
    store->setStringList(QStringLiteral("apps"), list);
    QVERIFY(store->contains(QStringLiteral("apps")));
    // QCOMPARE wants both sides of the same type, so the expected value is wrapped in an optional.
    // That also tells "an empty list" from "no list", which matters in the "empty" row.
    QCOMPARE(store->stringList(QStringLiteral("apps")), std::optional<QStringList>(list));
    auto again = store.reopen();
    QVERIFY(again->contains(QStringLiteral("apps")));
    QCOMPARE(again->stringList(QStringLiteral("apps")), std::optional<QStringList>(list));
    // A list is not a text.
    QCOMPARE(again->string(QStringLiteral("apps")), std::optional<QString>());
}

// Without a fallback an absent key gives an empty optional for each type; with one, the fallback
// itself comes back as a plain value.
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

// Everything is written to one store and checked only after reopening, when the types have to be
// recovered from the text of the INI file.
void TestPreferences::typesReadBack()
{
    TempPreferences store;
    store->setString(QStringLiteral("robotDeviceId"), QStringLiteral("tavik-0a1b2c"));
    // QString treats a null and an empty text as equal, so the checks below prove that a text is
    // present and empty, not that it is still null.
    store->setString(QStringLiteral("vacio"), QString());
    // Braces, quotes and a comma in one value: the comma must not split it into a list, nor the
    // quotes end it early.
    store->setString(QStringLiteral("json"), QStringLiteral(R"({"tavik-0a1b2c":"tok,en"})"));
    // 2 to the power 40 is 1099511627776, beyond 32 bits. The cast comes before the shift, because
    // shifting a plain int by 40 is undefined.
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

// Texts that could pass for a list: some hold commas, others hold or begin with the tag that marks
// the stored lists.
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
    // Both readers are asked about the same key. The text must be refused as a list and still come
    // back whole as a text, before and after reopening.
    QCOMPARE(store->stringList(QStringLiteral("k")), std::optional<QStringList>());
    QCOMPARE(store->string(QStringLiteral("k")), std::optional<QString>(text));
    auto again = store.reopen();
    QCOMPARE(again->stringList(QStringLiteral("k")), std::optional<QStringList>());
    QCOMPARE(again->string(QStringLiteral("k")), std::optional<QString>(text));
}

// After reopening, the integer 1 and the text "1" have both gone through INI text. Neither may
// pass for a flag, and a word such as "doce" is neither a number nor a flag.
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
    // The fallback is false, so this fails if the text "1" were taken for true.
    QCOMPARE(again->flag(QStringLiteral("casi"), false), false);
}

void TestPreferences::removeAndChangeSignal()
{
    TempPreferences store;
    // The spy is connected before the first change, since it counts only the signals sent after it
    // was made.
    QSignalSpy changed(&store.prefs(), &tavik::Preferences::changed);
    store->setString(QStringLiteral("a"), QStringLiteral("x"));
    store->remove(QStringLiteral("a"));
    store->remove(QStringLiteral("a"));  // already gone: nothing to tell
    // Three calls give two signals: one for setString() and one for the first remove().
    QCOMPARE(changed.size(), 2);
    QVERIFY(!store->contains(QStringLiteral("a")));
    auto again = store.reopen();
    QVERIFY(!again->contains(QStringLiteral("a")));
}

// The key becomes part of a file name, so half of the rows are about awkward keys and the others
// about awkward texts.
void TestPreferences::longTextReadsBack_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("index") << QStringLiteral("musicaSdIndice-tavik-0a1b2c")
                           << QStringLiteral(R"([{"id":"sd-Rock/a.mp3","c":"Rock","n":"a","e":"en_tavik","m":""}])");
    // The "\r\n" at the end fails if the file is written or read with line-end translation. The
    // emoji lies outside the 16-bit range and takes two QChars.
    QTest::newRow("lines, quotes, commas, non-ASCII")
        << QStringLiteral("k") << QStringLiteral("uno, \"dos\"\ntres=ñ; 🎵 \\ [x]\r\n");
    QTest::newRow("empty text") << QStringLiteral("vacio") << QString();
    // Used as it stands for a file name, this key would be a path with folders and a step upwards.
    QTest::newRow("key with slashes and spaces") << QStringLiteral("a/b c/../d") << QStringLiteral("x");
    QTest::newRow("key with a leading dot") << QStringLiteral(".oculta") << QStringLiteral("y");
    QTest::newRow("non-ASCII key") << QStringLiteral("canción-ñandú") << QStringLiteral("z");
    // 300 characters are more than the 255 bytes that common file systems allow for one name.
    QTest::newRow("key too long for a file name") << QStringLiteral("k").repeated(300) << QStringLiteral("w");
    // 16 characters repeated 100000 times make a text of 1600000 characters.
    QTest::newRow("long text") << QStringLiteral("largo") << QStringLiteral("0123456789abcdef").repeated(100000);
}

void TestPreferences::longTextReadsBack()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    TempPreferences store;
    QSignalSpy changed(&store.prefs(), &tavik::Preferences::changed);
    // The store is given a function that forms the text, not the text itself. It may run later on
    // the worker, so it captures its own copy.
    store->setLongString(key, [text]() { return text; });
    // No event loop has run since the call, so the change is announced at once and does not wait
    // for the disk.
    QCOMPARE(changed.size(), 1);
    QVERIFY(store->contains(key));
    QCOMPARE(store->string(key), std::optional<QString>(text));
    QCOMPARE(store->stringList(key), std::optional<QStringList>());
    auto again = store.reopen();
    QVERIFY(again->contains(key));
    QCOMPARE(again->string(key), std::optional<QString>(text));
    // Kept apart: the preferences file stays small (a key that cannot name a file is the
    // exception).
    if (key.size() < 200)
        QVERIFY(!QSettings(store.path(), QSettings::IniFormat).contains(key));
}

void TestPreferences::latestLongTextWins()
{
    TempPreferences store;
    const QString key = QStringLiteral("musicaSdIndice-r");
    HeldWriter gate;
    // The writer is held before anything is queued. Otherwise version 0 might be written before
    // version 2 replaces it, and the counts below would depend on timing.
    gate.hold(store.prefs());
    // Atomic because the functions may run on the worker while the counts belong to this thread.
    std::atomic<int> formed[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        store->setLongString(key, [i, &formed]() {
            ++formed[i];
            return QStringLiteral("version %1").arg(i);
        });
    // Read at once, while the writer is held.
    QCOMPARE(store->string(key), std::optional<QString>(QStringLiteral("version 2")));
    // The gate opens before sync(), which waits for the queued writes; the other way round it
    // would wait on a writer that is still held.
    gate.open();
    store->sync();
    QCOMPARE(fileBytes(store->longTextsFolder() + QStringLiteral("/musicaSdIndice-r.txt")), QByteArray("version 2"));
    // The older ones never started: nothing was formed for them.
    QCOMPARE(formed[0].load(), 0);
    // With the zero above and the one below this shows that forming is put off. Version 2 was
    // formed for the read made while the writer was held, and its count of 1 means that the write
    // used the same text again.
    QCOMPARE(formed[1].load(), 0);
    QCOMPARE(formed[2].load(), 1);

    // A newer text queued while an older one is being written is written after it.
    HeldWriter second;
    // With a key given, the write that keeps the worker busy is a write of that same key. The next
    // text therefore arrives while an older one is halfway, not merely queued.
    second.hold(store.prefs(), key);
    store->setLongString(key, []() { return QStringLiteral("ultima"); });
    // The file still holds an older text: the newer one is read.
    QCOMPARE(store->string(key), std::optional<QString>(QStringLiteral("ultima")));
    second.open();
    store->sync();
    QCOMPARE(store.reopen()->string(key), std::optional<QString>(QStringLiteral("ultima")));
}

void TestPreferences::longTextOnItsWayReachesDiskWhenStoreCloses()
{
    // Declared before the stores, so the folder is removed only after they are gone.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    auto prefs = std::make_unique<tavik::Preferences>(path);
    HeldWriter gate;
    gate.hold(*prefs);
    prefs->setLongString(QStringLiteral("indice"), []() { return QStringLiteral("[1,2,3]"); });
    // The writer is let go only once the store is closing.
    std::thread opener([&gate]() {
        // The pause gives reset() time to start and wait on the held writer. The gate must be
        // opened from another thread, because this one is blocked inside reset().
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.open();
    });
    prefs.reset();
    // The thread holds a reference to the gate, so it has to finish before the gate leaves scope.
    opener.join();
    tavik::Preferences again(path);
    QCOMPARE(again.string(QStringLiteral("indice")), std::optional<QString>(QStringLiteral("[1,2,3]")));
    // The holding write is itself a long text, "abierta" under the key "compuerta". It too reached
    // the disk before the store was gone.
    QCOMPARE(again.string(QStringLiteral("compuerta")), std::optional<QString>(QStringLiteral("abierta")));
}

void TestPreferences::textStoredTheOldWayIsReadThenMoved()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("preferences.ini"));
    const QString key = QStringLiteral("musicaSdIndice-tavik-0a1b2c");
    {
        // The block closes this store, so its values are in the INI file before the bytes are
        // looked at.
        tavik::Preferences before(ini);
        before.setString(key, QStringLiteral("[\"viejo\"]"));
        before.setString(QStringLiteral("otra"), QStringLiteral("se queda"));
    }
    // setString() keeps its text inside the preferences file. This is the old way that the test
    // starts from.
    QVERIFY(fileBytes(ini).contains("viejo"));
    tavik::Preferences prefs(ini);
    QCOMPARE(prefs.string(key), std::optional<QString>(QStringLiteral("[\"viejo\"]")));
    HeldWriter gate;
    gate.hold(prefs);
    prefs.setLongString(key, []() { return QStringLiteral("[\"nuevo\"]"); });
    // The key now has two texts, the old one in the preferences file and the new one waiting for
    // the writer. The waiting one is read.
    QCOMPARE(prefs.string(key), std::optional<QString>(QStringLiteral("[\"nuevo\"]")));
    // Until the new text is on disk the old copy stays where it was.
    QCoreApplication::processEvents();
    QVERIFY(QSettings(ini, QSettings::IniFormat).contains(key));
    gate.open();
    prefs.sync();
    // Written apart: the old copy left the preferences file, the other keys stayed.
    QVERIFY(!fileBytes(ini).contains("viejo"));
    QVERIFY(fileBytes(ini).contains("se queda"));
    QCOMPARE(fileBytes(prefs.longTextsFolder() + QLatin1Char('/') + key + QStringLiteral(".txt")),
             QByteArray("[\"nuevo\"]"));
    // Opened again to show that the text is found through its own file, now that the preferences
    // file no longer holds it.
    tavik::Preferences next(ini);
    QCOMPARE(next.string(key), std::optional<QString>(QStringLiteral("[\"nuevo\"]")));
}

void TestPreferences::failedLongWriteKeepsTheOldCopy()
{
    TempPreferences store;
    const QString key = QStringLiteral("indice");
    store->setString(key, QStringLiteral("viejo"));
    // Puts the old copy in the preferences file, so there is something to fall back on when the
    // next write fails.
    store->sync();
    // A plain file where the folder of the long texts would go: nothing can be written there.
    QVERIFY(QFile(store->longTextsFolder()).open(QIODevice::WriteOnly));
    store->setLongString(key, []() { return QStringLiteral("nuevo"); });
    store->sync();
    // Still read in this run; the old copy is what the next run reads.
    QCOMPARE(store->string(key), std::optional<QString>(QStringLiteral("nuevo")));
    // The old copy is dropped only after a successful write. Dropped any earlier, the next run
    // would find neither text.
    QCOMPARE(store.reopen()->string(key), std::optional<QString>(QStringLiteral("viejo")));
}

// "kind" chooses the setter that replaces the long text, and "present" says whether the key still
// exists afterwards, which is false only for removal.
void TestPreferences::otherKindTakesLongTextsPlace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("present");
    QTest::newRow("text") << QStringLiteral("text") << true;
    QTest::newRow("list") << QStringLiteral("list") << true;
    QTest::newRow("integer") << QStringLiteral("integer") << true;
    QTest::newRow("flag") << QStringLiteral("flag") << true;
    QTest::newRow("removed") << QStringLiteral("remove") << false;
}

void TestPreferences::otherKindTakesLongTextsPlace()
{
    QFETCH(QString, kind);
    QFETCH(bool, present);
    TempPreferences store;
    const QString key = QStringLiteral("k");
    store->setLongString(key, []() { return QStringLiteral("largo"); });
    store->sync();
    // The first long text is on disk, so the test has a file that must go away as well as a write
    // that must not win.
    QVERIFY(QFile::exists(store->longTextsFolder() + QStringLiteral("/k.txt")));
    // Set while a long write of the key is still on its way: the newer value wins all the same.
    HeldWriter gate;
    gate.hold(store.prefs());
    store->setLongString(key, []() { return QStringLiteral("mas largo"); });
    if (kind == QLatin1String("text"))
        store->setString(key, QStringLiteral("corto"));
    else if (kind == QLatin1String("list"))
        store->setStringList(key, {QStringLiteral("a")});
    else if (kind == QLatin1String("integer"))
        store->setInteger(key, 7);
    else if (kind == QLatin1String("flag"))
        store->setFlag(key, true);
    else
        store->remove(key);
    // Run three times: with the long write pending, after it was let through, and after reopening.
    // An integer or a flag also reads as its text, "7" or "true", while a list does not read as a
    // text. A failed QCOMPARE leaves only the lambda, but the test is still marked as failed.
    auto check = [&](tavik::Preferences &p) {
        QCOMPARE(p.contains(key), present);
        QCOMPARE(p.string(key), kind == QLatin1String("text") ? std::optional<QString>(QStringLiteral("corto"))
                               : kind == QLatin1String("integer") ? std::optional<QString>(QStringLiteral("7"))
                               : kind == QLatin1String("flag") ? std::optional<QString>(QStringLiteral("true"))
                                                                : std::optional<QString>());
        QCOMPARE(p.stringList(key).has_value(), kind == QLatin1String("list"));
    };
    check(store.prefs());
    gate.open();
    store->sync();
    // Neither the first text's file nor one from the late write may remain, or the long text could
    // come back at the next opening.
    QVERIFY(!QFile::exists(store->longTextsFolder() + QStringLiteral("/k.txt")));
    check(store.prefs());
    auto again = store.reopen();
    check(*again);
}

// Runs with a QCoreApplication and no display, which is enough for the signals and events used
// here.
QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
