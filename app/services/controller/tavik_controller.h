#pragma once

// The app's central state object: the last robot status, the configured robot id, the robot's
// proactivity settings, the remembered robots and the robot's personal data on the service.
// Screens watch changed() and call its operations; every call to the service for the robot goes
// through it and carries deviceId(). No operation throws to its caller: failures are logged as
// one "tavik_controller: " debug line and answered with the operation's failure value.
//
// One class, split by concern across files:
//   tavik_controller.cpp           construction, loading, status handler, robot id, commands
//   tavik_controller_settings.cpp  city and news country on the service
//   tavik_controller_robots.cpp    remembered robots and the group sync
//   tavik_controller_data*.cpp     reminders, agenda, ideas, mail alerts, finance, deleting
//
// Inside this class's own code QObject::connect stays reachable (see the using-declaration),
// next to the robot-link connect() below.

#include "app_export.h"
#include "models/device_status.h"
#include "models/paired_tavik.h"
#include "models/tavik_proactivity_settings.h"
// The records of the data operations (tavik_controller_data*.cpp).
#include "models/calendar_event.h"
#include "models/correo.h"
#include "models/finanzas.h"
#include "models/nota.h"
#include "models/reminder.h"
#include "utils/broadcast.h"
#include "utils/json_fwd.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace tavik {

class NotificationService;
class Preferences;
class TavikDevice;
class TavikHttp;
struct HttpResponse;
class Vinculo;

// Durations of the controller, shortened by tests.
struct TAVIK_APP_EXPORT TavikControllerTiming {
    std::chrono::milliseconds ajusteWait{250};     // between a setting command and the refresh
    std::chrono::milliseconds configBound{6000};   // the read of the robot's city and country
};

