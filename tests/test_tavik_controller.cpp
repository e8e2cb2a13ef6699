// The central controller's core: loading the preferences (with the canonical form of a stored
// robot id), the robot id and its latest-call-wins rule, the status handler (new device id, new
// connection, nudge cue, principal flag), the commands it passes to the device link, and
// disposal. Against the fake service, a preferences file of its own and a recording link.

#include "services/controller/tavik_controller.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/test_env.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using tavik::ConnState;
using tavik::DeviceStatus;
using tavik::Json;
using tavik::TavikController;
using tavik::TavikNudgeCue;
using tavik::testing::CannedAnswer;
using tavik::testing::ControllerFixture;
using tavik::testing::RecordedRequest;

namespace {

// The preference that holds the robot id. The tests fill it before loading, read it back
// afterwards, and look for it among the keys announced by `Preferences::changed`.
const QString kRobotKey = QStringLiteral("robotDeviceId");

// Decodes UTF-8, so that accented texts such as "fútbol" compare as they are written here.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Sets the connection state and the device id and leaves the other fields at their defaults. Tests
// add a battery value, a raw nudge or the principal flag with `copyWith`.
DeviceStatus connectedAs(const char *id)
{
    return DeviceStatus{.conn = ConnState::connected, .deviceId = s(id)};
}

// Makes one request to the service and waits for its answer: requests that the controller
// would have made before it have reached the service by then.
bool settle(ControllerFixture &f)
{
    // The callback writes to this local, so the function has to stay in its loop until the answer
    // arrives or the time is up.
    bool answered = false;
    QObject context;
    // This is itself a POST to `/vinculo/estado`, so a test that counts requests to that path
    // finds one more than the controller made.
    f.vinculo->estado(s("sentinel"), &context, [&](const tavik::VincEstado &) { answered = true; });
    // Five seconds at most: a service that never answers makes the caller's QVERIFY fail instead
    // of hanging the test. `qWait` runs the event loop, without which no answer would be
    // delivered.
    QDeadlineTimer deadline(5000);
    while (!answered && !deadline.hasExpired())
        QTest::qWait(5);
    return answered;
}

// Commands are compared as serialised text, so a failed QCOMPARE prints both of them readably.
QByteArray dump(const Json &value)
{
    return tavik::json::dump(value);
}

// Counts the recorded requests for a method and path. With `device` given, the `device` query
// parameter has to match as well. The POSTs checked here name the robot in their body instead, so
// they are counted without it.
int countTo(ControllerFixture &f, const char *method, const char *path, const char *device = nullptr)
{
    int n = 0;
    for (const RecordedRequest &r : f.requests(method, s(path)))
        if (!device || r.queryValue(s("device")) == s(device))
            ++n;
    return n;
}

}  // namespace

// Each test builds its own fixture, with its own service, preferences and link, so the tests share
// nothing but the environment in `m_env`. A slot ending in `_data` supplies the rows for the slot
// of the same name, which runs once per row.
class TestTavikController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A private home: nothing here may reach the real one.
    void initTestCase() { m_env = std::make_unique<tavik::testing::TestEnv>(); QVERIFY(m_env->isValid()); }
    // The fixtures are locals of the tests, so they are gone by the time the environment is
    // released here.
    void cleanupTestCase() { m_env.reset(); }

    void loadWithoutRobotId();
    void loadWithCanonicalId();
    void loadCanonicalisesStoredId_data();
    void loadCanonicalisesStoredId();
    void olderCanonicalisationChangesNothing();
    void olderSetRobotIdChangesNothing();
    void setRobotIdWithSpacesStoresEmpty();
    void deviceIdPrefersTheLiveStatus();

    void preferencesLoad_data();
    void preferencesLoad();
    void persistWritesEveryKey();

    void newDeviceIdIsStoredAndRefetchedOnce();
    void newConnectionOnlyOnce();
    void nudgeFromTheRobot_data();
    void nudgeFromTheRobot();
    void principalCorrection();
    void principalFromPreference();

    void connectStartsTheLink();
    void ajusteWaitsThenRefreshes();
    void disposeEndsEverything();

private:
    // Created before the first test and released after the last, so it outlives each fixture.
    std::unique_ptr<tavik::testing::TestEnv> m_env;
};

