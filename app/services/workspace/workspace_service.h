#pragma once

// The workspace folder: a plain folder under the home folder ("Tavik" unless the preference
// "workspaceRoot" names another) where the app creates, keeps and receives files. It builds the
// fixed layout on first start, keeps an index of what the folder holds (rebuilt off the GUI
// thread whenever the folder changes, debounced), offers the file operations of the Files
// screen, searches by name (the index, or the whole machine), and wraps the host channel
// "tavik/workspace".
//
// Writes, renames, moves to the Trash and new files only ever happen inside the workspace:
// paths are compared after resolving links (of every component but the last: acting on a link
// acts on the link itself) component by component. Nothing replaces an existing entry by
// accident: renames refuse an existing target, new files are created exclusively under the next
// free name, and every write goes to a temporary file in the same folder first.
//
// Asynchronous operations answer on a later turn of the event loop, on the GUI thread, and only
// while the `context` they were given lives. Errors arrive as ready-made Spanish messages.

#include "app_export.h"
#include "platform/vigia_carpetas.h"
#include "services/workspace/texto_archivo.h"
#include "services/workspace/workspace_canal.h"
#include "services/workspace/ws_file.h"
#include "services/workspace/ws_indice.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tavik {

class NameSearch;
class Preferences;

// A refused or failed workspace operation; what() / mensaje() is the text shown to the owner.
class TAVIK_APP_EXPORT WsError : public std::runtime_error {
public:
    explicit WsError(const QString &mensaje) : std::runtime_error(mensaje.toStdString()), m_mensaje(mensaje) {}
    const QString &mensaje() const { return m_mensaje; }

private:
    QString m_mensaje;
};

class TAVIK_APP_EXPORT WorkspaceService : public QObject {
    Q_OBJECT
public:
    struct Settings {
        int demoraMs = 400;             // debounce of the folder watch
        int profundidadMaxima = 4;      // folders deeper than this are listed but not opened
        int limiteEntradas = 2000;      // past this many entries no further folder is opened
        int limiteBusqueda = 200;       // hits of a machine-wide search
        QString carpetaVolumenes;       // mounted volumes; "" = this system's ("/Volumes" on macOS)
    };

    // Answers: `error` is empty on success, else the message to show.
    using Hecho = std::function<void(const QString &error)>;
    using HechoRuta = std::function<void(const QString &ruta, const QString &error)>;
    using HechoTexto = std::function<void(const QString &texto, FinDeLinea fin, const QString &error)>;
    using HechoLista = std::function<void(const QList<WsFile> &lista)>;
    using HechoArchivoDeTexto = std::function<void(const TextoArchivo &archivo, const QString &error)>;
    using Filtro = std::function<bool(const WsFile &)>;

    static inline const QString kLeeme = QStringLiteral("Léeme.md");
    static inline const QString kRecibidos = QStringLiteral("Recibidos");
    // The largest file the editor opens: 2 MiB.
    static constexpr qint64 kLimiteEditor = 2 * 1024 * 1024;
    // The five folders of the layout, in creation order.
    static const QStringList &subcarpetas();
    // The read-me's exact bytes (UTF-8, LF line ends).
    static QByteArray textoLeeme();

    // `prefs` (not owned) may be null: then "workspaceRoot" is missing and the icon flag is not
    // kept. `busqueda` (not owned) runs machine-wide name searches; without one they find nothing.
    WorkspaceService(Preferences *prefs, CanalWorkspace canal, NameSearch *busqueda, Settings settings,
                     QObject *parent = nullptr);
    WorkspaceService(Preferences *prefs, CanalWorkspace canal, NameSearch *busqueda, QObject *parent = nullptr);
    ~WorkspaceService() override;

    QString root() const { return m_root; }
    bool listo() const { return m_listo; }
    std::optional<QString> error() const { return m_error; }
    // The index, newest modification first; replaced as a whole.
    const QList<WsFile> &archivos() const { return m_indice.archivos(); }