class TAVIK_APP_EXPORT TavikController : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using MessageDone = std::function<void(const std::optional<QString> &message)>;

    // Builds the controller over the device link and starts loading the preferences on the next
    // turn of the event loop. Nothing is owned; every collaborator must outlive the controller.
    //  - `device`: the device link (on the desktop a ServerTavikDevice); never replaced.
    //  - `http`: the service client (base URL, pairing tokens, bounds).
    //  - `store`: the preferences store; the controller reads and writes through it once
    //    loading has opened it, and setRobotId writes through it at any time.
    //  - `vinculo`: the pairing client, for the canonical form of a robot id (nullptr: ids are
    //    taken as typed).
    TavikController(TavikDevice *device, TavikHttp *http, Preferences *store, Vinculo *vinculo,
                    TavikControllerTiming timing = {}, QObject *parent = nullptr);
    ~TavikController() override;

    using QObject::connect;

    // --- State ---------------------------------------------------------------------------
    TavikDevice *device() const { return _device; }
    // The last status the device link reported (the default status before the first one).
    const DeviceStatus &status() const { return _status; }
    // The configured robot id; empty when none.
    const QString &robotId() const { return _robotId; }
    // The id every service request carries: the live status's device id, else robotId().
    // Empty: the request is not made.
    QString deviceId() const;
    const TavikProactivitySettings &proactivity() const { return _proactivity; }
    // The robots that have reported themselves, in the order first seen.
    const QList<PairedTavik> &pairedTaviks() const { return _pairedTaviks; }
    // The phone applications allowed to notify; installed once by start-up (nullptr before).
    NotificationService *notificationService() const { return _notificationService; }
    void setNotificationService(NotificationService *service);
    // True once the preferences have been loaded.
    bool prefsLoaded() const { return _prefs != nullptr && _loadDone; }

    // --- Reading large answers ----------------------------------------------------------
    // An answer to a fetch into the state at least this long is read (parsed, sorted) away from
    // the controller's thread, so that the event loop, and the robot's orders with it, never
    // wait for thousands of items; shorter ones are read at once. Either way the answer that
    // arrived last is the one the state keeps: a read that ends after that of a later answer
    // is dropped.
    static constexpr qsizetype kLecturaAparteBytes = 64 * 1024;
    // Runs one reading job away from this thread (by default on a pool of the controller's own:
    // the raster engine borrows the global pool's threads while it paints, and a paint must not
    // wait for a reading). The job hands its result back to the controller's thread itself.
    using LanzarLectura = std::function<void(std::function<void()> trabajo)>;
    void setLanzarLectura(LanzarLectura lanzar);
    // Runs a job the way the controller runs its readings: the work screens derive from the
    // lists read (an index of thousands of items) goes where the reading went. The job hands
    // its result back to its caller's thread itself (at once when it runs on that thread).
    void lanzarLectura(std::function<void()> trabajo) const;

    // --- Robot id and link ---------------------------------------------------------------
    // Makes the id, in the canonical form the pairing service gives, the configured robot id:
    // stores it under "robotDeviceId", hands it to the device link and notifies; an id of
    // spaces only gives the empty id. Only the latest call applies its result: an earlier call
    // whose answer arrives later changes nothing. `done` runs when the call is over (applied or
    // superseded).
    void setRobotId(const QString &id, QObject *context = nullptr, Done done = {});
    // Asks the device link to connect (on the desktop: reports the last status as connecting and
    // starts the PC link). `done` runs on a later turn.
    void connect(QObject *context = nullptr, Done done = {});
    // Passes one command object to the device link.
    void testCmd(const Json &command);
    // A setting command: the command, a short wait, then a status refresh. `done` runs after the
    // refresh.
    void ajuste(const Json &command, QObject *context = nullptr, Done done = {});
    // Cancels the status subscription, disposes the device link and ends change notification.
    void dispose();

    // --- Robot settings on the service --------------------------------------------------
    // Keeps the trimmed city in the settings (stored, handed to the link) and saves it on the
    // service. `done` gets nothing on success, else the message to show the owner.
    void guardarCiudadEnServidor(const QString &city, QObject *context = nullptr, MessageDone done = {});
    // Keeps the news country in the settings and sends it to the service without waiting.
    void setCountry(const QString &country);

    // The data operations below use the collaborators and the state of this class, notify with
    // _notify(), ask the robot to resync with _syncAhora(); the status handler starts
    // fetchGCalEvents() and fetchReminders() with no arguments.
    // ---- data operations (tavik_controller_data*.cpp) ----
    // Each operation answers through `done` on a later turn of the event loop, never throws and
    // never answers when `context` (given and) is destroyed meanwhile. Without a device id no
    // request is made and the operation answers its failure value. Success is HTTP status 200;
    // request and reading errors are logged as one "tavik_controller: " line, other statuses not.
    using FlagDone = std::function<void(bool ok)>;
    using TextDone = std::function<void(const QString &text)>;

    // Reminders ----------------------------------------------------------------------------
    // The optional fields of a new reminder.
    struct ReminderOptions {
        QString cat = QStringLiteral("general");
        QString dias = {};
        QString horas = {};
        QString leads = {};
        QString recurrencia = {};
    };
    // Sorted by Reminder::proximo, replaced as a whole by each successful fetch.
    const QList<Reminder> &reminders() const { return _reminders; }
    bool loadingReminders() const { return _loadingReminders; }
    // True when the last fetch of the reminders failed (another status or an error).
    bool remindersErr() const { return _remindersErr; }
    // Minutes before an item that the robot warns when the item has no lead time of its own.
    qint64 avisoMin() const { return _avisoMin; }
    // GET /reminders; the flag is set (notify) while it runs and cleared (notify) at the end.
    void fetchReminders(QObject *context = nullptr, Done done = {});
    // POST /reminders; on success waits for fetchReminders, then asks the robot to resync.
    void createReminder(qint64 atS, const QString &tipo, const QString &titulo, QObject *context = nullptr,
                        FlagDone done = {});
    void createReminder(qint64 atS, const QString &tipo, const QString &titulo, const ReminderOptions &options,
                        QObject *context = nullptr, FlagDone done = {});
    // POST /reminders/delete; on success waits for fetchReminders, then asks the robot to resync.
    void deleteReminder(const QString &id, QObject *context = nullptr, FlagDone done = {});
    // POST /reminders/toggle; whatever the status, then waits for fetchReminders (not after a
    // request error).
    void toggleReminder(const QString &id, bool enabled, QObject *context = nullptr, Done done = {});
    // GET /reminders/aviso; on success sets avisoMin and notifies, unless a setAviso sent after
    // it has answered already (its value is newer) or the latest setAviso is still under way.
    void fetchAviso(QObject *context = nullptr, Done done = {});
    // Sets avisoMin at once (notify) and POSTs it; a failure answers false and, when no later
    // setAviso was made meanwhile, puts back the value the service holds (notify): that of the
    // latest call sent whose success or read has answered. A failure of an earlier call changes
    // nothing; neither does a success of an earlier call answering after a later one's.
    void setAviso(qint64 minutos, QObject *context = nullptr, FlagDone done = {});

    // Agenda ---------------------------------------------------------------------------------
    // The linked calendars' events sorted by start.
    const QList<CalendarEvent> &gcalEvents() const { return _gcalEvents; }
    bool loadingGcal() const { return _loadingGcal; }
    // True when the last fetch of the events failed (another status or an error).
    bool gcalErr() const { return _gcalErr; }
    // The service's suggestions, as the objects it sent, in its order.
    const QList<Json> &recos() const { return _recos; }
    // Locally stored calendar events: none are kept by this app, so always empty.
    const QList<CalendarEvent> &agendaLocal() const;
    // GET /gcal/agenda; loading flag and notifications as fetchReminders.
    void fetchGCalEvents(QObject *context = nullptr, Done done = {});
    // GET /agenda/recomendaciones; notifies only when the list was replaced.
    void fetchRecos(QObject *context = nullptr, Done done = {});

    // Ideas ----------------------------------------------------------------------------------
    // In the service's order.
    const QList<Nota> &notas() const { return _notas; }
    bool loadingNotas() const { return _loadingNotas; }
    // True when the last fetch of the notes failed (another status or an error).
    bool notasErr() const { return _notasErr; }
    void fetchNotas(QObject *context = nullptr, Done done = {});
    // The trimmed text; an empty one answers false without a request.
    void createNota(const QString &texto, QObject *context = nullptr, FlagDone done = {});
    void deleteNota(const QString &id, QObject *context = nullptr, FlagDone done = {});

    // Mail alerts ------------------------------------------------------------------------------
    const QList<CorreoAviso> &correoAvisos() const { return _correoAvisos; }
    bool loadingAvisos() const { return _loadingAvisos; }
    // True when the last fetch of the alerts failed (another status or an error).
    bool avisosErr() const { return _avisosErr; }
    void fetchCorreoAvisos(QObject *context = nullptr, Done done = {});
    // Marks the arrived mails with that id (every one for 0) seen at once (notify), then tells
    // the service; its answer is not read and nothing is fetched again.
    void marcarCorreoVisto(qint64 id = 0, QObject *context = nullptr, Done done = {});
    // On success waits for fetchCorreoAvisos.
    void cancelarCorreoAviso(qint64 id, QObject *context = nullptr, FlagDone done = {});
    // Sends {"tipo", "valor" trimmed}; on success waits for fetchCorreoAvisos.
    void editarCorreoAviso(qint64 id, const QString &tipo, const QString &valor, QObject *context = nullptr,
                           FlagDone done = {});

    // Finance ----------------------------------------------------------------------------------
    // The month summary of the last successful fetchFinanzas; none before one.
    const std::optional<FinResumen> &finResumen() const { return _finResumen; }
    // The settings last read by fetchFinConfig; none before one.
    const std::optional<FinConfig> &finConfig() const { return _finConfig; }
    // Notifies, GETs /finanzas/resumen, notifies again.
    void fetchFinanzas(QObject *context = nullptr, Done done = {});
    // One period ("dia", "semana", "mes", "anio"), `off` periods from the current one; not kept.
    void fetchFinPeriodo(const QString &p, qint64 off, QObject *context = nullptr,
                         std::function<void(const std::optional<FinPeriodo> &)> done = {});
    // The last 12 months; not kept. Empty on any failure.
    void fetchFinHistorico(QObject *context = nullptr, std::function<void(const QList<FinMesHist> &)> done = {});
    // Keeps the settings in finConfig (without notifying) and answers them.
    void fetchFinConfig(QObject *context = nullptr, std::function<void(const std::optional<FinConfig> &)> done = {});
    // The changes: each POSTs through _finPost and, on success, waits for fetchFinanzas.
    void addMovimiento(const QString &tipo, qint64 monto, const QString &categoria, const QString &descripcion,
                       const QDateTime &fecha, QObject *context = nullptr, FlagDone done = {});
    void editMovimiento(const Movimiento &movimiento, QObject *context = nullptr, FlagDone done = {});
    void deleteMovimiento(const QString &id, QObject *context = nullptr, FlagDone done = {});
    void setPresupuesto(qint64 monto, QObject *context = nullptr, FlagDone done = {});
    // On success also waits for fetchFinConfig.
    void saveFinConfig(const FinConfig &config, QObject *context = nullptr, FlagDone done = {});

    // Deleting chosen items ------------------------------------------------------------------
    // Asks the service to delete the chosen candidates. Answers "" on success (after the finance
    // summary and the reminders were fetched again), else the message to show.
    void borrarElegidos(const QStringList &ids, QObject *context = nullptr, TextDone done = {});
    // ---- end data operations ----

