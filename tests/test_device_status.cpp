// The robot status snapshot: how compact status objects merge over the previous snapshot, the
// field defaults, copyWith, and when a connected snapshot counts as stale.

#include "models/device_status.h"
#include "utils/clock.h"
#include "utils/json.h"

#include <QTest>

#include <limits>

using tavik::ConnState;
using tavik::DeviceStatus;
using tavik::Json;
using tavik::Mood;
using tavik::TavikNeeds;

// Lets whole snapshots travel through QVariant, which QTest::addColumn<DeviceStatus> and QFETCH
// use for the rows of merge. The macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(tavik::DeviceStatus)

namespace {

// The quotes keep an optional that holds an empty text, printed as "", apart from one that holds
// nothing, printed as none. The row "plant empty sets empty" depends on that difference.
QString opt(const std::optional<QString> &v)
{
    return v ? QStringLiteral("\"%1\"").arg(*v) : QStringLiteral("none");
}
QString opt(const std::optional<bool> &v)
{
    return v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("none");
}
QString opt(const std::optional<qint64> &v)
{
    return v ? QString::number(*v) : QStringLiteral("none");
}

// Every field as "name=value", in the model's order, so that a failed comparison names the
// fields that differ.
QStringList lines(const DeviceStatus &s)
{
    // The number helper takes qint64 because ram can hold the largest qint64; narrower integer
    // fields widen without loss.
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto n = [](qint64 v) { return QString::number(v); };
    const auto t = [](const QString &v) { return QStringLiteral("\"%1\"").arg(v); };
    // The list is positional: differences pairs two of these lists by index, so the order and the
    // number of entries must not depend on the values. The needs print with six significant
    // digits. reportedAt carries its time spec after a slash, so epochSecs(5000) gives "5000/0";
    // two QDateTime values for the same instant compare equal even when one is UTC and the other
    // local.
    return {
        QStringLiteral("conn=") + tavik::toText(s.conn),
        QStringLiteral("battery=") + n(s.battery),
        QStringLiteral("charging=") + b(s.charging),
        QStringLiteral("rssi=") + n(s.rssi),
        QStringLiteral("firmware=") + t(s.firmware),
        QStringLiteral("updateAvailable=") + opt(s.updateAvailable),
        QStringLiteral("otaRunning=") + b(s.otaRunning),
        QStringLiteral("otaProgress=") + n(s.otaProgress),
        QStringLiteral("name=") + t(s.name),
        QStringLiteral("owner=") + t(s.owner),
        QStringLiteral("configured=") + opt(s.configured),
        QStringLiteral("mood=") + tavik::toText(s.mood),
        QStringLiteral("usbPowered=") + b(s.usbPowered),
        QStringLiteral("wifiConnected=") + b(s.wifiConnected),
        QStringLiteral("wifiRssi=") + n(s.wifiRssi),
        QStringLiteral("place=") + t(s.place),
        QStringLiteral("atHome=") + b(s.atHome),
        QStringLiteral("needs=%1/%2/%3/%4/%5")
            .arg(s.needs.descanso)
            .arg(s.needs.diversion)
            .arg(s.needs.social)
            .arg(s.needs.calma)
            .arg(s.needs.quinto),
        QStringLiteral("deviceId=") + t(s.deviceId),
        QStringLiteral("volume=") + n(s.volume),
        QStringLiteral("brightness=") + n(s.brightness),
        QStringLiteral("brightBoost=") + b(s.brightBoost),
        QStringLiteral("shadesRgb=") + n(s.shadesRgb),
        QStringLiteral("shadesOp=") + n(s.shadesOp),
        QStringLiteral("eqGraves=") + n(s.eqGraves),
        QStringLiteral("eqMedios=") + n(s.eqMedios),
        QStringLiteral("eqAgudos=") + n(s.eqAgudos),
        QStringLiteral("eqGain=") + n(s.eqGain),
        QStringLiteral("eqPreset=") + n(s.eqPreset),
        QStringLiteral("eqBoost=") + b(s.eqBoost),
        QStringLiteral("vozTono=") + n(s.vozTono),
        QStringLiteral("nino=") + opt(s.nino),
        QStringLiteral("color=") + t(s.color),
        QStringLiteral("ram=") + n(s.ram),
        QStringLiteral("uptime=") + n(s.uptime),
        QStringLiteral("rawPersonality=") + opt(s.rawPersonality),
        QStringLiteral("rawPlant=") + opt(s.rawPlant),
        QStringLiteral("rawNudge=") + opt(s.rawNudge),
        QStringLiteral("rawTono=") + opt(s.rawTono),
        QStringLiteral("wakeAlways=") + b(s.wakeAlways),
        QStringLiteral("principal=") + b(s.principal),
        QStringLiteral("vecinos=") + b(s.vecinos),
        QStringLiteral("subtitles=") + b(s.subtitles),
        QStringLiteral("gestoShadow=") + b(s.gestoShadow),
        QStringLiteral("ancsReady=") + b(s.ancsReady),
        QStringLiteral("reportedAt=")
            + (s.reportedAt ? QString::number(s.reportedAt->toSecsSinceEpoch()) + QLatin1Char('/')
                                  + QString::number(int(s.reportedAt->timeSpec()))
                            : QStringLiteral("none")),
        QStringLiteral("durmiendo=") + b(s.durmiendo),
        QStringLiteral("proximoReporteS=") + n(s.proximoReporteS),
        QStringLiteral("remoto=") + b(s.remoto),
    };
}

// Returns an empty text when the snapshots print alike. Otherwise it joins the differing entries,
// for example "got battery=12, expected battery=70; got charging=false, expected charging=true".
QString differences(const DeviceStatus &actual, const DeviceStatus &expected)
{
    const QStringList a = lines(actual);
    const QStringList e = lines(expected);
    QStringList out;
    // One index serves both lists because lines returns the same number of entries for any
    // snapshot.
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != e[i])
            out.append(QStringLiteral("got %1, expected %2").arg(a[i], e[i]));
    return out.join(QStringLiteral("; "));
}

