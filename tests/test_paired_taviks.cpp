// The remembered robots: the stored list as it loads (cleaned), remembering without needless
// writes, and the group the service is told about once two or more robots are remembered.

#include "models/paired_tavik.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/test_env.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using tavik::ConnState;
using tavik::DeviceStatus;
using tavik::Json;
using tavik::PairedTavik;
using tavik::testing::ControllerFixture;

namespace {

// The list lives under this one preference as JSON text. Tests seed it before start() and read it
// back to compare the written text character by character.
const QString kKey = QStringLiteral("pairedTaviks");

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A connected status with only a name and an id. The remaining fields keep their defaults, so a
// test that needs two distinguishable statuses for the same robot adds a battery level with
// copyWith().
DeviceStatus reporting(const char *id, const char *name = "Tavik")
{
    return DeviceStatus{.conn = ConnState::connected, .name = s(name), .deviceId = s(id)};
}

}  // namespace

// Apart from the id and JSON form tests, each test seeds the preferences of its own
// ControllerFixture, calls start(), then feeds statuses through the fake device. The outcome is
// read in up to three places: the controller's list in memory, the stored text, and the requests
// the fake service recorded.
class TestPairedTaviks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A private home: nothing here may reach the real one.
    void initTestCase() { m_env = std::make_unique<tavik::testing::TestEnv>(); QVERIFY(m_env->isValid()); }
    void cleanupTestCase() { m_env.reset(); }

    void idValido_data();
    void idValido();
    void jsonForm();
    void loadingCleansTheList_data();
    void loadingCleansTheList();

    void firstRobotIsStoredWithoutGroup();
    void secondRobotSendsTheGroup();
    void repeatedStatusChangesNothing();
    void laterChangesSendAllIdsAgain();
    void invalidDeviceIdIsNeverRemembered();
    void cleanedListIsWrittenOnlyWithTheNextChange();
    void unreadableStoreIsReplacedAtTheNextChange();
    void groupFailureIsLogged();

private:
    // Created before the first test and released after the last. The fixtures are locals of the
    // tests, so the environment outlives each of them.
    std::unique_ptr<tavik::testing::TestEnv> m_env;
};

// The rows pin the rule down: the prefix in either case, then exactly six hexadecimal digits, with
// nothing before or after.
void TestPairedTaviks::idValido_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");
    QTest::newRow("lower") << s("tavik-0a1b2c") << true;
    QTest::newRow("upper hex") << s("tavik-0A1B2C") << true;
    QTest::newRow("upper prefix") << s("TAVIK-0a1b2c") << true;
    QTest::newRow("no prefix") << s("0a1b2c") << false;
    QTest::newRow("five digits") << s("tavik-0a1b2") << false;
    QTest::newRow("seven digits") << s("tavik-0a1b2c3") << false;
    QTest::newRow("not hex") << s("tavik-0a1b2g") << false;
    QTest::newRow("space") << s(" tavik-0a1b2c") << false;
    // In many regular expression dialects a plain end-of-line anchor also matches just before a
    // final line break, so a pattern ending in one would accept this id.
    QTest::newRow("trailing line break") << s("tavik-0a1b2c\n") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestPairedTaviks::idValido()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);
    QCOMPARE(PairedTavik::idValido(id), valid);
}

void TestPairedTaviks::jsonForm()
{
    // The dumped bytes are compared, so the key order id, nombre, remoteId is part of the stored
    // form.
    QCOMPARE(tavik::json::dump(PairedTavik{s("tavik-aaaaaa"), s("Kiki"), s("r1")}.toJson()),
             QByteArray(R"({"id":"tavik-aaaaaa","nombre":"Kiki","remoteId":"r1"})"));
    // Without a link id the key is left out altogether, not written as null.
    QCOMPARE(tavik::json::dump(PairedTavik{s("tavik-aaaaaa"), s("Kiki"), std::nullopt}.toJson()),
             QByteArray(R"({"id":"tavik-aaaaaa","nombre":"Kiki"})"));
    // Reading does not depend on key order, and a missing nombre reads as an empty name.
    const PairedTavik read = PairedTavik::fromJson(Json::parse(R"({"remoteId":"r","id":"tavik-abcdef"})"));
    QCOMPARE(read, (PairedTavik{s("tavik-abcdef"), QString(), s("r")}));
    // A field of the wrong type throws instead of reading as empty. The loading test below shows
    // the effect on a whole list.
    QVERIFY_THROWS_EXCEPTION(tavik::ReadError, PairedTavik::fromJson(Json::parse(R"({"id":5})")));
}

