#pragma once

// The music on the robot's SD card as this computer sees it: the tracks already on the card, the
// tracks on their way (uploaded to the service, queued, converted, waiting for the robot to fetch
// them), failed uploads, and the folders the owner groups them in.
//
// One service per visit of the Multimedia view, created and disposed by it. It keeps a local
// index per robot in the preferences ("musicaSdIndice-<id>", a long text the store forms and
// writes on its worker, and "musicaSdCarpetas-<id>"), merges it
// with the service's list of what is on the card, polls the state of the tracks on their way
// every 4 s (no request while none waits on the service's side), and uploads audio files,
// streaming each one from disk. It emits changed() after every change.
//
// All work runs on the GUI thread but the walk of dropped folders (on a worker, within bounds),
// the reading of a long card list (on a worker, which also merges it into a copy of the list:
// that merge is taken here when the list did not change meanwhile) and the saved index's
// forming and writing (on the preferences store's worker);
// operations interleave only while they wait for the network or a walk.
// Each works on the shared list and saves the whole list when it ends. After dispose() nothing
// more is saved or notified: work under way runs to its end and its result is dropped, so a late
// answer never overwrites what a newer service of the same robot saved since. Binding another
// robot id clears the lists and reads that robot's index; work begun for the previous robot is
// dropped the same way.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tavik {

class Preferences;
class TavikHttp;

// The states of a track, as the service sends them and as they are stored.
namespace estado_pista {
inline const QString subiendo = QStringLiteral("subiendo");      // the file is being sent
inline const QString enCola = QStringLiteral("en_cola");         // accepted, waiting for conversion
inline const QString procesando = QStringLiteral("procesando");  // being converted
inline const QString listo = QStringLiteral("listo");            // converted, waiting for the robot
inline const QString enTavik = QStringLiteral("en_tavik");       // on the robot's SD card
inline const QString error = QStringLiteral("error");            // failed
}  // namespace estado_pista

// One track. `clave` is its identity inside one service (never stored): work that waits finds
// its track again by it, whatever happened to the list meanwhile.
struct TAVIK_APP_EXPORT PistaSd {
    QString id;       // "local-<µs>" while uploading, the job id once accepted, "sd-<c>/<f>" found on the card
    QString carpeta;  // empty: no folder
    QString nombre;
    QString estado = estado_pista::listo;
    QString mensaje;
    quint64 clave = 0;

    // Neither on the card nor failed.
    bool pendiente() const { return estado != estado_pista::enTavik && estado != estado_pista::error; }
    // Waiting on the service's side: pending with a job id (not an upload of this computer).
    bool esperaEnServicio() const { return pendiente() && !id.startsWith(QLatin1String("local-")); }
    // Lower-case folder + "/" + lower-case name: how the card's list is matched.
    QString llave() const;

    // {"id", "c", "n", "e", "m"} in that order.
    Json toJson() const;
    // A stored entry; ReadError when "id" or "n" is missing or a field has the wrong type.
    static PistaSd fromJson(const Json &entry);

    // Same content (the identity is not compared).
    bool mismoContenido(const PistaSd &other) const
    {
        return id == other.id && carpeta == other.carpeta && nombre == other.nombre && estado == other.estado
            && mensaje == other.mensaje;
    }
};

// Durations and bounds of the service, shortened by tests.
struct TAVIK_APP_EXPORT MusicaSdTiming {
    std::chrono::milliseconds sondeo{4000};     // the job poll
    std::chrono::milliseconds lista{10000};     // GET /musica/sd/lista
    std::chrono::milliseconds estado{8000};     // GET /musica/sd/estado
    std::chrono::milliseconds borrar{8000};     // POST /musica/sd/borrar
    // Upload: the connection must take some of the body within each of these (connecting
    // included) ...
    std::chrono::milliseconds conexion{15000};
    // ... and, once the whole body was sent, the answer must come within this.
    std::chrono::milliseconds respuesta{300000};
    // An upload answer longer than this is a failure (it is never read whole).
    qint64 maxRespuesta = 1024 * 1024;
    // A dropped folder's walk looks at no more than this many entries (files, folders and links,
    // counted over the whole drop) ...
    int maxEntradas = 20000;
    // ... and enters folders no deeper than this many levels below the dropped folder.
    int maxProfundidad = 12;
};