// A macro rather than a function, because QVERIFY returns from the function it stands in and must
// end the calling test. The text comparison runs first to name the fields; operator== then covers
// what the text rounds away, such as late decimals of the needs or milliseconds of the report
// time. The arguments are evaluated twice, so they must be free of side effects.
#define COMPARE_STATUS(actual, expected)                                                        \
    do {                                                                                        \
        const QString diff_ = differences((actual), (expected));                                \
        QVERIFY2(diff_.isEmpty(), qPrintable(diff_));                                           \
        QVERIFY((actual) == (expected));                                                        \
    } while (false)

// Without a zone argument Qt builds a local-time value, the same spec that merge demands of a
// merged report time.
QDateTime epochSecs(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs);
}

// A snapshot far from the defaults, so that kept and replaced fields are told apart.
DeviceStatus rich()
{
    // Designated initializers must follow the declaration order of the model, and the fields left
    // out keep their defaults. The state is connecting, so a merge that forgot to set connected
    // would show up in the rows based on this snapshot.
    return DeviceStatus{
        .conn = ConnState::connecting,
        .battery = 70,
        .charging = true,
        .rssi = -40,
        .firmware = QStringLiteral("1.2"),
        .updateAvailable = QStringLiteral("2.0"),
        .name = QStringLiteral("Luna"),
        .owner = QStringLiteral("Ana"),
        .configured = true,
        .mood = Mood::happy,
        .needs = TavikNeeds{0.5, 0.4, 0.3, 0.2, 0.1},
        .deviceId = QStringLiteral("TAV-1"),
        .volume = 33,
        .nino = true,
        .color = QStringLiteral("azul"),
        .rawPlant = QStringLiteral("cactus"),
        .reportedAt = epochSecs(5000),
        .remoto = true,
    };
}

