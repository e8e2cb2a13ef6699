/*
 * Sorts the loose files of one folder into category subfolders and can put them back. A request
 * either names a standard folder, which is sorted at once, or has a folder searched for, which is
 * remembered until ordenarConfirmado() runs it. The file work runs on a single worker thread
 * through enHilo(), and its result returns to the object's own thread, where the busy flags, the
 * current folder and the list of moves are changed. repartir() plans the moves, records them in a
 * manifest inside the folder and then renames; deshacer() reverses them from memory or, when
 * memory holds none, from that manifest.
 */
#include "services/organizer/pc_organizer.h"

#include "services/workspace/workspace_service.h"
#include "services/workspace/ws_file.h"
#include "utils/context_guard.h"
#include "utils/json.h"
#include "utils/safe_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace tavik {

namespace {

const QString kOtros = QStringLiteral("Otros");

QByteArray local8(const QString &path)
{
    return QFile::encodeName(path);
}

// Something (even a broken link) is at `path`.
bool hayAlgo(const QString &path)
{
    struct stat st;
    return ::lstat(local8(path).constData(), &st) == 0;
}

// Uses lstat, so a link to a file does not count as a plain file and is neither sorted nor put
// back.
bool esArchivoPlano(const QString &path)
{
    struct stat st;
    return ::lstat(local8(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A link to a folder is not a real folder here; moving into one could carry files out of the
// folder being sorted.
bool esCarpetaReal(const QString &path)
{
    struct stat st;
    return ::lstat(local8(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Avoids a double slash at the root: "/" and "a" give "/a", while "/h" and "a" give "/h/a".
QString unir(const QString &a, const QString &b)
{
    return a.endsWith(QLatin1Char('/')) ? a + b : a + QLatin1Char('/') + b;
}

// "/h/a" gives "/h", and "/a" gives "/" because its last slash is at index 0. A name with no slash
// also gives "/".
QString padreDe(const QString &path)
{
    const int i = path.lastIndexOf(QLatin1Char('/'));
    return i <= 0 ? QStringLiteral("/") : path.left(i);
}

QString ultimoDe(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// One path element a manifest may name: not empty, no separator, not "." or "..".
bool componenteSimple(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

// Only the last dot counts and the result is lower case: "foto.JPG" gives "jpg", "a.tar.gz" gives
// "gz", and "notas" or "notas." gives an empty text.
QString extensionDe(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Extensions that browsers and other programs give to unfinished files. Such a file is still being
// written and will be renamed by its owner, so it has to stay where it is.
bool descargaEnCurso(const QString &ext)
{
    static const QSet<QString> kEnCurso{QStringLiteral("crdownload"), QStringLiteral("part"), QStringLiteral("download"),
                                       QStringLiteral("tmp"), QStringLiteral("partial")};
    return kEnCurso.contains(ext);
}

QString fechaManifiesto()
{
    // Qt's clock stops at milliseconds, so the microseconds are always zero and left out.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// A manifest can hold this many bytes (about 200 000 moves); a larger one is not ours.
constexpr qint64 kManifiestoMaximo = 64 * 1024 * 1024;

// The manifest's text. A run in progress marks its manifest "en_curso": the moves it lists may
// not all be made yet, and the next run of the folder carries the ones that were on.
QByteArray textoManifiesto(const QList<OrgMovimiento> &moves, bool enCurso)
{
    Json doc = Json::object();
    doc["fecha"] = fechaManifiesto().toStdString();
    Json lista = Json::array();
    for (const OrgMovimiento &m : moves)
        lista.push_back(m.toJson());
    doc["movimientos"] = std::move(lista);
    if (enCurso)
        doc["en_curso"] = true;
    return QByteArray::fromStdString(doc.dump());
}

// Writes the manifest in one piece; a link planted at its name is replaced, never written
// through. Every error is ignored by the callers.
bool escribirManifiesto(const QString &ruta, const QList<OrgMovimiento> &moves, bool enCurso)
{
    return atomicWrite(unir(ruta, PcOrganizer::kManifiesto), textoManifiesto(moves, enCurso), AtomicWriteMode::Replace)
        .ok();
}

struct Manifiesto {
    bool existe = false;
    std::optional<QByteArray> bytes;              // what the file held, when it could be read
    std::optional<QList<OrgMovimiento>> moves;    // none when it does not read as a manifest
    bool enCurso = false;                         // written by a run that did not end
};

// The manifest of `ruta` as it is: only our own plain file is read, never through a link.
Manifiesto leerManifiestoDe(const QString &ruta)
{
    // Three outcomes matter to the callers. A missing file gives an empty list of moves, a file
    // that cannot be read gives neither bytes nor moves, and one that reads but does not parse
    // keeps its bytes with no moves.
    Manifiesto out;
    const FileReadResult leido = readRegularFile(unir(ruta, PcOrganizer::kManifiesto), kManifiestoMaximo, false);
    if (leido.status == FileReadResult::Missing) {
        out.moves = QList<OrgMovimiento>();
        return out;
    }
    out.existe = true;
    if (!leido.ok())
        return out;
    out.bytes = leido.bytes;
    const QByteArray &bytes = leido.bytes;
    // The last argument turns exceptions off, so broken text comes back as a discarded value that
    // the next test catches.
    Json doc = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return out;
    const auto it = doc.find("movimientos");
    if (it == doc.end() || !it->is_array())
        return out;
    QList<OrgMovimiento> moves;
    // Entries that lack an origin or a destination are dropped one by one; the rest of the list is
    // still used.
    for (const Json &item : *it)
        if (auto m = OrgMovimiento::desde(item))
            moves.append(*m);
    out.moves = std::move(moves);
    const auto marca = doc.find("en_curso");
    // A mark that is absent or not a boolean counts as a finished run.
    out.enCurso = marca != doc.end() && marca->is_boolean() && marca->get<bool>();
    return out;
}

// A move an undo of `carpeta` may put back: its origin directly in the folder, its destination
// directly in one of its real category folders; nothing else is ever touched.
bool movimientoDentro(const QString &carpeta, const OrgMovimiento &m)
{
    // The manifest lies in a folder that other programs can write to, so its paths are checked
    // before use. For "/h/D", a move from "/h/D/a.zip" to "/h/D/Comprimidos/a.zip" with
    // "Comprimidos" as its category passes; the same move with "Otros" fails because the parent
    // folder differs. `carpeta` must already be a clean path, since it is compared as text.
    if (!componenteSimple(m.monton))
        return false;
    // A path holding ".." or a double slash changes when cleaned and is refused, so the text
    // comparisons below cannot be misled by it.
    if (QDir::cleanPath(m.origen) != m.origen || QDir::cleanPath(m.destino) != m.destino)
        return false;
    const QString nombreOrigen = ultimoDe(m.origen);
    const QString nombreDestino = ultimoDe(m.destino);
    // Hidden names are refused as origins because repartir() does not move hidden files.
    if (!componenteSimple(nombreOrigen) || nombreOrigen.startsWith(QLatin1Char('.')) || !componenteSimple(nombreDestino))
        return false;
    if (padreDe(m.origen) != carpeta)
        return false;
    const QString caja = padreDe(m.destino);
    return caja == unir(carpeta, m.monton) && esCarpetaReal(caja);
}

// The move is made and can be put back: the file at its destination, its old place free.
bool movimientoHecho(const QString &carpeta, const OrgMovimiento &m)
{
    return movimientoDentro(carpeta, m) && esArchivoPlano(m.destino) && !hayAlgo(m.origen);
}

// `path`, or the next name that is neither on disk nor in `tomados`.
QString libreEvitando(const QString &path, const QSet<QString> &tomados)
{
    if (!tomados.contains(path) && !hayAlgo(path))
        return path;
    const QString carpeta = padreDe(path);
    const QString nombre = ultimoDe(path);
    // The number goes before the last extension: "foto.jpg" becomes "foto 2.jpg" and "a.tar.gz"
    // becomes "a.tar 2.gz". A dot at index 0 starts a hidden name and not an extension, so
    // ".datos" becomes ".datos 2".
    const int dot = nombre.lastIndexOf(QLatin1Char('.'));
    const QString base = dot <= 0 ? nombre : nombre.left(dot);
    const QString ext = dot <= 0 ? QString() : nombre.mid(dot);
    for (int n = 2; n <= 199; ++n) {
        const QString candidato = unir(carpeta, base + QLatin1Char(' ') + QString::number(n) + ext);
        if (!tomados.contains(candidato) && !hayAlgo(candidato))
            return candidato;
    }
    // After the numbers 2 to 199 are all used up, the current time in milliseconds takes the place
    // of the number.
    return unir(carpeta, base + QLatin1Char(' ') + QString::number(QDateTime::currentMSecsSinceEpoch()) + ext);
}

}  // namespace

// ---- OrgMovimiento ----

Json OrgMovimiento::toJson() const
{
    Json j = Json::object();
    j["origen"] = origen.toStdString();
    j["destino"] = destino.toStdString();
    j["monton"] = monton.toStdString();
    return j;
}

std::optional<OrgMovimiento> OrgMovimiento::desde(const Json &valor)
{
    if (!valor.is_object())
        return std::nullopt;
    // Reads a field leniently: missing or null gives the fallback, a string its text, and any
    // other value its JSON form, so the number 7 becomes "7".
    const auto texto = [&valor](const char *key, const QString &siFalta) {
        const auto it = valor.find(key);
        if (it == valor.end() || it->is_null())
            return siFalta;
        if (it->is_string())
            return QString::fromStdString(it->get<std::string>());
        return QString::fromStdString(it->dump());
    };
    // A move without a category is taken as one into "Otros". An origin or a destination has no
    // such fallback, and without either there is nothing to undo.
    OrgMovimiento m{texto("origen", {}), texto("destino", {}), texto("monton", kOtros)};
    if (m.origen.isEmpty() || m.destino.isEmpty())
        return std::nullopt;
    return m;
}

// ---- PcOrganizer ----

PcOrganizer::PcOrganizer(WorkspaceService *workspace, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
{
    // One thread makes the jobs run one after another in the order they were started, so a folder
    // search and a sort do not touch the disk at the same time.
    m_pool.setMaxThreadCount(1);
}

PcOrganizer::~PcOrganizer()
{
    // Jobs hold a pointer to this object and post their result to it, so they have to end before
    // its members go away. This can block until a long sort is done.
    m_pool.waitForDone();
}

QList<QPair<QString, int>> PcOrganizer::resumen() const
{
    // Counts moves per category in the order in which the categories first appear: Video, Audio,
    // Video gives Video 2, then Audio 1. A hash would lose that order.
    QList<QPair<QString, int>> out;
    for (const OrgMovimiento &m : m_movimientos) {
        auto it = std::find_if(out.begin(), out.end(), [&m](const auto &p) { return p.first == m.monton; });
        if (it == out.end())
            out.append({m.monton, 1});
        else
            ++it->second;
    }
    return out;
}

template<typename R>
void PcOrganizer::enHilo(std::function<R()> trabajo, std::function<void(R)> luego)
{
    // `trabajo` runs on the worker and must work on values it captured, not on members. `luego` is
    // queued to this object's thread, so it can change members without a lock, and it is dropped
    // if the object is gone by then.
    QPointer<PcOrganizer> self(this);
    m_pool.start([self, trabajo = std::move(trabajo), luego = std::move(luego)]() {
        R r = trabajo();
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(), [luego, r = std::move(r)]() { luego(r); }, Qt::QueuedConnection);
    });
}

void PcOrganizer::ordenar(const QString &carpeta, QObject *context, std::function<void(const PcResultado &)> done)
{
    const ContextGuard caller(context);
    auto responder = [caller, done](const PcResultado &r) {
        if (caller.alive() && done)
            done(r);
    };
    if (m_ocupado || m_deshaciendo) {
        // Early answers go through a zero timer so that `done` does not run before this call
        // returns, the same as on the slow paths.
        QTimer::singleShot(0, this, [responder]() { responder(respuestas::yaEstoyEnEso()); });
        return;
    }
    const QString estandar = rutaDe(carpeta);
    if (!estandar.isEmpty()) {
        // The second test follows links, so a standard folder that is a link to a folder is still
        // accepted.
        if (!esCarpetaReal(estandar) && !QFileInfo(estandar).isDir()) {
            QTimer::singleShot(0, this, [responder]() { responder(respuestas::revisaPorFavor(false)); });
            return;
        }
        ordenarRuta(estandar, responder);
        return;
    }
    // A folder that was found by name is not sorted yet. It is stored with an empty list of moves
    // and the owner is asked; ordenarConfirmado() does the work later.
    buscarCarpeta(carpeta, [this, responder](const QString &encontrada) {
        if (encontrada.isEmpty()) {
            responder(respuestas::noEncontreNada(false));
            return;
        }
        // The search does not set a busy flag, so a sort or an undo may have started while it ran.
        // Changing the folder now would mix up its state.
        if (m_ocupado || m_deshaciendo) {
            responder(respuestas::yaEstoyEnEso());
            return;
        }
        m_carpeta = encontrada;
        m_movimientos.clear();
        emit changed();
        if (pedirPermiso)
            QTimer::singleShot(0, this, [this]() {
                if (pedirPermiso)
                    pedirPermiso();
            });
        responder(respuestas::revisaPorFavor(true));
    });
}

void PcOrganizer::ordenarConfirmado(QObject *context, std::function<void(int)> done)
{
    const ContextGuard caller(context);
    auto responder = [caller, done](int n) {
        if (caller.alive() && done)
            done(n);
    };
    if (m_carpeta.isEmpty() || m_ocupado || m_deshaciendo) {
        QTimer::singleShot(0, this, [responder]() { responder(0); });
        return;
    }
    // The list is set before the callback runs, so its size is the result. It was emptied at the
    // start, so a failed run reports 0.
    ordenarRuta(m_carpeta, [this, responder](const PcResultado &) { responder(int(m_movimientos.size())); });
}

void PcOrganizer::ordenarRuta(const QString &ruta, std::function<void(const PcResultado &)> done)
{
    // Set before the job starts and cleared in its callback on the same thread; in between, new
    // sorts and undos are turned away.
    m_ocupado = true;
    m_carpeta = ruta;
    m_movimientos.clear();
    emit changed();
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
    enHilo<std::optional<QList<OrgMovimiento>>>([ruta, ahora]() { return repartir(ruta, ahora); },
                                                [this, done](std::optional<QList<OrgMovimiento>> moves) {
                                                    m_ocupado = false;
                                                    if (!moves) {
                                                        emit changed();
                                                        done(respuestas::noPudeHacerlo());
                                                        return;
                                                    }
                                                    m_movimientos = *moves;
                                                    emit changed();
                                                    if (m_movimientos.isEmpty()) {
                                                        done(respuestas::todoEnOrden());
                                                        return;
                                                    }
                                                    if (mostrarOrden)
                                                        QTimer::singleShot(0, this, [this]() {
                                                            if (mostrarOrden)
                                                                mostrarOrden();
                                                        });
                                                    done(respuestas::movidos(m_movimientos.size()));
                                                });
}

void PcOrganizer::deshacer(QObject *context, std::function<void(int)> done)
{
    const ContextGuard caller(context);
    auto responder = [caller, done](int n) {
        if (caller.alive() && done)
            done(n);
    };
    if (m_carpeta.isEmpty() || m_ocupado || m_deshaciendo) {
        QTimer::singleShot(0, this, [responder]() { responder(0); });
        return;
    }
    m_deshaciendo = true;
    const QString carpeta = m_carpeta;
    // Copies for the worker, because the members belong to this object's thread.
    const QList<OrgMovimiento> enMemoria = m_movimientos;
    enHilo<int>(
        [carpeta, enMemoria]() {
            // Memory wins when it holds moves. It is empty after an earlier undo or when a folder
            // was just found by name, and then the manifest on disk tells what can be put back.
            if (!enMemoria.isEmpty())
                return devolver(carpeta, enMemoria, true);
            const auto leidos = leerManifiesto(carpeta);
            if (!leidos)
                return 0;  // a manifest that does not read changes nothing
            return devolver(carpeta, *leidos, true);
        },
        [this, responder](int n) {
            m_deshaciendo = false;
            // Cleared even when some files could not be put back, so the list no longer offers
            // these moves.
            m_movimientos.clear();
            emit changed();
            responder(n);
        });
}

void PcOrganizer::buscarCarpeta(const QString &nombre, std::function<void(const QString &)> done)
{
    const QString limpio = nombre.trimmed();
    if (limpio.isEmpty() || WorkspaceService::home().isEmpty()) {
        QTimer::singleShot(0, this, [done]() { done(QString()); });
        return;
    }
    // Guarded because the service may be destroyed while the nearby search runs on the worker.
    QPointer<WorkspaceService> workspace(m_workspace);
    enHilo<QString>([limpio]() { return buscarCerca(limpio); },
                    [this, limpio, workspace, done](const QString &cerca) {
                        if (!cerca.isEmpty() || !workspace) {
                            done(cerca);
                            return;
                        }
                        // The machine search, waited for at most kBusquedaMs.
                        auto respondido = std::make_shared<bool>(false);
                        // The timer and the search race to answer. The first one sets the shared
                        // flag and the other is ignored, so `done` runs once even when the hits
                        // arrive after the time limit.
                        auto una = [respondido, done](const QString &ruta) {
                            if (*respondido)
                                return;
                            *respondido = true;
                            done(ruta);
                        };
                        QTimer::singleShot(kBusquedaMs, this, [una]() { una(QString()); });
                        const QString w = plano(limpio);
                        // Takes the first hit that is a folder, lies outside libraries and
                        // application bundles, and whose own name starts with the wanted text. For
                        // "fotos", "/h/Fotos 2024" matches, while "/h/fotos/viejas" does not
                        // because its last element is "viejas".
                        workspace->buscar(limpio, WsScope::maquina, this, [una, w](const QList<WsFile> &hits) {
                            for (const WsFile &f : hits) {
                                if (!f.isDir)
                                    continue;
                                const QString ruta = f.path.trimmed();
                                if (ruta.isEmpty() || ruta.contains(QLatin1String("/Library/"))
                                    || ruta.contains(QLatin1String(".app/")) || ruta.endsWith(QLatin1String(".app")))
                                    continue;
                                if (!plano(ultimoDe(ruta)).startsWith(w))
                                    continue;
                                una(ruta);
                                return;
                            }
                            una(QString());
                        });
                    });
}

// ---- The file work ----

QString PcOrganizer::montonDe(const QString &extension)
{
    const QString ext = extension.toLower();
    static const QSet<QString> kComprimidos{QStringLiteral("zip"), QStringLiteral("rar"), QStringLiteral("7z"),
                                           QStringLiteral("tar"), QStringLiteral("gz"),  QStringLiteral("bz2"),
                                           QStringLiteral("xz")};
    static const QSet<QString> kInstaladores{QStringLiteral("dmg"), QStringLiteral("pkg"), QStringLiteral("exe"),
                                            QStringLiteral("msi"), QStringLiteral("deb"), QStringLiteral("rpm"),
                                            QStringLiteral("apk"), QStringLiteral("appimage")};
    // Archives and installers are tested before the general kinds, so these extensions land here
    // whatever kindDe() would say about them.
    if (kComprimidos.contains(ext))
        return QStringLiteral("Comprimidos");
    if (kInstaladores.contains(ext))
        return QStringLiteral("Instaladores");
    if (ext.isEmpty())
        return kOtros;
    switch (WsFile::kindDe(false, ext)) {
    case WsKind::imagen:
        return QStringLiteral("Imágenes");
    case WsKind::video:
        return QStringLiteral("Video");
    case WsKind::audio:
        return QStringLiteral("Audio");
    case WsKind::documento:
    case WsKind::hoja:
    case WsKind::presentacion:
    case WsKind::pdf:
    case WsKind::nota:
        return QStringLiteral("Documentos");
    default:
        return kOtros;
    }
}

QString PcOrganizer::plano(const QString &texto)
{
    // The two texts are matched by position and must keep the same length. "Música" is lowered
    // first, then "ú" at index 4 becomes the "u" at index 4, which gives "musica".
    static const QString kDesde = QStringLiteral("áéíóúàèìòùäëïöüâêîôûñç");
    static const QString kHacia = QStringLiteral("aeiouaeiouaeiouaeiounc");
    QString s = texto.toLower();
    for (QChar &c : s) {
        const int i = kDesde.indexOf(c);
        if (i >= 0)
            c = kHacia.at(i);
    }
    return s.trimmed();
}

QString PcOrganizer::libre(const QString &ruta)
{
    return libreEvitando(ruta, {});
}

QString PcOrganizer::rutaDe(const QString &nombre)
{
    const QString home = WorkspaceService::home();
    if (home.isEmpty())
        return {};
    // The words are compared exactly, so "Descargas" with a capital is not a standard folder and
    // goes through the search by name and its confirmation.
    if (nombre == QLatin1String("descargas"))
        return unir(home, QStringLiteral("Downloads"));
    if (nombre == QLatin1String("escritorio"))
        return unir(home, QStringLiteral("Desktop"));
    return {};
}

QString PcOrganizer::buscarCerca(const QString &nombre)
{
    const QString home = WorkspaceService::home();
    const QString w = plano(nombre);
    if (home.isEmpty() || w.isEmpty())
        return {};
    // Places are tried in this order and the first match wins, so a folder in the home folder
    // beats one on the desktop. Just the direct subfolders are looked at, and within one place the
    // order is the file system's own.
    const QStringList lugares{home, unir(home, QStringLiteral("Documents")), unir(home, QStringLiteral("Desktop")),
                              unir(home, QStringLiteral("Downloads"))};
    for (const QString &lugar : lugares) {
        const QFileInfoList entradas =
            QDir(lugar).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &e : entradas) {
            if (e.isSymLink() || !e.isDir())
                continue;
            const QString p = plano(e.fileName());
            if (p == w || p.startsWith(w))
                return e.absoluteFilePath();
        }
    }
    return {};
}

bool PcOrganizer::renombrarSinReemplazar(const QString &origen, const QString &destino)
{
    const QByteArray a = local8(origen);
    const QByteArray b = local8(destino);
    // The check for a taken name and the rename are one step in the kernel. Testing first and
    // renaming after would leave a gap in which a new file could be overwritten.
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes mean that the flag or the call is not supported. Other errors, such as a
    // taken name or a different file system, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link fails when the name is taken.
    if (::link(a.constData(), b.constData()) != 0)
        return false;
    // For a moment the file has both names. If the old one cannot be removed, the new one is taken
    // back, so a failed move leaves the file where it was.
    if (::unlink(a.constData()) != 0) {
        ::unlink(b.constData());
        return false;
    }
    return true;
}

std::optional<QList<OrgMovimiento>> PcOrganizer::repartir(const QString &rutaDada, qint64 ahoraMs)
{
    const QString ruta = QDir::cleanPath(rutaDada);
    QDir dir(ruta);
    if (!QFileInfo(ruta).isDir() || !dir.isReadable())
        return std::nullopt;
    const QFileInfoList entradas =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);

    // The plan: every move with its destination, chosen before anything moves.
    QList<OrgMovimiento> plan;
    // Destinations promised to earlier files of this plan, which are not on disk yet. If "a.zip"
    // is already in the category, a loose "a.zip" is planned as "a 2.zip"; a loose file named "a
    // 2.zip" then finds that name taken and becomes "a 2 2.zip".
    QSet<QString> tomados;
    for (const QFileInfo &e : entradas) {
        const QString nombre = e.fileName();
        if (nombre.startsWith(QLatin1Char('.')))
            continue;
        struct stat st;
        // Folders, links and special files stay in place. This also keeps the category folders
        // themselves, and whatever was sorted into them before, out of the plan.
        if (::lstat(local8(e.absoluteFilePath()).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QString ext = extensionDe(nombre);
        if (descargaEnCurso(ext))
            continue;
        // The change time in milliseconds: 5 s and 250000000 ns give 5250. A file changed less
        // than kRecienteMs before the run started is left alone, as it may still be in use.
        const qint64 modificado = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        if (ahoraMs - modificado < kRecienteMs)
            continue;
        const QString monton = montonDe(ext);
        const QString caja = unir(ruta, monton);
        // A category name taken by a file or a link is never moved into.
        if (hayAlgo(caja) && !esCarpetaReal(caja))
            continue;
        const QString destino = libreEvitando(unir(caja, nombre), tomados);
        tomados.insert(destino);
        plan.append({unir(ruta, nombre), destino, monton});
    }
    const QString manifiesto = unir(ruta, kManifiesto);
    // A run that was cut short (the process killed) left its manifest marked: the moves it made
    // are carried into this run, so that one undo puts back every file of both. A finished
    // run's manifest is replaced by this run's moves.
    const Manifiesto anterior = leerManifiestoDe(ruta);
    // Suppose the interrupted run listed ten moves and made four. Those four pass the test, with
    // the file at its destination and its old place free; the other six are still loose and go
    // through the new plan.
    QList<OrgMovimiento> heredados;
    if (anterior.enCurso && anterior.moves) {
        for (const OrgMovimiento &m : *anterior.moves)
            if (movimientoHecho(ruta, m))
                heredados.append(m);
    }
    if (plan.isEmpty()) {
        // Nothing new to move, but the mark must not stay: the manifest is rewritten as finished
        // with the carried moves, or removed when there are none.
        if (anterior.enCurso) {
            if (heredados.isEmpty())
                QFile::remove(manifiesto);
            else
                escribirManifiesto(ruta, heredados, false);
        }
        return heredados;
    }

    // Written before the first move, so a run cut short can still be undone.
    escribirManifiesto(ruta, heredados + plan, true);

    // Starts with the carried moves, so the final manifest and the returned list cover both runs.
    QList<OrgMovimiento> hechos = heredados;
    for (int i = 0; i < plan.size(); ++i) {
        OrgMovimiento &m = plan[i];
        const QString caja = unir(ruta, m.monton);
        // Category folders are made just before their first file, so an unused category leaves no
        // empty folder. The second look after mkdir confirms that a real folder is there before
        // anything moves into it.
        if (!esCarpetaReal(caja)) {
            if (hayAlgo(caja) || !QDir().mkdir(caja) || !esCarpetaReal(caja))
                continue;
        }
        if (hayAlgo(m.destino)) {
            // Taken since the plan: a new name, recorded before the file moves.
            tomados.remove(m.destino);
            // The old name is released first, then the new one is reserved, so later files of the
            // plan do not pick it too.
            m.destino = libreEvitando(m.destino, tomados);
            tomados.insert(m.destino);
            escribirManifiesto(ruta, heredados + plan, true);
        }
        // A file that cannot be moved, perhaps because it vanished since the plan, stays out of
        // the result and the run goes on.
        if (!renombrarSinReemplazar(m.origen, m.destino))
            continue;
        hechos.append(m);
    }
    // Ends the run by replacing the marked plan with what was really done. If nothing moved, the
    // bytes of an earlier finished manifest are written back, so the sort it describes can still
    // be undone; otherwise the marked file is removed.
    if (!hechos.isEmpty())
        escribirManifiesto(ruta, hechos, false);
    else if (anterior.bytes && !anterior.enCurso)
        atomicWrite(manifiesto, *anterior.bytes, AtomicWriteMode::Replace);
    else
        QFile::remove(manifiesto);
    return hechos;
}

bool PcOrganizer::guardarManifiesto(const QString &ruta, const QList<OrgMovimiento> &moves)
{
    return escribirManifiesto(ruta, moves, false);
}

std::optional<QList<OrgMovimiento>> PcOrganizer::leerManifiesto(const QString &ruta)
{
    return leerManifiestoDe(ruta).moves;
}

int PcOrganizer::devolver(const QString &carpetaDada, const QList<OrgMovimiento> &moves, bool borrarManifiesto)
{
    const QString carpeta = QDir::cleanPath(carpetaDada);
    int cuenta = 0;
    QStringList montones;
    for (const OrgMovimiento &m : moves) {
        if (!componenteSimple(m.monton))
            continue;
        // Noted before the move is checked, so a category folder is tidied up even when its file
        // was already taken away by hand.
        if (!montones.contains(m.monton))
            montones.append(m.monton);
        if (!movimientoHecho(carpeta, m))
            continue;
        // Put back without replacing: if the old name was taken after the check, the file stays in
        // its category and is not counted.
        if (renombrarSinReemplazar(m.destino, m.origen))
            ++cuenta;
    }
    for (const QString &monton : std::as_const(montones)) {
        const QString caja = unir(carpeta, monton);
        // Runs after all the moves, because a category can be emptied by its last file. rmdir
        // fails on a folder that still holds something, which keeps the files the owner put there.
        if (esCarpetaReal(caja))
            ::rmdir(local8(caja).constData());  // only an empty folder goes
    }
    if (borrarManifiesto)
        QFile::remove(unir(carpeta, kManifiesto));
    return cuenta;
}

}  // namespace tavik