void TestPairedTaviks::loadingCleansTheList_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");  // the list as it loads, in its stored form

    QTest::newRow("missing or empty") << QString() << s("[]");
    QTest::newRow("not JSON") << s("{nope") << s("[]");
    QTest::newRow("not a list") << s(R"({"id":"tavik-aaaaaa"})") << s("[]");
    // One nombre that is a number costs the whole list, including the good tavik-aaaaaa entry,
    // whereas the next row loses only the entries that are not objects.
    QTest::newRow("wrong field type empties all")
        << s(R"([{"id":"tavik-aaaaaa","nombre":"A"},{"id":"tavik-bbbbbb","nombre":7}])") << s("[]");
    QTest::newRow("entries that are not objects skipped")
        << s(R"([3,"x",{"id":"tavik-aaaaaa","nombre":"A"},null])") << s(R"([{"id":"tavik-aaaaaa","nombre":"A"}])");
    // An entry without an id is dropped like one with a bad id and does not count as a read error.
    // The accepted id keeps its upper-case digits.
    QTest::newRow("invalid ids dropped")
        << s(R"([{"id":"robot-1","nombre":"X"},{"id":"tavik-AAAAAA","nombre":"A"},{"nombre":"no id"}])")
        << s(R"([{"id":"tavik-AAAAAA","nombre":"A"}])");
    // Two robots claim r1, so both lose it but stay in the list. r2 has a single holder and is
    // kept.
    QTest::newRow("shared remoteId stripped from each, others kept")
        << s(R"([{"id":"tavik-aaaaaa","nombre":"A","remoteId":"r1"},)"
             R"({"id":"tavik-bbbbbb","nombre":"B","remoteId":"r2"},)"
             R"({"id":"tavik-cccccc","nombre":"C","remoteId":"r1"}])")
        << s(R"([{"id":"tavik-aaaaaa","nombre":"A"},)"
             R"({"id":"tavik-bbbbbb","nombre":"B","remoteId":"r2"},)"
             R"({"id":"tavik-cccccc","nombre":"C"}])");
    // Invalid entries have to go before link ids are counted. Here that leaves r1 with one holder;
    // counted the other way round, the valid robot would lose its link id to an entry that is
    // thrown away.
    QTest::newRow("a dropped entry does not count for sharing")
        << s(R"([{"id":"bad","nombre":"X","remoteId":"r1"},{"id":"tavik-aaaaaa","nombre":"A","remoteId":"r1"}])")
        << s(R"([{"id":"tavik-aaaaaa","nombre":"A","remoteId":"r1"}])");
}

void TestPairedTaviks::loadingCleansTheList()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);

    // Through the controller's loading, which keeps the stored text as it was.
    ControllerFixture f;
    // A null value means the key is not written at all, so that row starts from a store without
    // the preference.
    if (!stored.isNull())
        f.prefs->setString(kKey, stored);
    QVERIFY(f.start());
    QCOMPARE(PairedTavik::listToStored(f->pairedTaviks()), expected);
    // Loading cleans only the list in memory: the stored text stays as it was, and a missing key
    // stays missing.
    QCOMPARE(f.prefs->string(kKey), stored.isNull() ? std::nullopt : std::optional<QString>(stored));
}

void TestPairedTaviks::firstRobotIsStoredWithoutGroup()
{
    ControllerFixture f;
    f.device.setRemoteId(s("link-1"));
    QVERIFY(f.start());

    f.device.emitStatus(reporting("tavik-aaaaaa", "Kiki"));
    QTRY_COMPARE(f->pairedTaviks().size(), 1);
    // The link id comes from the device, not from the status, and is stored with the robot that
    // reported.
    QCOMPARE(f.prefs->string(kKey), s(R"([{"id":"tavik-aaaaaa","nombre":"Kiki","remoteId":"link-1"}])"));

    // The group needs two: a request that is made later shows that none was made before it.
    f->setCountry(s("peru"));
    QTRY_COMPARE(f.requests("POST", s("/device/config")).size(), 1);
    QCOMPARE(f.requests("POST", s("/grupo")).size(), 0);
}