    // Chooses the root, builds the layout, gives the folder its icon once, indexes and starts the
    // watch. Ends with listo() true (and error() set when it failed) and one cambiado().
    void init(std::function<void()> done = {});
    // Rebuilds the index off the GUI thread; installs it (and emits cambiado()) unless the list
    // of a walk started later is already installed. `done` runs after either, so it always sees
    // an index at least as new as its own walk.
    void refrescar(std::function<void()> done = {});
    // What the folder watch runs, debounced: the index in place brought up to date with the paths
    // the watch named since (off the GUI thread, installed as refrescar installs), or walked
    // again where that cannot be told without a walk or the watch could not say what changed.
    void refrescarCambios();
    // The same for the paths an operation changed (and what the watch named meanwhile); `done`
    // runs once the index in place holds them, as with refrescar.
    void refrescarRutas(const QStringList &rutas, std::function<void()> done);
    // How many whole walks the services made so far (for tests and measurements).
    static quint64 recorridos();
    void dispose();

    // The index entries directly in `carpeta` (default: the root), in index order. A folder
    // whose entries did not change when a new index came in gives the same list as before.
    QList<WsFile> contenidoDe(const QString &carpeta = {}) const;
    // While cambiado() is being emitted for a new index: how the listing of `carpeta` (default:
    // the root) changed from the index it replaced (see WsCambio); none when it did not change,
    // when no change was recorded, or at any other time.
    std::optional<WsCambio> cambioDe(const QString &carpeta = {}) const;
    // The three files (not folders) modified last.
    QList<WsFile> recientes() const;
    // The path lies strictly inside the root, comparing resolved paths by component.
    bool dentroDelRoot(const QString &path) const;
    // dentroDelRoot for many paths, with the root resolved once (when the answer is made): a path
    // of the index is inside without asking the file system (the walk reached it from the root
    // through real folders only); any other path is resolved. For one listing: it goes stale
    // with the root and the index.
    std::function<bool(const QString &path)> dentroDelRootVarios() const;
    // How many paths (the root's included) were resolved against the file system so far, by any
    // service: each costs a status call per component. For tests and measurements.
    static quint64 rutasResueltas();
    // The path an operation on `path` acts on when `path` is inside the root; nothing otherwise.
    std::optional<QString> resolverDentro(const QString &path) const;

    // --- Guarded operations (inside the workspace only) ---
    void borrar(const QString &path, QObject *context, Hecho done);
    // Renames inside the entry's folder (a name with separators may move it elsewhere inside the
    // workspace). An existing entry at the target is never replaced: refused with
    // mensajeYaExiste(). Answers the new path.
    void renombrar(const QString &path, const QString &nuevoNombre, QObject *context, HechoRuta done);
    // Writes the whole content atomically, replacing the content of an existing file (a link at
    // the path is replaced as a name; what it points to is never written).
    void escribirTexto(const QString &path, const QString &texto, QObject *context, HechoRuta done);
    // The same with the file's line ends: with `crlf` every line feed is written as CRLF.
    void escribirTexto(const QString &path, const QString &texto, FinDeLinea fin, QObject *context, HechoRuta done);
    void escribirBytes(const QString &path, const QByteArray &bytes, QObject *context, HechoRuta done);
    // A new file named `nombre` in `carpeta` (absolute, or relative to the root; created when
    // missing), created exclusively: when the name is taken, the next free one ("a 2.txt"...).
    // Answers the path actually used. `nombre` must be a plain file name.
    void crearArchivo(const QString &carpeta, const QString &nombre, const QByteArray &bytes, QObject *context,
                      HechoRuta done);
    // Reads a whole UTF-8 text file for the editor, wherever it lies, off the GUI thread. The
    // whole file must be valid UTF-8 (a sequence cut at the end too) and a plain file of at most
    // kLimiteEditor bytes; otherwise it is refused with a message and left as it is. The text
    // comes with LF line ends, and `fin` says which ones the file uses (CRLF when at least half
    // of its line ends are CRLF), for escribirTexto to put back.
    void leerTexto(const QString &path, QObject *context, HechoTexto done);
    // The same read for the Files editor: the file as a TextoArchivo (its text without a
    // byte-order mark, its lines with their own ends), refused as leerTexto refuses.
    void leerParaEditar(const QString &path, QObject *context, HechoArchivoDeTexto done);
    // Writes the editor's text `editado` over the file read as `original`, changing only the
    // lines that were edited (see TextoArchivo); writes as escribirTexto does.
    void guardarEditado(const QString &path, const TextoArchivo &original, const QString &editado, QObject *context,
                        HechoRuta done);
    // A free path for `nombre` in `carpeta` (relative to the root).
    QString rutaPara(const QString &nombre, const QString &carpeta) const;
    // Lets the owner pick files and copies them into "Recibidos" (created when missing) under
    // free names. Answers the new paths; a failing copy stops there with its message.
    void importar(QObject *context, std::function<void(const QStringList &rutas, const QString &error)> done);

