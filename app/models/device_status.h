#pragma once

// The robot's live state as one immutable snapshot. The robot reports compact status objects
// (only the keys that changed need to be there); fromJson merges each one over the previous
// snapshot.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace tavik {

enum class ConnState { disconnected, connecting, connected, scanning };

// The status key "mood" carries the index.
enum class Mood { neutral, happy, sad, angry, surprised, sleepy, love, cry, content };

// "ConnState.connected", "Mood.sleepy" ...
TAVIK_APP_EXPORT QString toText(ConnState state);
TAVIK_APP_EXPORT QString toText(Mood mood);

// The robot's five needs. Reported values lie in 0..1; quinto = -1 means never reported.
struct TAVIK_APP_EXPORT TavikNeeds {
    double descanso = 0.85;   // "e"
    double diversion = 0.15;  // "b"
    double social = 0.2;      // "s"
    double calma = 0.05;      // "x"
    double quinto = -1.0;     // "v"

    bool operator==(const TavikNeeds &) const = default;
};

struct DeviceStatusChanges;

// A value type: build it with designated initializers (every field has its default), change it
// only through copyWith.
//   DeviceStatus s{.conn = ConnState::connected, .battery = 40};
//   DeviceStatus t = s.copyWith({.battery = 35, .mood = Mood::sleepy});
struct TAVIK_APP_EXPORT DeviceStatus {
    ConnState conn = ConnState::disconnected;
    qint64 battery = 0;
    bool charging = false;
    qint64 rssi = -100;
    QString firmware = QStringLiteral("\u2014");
    std::optional<QString> updateAvailable = {};
    bool otaRunning = false;
    qint64 otaProgress = 0;
    QString name = QStringLiteral("Tavik");
    QString owner = {};
    std::optional<bool> configured = {};
    Mood mood = Mood::neutral;
    bool usbPowered = false;
    bool wifiConnected = false;
    qint64 wifiRssi = -100;
    QString place = {};
    bool atHome = false;
    TavikNeeds needs = {};
    QString deviceId = {};
    qint64 volume = 80;
    qint64 brightness = 80;
    bool brightBoost = false;
    qint64 shadesRgb = 0x29ABE2;
    qint64 shadesOp = 87;
    qint64 eqGraves = 0;
    qint64 eqMedios = 0;
    qint64 eqAgudos = 0;
    qint64 eqGain = 0;
    qint64 eqPreset = 0;
    bool eqBoost = false;
    qint64 vozTono = 0;
    std::optional<bool> nino = {};
    QString color = QStringLiteral("negro");
    qint64 ram = 0;
    qint64 uptime = 0;
    std::optional<qint64> rawPersonality = {};
    std::optional<QString> rawPlant = {};
    std::optional<qint64> rawNudge = {};
    std::optional<qint64> rawTono = {};
    bool wakeAlways = false;
    bool principal = false;
    bool vecinos = false;
    bool subtitles = true;
    bool gestoShadow = false;
    bool ancsReady = true;
    std::optional<QDateTime> reportedAt = {};  // local time
    bool durmiendo = false;
    qint64 proximoReporteS = 0;           // 0 or less: next report not announced
    bool remoto = false;

    // A new status with the given fields replaced; fields left unset keep their value (so a
    // field cannot be set back to none this way). clearUpdate empties updateAvailable.
    DeviceStatus copyWith(const DeviceStatusChanges &changes) const;

    // Merges one compact status object over `previous`. Throws ReadError when a key holds a
    // value of the wrong type (nothing is merged then).
    static DeviceStatus fromJson(const Json &json, const DeviceStatus &previous);

    // Now (Clock::current()) minus reportedAt; none without a report time.
    std::optional<std::chrono::milliseconds> antiguedad() const;
    // How long a report may be old before it counts as stale.
    std::chrono::seconds margenEsperado() const;
    // Connected, with a report time, and older than margenEsperado.
    bool datoViejo() const;

    bool operator==(const DeviceStatus &) const = default;
};

// The fields copyWith replaces: every one optional, in DeviceStatus's order.
struct TAVIK_APP_EXPORT DeviceStatusChanges {
    std::optional<ConnState> conn = {};
    std::optional<qint64> battery = {};
    std::optional<bool> charging = {};
    std::optional<qint64> rssi = {};
    std::optional<QString> firmware = {};
    std::optional<QString> updateAvailable = {};
    std::optional<bool> otaRunning = {};
    std::optional<qint64> otaProgress = {};
    std::optional<QString> name = {};
    std::optional<QString> owner = {};
    std::optional<bool> configured = {};
    std::optional<Mood> mood = {};
    std::optional<bool> usbPowered = {};
    std::optional<bool> wifiConnected = {};
    std::optional<qint64> wifiRssi = {};
    std::optional<QString> place = {};
    std::optional<bool> atHome = {};
    std::optional<TavikNeeds> needs = {};
    std::optional<QString> deviceId = {};
    std::optional<qint64> volume = {};
    std::optional<qint64> brightness = {};
    std::optional<bool> brightBoost = {};
    std::optional<qint64> shadesRgb = {};
    std::optional<qint64> shadesOp = {};
    std::optional<qint64> eqGraves = {};
    std::optional<qint64> eqMedios = {};
    std::optional<qint64> eqAgudos = {};
    std::optional<qint64> eqGain = {};
    std::optional<qint64> eqPreset = {};
    std::optional<bool> eqBoost = {};
    std::optional<qint64> vozTono = {};
    std::optional<bool> nino = {};
    std::optional<QString> color = {};
    std::optional<qint64> ram = {};
    std::optional<qint64> uptime = {};
    std::optional<qint64> rawPersonality = {};
    std::optional<QString> rawPlant = {};
    std::optional<qint64> rawNudge = {};
    std::optional<qint64> rawTono = {};
    std::optional<bool> wakeAlways = {};
    std::optional<bool> principal = {};
    std::optional<bool> vecinos = {};
    std::optional<bool> subtitles = {};
    std::optional<bool> gestoShadow = {};
    std::optional<bool> ancsReady = {};
    std::optional<QDateTime> reportedAt = {};
    std::optional<bool> durmiendo = {};
    std::optional<qint64> proximoReporteS = {};
    std::optional<bool> remoto = {};
    bool clearUpdate = false;
};

}  // namespace tavik