void TestPairedTaviks::secondRobotSendsTheGroup()
{
    ControllerFixture f;
    // With no link id on the device, the entries written below carry no remoteId.
    f.device.setRemoteId(std::nullopt);
    f.prefs->setString(kKey, s(R"([{"id":"tavik-aaaaaa","nombre":"Kiki"}])"));
    QVERIFY(f.start());

    // A robot that reports no name is remembered under its id.
    f.device.emitStatus(reporting("tavik-bbbbbb", ""));
    QTRY_COMPARE(f.requests("POST", s("/grupo")).size(), 1);
    const auto group = f.requests("POST", s("/grupo")).first();
    // The body lists all remembered ids in list order, not just the new one.
    QCOMPARE(group.body, QByteArray(R"({"devices":["tavik-aaaaaa","tavik-bbbbbb"]})"));
    QCOMPARE(group.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(f.prefs->string(kKey),
             s(R"([{"id":"tavik-aaaaaa","nombre":"Kiki"},{"id":"tavik-bbbbbb","nombre":"tavik-bbbbbb"}])"));
}

void TestPairedTaviks::repeatedStatusChangesNothing()
{
    ControllerFixture f;
    f.device.setRemoteId(s("link-1"));
    f.prefs->setString(QStringLiteral("robotDeviceId"), s("tavik-aaaaaa"));
    // The stored entry already equals what the device will report, link id included, so any write
    // after this would be a needless one.
    f.prefs->setString(kKey, s(R"([{"id":"tavik-aaaaaa","nombre":"Kiki","remoteId":"link-1"},)"
                               R"({"id":"tavik-bbbbbb","nombre":"Bo"}])"));
    QVERIFY(f.start());
    // Only the battery changes between the statuses of this test. It gives the waits something to
    // watch, since the list itself must stay the same.
    f.device.emitStatus(reporting("tavik-aaaaaa", "Kiki").copyWith({.battery = 1}));
    QTRY_COMPARE(f->status().battery, qint64(1));
    // The fetches that the connection started notify when they end: let them end first.
    QTRY_COMPARE(f.finishedCount(s("/device/config")), 1);
    QTRY_COMPARE(f.finishedCount(s("/gcal/agenda")), 1);
    QTRY_COMPARE(f.finishedCount(s("/reminders")), 1);

    // The same robot again, still connected: only the status handler's own notification.
    QSignalSpy writes(&f.prefs.prefs(), &tavik::Preferences::changed);
    // Both spies start after the fetches have ended; a late notification from one of them would
    // otherwise be counted below.
    QSignalSpy notified(f.controller.get(), &tavik::TavikController::changed);
    f.device.emitStatus(reporting("tavik-aaaaaa", "Kiki").copyWith({.battery = 2}));
    QTRY_COMPARE(f->status().battery, qint64(2));
    // A second notification would mean that the unchanged list had been announced too.
    QCOMPARE(notified.size(), 1);

    // A status without a link id keeps the remembered one: still nothing new.
    f.device.setRemoteId(std::nullopt);
    f.device.emitStatus(reporting("tavik-aaaaaa", "Kiki").copyWith({.battery = 3}));
    QTRY_COMPARE(f->status().battery, qint64(3));
    QCOMPARE(notified.size(), 2);
    // Covers every preference, not only the list, over the statuses with battery 2 and 3.
    QVERIFY(writes.isEmpty());

    // A request made now shows that no group request was made before it.
    f->setCountry(s("peru"));
    QTRY_COMPARE(f.requests("POST", s("/device/config")).size(), 1);
    QCOMPARE(f.requests("POST", s("/grupo")).size(), 0);
    QCOMPARE(f->pairedTaviks().first().remoteId, std::optional<QString>(s("link-1")));
}

void TestPairedTaviks::laterChangesSendAllIdsAgain()
{
    ControllerFixture f;
    f.device.setRemoteId(s("link-1"));
    f.prefs->setString(kKey, s(R"([{"id":"tavik-aaaaaa","nombre":"Kiki","remoteId":"link-1"},)"
                               R"({"id":"tavik-bbbbbb","nombre":"Bo"}])"));
    QVERIFY(f.start());

    // A new name, at its place in the list.
    f.device.emitStatus(reporting("tavik-bbbbbb", "Bobo"));
    QTRY_COMPARE(f.requests("POST", s("/grupo")).size(), 1);
    // Both entries now hold link-1. Stripping shared link ids belongs to loading; remembering a
    // robot does not do it.
    QCOMPARE(f.prefs->string(kKey), s(R"([{"id":"tavik-aaaaaa","nombre":"Kiki","remoteId":"link-1"},)"
                                      R"({"id":"tavik-bbbbbb","nombre":"Bobo","remoteId":"link-1"}])"));

    // A new link id.
    f.device.setRemoteId(s("link-2"));
    // Name and id are as stored; only the link id goes from link-1 to link-2. That alone counts as
    // a change and sends the group again.
    f.device.emitStatus(reporting("tavik-aaaaaa", "Kiki"));
    QTRY_COMPARE(f.requests("POST", s("/grupo")).size(), 2);

    // A third robot.
    f.device.emitStatus(reporting("tavik-cccccc", "Ce"));
    QTRY_COMPARE(f.requests("POST", s("/grupo")).size(), 3);
    // The rename and the new link id leave the ids alone, so the first two bodies are identical.
    for (const auto &r : f.requests("POST", s("/grupo")).mid(0, 2))
        QCOMPARE(r.body, QByteArray(R"({"devices":["tavik-aaaaaa","tavik-bbbbbb"]})"));
    QCOMPARE(f.requests("POST", s("/grupo")).last().body,
             QByteArray(R"({"devices":["tavik-aaaaaa","tavik-bbbbbb","tavik-cccccc"]})"));
}

void TestPairedTaviks::invalidDeviceIdIsNeverRemembered()
{
    ControllerFixture f;
    QVERIFY(f.start());
    QSignalSpy writes(&f.prefs.prefs(), &tavik::Preferences::changed);
    f.device.emitStatus(reporting("robot-aaaaaa", "X"));
    // Waiting for the status to be taken in first makes the empty list below mean refusal, not
    // delay.
    QTRY_COMPARE(f->status().deviceId, s("robot-aaaaaa"));
    QVERIFY(f->pairedTaviks().isEmpty());
    // Looks for this key only, because a new status may write other preferences.
    QVERIFY(!writes.contains(QVariantList{kKey}));
}

void TestPairedTaviks::cleanedListIsWrittenOnlyWithTheNextChange()
{
    ControllerFixture f;
    f.device.setRemoteId(std::nullopt);
    // Needs both kinds of cleaning: r1 is shared by two robots and one id is invalid. Two entries
    // without link ids remain in memory.
    const QString stored = s(R"([{"id":"tavik-aaaaaa","nombre":"A","remoteId":"r1"},)"
                             R"({"id":"nope","nombre":"X"},)"
                             R"({"id":"tavik-bbbbbb","nombre":"B","remoteId":"r1"}])");
    f.prefs->setString(kKey, stored);
    QVERIFY(f.start());
    QCOMPARE(f.prefs->string(kKey), stored);

    f.device.emitStatus(reporting("tavik-cccccc", "C"));
    // The two entries that survived loading plus the new robot.
    QTRY_COMPARE(f->pairedTaviks().size(), 3);
    // The write replaces the whole text, so the cleaning of the old entries reaches the store
    // together with the new robot.
    QCOMPARE(f.prefs->string(kKey), s(R"([{"id":"tavik-aaaaaa","nombre":"A"},{"id":"tavik-bbbbbb","nombre":"B"},)"
                                      R"({"id":"tavik-cccccc","nombre":"C"}])"));
}

void TestPairedTaviks::unreadableStoreIsReplacedAtTheNextChange()
{
    ControllerFixture f;
    f.device.setRemoteId(std::nullopt);
    // Cut off in the middle of an entry, so it does not parse and the list starts empty.
    f.prefs->setString(kKey, s("[{\"id\": tavik"));
    QVERIFY(f.start());
    QVERIFY(f->pairedTaviks().isEmpty());

    f.device.emitStatus(reporting("tavik-aaaaaa", "A"));
    // The new list simply overwrites the broken text, and one robot is remembered as usual.
    QTRY_COMPARE(f.prefs->string(kKey), std::optional<QString>(s(R"([{"id":"tavik-aaaaaa","nombre":"A"}])")));
}

void TestPairedTaviks::groupFailureIsLogged()
{
    // Created before the fixture, so lines logged from the controller's start onwards are captured
    // too.
    tavik::testing::LogCapture log;
    ControllerFixture f;
    f.device.setRemoteId(std::nullopt);
    f.prefs->setString(kKey, s(R"([{"id":"tavik-aaaaaa","nombre":"A"}])"));
    // Long enough for the request to reach the service on a loaded machine before it is given up.
    f.http->setDefaultTimeout(std::chrono::milliseconds(1000));
    // The request arrives but gets no reply, so it is the client's timeout set above that makes it
    // fail.
    f.service.setAnswer("POST", s("/grupo"), tavik::testing::CannedAnswer::silence());
    QVERIFY(f.start());

    f.device.emitStatus(reporting("tavik-bbbbbb", "B"));
    QTRY_COMPARE(log.startingWith(s("tavik_controller: grupo ")).size(), 1);
    // Nothing is retried until the list changes again.
    f.device.emitStatus(reporting("tavik-cccccc", "C"));
    // The failed request stays in the record: one for tavik-bbbbbb and one for tavik-cccccc make
    // two.
    QTRY_COMPARE(f.requests("POST", s("/grupo")).size(), 2);
}

// No widgets are made here, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestPairedTaviks)
#include "test_paired_taviks.moc"