// With no stored id, loading has nobody to connect to and nothing to ask the service. The test
// uses `create()` and `waitLoaded()` in place of `start()`, so that the spy is attached before
// loading sends its notification.
void TestTavikController::loadWithoutRobotId()
{
    ControllerFixture f;
    f.create();
    QSignalSpy notified(f.controller.get(), &TavikController::changed);
    QVERIFY(!f->prefsLoaded());  // loading runs after construction
    QVERIFY(f.waitLoaded());

    QCOMPARE(f->robotId(), QString());
    QCOMPARE(f->deviceId(), QString());
    // One notification, for the end of loading. The extra one for a robot id is missing because
    // there is none.
    QCOMPARE(notified.size(), 1);
    QVERIFY(f.device.linkStarts().isEmpty());
    // Without this wait, the count below could be taken before a stray request had reached the
    // service.
    QVERIFY(settle(f));
    QCOMPARE(f.service.requests().size(), 1);  // only the sentinel
}

// An id that is already canonical is used as it stands: one link start, one read of the robot's
// configuration, and no question to the service about the id.
void TestTavikController::loadWithCanonicalId()
{
    ControllerFixture f;
    // The preference has to be written before `create()`, because loading reads it soon after
    // construction.
    f.prefs->setString(kRobotKey, s("tavik-0a1b2c"));
    f.create();
    QSignalSpy notified(f.controller.get(), &TavikController::changed);
    QVERIFY(f.waitLoaded());

    QCOMPARE(f->robotId(), s("tavik-0a1b2c"));
    // One start only. An id that needs canonicalising gives two, as `loadCanonicalisesStoredId`
    // shows.
    QCOMPARE(f.device.linkStarts(), QStringList{s("tavik-0a1b2c")});
    // Loading notifies twice (the robot id, the end); the link's reset is reported after it.
    QTRY_COMPARE(f->status().conn, ConnState::connecting);
    QCOMPARE(notified.size(), 3);
    QTRY_COMPARE(countTo(f, "GET", "/device/config", "tavik-0a1b2c"), 1);
    QVERIFY(settle(f));
    QCOMPARE(countTo(f, "POST", "/vinculo/estado"), 1);  // the sentinel only
}

// Each row holds the stored text, the status and body the service answers with, the id the request
// must carry, and the id that must be kept in the end.
void TestTavikController::loadCanonicalisesStoredId_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("result");

    // The id goes out with its capitals, and the `device` of the answer replaces it.
    QTest::newRow("upper-case digits") << s("tavik-0A1B2C") << 200 << QByteArray(R"({"device":"tavik-0a1b2c"})")
                                       << s("tavik-0A1B2C") << s("tavik-0a1b2c");
    // An id without its prefix is sent as it is; the full form comes from the answer, not from the
    // controller.
    QTest::newRow("short id") << s("0a1b2c") << 200 << QByteArray(R"({"device":"tavik-0a1b2c","dueno":true})")
                              << s("0a1b2c") << s("tavik-0a1b2c");
    // Trimming comes before the request, and the answer names no device, so the trimmed id stays.
    // The request is made although the trimmed text already has the canonical form.
    QTest::newRow("surrounding spaces") << s(" tavik-0a1b2c ") << 200 << QByteArray("{}") << s("tavik-0a1b2c")
                                        << s("tavik-0a1b2c");
    // A final line break must not pass as part of a canonical id: the service is still asked, and
    // the break is gone from the request and from the stored result.
    QTest::newRow("trailing line break") << s("tavik-0a1b2c\n") << 200 << QByteArray("{}") << s("tavik-0a1b2c")
                                         << s("tavik-0a1b2c");
    // A refusal leaves the id as the owner had it, capitals included. It is neither cleared nor
    // put into lower case locally.
    QTest::newRow("unknown to the service") << s("TAVIK-0A1B2C") << 404 << QByteArray(R"({"error":"x"})")
                                            << s("TAVIK-0A1B2C") << s("TAVIK-0A1B2C");
}