Json parse(const char *text)
{
    return Json::parse(text);
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and reads its columns with QFETCH.
class TestDeviceStatus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each row and each test function, also when a failed check has returned early, so
    // the clock set by staleness or antiguedadFollowsTheClock does not leak into the next test.
    void cleanup() { tavik::Clock::setCurrent(nullptr); }
    void defaults();
    void merge_data();
    void merge();
    void mergeReadsEveryKey();
    void wrongTypeFailsWholeMerge_data();
    void wrongTypeFailsWholeMerge();
    void copyWith();
    void enumTextForms();
    void staleness_data();
    void staleness();
    void antiguedadFollowsTheClock();

private:
    // One test object serves the whole run, so time advanced in one test stays advanced. The tests
    // therefore derive their times from now() instead of relying on the starting second.
    tavik::ManualClock m_clock{epochSecs(1'700'000'000)};
};

void TestDeviceStatus::defaults()
{
    const DeviceStatus s;
    QCOMPARE(s.conn, ConnState::disconnected);
    QCOMPARE(s.firmware, QStringLiteral("—"));
    QCOMPARE(s.name, QStringLiteral("Tavik"));
    QCOMPARE(s.color, QStringLiteral("negro"));
    // lines prints this field in decimal, so a mismatch would show this colour as 2730978.
    QCOMPARE(s.shadesRgb, 0x29ABE2);
    QCOMPARE(s.shadesOp, 87);
    QCOMPARE(s.volume, 80);
    QCOMPARE(s.brightness, 80);
    QCOMPARE(s.rssi, -100);
    QCOMPARE(s.wifiRssi, -100);
    QVERIFY(s.subtitles);
    QVERIFY(s.ancsReady);
    // Empty optionals tell "never reported" from a reported false or an empty text; the merge row
    // "cfg 0 sets false from none" relies on that.
    QVERIFY(!s.configured && !s.nino && !s.updateAvailable && !s.reportedAt);
    QVERIFY(!s.rawPersonality && !s.rawPlant && !s.rawNudge && !s.rawTono);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    // The fifth default, -1.0, lies outside the 0 to 1 range that the clamping rows of merge end
    // up in.
    QCOMPARE(s.needs, (TavikNeeds{0.85, 0.15, 0.2, 0.05, -1.0}));
    QCOMPARE(s.mood, Mood::neutral);
}

// Rows starting from the defaults show what a key sets; rows starting from rich() show what is
// kept or cleared, since its values differ from the defaults there.
void TestDeviceStatus::merge_data()
{
    QTest::addColumn<DeviceStatus>("previous");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<DeviceStatus>("expected");

    const DeviceStatus def;
    const DeviceStatus r = rich();
    // Takes the changes by value so it can add the connected state, which a successful merge sets
    // whatever the object contains. The expected snapshots go through copyWith, so a fault in
    // copyWith would also show up in these rows.
    const auto connected = [](const DeviceStatus &s, tavik::DeviceStatusChanges c) {
        c.conn = ConnState::connected;
        return s.copyWith(c);
    };

    // Whole numbers: truncated toward zero, saturated, null keeps.
    QTest::newRow("batt truncated") << def << QByteArray(R"({"batt": 55.9})") << connected(def, {.battery = 55});
    // Rounding down would give -62; cutting the fraction gives -61.
    QTest::newRow("negative truncated toward zero")
        << def << QByteArray(R"({"wrssi": -61.8})") << connected(def, {.wifiRssi = -61});
    // 1e30 is far above the largest qint64, about 9.22e18. Converting such a double with a plain
    // cast is undefined behaviour, so the limit has to be applied before the cast.
    QTest::newRow("huge saturates") << def << QByteArray(R"({"ram": 1e30})")
                                    << connected(def, {.ram = std::numeric_limits<qint64>::max()});
    // The previous battery of 70 and volume of 33 survive.
    QTest::newRow("null keeps") << r << QByteArray(R"({"batt": null, "vol": null})") << connected(r, {});
    QTest::newRow("empty object only connects") << r << QByteArray("{}") << connected(r, {});
    // The signal strength key is "wrssi", which fills wifiRssi. A key spelled like the field rssi
    // is not read, so the previous -40 stays.
    QTest::newRow("unknown keys ignored") << r << QByteArray(R"({"zzz": [1], "rssi": -1, "remoto": true})")
                                          << connected(r, {});

    // Flags: true or exactly 1.
    QTest::newRow("chg 1") << def << QByteArray(R"({"chg": 1})") << connected(def, {.charging = true});
    QTest::newRow("chg 1.0") << def << QByteArray(R"({"chg": 1.0})") << connected(def, {.charging = true});
    QTest::newRow("chg true") << def << QByteArray(R"({"chg": true})") << connected(def, {.charging = true});
    // A flag takes a text without an error and reads it as false. Number fields are stricter:
    // "vol": "80" makes the whole merge throw in wrongTypeFailsWholeMerge.
    QTest::newRow("chg text true clears") << r << QByteArray(R"({"chg": "true"})") << connected(r, {.charging = false});
    // Null means false for a flag that is present, while for numbers and for texts such as "name"
    // it keeps the previous value.
    QTest::newRow("chg null clears") << r << QByteArray(R"({"chg": null})") << connected(r, {.charging = false});
    QTest::newRow("chg 2 clears") << r << QByteArray(R"({"chg": 2})") << connected(r, {.charging = false});
    // The battery sent equals the previous one, so the row isolates the missing flag: charging
    // stays true.
    QTest::newRow("chg absent keeps") << r << QByteArray(R"({"batt": 70})") << connected(r, {});
    QTest::newRow("cfg 0 sets false from none")
        << def << QByteArray(R"({"cfg": 0})") << connected(def, {.configured = false});
    // These two flags start out true, so only a false can prove that the keys are read.
    QTest::newRow("subs false, ancs 0") << def << QByteArray(R"({"subs": false, "ancs": 0})")
                                        << connected(def, {.subtitles = false, .ancsReady = false});

    // Mood.
    QTest::newRow("mood 9 keeps") << r << QByteArray(R"({"mood": 9})") << connected(r, {});
    QTest::newRow("mood -1 keeps") << r << QByteArray(R"({"mood": -1})") << connected(r, {});
    QTest::newRow("mood null keeps") << r << QByteArray(R"({"mood": null})") << connected(r, {});
    // The fraction is cut before the mood is looked up, so 5.7 becomes index 5. The rows around it
    // show 0 and 8 accepted, and -1 and 9 ignored without an error.
    QTest::newRow("mood 5.7 sleepy") << r << QByteArray(R"({"mood": 5.7})") << connected(r, {.mood = Mood::sleepy});
    QTest::newRow("mood 0 neutral") << r << QByteArray(R"({"mood": 0})") << connected(r, {.mood = Mood::neutral});
    QTest::newRow("mood 8 content") << r << QByteArray(R"({"mood": 8})") << connected(r, {.mood = Mood::content});

    // Needs: only built when "e" is there.
    QTest::newRow("b alone keeps needs") << r << QByteArray(R"({"b": 0.9, "s": 0.9})") << connected(r, {});
    // A null "e" counts as a missing one, so the "b" beside it is ignored too.
    QTest::newRow("e null keeps needs") << r << QByteArray(R"({"e": null, "b": 0.9})") << connected(r, {});
    // 2 is limited to 1.0 and "b" is taken as given; the other three come from the previous 0.3,
    // 0.2 and 0.1.
    QTest::newRow("e clamped, b given, rest previous")
        << r << QByteArray(R"({"e": 2, "b": 0.5})") << connected(r, {.needs = TavikNeeds{1.0, 0.5, 0.3, 0.2, 0.1}});
    // The keys e, b, s, x, v fill the five needs in declaration order. Here -0.3 rises to 0.0 and
    // 1.5 falls to 1.0.
    QTest::newRow("all five, clamped below")
        << def << QByteArray(R"({"e": -0.3, "b": 0.25, "s": 0.75, "x": 1.5, "v": 0.4})")
        << connected(def, {.needs = TavikNeeds{0.0, 0.25, 0.75, 1.0, 0.4}});
    QTest::newRow("e with null b keeps previous b")
        << r << QByteArray(R"({"e": 0.6, "b": null})") << connected(r, {.needs = TavikNeeds{0.6, 0.4, 0.3, 0.2, 0.1}});

    // "ota".
    QTest::newRow("ota empty clears") << r << QByteArray(R"({"ota": ""})") << [&] {
        DeviceStatus s = connected(r, {});
        s.updateAvailable.reset();
        return s;
    }();
    // The expected value is reset by hand because copyWith treats an empty optional as "not given"
    // and would leave "2.0" in place.
    QTest::newRow("ota null clears") << r << QByteArray(R"({"ota": null})") << [&] {
        DeviceStatus s = connected(r, {});
        s.updateAvailable.reset();
        return s;
    }();
    QTest::newRow("ota version sets") << def << QByteArray(R"({"ota": "2.1.0"})")
                                      << connected(def, {.updateAvailable = QStringLiteral("2.1.0")});
    // A missing "ota" differs from a null one: the known update "2.0" stays while the firmware
    // changes.
    QTest::newRow("ota absent keeps") << r << QByteArray(R"({"fw": "1.3"})")
                                      << connected(r, {.firmware = QStringLiteral("1.3")});

    // Texts: "dev" and "color" only when not empty; the others take the empty text too.
    QTest::newRow("dev empty keeps") << r << QByteArray(R"({"dev": ""})") << connected(r, {});
    QTest::newRow("dev null keeps") << r << QByteArray(R"({"dev": null})") << connected(r, {});
    QTest::newRow("dev sets") << r << QByteArray(R"({"dev": "TAV-2"})")
                              << connected(r, {.deviceId = QStringLiteral("TAV-2")});
    QTest::newRow("color empty keeps") << r << QByteArray(R"({"color": ""})") << connected(r, {});
    // An empty name is a real value here and replaces "Luna". The expected QString() is a null
    // string, which Qt compares equal to an empty one.
    QTest::newRow("name empty sets empty") << r << QByteArray(R"({"name": ""})")
                                           << connected(r, {.name = QString()});
    QTest::newRow("name null keeps") << r << QByteArray(R"({"name": null})") << connected(r, {});
    // The result is an optional holding an empty text, not an empty optional.
    QTest::newRow("plant empty sets empty") << r << QByteArray(R"({"plant": ""})")
                                            << connected(r, {.rawPlant = QString()});

    // "updated_at": seconds after the epoch, local time.
    QTest::newRow("updated_at truncated") << def << QByteArray(R"({"updated_at": 1000.9})")
                                          << connected(def, {.reportedAt = epochSecs(1000)});
    // The report time is lenient about its type: a text or a boolean leaves the previous time in
    // place instead of failing the merge, and true is not read as second 1.
    QTest::newRow("updated_at text keeps") << r << QByteArray(R"({"updated_at": "1000"})") << connected(r, {});
    QTest::newRow("updated_at true keeps") << r << QByteArray(R"({"updated_at": true})") << connected(r, {});
    QTest::newRow("updated_at null keeps") << r << QByteArray(R"({"updated_at": null})") << connected(r, {});
}

void TestDeviceStatus::merge()
{
    QFETCH(DeviceStatus, previous);
    QFETCH(QByteArray, json);
    QFETCH(DeviceStatus, expected);
    const DeviceStatus merged = DeviceStatus::fromJson(Json::parse(json.constData()), previous);
    COMPARE_STATUS(merged, expected);
    if (merged.reportedAt)
        QCOMPARE(merged.reportedAt->timeSpec(), Qt::LocalTime);
}

// One object with every compact key, each with its own value: every key lands in its field.
void TestDeviceStatus::mergeReadsEveryKey()
{
    // Flags are sent as the opposite of their default, so "subs" and "ancs" go out false and the
    // others true. A flag key that was not read would leave its field at the default and fail the
    // comparison.
    const Json all = parse(R"({
        "batt": 41, "chg": 1, "fw": "3.1", "ota": "3.2", "ota_run": true, "ota_pct": 12,
        "name": "Kiko", "owner": "Eva", "cfg": true, "mood": 7, "usb": 1, "wifi": true,
        "wrssi": -55, "place": "Casa", "home": 1,
        "e": 0.11, "b": 0.22, "s": 0.33, "x": 0.44, "v": 0.55,
        "dev": "TAV-9", "vol": 21, "bright": 22, "br_bo": 1, "sh_rgb": 123456, "sh_op": 23,
        "eq_gr": -3, "eq_md": 4, "eq_ag": 5, "eq_gn": 6, "eq_pr": 7, "eq_bo": 1, "vt": -2,
        "nino": 1, "color": "rosa", "ram": 99999, "up": 3600, "pers": 2, "plant": "helecho",
        "nudge": 3, "tono": 4, "wake_always": 1, "pri": 1, "vec": 1, "subs": 0,
        "gesto_shadow": 1, "ancs": false, "updated_at": 1700000000, "slp": 1, "next": 900
    })");
    // rssi and remoto are left at their defaults, since this object has no key for them. The mood
    // index 7 maps to cry.
    const DeviceStatus expected{
        .conn = ConnState::connected,
        .battery = 41,
        .charging = true,
        .firmware = QStringLiteral("3.1"),
        .updateAvailable = QStringLiteral("3.2"),
        .otaRunning = true,
        .otaProgress = 12,
        .name = QStringLiteral("Kiko"),
        .owner = QStringLiteral("Eva"),
        .configured = true,
        .mood = Mood::cry,
        .usbPowered = true,
        .wifiConnected = true,
        .wifiRssi = -55,
        .place = QStringLiteral("Casa"),
        .atHome = true,
        .needs = TavikNeeds{0.11, 0.22, 0.33, 0.44, 0.55},
        .deviceId = QStringLiteral("TAV-9"),
        .volume = 21,
        .brightness = 22,
        .brightBoost = true,
        .shadesRgb = 123456,
        .shadesOp = 23,
        .eqGraves = -3,
        .eqMedios = 4,
        .eqAgudos = 5,
        .eqGain = 6,
        .eqPreset = 7,
        .eqBoost = true,
        .vozTono = -2,
        .nino = true,
        .color = QStringLiteral("rosa"),
        .ram = 99999,
        .uptime = 3600,
        .rawPersonality = 2,
        .rawPlant = QStringLiteral("helecho"),
        .rawNudge = 3,
        .rawTono = 4,
        .wakeAlways = true,
        .principal = true,
        .vecinos = true,
        .subtitles = false,
        .gestoShadow = true,
        .ancsReady = false,
        .reportedAt = epochSecs(1700000000),
        .durmiendo = true,
        .proximoReporteS = 900,
    };
    COMPARE_STATUS(DeviceStatus::fromJson(all, DeviceStatus{}), expected);
}

// Each row pairs one badly typed value with a good battery value, to show that the good one does
// not lead to a partly merged result: the call throws and returns no snapshot.
void TestDeviceStatus::wrongTypeFailsWholeMerge_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("vol text") << QByteArray(R"({"batt": 10, "vol": "80"})");
    QTest::newRow("up bool") << QByteArray(R"({"batt": 10, "up": true})");
    QTest::newRow("name number") << QByteArray(R"({"batt": 10, "name": 5})");
    QTest::newRow("dev number") << QByteArray(R"({"batt": 10, "dev": 5})");
    QTest::newRow("color list") << QByteArray(R"({"batt": 10, "color": []})");
    QTest::newRow("mood text") << QByteArray(R"({"batt": 10, "mood": "happy"})");
    QTest::newRow("e text") << QByteArray(R"({"batt": 10, "e": "0.5"})");
    // Once "e" is present, the other needs are type-checked as well.
    QTest::newRow("b text with e") << QByteArray(R"({"batt": 10, "e": 0.5, "b": "x"})");
    QTest::newRow("ota number") << QByteArray(R"({"batt": 10, "ota": 2})");
    QTest::newRow("not an object") << QByteArray(R"([{"batt": 10}])");
}

