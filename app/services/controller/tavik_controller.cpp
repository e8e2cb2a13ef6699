/*
 * Keeps the app's view of the robot: its status, its id, the proactivity settings and the paired
 * robots. Construction subscribes to the device's status stream and queues _loadPrefs, so a status
 * can arrive before the preferences are open; _prefs is null until then and is tested before use.
 * Each status passes through _onStatus, which adopts a new id, corrects the principal flag and, on
 * a fresh connection, exchanges settings and fetches data. Commands go out through the device,
 * with exceptions logged at the call so that callbacks still run. Listeners learn of changes
 * through changed(), which falls silent after dispose.
 */
#include "services/controller/tavik_controller.h"

#include "services/link/server_tavik_device.h"
#include "services/link/tavik_device.h"
#include "services/http/tavik_http.h"
#include "services/pairing/vinculo.h"
#include "utils/context_guard.h"
#include "utils/json.h"
#include "utils/log.h"
#include "utils/unhandled.h"
#include "utils/preferences.h"

#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <limits>

namespace tavik {

namespace {

// These names are the storage format: _loadPrefs and _persist must use the same ones, and renaming
// one makes the value already stored under it unreachable.
const QString kRobotDeviceId = QStringLiteral("robotDeviceId");
const QString kPrincipalId = QStringLiteral("principalId");
const QString kEnabled = QStringLiteral("proactivity.enabled");
const QString kNudgeCue = QStringLiteral("proactivity.nudge_cue");
const QString kQuietEnabled = QStringLiteral("proactivity.quiet_enabled");
const QString kQuietStart = QStringLiteral("proactivity.quiet_start");
const QString kQuietEnd = QStringLiteral("proactivity.quiet_end");
const QString kCity = QStringLiteral("proactivity.city");
const QString kCountry = QStringLiteral("proactivity.country");
const QString kInterests = QStringLiteral("proactivity.interests");

// The stored robot id is canonical only in this exact form (lower-case digits).
bool isCanonicalRobotId(const QString &id)
{
    // Anchored at the very end: a plain "$" would also accept a trailing line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("tavik-[0-9a-f]{6}")));
    // Exactly six digits are needed: "tavik-0a1b2c" matches, while "tavik-0A1B2C" and
    // "tavik-0a1b2" do not.
    return pattern.match(id).hasMatch();
}

int minutesOf(qint64 stored)
{
    // Clamping before the cast keeps a huge stored number from wrapping: 3000000000 becomes
    // 2147483647. It limits the value to the range of int, not to the minutes of a day.
    return int(std::clamp<qint64>(stored, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString whatOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

}  // namespace

TavikController::TavikController(TavikDevice *device, TavikHttp *http, Preferences *store, Vinculo *vinculo,
                                 TavikControllerTiming timing, QObject *parent)
    : QObject(parent)
    , _device(device)
    , _http(http)
    , _store(store)
    , _vinculo(vinculo)
    , _timing(timing)
{
    // Two threads: an agenda and its reminders are read side by side. Idle threads end soon.
    _lecturas = std::make_unique<QThreadPool>();
    _lecturas->setMaxThreadCount(2);
    _lecturas->setExpiryTimeout(5000);
    // The lambda holds a plain pointer to the pool, which is valid as long as _lecturas owns it.
    // setLanzarLectura can replace this launcher with another way of running the work.
    _lanzarLectura = [pool = _lecturas.get()](std::function<void()> trabajo) { pool->start(std::move(trabajo)); };
    if (_device) {
        _statusSub = _device->status().listen([this](const DeviceStatus &s) {
            try {
                _onStatus(s);
            } catch (const std::exception &e) {
                logDebug(QStringLiteral("tavik_controller: status ") + whatOf(e));
            }
        });
    }
    // The constructor returns before the preferences are loaded.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // The queued call has the controller as its receiver, so it is dropped if the
            // controller is destroyed before the event loop gets to it.
            try {
                _loadPrefs();
            } catch (const std::exception &e) {
                // Loading ends at the failing step; the fields keep what was set before it.
                logDebug(QStringLiteral("tavik_controller: load ") + whatOf(e));
            }
        },
        Qt::QueuedConnection);
}

// Destroying the pool waits for its running reads to finish, so a slow read delays the destruction
// of the controller.
TavikController::~TavikController() = default;

QString TavikController::deviceId() const
{
    // The id reported by the robot wins; the stored one serves until a status carries an id.
    return _status.deviceId.isEmpty() ? _robotId : _status.deviceId;
}

void TavikController::setNotificationService(NotificationService *service)
{
    _notificationService = service;
}

void TavikController::setLanzarLectura(LanzarLectura lanzar)
{
    _lanzarLectura = std::move(lanzar);
}

void TavikController::lanzarLectura(std::function<void()> trabajo) const
{
    // With an empty launcher the work runs at once on the calling thread, and lanzarLectura
    // returns after it has finished.
    if (_lanzarLectura)
        _lanzarLectura(std::move(trabajo));
    else
        trabajo();
}

void TavikController::_notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

// Runs done on a later turn, so a caller never sees its callback run inside its own call. It is
// dropped when the caller's context or the controller is gone by then.
void TavikController::_later(QObject *context, Done done)
{
    if (!done)
        return;
    const ContextGuard caller(context);
    QTimer::singleShot(0, this, [caller, done = std::move(done)]() {
        if (!caller.alive())
            return;
        guarded(done);
    });
}

// --- Loading --------------------------------------------------------------------------------

void TavikController::_loadPrefs()
{
    if (!_store)
        return;
    // 1. The store is open from here on.
    _prefs = _store;

    // 2-3. The robot id; one stored in another form than the canonical one is canonicalised
    // through the pairing service and stored again when it answers.
    _robotId = _prefs->string(kRobotDeviceId, QString());
    // Kept apart because the completion of setRobotId overwrites _robotId, while step 9 needs the
    // text as it was stored.
    const QString readId = _robotId;
    if (!_robotId.isEmpty() && !isCanonicalRobotId(_robotId))
        setRobotId(_robotId);

    // 4-6.
    _principalId = _prefs->string(kPrincipalId, QString());
    _loadPairedTaviks(*_prefs);
    // An early notification lets listeners show the robot before the settings have been read.
    if (!_robotId.isEmpty())
        _notify();

    // 7. The settings; a value that cannot be read takes its default.
    const TavikProactivitySettings defaults;
    // The settings are gathered in a local and assigned in one go, so an exception halfway leaves
    // _proactivity as it was and not half filled.
    TavikProactivitySettings p;
    p.enabled = _prefs->flag(kEnabled, defaults.enabled);
    p.nudgeCue = nudgeCueFromIndex(_prefs->integer(kNudgeCue, nudgeCueIndex(defaults.nudgeCue)));
    p.quietHoursEnabled = _prefs->flag(kQuietEnabled, defaults.quietHoursEnabled);
    p.quietStartMinutes = minutesOf(_prefs->integer(kQuietStart, defaults.quietStartMinutes));
    p.quietEndMinutes = minutesOf(_prefs->integer(kQuietEnd, defaults.quietEndMinutes));
    p.city = _prefs->string(kCity, defaults.city);
    p.country = _prefs->string(kCountry, defaults.country);
    p.interests = _prefs->stringList(kInterests).value_or(defaults.interests);
    _proactivity = p;

    // 8.
    _fetchConfigServidor();

    // 9. The link gets the id as stored; a canonicalisation started above hands it the
    // canonical one when it ends.
    if (!readId.isEmpty()) {
        // Only a ServerTavikDevice takes an id here; for another kind of device, or none, the cast
        // gives null and the step is skipped.
        if (auto *server = dynamic_cast<ServerTavikDevice *>(_device))
            server->setDeviceId(readId);
    }

    // 10.
    _loadDone = true;
    // _loadDone is set before this, so listeners called here already see loading as finished. An
    // exception in an earlier step skips both.
    _notify();
}

// --- Reading answers ---------------------------------------------------------------------------

TavikController::Huella TavikController::Huella::de(const QByteArray &body)
{
    // Two differently seeded hashes and the length: two different answers never share all three
    // in practice, and hashing a long answer costs a small part of a millisecond.
    const QByteArrayView bytes(body);
    return {body.size(), qHash(bytes, size_t(0x9E3779B97F4A7C15ull)), qHash(bytes, size_t(0xC2B2AE3D27D4EB4Full))};
}

// --- Status ---------------------------------------------------------------------------------

void TavikController::_onStatus(const DeviceStatus &s)
{
    // Must be read before _status is replaced; otherwise the change to connected could not be
    // detected below.
    const bool wasConnected = _status.conn == ConnState::connected;
    _status = s;
    const bool connected = s.conn == ConnState::connected;

    // A robot that reports another id becomes the configured robot.
    if (!s.deviceId.isEmpty() && s.deviceId != _robotId) {
        _robotId = s.deviceId;
        if (_prefs)
            _prefs->setString(kRobotDeviceId, s.deviceId);
        fetchGCalEvents();
        fetchReminders();
        _fetchConfigServidor();
    }

    if (!s.deviceId.isEmpty()) {
        // A robot without a name is remembered under its id, so the name passed on is not empty.
        _rememberPairedTavik(s.deviceId, s.name.isEmpty() ? s.deviceId : s.name,
                             _device ? _device->remoteId() : std::nullopt);
    }

    // The robot's principal flag follows "principalId"; one correction per robot until a
    // status agrees.
    if (connected && !s.deviceId.isEmpty() && _prefs) {
        // Suppose the stored principal is this robot but it reports false: v=1 is sent once and
        // the id is put in _principalEnviado. Further statuses that still disagree send nothing.
        // When one agrees, the id is removed, so a later disagreement is corrected again. A robot
        // that claims to be principal without being the stored one gets v=0.
        const bool principal = s.deviceId == _principalId;
        if (principal == s.principal) {
            _principalEnviado.remove(s.deviceId);
        } else if (!_principalEnviado.contains(s.deviceId)) {
            // Marked before sending, because ajuste refreshes the state and the resulting status
            // comes back through this method.
            _principalEnviado.insert(s.deviceId);
            Json cmd = Json::object();
            cmd["cmd"] = "principal";
            cmd["v"] = principal ? 1 : 0;
            ajuste(cmd);
        }
    }

    // True just for the status that changes the link to connected, so the exchange below is not
    // repeated with each status while the link stays up.
    if (connected && !wasConnected) {
        // The cue set on the robot wins over the stored one. This has to come before
        // _handSettingsToLink, or the link would be given the old cue.
        if (s.rawNudge) {
            const TavikNudgeCue cue = nudgeCueFromIndex(*s.rawNudge);
            if (cue != _proactivity.nudgeCue) {
                _proactivity = _proactivity.copyWith({.nudgeCue = cue});
                if (_prefs)
                    _prefs->setInteger(kNudgeCue, nudgeCueIndex(cue));
            }
        }
        _handSettingsToLink();
        // Caught here and not left to the listener's handler, so that a failure does not skip the
        // fetches and the notification that follow.
        try {
            if (_device)
                _device->setProactiveEnabled(_proactivity.enabled);
        } catch (const std::exception &e) {
            logDebug(QStringLiteral("tavik_controller: proactive ") + whatOf(e));
        }
        fetchGCalEvents();
        fetchReminders();
    }

    _notify();
}

// --- Robot id -------------------------------------------------------------------------------

void TavikController::setRobotId(const QString &id, QObject *context, Done done)
{
    // Each call takes a new number, and _applyRobotId accepts only the latest. If call 1 is
    // answered after call 2 was made, 1 no longer equals 2 and its id is ignored.
    const quint64 generation = ++_robotIdGeneration;
    const QString t = id.trimmed();
    const ContextGuard caller(context);
    auto finish = [this, generation, caller, done = std::move(done)](const QString &canonical) {
        try {
            _applyRobotId(generation, canonical);
        } catch (const std::exception &e) {
            logDebug(QStringLiteral("tavik_controller: robot id ") + whatOf(e));
        }
        // done runs even when the id was superseded or applying it failed, so it signals the end
        // of the attempt and not that this id is in force.
        if (done && caller.alive())
            guarded(done);
    };
    if (t.isEmpty() || !_vinculo) {
        // An empty id, or any id without a pairing service, is applied as trimmed. The timer keeps
        // this path asynchronous too.
        QTimer::singleShot(0, this, [finish = std::move(finish), t]() { finish(t); });
        return;
    }
    // The controller is passed as context instead of the caller's object, so the id is still
    // applied if the caller goes away; only its done is skipped.
    _vinculo->canon(t, this, std::move(finish));
}

void TavikController::_applyRobotId(quint64 generation, const QString &id)
{
    // A later setRobotId has been made meanwhile: its result is the one that counts.
    if (generation != _robotIdGeneration)
        return;
    _robotId = id;
    // Written through _store and not _prefs, so an id set before loading is saved too, and
    // _loadPrefs then reads it back.
    if (_store)
        _store->setString(kRobotDeviceId, id);
    if (auto *server = dynamic_cast<ServerTavikDevice *>(_device))
        server->setDeviceId(id);
    _notify();
}

// --- Commands -------------------------------------------------------------------------------

void TavikController::connect(QObject *context, Done done)
{
    // Within this class the name connect hides QObject::connect, so signal connections need the
    // qualified name. done follows the request even if it throws, and does not mean that the link
    // is up.
    try {
        if (_device)
            _device->connect();
    } catch (const std::exception &e) {
        logDebug(QStringLiteral("tavik_controller: connect ") + whatOf(e));
    }
    _later(context, std::move(done));
}

void TavikController::testCmd(const Json &command)
{
    try {
        if (_device)
            _device->testCmd(command);
    } catch (const std::exception &e) {
        logDebug(QStringLiteral("tavik_controller: testCmd ") + whatOf(e));
    }
}

// Sends the command at once, gives the robot _timing.ajusteWait to apply it, then asks for fresh
// state. done runs after that refresh has been requested, whether or not a new status has come in.
// Each call has its own timer, so overlapping adjustments each cause a refresh.
void TavikController::ajuste(const Json &command, QObject *context, Done done)
{
    testCmd(command);
    const ContextGuard caller(context);
    QTimer::singleShot(_timing.ajusteWait, this, [this, caller, done = std::move(done)]() {
        try {
            if (_device)
                _device->refreshState();
        } catch (const std::exception &e) {
            logDebug(QStringLiteral("tavik_controller: refresh ") + whatOf(e));
        }
        if (done && caller.alive())
            guarded(done);
    });
}

void TavikController::_syncAhora()
{
    // The device link answers at once, so there is nothing to bound.
    try {
        Json cmd = Json::object();
        cmd["cmd"] = "sync_now";
        if (_device)
            _device->testCmd(cmd);
    } catch (const std::exception &e) {
        logDebug(QStringLiteral("tavik_controller: sync_now (BLE) ") + whatOf(e));
    }
}

void TavikController::_handSettingsToLink()
{
    try {
        if (_device)
            _device->setProactivitySettings(_proactivity);
    } catch (const std::exception &e) {
        logDebug(QStringLiteral("tavik_controller: settings ") + whatOf(e));
    }
}

// Writes the complete set of settings whichever one changed. Before loading it does nothing, since
// _proactivity does not yet hold the stored values and would overwrite them.
void TavikController::_persist()
{
    if (!_prefs)
        return;
    _prefs->setFlag(kEnabled, _proactivity.enabled);
    _prefs->setInteger(kNudgeCue, nudgeCueIndex(_proactivity.nudgeCue));
    _prefs->setFlag(kQuietEnabled, _proactivity.quietHoursEnabled);
    _prefs->setInteger(kQuietStart, _proactivity.quietStartMinutes);
    _prefs->setInteger(kQuietEnd, _proactivity.quietEndMinutes);
    _prefs->setString(kCity, _proactivity.city);
    _prefs->setString(kCountry, _proactivity.country);
    _prefs->setStringList(kInterests, _proactivity.interests);
}

void TavikController::dispose()
{
    if (_disposed)
        return;
    // Cancelled before the device is disposed, so a last status sent during its shutdown does not
    // reach _onStatus. The first test makes a second call harmless to the device.
    _statusSub.cancel();
    try {
        if (_device)
            _device->dispose();
    } catch (const std::exception &e) {
        logDebug(QStringLiteral("tavik_controller: dispose ") + whatOf(e));
    }
    _disposed = true;
}

}  // namespace tavik