    // --- Through the host ---
    void abrir(const QString &path, QObject *context, std::function<void(bool)> done);
    void revelar(const QString &path, QObject *context, CanalWorkspace::Respuesta done);
    // "ok", "permiso" or "error".
    void anclarEnFinder(QObject *context, std::function<void(const QString &)> done);
    void invocarCanal(const QString &method, const QVariant &arguments, QObject *context,
                      CanalWorkspace::Respuesta done) const;
    const CanalWorkspace &canal() const { return m_canal; }

    // --- Search by name ---
    void buscar(const QString &texto, WsScope scope, QObject *context, HechoLista done);
    // The index scope at once.
    QList<WsFile> buscarEnIndice(const QString &texto) const;
    // A machine search kept by `sirve` (none: keep all); nothing kept: again with the word's root.
    void buscarTolerante(const QString &texto, Filtro sirve, QObject *context, HechoLista done);
    static QString raizDeLaPalabra(const QString &texto);
    bool esArchivoDelUsuario(const QString &path) const;
    bool dentroDeUnProyecto(const QString &path, const QString &base = {}) const;
    QStringList raicesDeBusqueda() const;

    // --- Helpers ---
    // "HOME", else "USERPROFILE", else "".
    static QString home();
    // `path` when nothing (not even a broken link) is there, else "<base> N<.ext>" for the first
    // free N in 2..99, else "<base> <epoch ms><.ext>".
    static QString rutaLibre(const QString &path);
    // The guard's message for `verbo` ("borrar", "renombrar", "escribir").
    QString mensajeFuera(const QString &verbo) const;
    static QString mensajeYaExiste(const QString &ruta);
    // The walk of the index (any thread).
    static QList<WsFile> recorrer(const QString &root, int profundidadMaxima, int limiteEntradas);

    const Settings &settings() const { return m_settings; }

    // The per-folder answers of the project test, shared with the search workers.
    struct Proyectos;

Q_SIGNALS:
    // Any of root, listo, error or archivos changed.
    void cambiado();

private:

    QString exigirDentro(const QString &path, const QString &verbo) const;
    void crearEstructura();
    void observar();
    void vigilar();
    // One rebuild of the index: its number, the number of the index in place when it began, the
    // last announcement of the watch it covers, and what it walks.
    struct Refresco {
        quint64 gen;
        quint64 base;
        quint64 hasta;
        QString root;
        int profundidad;
        int limite;
    };
    Refresco comenzar();
    void instalar(const Refresco &r, WsIndice indice, std::function<void()> done, const QStringList &rutas = {});
    void escribir(const QString &path, const QByteArray &bytes, QObject *context, HechoRuta done);
    void responderRuta(QObject *context, HechoRuta done, const QString &ruta, const QString &error,
                       const QStringList &tocadas = {});
    void buscarEnMaquina(const QString &texto, QObject *context, HechoLista done);
    template<typename F>
    void luego(QObject *context, F &&work);

    Preferences *m_prefs;
    CanalWorkspace m_canal;
    NameSearch *m_busqueda;
    Settings m_settings;
    QString m_root;
    bool m_listo = false;
    std::optional<QString> m_error;
    WsIndice m_indice;
    std::unique_ptr<VigiaCarpetas> m_suscripcion;
    // What the watch said since the walk behind the index in place began: each path with the
    // number of the announcement that named it last (entries, and folders to read again whole),
    // and the last announcement after which anything may have changed (0: none).
    QHash<QString, quint64> m_tocadas;
    QHash<QString, quint64> m_releer;
    quint64 m_avisos = 0;
    quint64 m_todo = 0;
    QTimer m_demora;
    quint64 m_generacion = 0;
    quint64 m_instalada = 0;  // the walk whose list is installed
    std::shared_ptr<Proyectos> m_proyectos;
    bool m_disposed = false;
    QThreadPool m_pool;
};

}  // namespace tavik