class TAVIK_APP_EXPORT MusicaSdService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    // A file to upload and the folder it goes into.
    using Envio = QPair<QString, QString>;

    static const QString kClaveIndice;    // "musicaSdIndice"
    static const QString kClaveCarpetas;  // "musicaSdCarpetas"
    static const QString kSinConexion;    // "sin conexion con el servidor"

    // Neither is owned; both must outlive the service's work. `prefs` may be null (nothing is
    // read or saved).
    MusicaSdService(TavikHttp &http, Preferences *prefs, MusicaSdTiming timing = {}, QObject *parent = nullptr);
    ~MusicaSdService() override;

    // --- State -----------------------------------------------------------------------------
    // The robot id whose library this is; empty until the first iniciar.
    const QString &device() const { return m_device; }
    // The tracks in list order (new ones at the end).
    const QList<PistaSd> &pistas() const { return m_pistas; }
    // The folders the owner created, in insertion order, remembered even without tracks.
    const QStringList &carpetasGuardadas() const { return m_carpetasGuardadas; }
    // The saved folders, then the non-empty folder of every track in list order, each name once
    // (names differing only in case are different folders).
    QStringList carpetas() const;
    // The saved index was read for the bound robot.
    bool cargado() const { return m_cargado; }
    // A merge with the card's list has succeeded since the robot was bound.
    bool listaLeida() const { return m_listaLeida; }
    // The latest merge with the card's list failed (an error answer, none, or one not read).
    bool listaFallida() const { return m_listaFallida; }
    // The poll timer runs: bound to a robot, not paused, and some track waits on the service.
    bool sondeando() const;
    // Dropped folders are being walked.
    bool recorriendo() const { return m_recorridos > 0; }
    bool disposed() const { return m_disposed; }

    // --- Operations -------------------------------------------------------------------------
    // Binds to a robot (nothing for an empty id): reads its saved index once, then polls and
    // merges with the card's list without waiting. The 4 s poll runs from then on while some
    // track waits on the service (and the poll is not paused). Another id than the
    // bound one clears the lists first and reads that robot's index.
    void iniciar(const QString &deviceId);
    // Polls the job states once. `done` runs when the poll is over (also when nothing was asked).
    void refrescar(Done done = {});
    // Uploads the audio files among `paths` into `carpeta`, one after another; a folder's audio
    // files (at any depth) go into a folder named after it. Only regular files are taken (a pipe
    // or a device named like a song is not). The folders are listed before the first upload
    // starts, on a worker thread within the timing's bounds (recortado() names the folders whose
    // walk a bound cut); a batch of files alone starts at once. `done` runs when the batch is
    // over.
    void agregar(const QStringList &paths, const QString &carpeta, Done done = {});
    // Removes the track and, unless it failed or is still uploading, asks the service to delete
    // it (its answer is not read). `done` runs when the request is over.
    void borrar(const PistaSd &pista, Done done = {});
    // Deletes every track whose folder is exactly `carpeta`, one after another, then the folder.
    void borrarCarpeta(const QString &carpeta, Done done = {});
    // Remembers an empty folder (the trimmed name; nothing for a blank one).
    void nuevaCarpeta(const QString &nombre);
    // Stops the poll and every later save and notification.
    void dispose();
    // While paused (the list is not on screen) the poll does not run; resumed, it polls at once
    // when some track waits on the service, then every 4 s.
    void pausarSondeo(bool pausado);

    // Merges with the card's list once (also run by iniciar).
    void traerLista(Done done = {});

    // --- Pure parts, for tests ---------------------------------------------------------------
    // The saved index of `pistas`: a JSON list of PistaSd::toJson, compact, as the JSON library
    // writes it.
    static QString indiceJson(const QList<PistaSd> &pistas);
    // The extension, lower-cased, is one of .mp3 .m4a .wav .flac .ogg .aac.
    static bool esAudio(const QString &path);
    // The uploads of one batch in order: a regular file that is audio into `carpeta`; the audio
    // files under a folder (following links, each real folder and file once, a loop ending) into
    // the folder's own name.
    static QList<Envio> envios(const QStringList &paths, const QString &carpeta);
    // The same within bounds: no more than `maxEntradas` entries looked at in all, no folder
    // entered deeper than `maxProfundidad` levels below a dropped one. `recortadas` names the
    // dropped folders a bound (or `cancelar`) left unfinished, in order. Safe on any thread.
    struct Recorrido {
        QList<Envio> envios;
        QStringList recortadas;
    };
    static Recorrido recorrer(const QStringList &paths, const QString &carpeta, int maxEntradas, int maxProfundidad,
                              const std::atomic<bool> *cancelar = nullptr);

