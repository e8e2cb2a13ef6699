/*
 * Merges the robot's partial status reports into the last known status and judges whether that
 * status is out of date. DeviceStatus::fromJson collects what a report holds in a
 * DeviceStatusChanges, then copyWith lays it over the previous status, so members the report
 * leaves out keep their values. antiguedad measures the time since the last report, margenEsperado
 * gives the time allowed, and datoViejo compares the two.
 */
#include "models/device_status.h"

#include "utils/clock.h"
#include "utils/json.h"

#include <algorithm>
#include <limits>

namespace tavik {

// The switch has no default, so compilers that check enum switches can point out a state added
// without its text.
QString toText(ConnState state)
{
    switch (state) {
    case ConnState::disconnected: return QStringLiteral("ConnState.disconnected");
    case ConnState::connecting: return QStringLiteral("ConnState.connecting");
    case ConnState::connected: return QStringLiteral("ConnState.connected");
    case ConnState::scanning: return QStringLiteral("ConnState.scanning");
    }
    return {};
}

QString toText(Mood mood)
{
    switch (mood) {
    case Mood::neutral: return QStringLiteral("Mood.neutral");
    case Mood::happy: return QStringLiteral("Mood.happy");
    case Mood::sad: return QStringLiteral("Mood.sad");
    case Mood::angry: return QStringLiteral("Mood.angry");
    case Mood::surprised: return QStringLiteral("Mood.surprised");
    case Mood::sleepy: return QStringLiteral("Mood.sleepy");
    case Mood::love: return QStringLiteral("Mood.love");
    case Mood::cry: return QStringLiteral("Mood.cry");
    case Mood::content: return QStringLiteral("Mood.content");
    }
    return {};
}

namespace {

template<typename T>
void take(T &field, const std::optional<T> &value)
{
    if (value)
        field = *value;
}

// Serves fields that are themselves optional. An empty change means "keep", so it can never clear
// the field; that is why clearUpdate exists.
template<typename T>
void take(std::optional<T> &field, const std::optional<T> &value)
{
    if (value)
        field = value;
}

// The pointer goes into the object and lasts only as long as it. A JSON null gives a valid
// pointer, so callers can tell null from absent.
const Json *present(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A flag of the status object: true or exactly the number 1 is true, any other value (null
// included) false; absent keeps the previous value.
std::optional<bool> flagOf(const Json &object, const char *key)
{
    const Json *v = present(object, key);
    if (!v)
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number())
        return v->get<double>() == 1.0;
    // False is a value, not "unknown": null or the text "1" overwrites a previous true.
    return false;
}

// Null counts as absent, but an empty text is passed on and replaces the previous one.
std::optional<QString> textOf(const Json &object, const char *key)
{
    const Json *v = present(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    return json::text(object, key);
}

// An empty text counts as absent, so a blank "dev" or "color" cannot wipe the known one.
std::optional<QString> nonEmptyTextOf(const Json &object, const char *key)
{
    auto value = textOf(object, key);
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

// A need in 0..1; a non-number fails the merge.
std::optional<double> needOf(const Json &object, const char *key)
{
    const Json *v = present(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    // Out-of-range numbers are pulled in and not rejected: 1.4 becomes 1.0 and -0.2 becomes 0.0.
    return std::clamp(json::number(object, key), 0.0, 1.0);
}

}  // namespace

// Each field needs its own take line; one added to DeviceStatusChanges but not here would be
// dropped silently.
DeviceStatus DeviceStatus::copyWith(const DeviceStatusChanges &c) const
{
    DeviceStatus s = *this;
    take(s.conn, c.conn);
    take(s.battery, c.battery);
    take(s.charging, c.charging);
    take(s.rssi, c.rssi);
    take(s.firmware, c.firmware);
    take(s.updateAvailable, c.updateAvailable);
    take(s.otaRunning, c.otaRunning);
    take(s.otaProgress, c.otaProgress);
    take(s.name, c.name);
    take(s.owner, c.owner);
    take(s.configured, c.configured);
    take(s.mood, c.mood);
    take(s.usbPowered, c.usbPowered);
    take(s.wifiConnected, c.wifiConnected);
    take(s.wifiRssi, c.wifiRssi);
    take(s.place, c.place);
    take(s.atHome, c.atHome);
    take(s.needs, c.needs);
    take(s.deviceId, c.deviceId);
    take(s.volume, c.volume);
    take(s.brightness, c.brightness);
    take(s.brightBoost, c.brightBoost);
    take(s.shadesRgb, c.shadesRgb);
    take(s.shadesOp, c.shadesOp);
    take(s.eqGraves, c.eqGraves);
    take(s.eqMedios, c.eqMedios);
    take(s.eqAgudos, c.eqAgudos);
    take(s.eqGain, c.eqGain);
    take(s.eqPreset, c.eqPreset);
    take(s.eqBoost, c.eqBoost);
    take(s.vozTono, c.vozTono);
    take(s.nino, c.nino);
    take(s.color, c.color);
    take(s.ram, c.ram);
    take(s.uptime, c.uptime);
    take(s.rawPersonality, c.rawPersonality);
    take(s.rawPlant, c.rawPlant);
    take(s.rawNudge, c.rawNudge);
    take(s.rawTono, c.rawTono);
    take(s.wakeAlways, c.wakeAlways);
    take(s.principal, c.principal);
    take(s.vecinos, c.vecinos);
    take(s.subtitles, c.subtitles);
    take(s.gestoShadow, c.gestoShadow);
    take(s.ancsReady, c.ancsReady);
    take(s.reportedAt, c.reportedAt);
    take(s.durmiendo, c.durmiendo);
    take(s.proximoReporteS, c.proximoReporteS);
    take(s.remoto, c.remoto);
    // Comes after the take calls so that clearing wins over a version given in the same changes.
    if (c.clearUpdate)
        s.updateAvailable.reset();
    return s;
}

// Nothing is applied until the whole report has been read. If a read throws, the caller gets no
// half-merged status and previous is unchanged.
DeviceStatus DeviceStatus::fromJson(const Json &j, const DeviceStatus &previous)
{
    json::requireObject(j, "status");
    DeviceStatusChanges c;

    c.battery = json::wholeOrNone(j, "batt");
    c.proximoReporteS = json::wholeOrNone(j, "next");
    c.wifiRssi = json::wholeOrNone(j, "wrssi");
    c.otaProgress = json::wholeOrNone(j, "ota_pct");
    c.volume = json::wholeOrNone(j, "vol");
    c.brightness = json::wholeOrNone(j, "bright");
    c.shadesRgb = json::wholeOrNone(j, "sh_rgb");
    c.shadesOp = json::wholeOrNone(j, "sh_op");
    c.eqGraves = json::wholeOrNone(j, "eq_gr");
    c.eqMedios = json::wholeOrNone(j, "eq_md");
    c.eqAgudos = json::wholeOrNone(j, "eq_ag");
    c.eqGain = json::wholeOrNone(j, "eq_gn");
    c.eqPreset = json::wholeOrNone(j, "eq_pr");
    c.vozTono = json::wholeOrNone(j, "vt");
    c.ram = json::wholeOrNone(j, "ram");
    c.uptime = json::wholeOrNone(j, "up");
    c.rawPersonality = json::wholeOrNone(j, "pers");
    c.rawNudge = json::wholeOrNone(j, "nudge");
    c.rawTono = json::wholeOrNone(j, "tono");

    c.charging = flagOf(j, "chg");
    c.usbPowered = flagOf(j, "usb");
    c.ancsReady = flagOf(j, "ancs");
    c.durmiendo = flagOf(j, "slp");
    c.wifiConnected = flagOf(j, "wifi");
    c.atHome = flagOf(j, "home");
    c.otaRunning = flagOf(j, "ota_run");
    c.configured = flagOf(j, "cfg");
    c.brightBoost = flagOf(j, "br_bo");
    c.eqBoost = flagOf(j, "eq_bo");
    c.nino = flagOf(j, "nino");
    c.wakeAlways = flagOf(j, "wake_always");
    c.vecinos = flagOf(j, "vec");
    c.principal = flagOf(j, "pri");
    c.subtitles = flagOf(j, "subs");
    c.gestoShadow = flagOf(j, "gesto_shadow");

    c.firmware = textOf(j, "fw");
    c.place = textOf(j, "place");
    c.name = textOf(j, "name");
    c.owner = textOf(j, "owner");
    c.rawPlant = textOf(j, "plant");
    c.deviceId = nonEmptyTextOf(j, "dev");
    c.color = nonEmptyTextOf(j, "color");

    // The number is cast straight to Mood, so the enumerators' values are part of the report
    // format. Anything outside 0 to 8 is ignored and the previous mood stays.
    if (const auto mood = json::wholeOrNone(j, "mood"); mood && *mood >= 0 && *mood <= 8)
        c.mood = static_cast<Mood>(*mood);

    // "e" opens the whole group: without it the other four needs are not even read. With "e" 0.5
    // and "b" 0.2 alone, those two change and the other three come from the previous status.
    if (const auto descanso = needOf(j, "e")) {
        const TavikNeeds &was = previous.needs;
        // The values are positional and must follow the field order of TavikNeeds.
        c.needs = TavikNeeds{
            *descanso,
            needOf(j, "b").value_or(was.diversion),
            needOf(j, "s").value_or(was.social),
            needOf(j, "x").value_or(was.calma),
            needOf(j, "v").value_or(was.quinto),
        };
    }

    // Read as seconds since the epoch. A value that is not a number is skipped without failing the
    // merge.
    if (const Json *at = present(j, "updated_at"); at && at->is_number()) {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(json::wholeOf(*at));
        // A time beyond what a date can hold is no report time at all.
        if (when.isValid())
            c.reportedAt = when;
    }

    // Three cases: absent keeps the known update, null or an empty text clears it, and any other
    // text becomes the available version.
    if (const Json *ota = present(j, "ota")) {
        const QString version = ota->is_null() ? QString() : json::text(j, "ota");
        if (version.isEmpty())
            c.clearUpdate = true;
        else
            c.updateAvailable = version;
    }

    // A report that was read to the end is itself the proof of connection, whatever the previous
    // state was.
    c.conn = ConnState::connected;
    return previous.copyWith(c);
}

// None when no report time is known. The age is negative when the robot's time lies ahead of this
// clock.
std::optional<std::chrono::milliseconds> DeviceStatus::antiguedad() const
{
    if (!reportedAt)
        return std::nullopt;
    // The robot may report any time a date can hold; the difference saturates rather than wrap.
    const qint64 then = reportedAt->toMSecsSinceEpoch();
    const qint64 now = Clock::current().now().toMSecsSinceEpoch();
    qint64 age = 0;
    // On overflow the true difference has the sign of now compared with then, which picks the end
    // to saturate at.
    if (__builtin_sub_overflow(now, then, &age))
        age = now > then ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return std::chrono::milliseconds(age);
}

// Allows two announced intervals plus a minute, and at least 2400 s (40 minutes). An interval of
// 1800 gives 3660 s; 600 would give 1260 and is raised to 2400. Zero or a negative interval also
// gets the minimum.
std::chrono::seconds DeviceStatus::margenEsperado() const
{
    constexpr qint64 floor = 2400;
    if (proximoReporteS < 1)
        return std::chrono::seconds(floor);
    // Kept small enough to compare with millisecond ages without overflow.
    constexpr qint64 cap = std::numeric_limits<qint64>::max() / 1000;
    // The test comes before the multiplication, so doubling a huge interval cannot overflow.
    const qint64 twice = proximoReporteS > (cap - 60) / 2 ? cap : 2 * proximoReporteS + 60;
    return std::chrono::seconds(std::max(twice, floor));
}

// Only a connected status can be old, and one without a report time never is. The limit itself
// still passes: with a margin of 3660 s, an age of 3660000 ms is not old and 3660001 ms is.
bool DeviceStatus::datoViejo() const
{
    if (conn != ConnState::connected)
        return false;
    const auto age = antiguedad();
    return age && *age > margenEsperado();
}

}  // namespace tavik