void TestDeviceStatus::wrongTypeFailsWholeMerge()
{
    QFETCH(QByteArray, json);
    // Json::parse runs inside the checked expression too. The rows are well-formed JSON, so the
    // exception has to come from the merge. An exception of an unrelated type would fail the
    // check.
    QVERIFY_THROWS_EXCEPTION(tavik::ReadError, DeviceStatus::fromJson(Json::parse(json.constData()), rich()));
}

void TestDeviceStatus::copyWith()
{
    const DeviceStatus r = rich();
    // Unset fields keep their value; none cannot be written through copyWith.
    COMPARE_STATUS(r.copyWith({}), r);
    // An empty optional in the changes means "leave alone", so the version and the configured flag
    // keep their values. Removing the version takes clearUpdate.
    const DeviceStatus c = r.copyWith({.battery = 12, .updateAvailable = std::nullopt, .configured = std::nullopt});
    QCOMPARE(c.battery, 12);
    QCOMPARE(c.updateAvailable, std::optional<QString>(QStringLiteral("2.0")));
    QCOMPARE(c.configured, std::optional<bool>(true));
    // clearUpdate wins over a given version.
    QVERIFY(!r.copyWith({.updateAvailable = QStringLiteral("9"), .clearUpdate = true}).updateAvailable);
    QCOMPARE(r.battery, 70);  // the original is untouched
}