// Runs one stored id through loading, then checks the request, the id in memory, the preference
// and the starts of the link.
void TestTavikController::loadCanonicalisesStoredId()
{
    QFETCH(QString, stored);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, sent);
    QFETCH(QString, result);

    ControllerFixture f;
    f.prefs->setString(kRobotKey, stored);
    CannedAnswer canned = CannedAnswer::text(answer, status);
    canned.contentType = "application/json";
    // Set before `start()`, since loading itself triggers this request.
    f.service.setAnswer("POST", s("/vinculo/estado"), canned);
    QVERIFY(f.start());

    // `finishedCount` goes up when a request has ended for the client, so the results can be read
    // directly after this wait. The single request also shows that the canonical id is not sent
    // round again.
    QTRY_COMPARE(f.finishedCount(s("/vinculo/estado")), 1);
    const RecordedRequest request = f.requests("POST", s("/vinculo/estado")).first();
    // The body is compared byte for byte: one key, no spaces.
    QCOMPARE(request.body, "{\"device\":\"" + sent.toUtf8() + "\"}");
    QCOMPARE(f->robotId(), result);
    // The result is written back, so the preference now holds the canonical form in place of the
    // old text.
    QCOMPARE(f.prefs->string(kRobotKey), std::optional<QString>(result));
    // The link first gets the id as stored, then the canonical one.
    QCOMPARE(f.device.linkStarts(), (QStringList{stored.trimmed(), result}));
}