Q_SIGNALS:
    void changed();
    // A merge or a poll has ended (whatever its outcome), while not disposed; for tests and the log.
    void listaTraida();
    void estadoLeido();
    // The walk of these dropped folders (their names) was cut by a bound: only part of their
    // songs go up.
    void recortado(const QStringList &carpetas);

private:
    struct Lote;
    // One entry of the card's list, and the list as read: its keys (lower-case folder + "/" +
    // lower-case name) in first-seen order and, by key, the later entry.
    struct EntradaTarjeta {
        QString carpeta, nombre, archivo;
    };
    struct ListaTarjeta {
        QList<QString> orden;
        QHash<QString, EntradaTarjeta> porLlave;
    };
    // Throws ReadError (or a JSON error) when the answer is not a list of tracks.
    static ListaTarjeta leerTarjeta(const QByteArray &body);
    // `pistas` merged with the card's list: the tracks on the card that it no longer lists go,
    // the ones it lists that no track has yet come at the end in its order (their `clave` is 0).
    // Safe on any thread.
    struct Mezcla {
        QList<PistaSd> pistas;
        bool cambio = false;
    };
    static Mezcla mezclar(const QList<PistaSd> &pistas, const ListaTarjeta &lista);
    // A long list as a worker read it, and merged there into the list as it was then.
    struct Leida {
        std::optional<ListaTarjeta> lista;
        std::optional<Mezcla> mezcla;
    };
    void _traerLista(Done done);
    // Merges answer number `turno` (no list: it was not read) once it is read; `hecha` is that
    // merge made already, valid for the list as it is now.
    void _mezclarLista(quint64 vinculo, quint64 turno, std::optional<ListaTarjeta> lista, const Done &done,
                       std::optional<Mezcla> hecha = std::nullopt);
    void _subir(const QString &archivo, const QString &carpeta, Done done);
    void _empezar(const std::shared_ptr<Lote> &lote);
    void _siguiente(const std::shared_ptr<Lote> &lote);
    void _borrarUna(const QList<quint64> &claves, qsizetype i, const QString &carpeta, quint64 vinculo, Done done);
    struct Respuesta;
    void _terminarSubida(quint64 clave, quint64 vinculo, const Respuesta &r, Done done);
    void _leerIndice();
    void _guardar();
    void _notificar();
    // Starts or stops the poll timer as the state asks.
    void _ajustarSondeo();
    QUrl _uri(const QString &path, const QList<QPair<QString, QString>> &query) const;
    // Whether work begun at `vinculo` may still change the list (not disposed, same binding).
    bool _vigente(quint64 vinculo) const { return !m_disposed && vinculo == m_vinculo; }
    qsizetype _indice(quint64 clave) const;
    quint64 _nuevaClave() { return ++m_ultimaClave; }

    TavikHttp &m_http;
    QPointer<Preferences> m_prefs;
    MusicaSdTiming m_timing;
    QString m_device;
    QList<PistaSd> m_pistas;
    QStringList m_carpetasGuardadas;
    bool m_cargado = false;
    bool m_listaLeida = false;
    bool m_listaFallida = false;
    bool m_disposed = false;
    bool m_pausado = false;
    QTimer *m_timer = nullptr;
    quint64 m_vinculo = 0;  // counts the bindings: work of an older binding is dropped
    quint64 m_ultimaClave = 0;
    quint64 m_listasLlegadas = 0;  // answers of the card's list, counted as they arrive
    quint64 m_listaAplicada = 0;   // the latest of them merged
    int m_recorridos = 0;  // folder walks under way
    // Set when the service is disposed: walks still running on a worker stop early.
    std::shared_ptr<std::atomic<bool>> m_cancelar = std::make_shared<std::atomic<bool>>(false);
    // The folder walks, off the global pool (whose threads the painting borrows); a walk told to
    // stop ends soon, and the pool waits for it when the service goes.
    QThreadPool m_pool;
};

}  // namespace tavik