// The text form carries the type name as a prefix. lines prints conn and mood through the same
// function.
void TestDeviceStatus::enumTextForms()
{
    QCOMPARE(tavik::toText(Mood::sleepy), QStringLiteral("Mood.sleepy"));
    QCOMPARE(tavik::toText(Mood::content), QStringLiteral("Mood.content"));
    QCOMPARE(tavik::toText(ConnState::scanning), QStringLiteral("ConnState.scanning"));
}

// margenS is the expected margin in seconds, with -1 for "do not compare it". The age is in
// milliseconds, so a row can sit exactly on the limit or one millisecond past it.
void TestDeviceStatus::staleness_data()
{
    QTest::addColumn<ConnState>("conn");
    QTest::addColumn<qint64>("proximo");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<qint64>("margenS");
    QTest::addColumn<bool>("stale");

    const auto c = ConnState::connected;
    // The limit itself still counts as fresh: 2,400,000 ms is not stale, while the next row, at
    // 2,400,001 ms, is.
    QTest::newRow("no next, at 2400 s") << c << qint64(0) << true << qint64(2400000) << qint64(2400) << false;
    QTest::newRow("no next, just past 2400 s") << c << qint64(0) << true << qint64(2400001) << qint64(2400) << true;
    QTest::newRow("negative next as none") << c << qint64(-5) << true << qint64(2401000) << qint64(2400) << true;
    // An announced next report can widen the margin: 1500 s gives 3060 s. Announcements of 600 s
    // or 1 s in the rows below stay at the floor of 2400 s.
    QTest::newRow("next 1500, at 3060 s") << c << qint64(1500) << true << qint64(3060000) << qint64(3060) << false;
    QTest::newRow("next 1500, past 3060 s") << c << qint64(1500) << true << qint64(3061000) << qint64(3060) << true;
    QTest::newRow("next 600, at 2400 s") << c << qint64(600) << true << qint64(2400000) << qint64(2400) << false;
    QTest::newRow("next 600, past 2400 s") << c << qint64(600) << true << qint64(2401000) << qint64(2400) << true;
    QTest::newRow("next 1, floor") << c << qint64(1) << true << qint64(2400000) << qint64(2400) << false;
    // The age is about 95 years, yet the margin from the largest qint64 must still exceed it. If
    // the arithmetic wrapped around, the margin could turn small or negative and the row would
    // come out stale.
    QTest::newRow("huge next never overflows")
        << c << std::numeric_limits<qint64>::max() << true << qint64(3'000'000'000'000) << qint64(-1) << false;
    // A report 5 seconds ahead of the clock has a negative age, which is never past the margin.
    QTest::newRow("report in the future") << c << qint64(0) << true << qint64(-5000) << qint64(2400) << false;
    // The age of 99,999 s is far beyond the 2400 s margin, so the connection state alone keeps
    // this from being stale.
    QTest::newRow("disconnected never stale")
        << ConnState::disconnected << qint64(0) << true << qint64(99999000) << qint64(2400) << false;
    QTest::newRow("connecting never stale")
        << ConnState::connecting << qint64(0) << true << qint64(99999000) << qint64(2400) << false;
    QTest::newRow("no report time never stale") << c << qint64(0) << false << qint64(0) << qint64(2400) << false;
}