// Two canonicalisations overlap: the one started by loading is slow, the one for the id the owner
// types is quick. The late answer belongs to the older call and must change nothing.
void TestTavikController::olderCanonicalisationChangesNothing()
{
    ControllerFixture f;
    f.prefs->setString(kRobotKey, s("TAVIK-0A1B2C"));
    f.service.setHandler("POST", s("/vinculo/estado"), [](const RecordedRequest &r) {
        const Json body = ControllerFixture::bodyOf(r);
        // The 400 ms hold back the answer for the stored id, so that the answer for "TAVIK-FFFFFF"
        // can overtake it.
        if (body.value("device", std::string()) == "TAVIK-0A1B2C") {
            CannedAnswer slow = CannedAnswer::json(Json{{"device", "tavik-0a1b2c"}});
            slow.delayMs = 400;
            return slow;
        }
        return CannedAnswer::json(Json{{"device", "tavik-ffffff"}});
    });
    // `start()` succeeds while that answer is still held back: loading does not wait for the
    // canonical form.
    QVERIFY(f.start());

    // The owner types another id while the stored one is still being canonicalised.
    bool done = false;
    f->setRobotId(s("TAVIK-FFFFFF"), f.controller.get(), [&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->robotId(), s("tavik-ffffff"));

    // Waits for the slow request to end too. Without this, the checks below would pass simply
    // because the older answer had not arrived yet.
    QTRY_COMPARE(f.finishedCount(s("/vinculo/estado")), 2);
    QCOMPARE(f->robotId(), s("tavik-ffffff"));
    QCOMPARE(f.prefs->string(kRobotKey), std::optional<QString>(s("tavik-ffffff")));
    // The canonical form of the older id, "tavik-0a1b2c", never reaches the link.
    QCOMPARE(f.device.linkStarts(), (QStringList{s("TAVIK-0A1B2C"), s("tavik-ffffff")}));
}

// The same rule between two calls of `setRobotId`, and then between a call and a later one with an
// empty id.
void TestTavikController::olderSetRobotIdChangesNothing()
{
    ControllerFixture f;
    f.service.setHandler("POST", s("/vinculo/estado"), [](const RecordedRequest &r) {
        const Json body = ControllerFixture::bodyOf(r);
        // Puts the prefix in front of whatever was sent: "bbbbbb" comes back as "tavik-bbbbbb".
        CannedAnswer a = CannedAnswer::json(Json{{"device", "tavik-" + body.value("device", std::string())}});
        // The first call's answer is held back for 300 ms, so the second call ends before it.
        if (body.value("device", std::string()) == "aaaaaa")
            a.delayMs = 300;
        return a;
    });
    // Nothing is stored, so loading makes no request and the counts below start from zero.
    QVERIFY(f.start());

    // Two calls; the first one's answer comes last. An empty id supersedes too.
    QStringList finished;
    f->setRobotId(s("aaaaaa"), f.controller.get(), [&] { finished.append(s("a")); });
    f->setRobotId(s("bbbbbb"), f.controller.get(), [&] { finished.append(s("b")); });
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(finished, (QStringList{s("b"), s("a")}));  // each call still ends
    // The answer for "aaaaaa" has arrived by now, since its callback has run, and it has left the
    // newer id alone.
    QCOMPARE(f->robotId(), s("tavik-bbbbbb"));
    QCOMPARE(f.prefs->string(kRobotKey), std::optional<QString>(s("tavik-bbbbbb")));
    // A single start: the superseded call did not touch the link, neither with the typed id nor
    // with the canonical one.
    QCOMPARE(f.device.linkStarts(), QStringList{s("tavik-bbbbbb")});

    // Called without a context or callback; its answer is again the slow one.
    f->setRobotId(s("aaaaaa"));
    f->setRobotId(s(""), f.controller.get(), [&] { finished.append(s("empty")); });
    // The third request is the second one for "aaaaaa"; the empty id makes none. Waiting for it to
    // end gives the late answer its chance to do harm.
    QTRY_COMPARE(f.finishedCount(s("/vinculo/estado")), 3);
    QCOMPARE(f->robotId(), QString());
    // The link is told about the empty id as well, so it does not stay with the previous robot.
    QCOMPARE(f.device.linkStarts().last(), QString());
}

// Text made of spaces trims to nothing, which means "no robot". The owner can clear a stored id
// this way without the service being asked.
void TestTavikController::setRobotIdWithSpacesStoresEmpty()
{
    ControllerFixture f;
    f.prefs->setString(kRobotKey, s("tavik-0a1b2c"));
    QVERIFY(f.start());
    QSignalSpy notified(f.controller.get(), &TavikController::changed);

    bool done = false;
    f->setRobotId(s("   "), f.controller.get(), [&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->robotId(), QString());
    // Stored as the empty text, not removed.
    QCOMPARE(f.prefs->string(kRobotKey), std::optional<QString>(QString()));
    // One start from loading and one with the empty id.
    QCOMPARE(f.device.linkStarts(), (QStringList{s("tavik-0a1b2c"), QString()}));
    // The exact number is left open, because reports from the link notify as well and may fall
    // into this period.
    QVERIFY(notified.size() >= 1);
    QVERIFY(settle(f));
    QCOMPARE(countTo(f, "POST", "/vinculo/estado"), 1);  // the sentinel: no canonicalisation asked
}

// `deviceId()` gives the id in the live status when there is one, and the configured robot id
// otherwise. The test walks through both cases and the short moment in which the two differ.
void TestTavikController::deviceIdPrefersTheLiveStatus()
{
    ControllerFixture f;
    f.prefs->setString(kRobotKey, s("tavik-0a1b2c"));
    f.service.setJson("POST", s("/vinculo/estado"), Json{{"device", "tavik-dddddd"}});
    QVERIFY(f.start());
    // No status has named a robot yet, so the configured id is given.
    QCOMPARE(f->deviceId(), s("tavik-0a1b2c"));

    f.device.emitStatus(connectedAs("tavik-0a1b2c"));
    QTRY_COMPARE(f->status().deviceId, s("tavik-0a1b2c"));

    // Right after the new id is applied the link's reset has not been reported yet: the live
    // status still names the robot, and requests carry its id.
    QString seen;
    // Both ids are read inside the callback. A read after the next turn of the event loop could
    // already see the link's reset and miss the moment in question.
    f->setRobotId(s("tavik-dddddd"), f.controller.get(), [&] { seen = f->deviceId() + u'|' + f->robotId(); });
    QTRY_VERIFY(!seen.isEmpty());
    // The live id stands before the bar, the configured one after it.
    QCOMPARE(seen, s("tavik-0a1b2c|tavik-dddddd"));
    // The link's reset (a default status, connecting) then leaves the configured id.
    QTRY_COMPARE(f->status().conn, ConnState::connecting);
    // The reset status carries no device id, so the fallback now gives the new configured id.
    QCOMPARE(f->deviceId(), s("tavik-dddddd"));
}

// Each row maps stored values to the settings expected after loading. The type of a stored value
// decides which setter the test writes it with. Start and end are minutes: 1380 is 23 hours, 420
// is 7 hours.
void TestTavikController::preferencesLoad_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("cue");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QStringList>("interests");

    // These are the defaults that the other rows fall back on for the keys they leave out.
    QTest::newRow("nothing stored: defaults") << QVariantMap{} << true << 2 << true << 1380 << 420 << QString()
                                              << s("colombia") << QStringList{};
    // Each value differs from its default, so a key that was not read would show up.
    QTest::newRow("every key") << QVariantMap{{s("proactivity.enabled"), false},
                                              {s("proactivity.nudge_cue"), 1},
                                              {s("proactivity.quiet_enabled"), false},
                                              {s("proactivity.quiet_start"), 1320},
                                              {s("proactivity.quiet_end"), 360},
                                              {s("proactivity.city"), s("Cali")},
                                              {s("proactivity.country"), s("peru")},
                                              {s("proactivity.interests"), QStringList{s("fútbol"), s("cine")}}}
                               << false << 1 << false << 1320 << 360 << s("Cali") << s("peru")
                               << QStringList{s("fútbol"), s("cine")};
    // The cue has to lie between 0 and 3, so 7 loads as 3, not as the default 2.
    QTest::newRow("cue above clamps") << QVariantMap{{s("proactivity.nudge_cue"), 7}} << true << 3 << true << 1380
                                      << 420 << QString() << s("colombia") << QStringList{};
    // Below the range the lower end applies: -2 loads as 0.
    QTest::newRow("cue below clamps") << QVariantMap{{s("proactivity.nudge_cue"), -2}} << true << 0 << true << 1380
                                      << 420 << QString() << s("colombia") << QStringList{};
    // A value that cannot be read as its type takes its default; the others still load.
    QTest::newRow("unreadable values") << QVariantMap{{s("proactivity.enabled"), s("maybe")},
                                                      {s("proactivity.nudge_cue"), s("x")},
                                                      {s("proactivity.quiet_enabled"), s("1")},
                                                      {s("proactivity.quiet_start"), s("11pm")},
                                                      {s("proactivity.quiet_end"), 360},
                                                      {s("proactivity.city"), QStringList{s("Cali")}},
                                                      {s("proactivity.country"), s("peru")},
                                                      {s("proactivity.interests"), s("cine")}}
                                       << true << 2 << true << 1380 << 360 << QString() << s("peru")
                                       << QStringList{};
    // A stored empty text counts as a value. The country stays empty and does not fall back to
    // "colombia", which is meant for a missing key.
    QTest::newRow("stored empty texts") << QVariantMap{{s("proactivity.country"), QString()},
                                                       {s("proactivity.interests"), QStringList{}}}
                                        << true << 2 << true << 1380 << 420 << QString() << QString()
                                        << QStringList{};
}

// Writes the row's values, loads, and compares the resulting settings field by field.
void TestTavikController::preferencesLoad()
{
    QFETCH(QVariantMap, stored);
    QFETCH(bool, enabled);
    QFETCH(int, cue);
    QFETCH(bool, quiet);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, city);
    QFETCH(QString, country);
    QFETCH(QStringList, interests);

    ControllerFixture f;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // The preferences have a setter for each type. Texts take the default branch, which is
        // also how a row puts "maybe" under a key that should hold a flag.
        switch (it.value().typeId()) {
        case QMetaType::Bool: f.prefs->setFlag(it.key(), it.value().toBool()); break;
        case QMetaType::Int: f.prefs->setInteger(it.key(), it.value().toInt()); break;
        case QMetaType::QStringList: f.prefs->setStringList(it.key(), it.value().toStringList()); break;
        default: f.prefs->setString(it.key(), it.value().toString()); break;
        }
    }
    QVERIFY(f.start());
    const auto &p = f->proactivity();
    QCOMPARE(p.enabled, enabled);
    // Compared by index, because the column holds a plain number.
    QCOMPARE(tavik::nudgeCueIndex(p.nudgeCue), cue);
    QCOMPARE(p.quietHoursEnabled, quiet);
    QCOMPARE(p.quietStartMinutes, start);
    QCOMPARE(p.quietEndMinutes, end);
    QCOMPARE(p.city, city);
    QCOMPARE(p.country, country);
    QCOMPARE(p.interests, interests);
}