Q_SIGNALS:
    // The controller's change notification.
    void changed();

    // ---- data operations (tavik_controller_data*.cpp) ----
    // ---- end data operations ----

private:
    // --- Core (tavik_controller.cpp) -----------------------------------------------------
    void _loadPrefs();
    void _onStatus(const DeviceStatus &s);
    void _applyRobotId(quint64 generation, const QString &id);
    // Calls `done` on a later turn unless `context` (or, without one, the controller) is gone.
    void _later(QObject *context, Done done);
    // Notifies listeners (nothing after dispose()).
    void _notify();
    // Asks the robot to fetch its data again; a failure is only logged.
    void _syncAhora();
    // Writes the eight "proactivity." keys (once the store is open).
    void _persist();
    // Hands the settings to the device link; a failure is only logged.
    void _handSettingsToLink();

    // --- Robot settings (tavik_controller_settings.cpp) ----------------------------------
    // Reads the robot's city and country from the service (bounded), keeping the local values
    // for what the service leaves empty.
    void _fetchConfigServidor();

    // --- Remembered robots (tavik_controller_robots.cpp) ---------------------------------
    void _loadPairedTaviks(Preferences &store);
    void _rememberPairedTavik(const QString &id, const QString &nombre, const std::optional<QString> &remoteId);
    void _persistPairedTaviks();
    void _sincronizarGrupo();

    // --- Collaborators -------------------------------------------------------------------
    TavikDevice *_device;
    TavikHttp *_http;
    Preferences *_store;           // the store, usable at any time
    Preferences *_prefs = nullptr; // the store once loading opened it
    Vinculo *_vinculo;
    TavikControllerTiming _timing;
    NotificationService *_notificationService = nullptr;

    // --- State ---------------------------------------------------------------------------
    Subscription _statusSub;
    DeviceStatus _status;
    QString _robotId;
    TavikProactivitySettings _proactivity;
    QString _principalId;
    QSet<QString> _principalEnviado;
    QList<PairedTavik> _pairedTaviks;
    quint64 _robotIdGeneration = 0;  // the latest setRobotId; older answers are dropped
    // Fetches into the state: each answer is numbered as it arrives; a state keeps the result
    // of the highest number read so far (by path).
    LanzarLectura _lanzarLectura;
    std::unique_ptr<QThreadPool> _lecturas;  // the default launcher's threads
    quint64 _lecturaLlegadas = 0;
    QHash<QString, quint64> _lecturaAplicada;
    // What tells one answer's bytes from another's: their length and two hashes of them.
    struct Huella {
        qsizetype bytes = -1;
        size_t a = 0;
        size_t b = 0;
        static Huella de(const QByteArray &body);
        friend bool operator==(const Huella &, const Huella &) = default;
    };
    // By path, the answer a held list was read from (lists fetched with `held`, see _fetchState).
    QHash<QString, Huella> _huellaLeida;
    bool _loadDone = false;
    bool _disposed = false;

    // ---- data operations (tavik_controller_data*.cpp) ----
    // The shared shapes (defined in tavik_controller_data_common.h). The log lines are one
    // "tavik_controller: ..." prefix followed by the error.

    // A fetch that a change waits for before it answers true.
    using Refetch = void (TavikController::*)(QObject *context, Done done);
    // The device id a request carries. Empty when no request can go out (no device id or no
    // service client); then `failed` runs on a later turn instead.
    QString _deviceForRequest(Done failed);
    // A fetch into the controller's state: sets `*loading` (when given) and notifies, GETs `path`
    // with ?device=, hands what `read` makes of a 200 answer's object (or nothing, after another
    // status or a logged error) to `keep`, clears the flag, notifies, and finishes.
    // With `held` (a pointer to the list `keep` keeps, changed by nothing else, and `read` a
    // function of the bytes alone; nullptr for none): an answer whose bytes are those the held
    // list was read from is not read again; `keep` gets that very list.
    template<typename Read, typename Keep, typename Held>
    void _fetchState(const QString &path, bool *loading, const QString &logLine, Read read, Keep keep, Held held,
                     QObject *context, Done done);
    // What `read` makes of an answer's object (nothing after another status than 200, or an
    // error, logged after `logLine`), handed to `settle` on this thread. A long answer is read
    // on one of the controller's reading threads, and settled only while the controller lives.
    template<typename Read, typename Settle>
    void _leerRespuesta(const HttpResponse &r, const QString &logLine, Read read, Settle settle);
    // A change: POSTs `body` (JSON, or nothing) to `url`. A request error (logged) or a status
    // other than 200 answers false; on 200 `refetch` runs and its end answers true.
    void _sendChange(const QUrl &url, const std::optional<Json> &body, const QString &logLine, Refetch refetch,
                     const FlagDone &finish);
    // _sendChange of the body {"device", then the entries of `fields`} to `path`; without a
    // device id answers false.
    void _postChange(const QString &path, const Json &fields, const QString &logLine, Refetch refetch,
                     QObject *context, FlagDone done);
    // A finance change: _postChange that refetches fetchFinanzas, logged as
    // "tavik_controller: finanzas <path> <error>".
    void _finPost(const QString &path, const Json &fields, QObject *context, FlagDone done);
    // fetchReminders, then asks the robot to resync.
    void _fetchRemindersAndSync(QObject *context, Done done);
    // Takes `minutos` as what the service holds when the lead-time call `sent` is the latest
    // one sent that told it; false (nothing changes) when a later call told it already.
    bool _avisoSabido(quint64 sent, qint64 minutos);

    QList<Reminder> _reminders;
    bool _loadingReminders = false;
    bool _remindersErr = false;
    qint64 _avisoMin = 10;
    qint64 _avisoConfirmado = 10;    // what the service holds by the answers so far
    quint64 _avisoConfirmadoGen = 0; // the call (set or read) whose answer told _avisoConfirmado
    quint64 _avisoGeneration = 0;    // counts the lead-time calls, set and read, in the order sent
    quint64 _avisoUltimo = 0;        // the latest setAviso
    bool _avisoPendiente = false;    // the latest setAviso has not answered yet
    QList<CalendarEvent> _gcalEvents;
    bool _loadingGcal = false;
    bool _gcalErr = false;
    QList<Json> _recos;
    QList<Nota> _notas;
    bool _loadingNotas = false;
    bool _notasErr = false;
    QList<CorreoAviso> _correoAvisos;
    bool _loadingAvisos = false;
    bool _avisosErr = false;
    std::optional<FinResumen> _finResumen;
    std::optional<FinConfig> _finConfig;
    // ---- end data operations ----
};

}  // namespace tavik