void TestDeviceStatus::staleness()
{
    QFETCH(ConnState, conn);
    QFETCH(qint64, proximo);
    QFETCH(bool, reported);
    QFETCH(qint64, ageMs);
    QFETCH(qint64, margenS);
    QFETCH(bool, stale);

    tavik::Clock::setCurrent(&m_clock);
    const QDateTime now = m_clock.now();
    DeviceStatus s{.conn = conn, .proximoReporteS = proximo};
    // Subtracting the age from a fixed now makes the age exact. A negative age lands in the
    // future: -5000 becomes now plus 5 seconds. Rows without a report skip this and keep
    // reportedAt empty.
    if (reported)
        s = s.copyWith({.reportedAt = now.addMSecs(-ageMs)});
    if (margenS >= 0)
        QCOMPARE(s.margenEsperado().count(), margenS);
    QCOMPARE(s.datoViejo(), stale);
}

void TestDeviceStatus::antiguedadFollowsTheClock()
{
    tavik::Clock::setCurrent(&m_clock);
    QVERIFY(!DeviceStatus{}.antiguedad());
    // Going through the merge also sets the connected state, without which datoViejo could not
    // become true below. The clock moves in whole seconds, so nothing is lost in the key's whole
    // seconds.
    const DeviceStatus s =
        DeviceStatus::fromJson(Json{{"updated_at", m_clock.now().toSecsSinceEpoch()}}, DeviceStatus{});
    m_clock.advanceSecs(90);
    QCOMPARE(s.antiguedad().value().count(), 90000);
    QVERIFY(!s.datoViejo());
    // 90 + 2311 makes 2401 seconds, one past the 2400 s margin that applies when no next report is
    // announced.
    m_clock.advanceSecs(2400 - 90 + 1);
    QVERIFY(s.datoViejo());

    // Report times at the far ends of what a date holds: the age saturates instead of wrapping.
    const DeviceStatus ancient =
        DeviceStatus::fromJson(Json{{"updated_at", qint64(-9'223'372'036'000'000)}}, DeviceStatus{});
    // In milliseconds this is -9,223,372,036,000,000,000, just inside the qint64 range, so the
    // date itself is valid.
    QVERIFY(ancient.reportedAt && ancient.reportedAt->isValid());
    // Now minus that date would be about 9,223,373,736,000,000,000 ms, above the qint64 maximum of
    // 9,223,372,036,854,775,807. A wrapped result would be negative and make the oldest report
    // look fresh.
    QVERIFY(ancient.antiguedad().value().count() > 0);
    QVERIFY(ancient.datoViejo());
    const DeviceStatus future =
        DeviceStatus::fromJson(Json{{"updated_at", qint64(9'223'372'036'000'000)}}, DeviceStatus{});
    QVERIFY(future.reportedAt && future.reportedAt->isValid());
    // In this direction the difference still fits: a large negative age, which counts as not stale
    // like the "report in the future" row.
    QVERIFY(future.antiguedad().value().count() < 0);
    QVERIFY(!future.datoViejo());
}

// A core application is enough, as these tests show no windows. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceStatus)
#include "test_device_status.moc"