// Changing one setting stores all eight. Two of them have stored values beforehand, so the rest
// must be written with their defaults.
void TestTavikController::persistWritesEveryKey()
{
    ControllerFixture f;
    // Values other than the defaults, so that a save which reset untouched settings would be
    // noticed.
    f.prefs->setInteger(s("proactivity.nudge_cue"), 3);
    f.prefs->setStringList(s("proactivity.interests"), {s("ciencia")});
    QVERIFY(f.start());

    f->setCountry(s("chile"));  // no robot id: kept locally only
    // The check goes through reopened preferences, not through the object the controller wrote to.
    const auto reopened = f.prefs.reopen();
    QCOMPARE(reopened->flag(s("proactivity.enabled")), std::optional<bool>(true));
    QCOMPARE(reopened->integer(s("proactivity.nudge_cue")), std::optional<qint64>(3));
    QCOMPARE(reopened->flag(s("proactivity.quiet_enabled")), std::optional<bool>(true));
    QCOMPARE(reopened->integer(s("proactivity.quiet_start")), std::optional<qint64>(1380));
    QCOMPARE(reopened->integer(s("proactivity.quiet_end")), std::optional<qint64>(420));
    // The city has no value, yet its key is written, as an empty text.
    QCOMPARE(reopened->string(s("proactivity.city")), std::optional<QString>(QString()));
    QCOMPARE(reopened->string(s("proactivity.country")), std::optional<QString>(s("chile")));
    QCOMPARE(reopened->stringList(s("proactivity.interests")), std::optional<QStringList>(QStringList{s("ciencia")}));
}

// The robot id follows the id that the link reports. Only a different id is stored and makes the
// controller fetch again; a repeated or a missing one changes nothing.
void TestTavikController::newDeviceIdIsStoredAndRefetchedOnce()
{
    ControllerFixture f;
    f.prefs->setString(kRobotKey, s("tavik-aaaaaa"));
    QVERIFY(f.start());
    f.device.emitStatus(connectedAs("tavik-aaaaaa"));
    QTRY_COMPARE(f->status().conn, ConnState::connected);

    // The same id again: no store write, no refetch.
    QSignalSpy writes(&f.prefs.prefs(), &tavik::Preferences::changed);
    // The battery value is a marker: once it appears in the controller's status, this report has
    // been handled and the absence of a write means something.
    f.device.emitStatus(connectedAs("tavik-aaaaaa").copyWith({.battery = 5}));
    QTRY_COMPARE(f->status().battery, qint64(5));
    // The signal carries the changed key as its argument, so this looks for an entry with exactly
    // that key.
    QVERIFY(!writes.contains(QVariantList{kRobotKey}));

    // Another robot reports itself on the open link.
    f.device.emitStatus(connectedAs("tavik-bbbbbb"));
    QTRY_COMPARE(f->robotId(), s("tavik-bbbbbb"));
    QCOMPARE(f.prefs->string(kRobotKey), std::optional<QString>(s("tavik-bbbbbb")));
    // Lets every request already on its way arrive, so that a second fetch would be counted below.
    QVERIFY(settle(f));
    // The link stayed connected throughout, so these fetches come from the new id and not from a
    // new connection.
    QCOMPARE(countTo(f, "GET", "/gcal/agenda", "tavik-bbbbbb"), 1);
    QCOMPARE(countTo(f, "GET", "/reminders", "tavik-bbbbbb"), 1);
    QCOMPARE(countTo(f, "GET", "/device/config", "tavik-bbbbbb"), 1);

    // A status without a device id keeps the robot id.
    f.device.emitStatus(DeviceStatus{.conn = ConnState::connected, .battery = 7});
    // The empty device id of this status must not be taken for a new robot and erase the stored
    // one.
    QTRY_COMPARE(f->status().battery, qint64(7));
    QCOMPARE(f->robotId(), s("tavik-bbbbbb"));
}

// Becoming connected sends the settings to the robot and fetches its agenda and reminders. Further
// statuses on the same connection must not repeat this.
void TestTavikController::newConnectionOnlyOnce()
{
    ControllerFixture f;
    f.prefs->setString(kRobotKey, s("tavik-aaaaaa"));
    // The opposite of the default, so the value passed to the link below must come from the
    // preference.
    f.prefs->setFlag(s("proactivity.enabled"), false);
    QVERIFY(f.start());

    f.device.emitStatus(connectedAs("tavik-aaaaaa"));
    QTRY_COMPARE(f.device.settingsSent.size(), 1);
    QCOMPARE(f.device.proactiveEnabled, QList<bool>{false});
    // The link gets the complete settings as the controller holds them, not just the flag.
    QCOMPARE(f.device.settingsSent.first(), f->proactivity());

    // Still connected: not a new connection.
    f.device.emitStatus(connectedAs("tavik-aaaaaa").copyWith({.battery = 9}));
    QTRY_COMPARE(f->status().battery, qint64(9));
    QCOMPARE(f.device.settingsSent.size(), 1);
    // The fetches are separate from the settings sent to the link, so they need a wait of their
    // own before being counted.
    QVERIFY(settle(f));
    QCOMPARE(countTo(f, "GET", "/gcal/agenda"), 1);
    QCOMPARE(countTo(f, "GET", "/reminders"), 1);

    // connect() reports connecting; the next connected status is a new connection again.
    f->connect();
    // The controller has to see this state before the next report. Otherwise it would go from
    // connected to connected, which is not a new connection.
    QTRY_COMPARE(f->status().conn, ConnState::connecting);
    f.device.emitStatus(connectedAs("tavik-aaaaaa"));
    QTRY_COMPARE(f.device.settingsSent.size(), 2);
    QTRY_COMPARE(countTo(f, "GET", "/gcal/agenda"), 2);
    QTRY_COMPARE(countTo(f, "GET", "/reminders"), 2);
    QCOMPARE(countTo(f, "GET", "/device/config"), 1);  // only the one at load
}

// Each row gives the raw cue in the robot's status, the index expected afterwards, and whether the
// preference is written. The controller starts from the default, 2.
void TestTavikController::nudgeFromTheRobot_data()
{
    QTest::addColumn<std::optional<qint64>>("reported");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("written");

    QTest::newRow("none reported") << std::optional<qint64>() << 2 << false;
    // An equal cue is not a change, so nothing is written.
    QTest::newRow("same cue") << std::optional<qint64>(2) << 2 << false;
    QTest::newRow("off") << std::optional<qint64>(0) << 0 << true;
    QTest::newRow("oye") << std::optional<qint64>(3) << 3 << true;
    // The clamped value is what counts and what is stored: 12 becomes 3.
    QTest::newRow("above clamps") << std::optional<qint64>(12) << 3 << true;
    // In the same way, -4 becomes 0.
    QTest::newRow("below clamps") << std::optional<qint64>(-4) << 0 << true;
}

// The robot's own cue wins over the one the controller loaded.
void TestTavikController::nudgeFromTheRobot()
{
    QFETCH(std::optional<qint64>, reported);
    QFETCH(int, expected);
    QFETCH(bool, written);

    ControllerFixture f;
    QVERIFY(f.start());
    QSignalSpy writes(&f.prefs.prefs(), &tavik::Preferences::changed);
    f.device.emitStatus(connectedAs("tavik-aaaaaa").copyWith({.rawNudge = reported}));
    // Sending the settings is part of handling a new connection, so this also marks the status as
    // handled.
    QTRY_COMPARE(f.device.settingsSent.size(), 1);

    QCOMPARE(tavik::nudgeCueIndex(f->proactivity().nudgeCue), expected);
    // The settings sent for this very status already hold the robot's cue. Taken over any later,
    // the old cue would go back to the robot and undo its choice.
    QCOMPARE(tavik::nudgeCueIndex(f.device.settingsSent.first().nudgeCue), expected);
    QCOMPARE(writes.contains(QVariantList{s("proactivity.nudge_cue")}), written);
    if (written)
        QCOMPARE(f.prefs->integer(s("proactivity.nudge_cue")), std::optional<qint64>(expected));
}

// When a connected robot's principal flag disagrees with the preference, the controller sends one
// command to correct it. It sends no more until the robot has agreed in between.
void TestTavikController::principalCorrection()
{
    ControllerFixture f;
    QVERIFY(f.start());
    const Json off = {{"cmd", "principal"}, {"v", 0}};

    // No "principalId": the robot is not the principal one, yet it says it is.
    f.device.emitStatus(connectedAs("tavik-aaaaaa").copyWith({.principal = true}));
    QTRY_COMPARE(f.device.commandsNamed("principal").size(), 1);
    QCOMPARE(dump(f.device.commandsNamed("principal").first()), dump(off));
    QTRY_COMPARE(f.device.refreshCount, 1);  // the setting's refresh, after the wait

    // It keeps saying so: no second correction.
    f.device.emitStatus(connectedAs("tavik-aaaaaa").copyWith({.battery = 1, .principal = true}));
    QTRY_COMPARE(f->status().battery, qint64(1));
    // The correction already sent is still awaiting its effect; repeating it for each status would
    // flood the robot.
    QCOMPARE(f.device.commandsNamed("principal").size(), 1);

    // A status that agrees ends the correction; a later disagreement sends it again.
    f.device.emitStatus(connectedAs("tavik-aaaaaa").copyWith({.battery = 2, .principal = false}));
    // The agreeing status has to be handled before the next one is emitted, since it is what
    // permits a new correction.
    QTRY_COMPARE(f->status().battery, qint64(2));
    f.device.emitStatus(connectedAs("tavik-aaaaaa").copyWith({.battery = 3, .principal = true}));
    QTRY_COMPARE(f.device.commandsNamed("principal").size(), 2);

    // Not connected: no correction at all.
    f.device.emitStatus(DeviceStatus{.conn = ConnState::connecting, .deviceId = s("tavik-bbbbbb"), .principal = true});
    QTRY_COMPARE(f->status().conn, ConnState::connecting);
    // The count stays at two, although this status also claims to be the principal robot.
    QCOMPARE(f.device.commandsNamed("principal").size(), 2);
}

// The opposite direction: the preference names this robot, and its status does not say that it is
// the principal one.
void TestTavikController::principalFromPreference()
{
    ControllerFixture f;
    f.prefs->setString(s("principalId"), s("tavik-aaaaaa"));
    QVERIFY(f.start());
    f.device.emitStatus(connectedAs("tavik-aaaaaa"));
    // The status leaves the flag at its default, which disagrees with the preference, so a
    // correction with the value 1 goes out.
    QTRY_COMPARE(f.device.commandsNamed("principal").size(), 1);
    QCOMPARE(dump(f.device.commandsNamed("principal").first()), QByteArray(R"({"cmd":"principal","v":1})"));
    // Another robot that says it is not principal agrees.
    f.device.emitStatus(connectedAs("tavik-bbbbbb"));
    // Waits until the second robot's status is handled; before that, the unchanged count would
    // prove nothing.
    QTRY_COMPARE(f->status().deviceId, s("tavik-bbbbbb"));
    QCOMPARE(f.device.commandsNamed("principal").size(), 1);
}

// `connect()` goes to the link at once, while its outcome arrives later as a status.
void TestTavikController::connectStartsTheLink()
{
    ControllerFixture f(s("tavik-0a1b2c"));
    QVERIFY(f.start());
    bool done = false;
    f->connect(f.controller.get(), [&] { done = true; });
    // Checked with no wait in between: the call reaches the link before `connect()` returns.
    QCOMPARE(f.device.connectCount, 1);
    // This start comes from loading; `connect()` does not add another one with an id.
    QCOMPARE(f.device.linkStarts(), QStringList{s("tavik-0a1b2c")});
    QTRY_VERIFY(done);
    QTRY_COMPARE(f->status().conn, ConnState::connecting);
}

// `ajuste` sends its command at once, waits, asks the link for a refresh and then calls back.
// `testCmd` passes a command on and does nothing more.
void TestTavikController::ajusteWaitsThenRefreshes()
{
    ControllerFixture f;
    // Long enough to measure, and set before the controller is started.
    f.timing.ajusteWait = 150ms;
    QVERIFY(f.start());

    const Json cmd = {{"cmd", "vol"}, {"v", 40}};
    f->testCmd(Json{{"cmd", "ping"}});
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    f->ajuste(cmd, f.controller.get(), [&] { done = true; });
    // Both commands are already with the link, in the order of the calls; the wait comes after
    // sending, not before.
    QCOMPARE(f.device.commands.size(), 2);
    QCOMPARE(dump(f.device.commands.at(0)), QByteArray(R"({"cmd":"ping"})"));
    QCOMPARE(dump(f.device.commands.at(1)), QByteArray(R"({"cmd":"vol","v":40})"));
    QCOMPARE(f.device.refreshCount, 0);
    QTRY_VERIFY(done);
    // Ten milliseconds less than the wait, to leave room for the tolerance of timers.
    QVERIFY(clock.elapsed() >= 140);
    // One refresh for two commands: the ping did not ask for any.
    QCOMPARE(f.device.refreshCount, 1);

    // A caller that went away is not called back; the refresh still happens.
    auto *gone = new QObject;
    bool called = false;
    f->ajuste(cmd, gone, [&] { called = true; });
    // Deleted while the wait is still running, so the context is gone when the callback would be
    // due.
    delete gone;
    QTRY_COMPARE(f.device.refreshCount, 2);
    QVERIFY(!called);
}

// After `dispose()` neither a setter nor a status from the link may notify listeners or change the
// status.
void TestTavikController::disposeEndsEverything()
{
    ControllerFixture f;
    QVERIFY(f.start());
    // Attached before `dispose()`, so a notification from the disposal itself would be counted
    // too.
    QSignalSpy notified(f.controller.get(), &TavikController::changed);
    f->dispose();
    QCOMPARE(f.device.disposeCount, 1);
    QVERIFY(f.device.status().isClosed());

    f->setCountry(s("mexico"));
    f.device.emitStatus(connectedAs("tavik-aaaaaa"));
    // Runs the event loop for a while, so that a late notification would have time to show up.
    QVERIFY(settle(f));
    QCOMPARE(notified.size(), 0);
    QCOMPARE(f->status().deviceId, QString());
}

// A main function with an event loop but no GUI, which the timers and the network need. The
// include after it brings in the generated code for the `Q_OBJECT` class declared in this file.
QTEST_GUILESS_MAIN(TestTavikController)
#include "test_tavik_controller.moc"
