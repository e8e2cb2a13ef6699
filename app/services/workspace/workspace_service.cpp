/*
 * Keeps an index of the files under one root folder, changes files inside that root, and searches
 * the rest of the machine. State lives on the GUI thread; walks, copies and reads run on the pool
 * and come back as queued calls. init makes the folders, walks, then starts the watch; the watch's
 * notices gather until a timer applies them to the index. Each change is checked against the root,
 * done on disk, and answered after a newer index is in place. Generation numbers keep a slow walk
 * from replacing a later one.
 */
#include "services/workspace/workspace_service.h"

#include "platform/name_search.h"
#include "utils/context_guard.h"
#include "utils/log.h"
#include "utils/preferences.h"
#include "utils/safe_file.h"
#include "utils/unhandled.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace tavik {

// The per-folder answers of the project test, shared with the search workers.
struct WorkspaceService::Proyectos {
    // Guards porCarpeta, which GUI calls and pool workers use at once. An answer, once stored, is
    // not tested again while the service lives.
    QMutex mutex;
    QHash<QString, bool> porCarpeta;
};

namespace {

// The stored root wins over the default in init; the icon flag records that the host has already
// set the folder's icon, so it is not asked again on later runs.
const QString kPrefRoot = QStringLiteral("workspaceRoot");
const QString kPrefIcono = QStringLiteral("workspaceIcono");
// Threads of the service's pool.
constexpr int kHilos = 4;

// Something is at the path, a broken link included.
bool hayAlgo(const QString &path)
{
    // exists() follows a link and is false when its target is gone, though the name is still
    // taken; isSymLink() catches that case.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The text after the last slash: "/w/nota.md" gives "nota.md", a name without a slash comes back
// whole, and a path ending in a slash gives "".
QString ultimo(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Paths resolved against the file system so far (any thread).
std::atomic<quint64> g_resueltas{0};
// Full walks begun by refresh calls, summed over all instances. Relaxed order is enough for both
// counters, since no other data is published through them.
std::atomic<quint64> g_recorridos{0};

// Resolved form of `path`: absolute, "." and ".." folded, links of every component but the last
// resolved (the last stays as named). "" when it cannot be worked out (a broken link on the way).
QString resuelta(const QString &path)
{
    if (path.isEmpty())
        return {};
    g_resueltas.fetch_add(1, std::memory_order_relaxed);
    const QString abs = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    if (abs == QLatin1String("/"))
        return abs;
    // Climbs until a folder exists, keeping the missing names in `tail`. For "/w/a/b.txt" with no
    // "/w/a", the tail grows from "b.txt" to "a", "b.txt", and the canonical form of "/w" gets
    // both put back. This lets a path be judged before its folders are created.
    QString existing = carpetaDe(abs);
    // The last name goes straight to the tail, so a link there is not followed: deleting or
    // renaming it acts on the link and leaves its target alone.
    QStringList tail{ultimo(abs)};
    while (!QFileInfo::exists(existing)) {
        // Treating the broken link as a plain missing folder would rebuild a path that looks
        // inside the root while the link points somewhere else.
        if (QFileInfo(existing).isSymLink())
            return {};  // a broken link: where it leads is not known
        if (existing == QLatin1String("/"))
            return {};
        tail.prepend(ultimo(existing));
        existing = carpetaDe(existing);
    }
    QString canon = QFileInfo(existing).canonicalFilePath();
    if (canon.isEmpty())
        return {};
    // A canonical folder of "/" already ends in a slash; adding another would give "//x" and
    // defeat the prefix test in `bajo`.
    for (const QString &part : std::as_const(tail))
        canon += (canon.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return canon;
}

// Unlike `resuelta`, this follows a link in the last component too, because files below the root
// resolve to where it leads. With "/home/u/Tavik" linked to "/data/T", a file inside resolves to
// "/data/T/a.txt", which matches "/data/T". A root that does not exist yet keeps its absolute
// form.
QString rootResuelta(const QString &root)
{
    g_resueltas.fetch_add(1, std::memory_order_relaxed);
    const QString abs = QDir::cleanPath(QDir::isAbsolutePath(root) ? root : QDir::current().absoluteFilePath(root));
    const QString canon = QFileInfo(abs).canonicalFilePath();
    return canon.isEmpty() ? abs : canon;
}

// Strictly below: the base itself does not count, which is what keeps the root from being renamed
// or deleted. The slash added to the base makes "/w/Tavik2/a" fall outside "/w/Tavik". An empty
// path, the sign of one that could not be resolved, is outside as well.
bool bajo(const QString &path, const QString &base)
{
    if (path.isEmpty() || base.isEmpty() || path == base)
        return false;
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return path.startsWith(prefix);
}

// The extension with its dot ("" when none, or when the only dot leads).
QString extConPunto(const QString &name)
{
    // "a.tar.gz" gives ".gz", while ".env" gives "" because its dot is at 0 and the whole of it is
    // the name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot);
}

WsError errorDeLectura(const QString &path, const QString &motivo)
{
    return WsError(QFileInfo(path).fileName() + QStringLiteral(": ") + motivo);
}

// The whole file for the editor: a plain file of at most kLimiteEditor bytes. A failure says
// which file and why ("nota.txt: es demasiado grande..."); the screen puts its own
// "No se pudo leer: " before it.
QByteArray bytesParaEditar(const QString &path)
{
    // Each status but Read leaves the switch by an exception, so the return after it is reached
    // with a completed read. The message carries the file's name without its folder.
    const FileReadResult leido = readRegularFile(path, WorkspaceService::kLimiteEditor, true);
    switch (leido.status) {
    case FileReadResult::Read:
        break;
    case FileReadResult::NotRegular:
        throw errorDeLectura(path, QStringLiteral("no es un archivo de texto."));
    case FileReadResult::TooLarge:
        throw errorDeLectura(path, QStringLiteral("es demasiado grande para el editor (más de 2 MB)."));
    case FileReadResult::Missing:
    case FileReadResult::Failed:
        throw errorDeLectura(path, leido.errorString());
    }
    return leido.bytes;
}

TextoArchivo archivoParaEditar(const QString &path)
{
    std::optional<TextoArchivo> t = TextoArchivo::desdeBytes(bytesParaEditar(path));
    if (!t)
        throw errorDeLectura(path, QStringLiteral("no es texto UTF-8."));
    return *std::move(t);
}

// The whole file as text, LF line ends, with the file's own line ends in `fin`.
QString textoParaEditar(const QString &path, FinDeLinea &fin)
{
    const QByteArray bytes = bytesParaEditar(path);
    // One stateless pass over the whole file: a sequence cut at the end is an error too, never
    // a pending state (a Latin-1 "café" would otherwise open as "caf").
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw errorDeLectura(path, QStringLiteral("no es texto UTF-8."));
    // CRLF when at least half the line ends are CRLF; the editor gets LF either way.
    const qsizetype lf = text.count(QLatin1Char('\n'));
    // The LF count includes those inside CRLF pairs. "a\r\nb\nc" has lf 2 and crlf 1, and 1 * 2 >=
    // 2 chooses CRLF; with one CRLF among three line feeds, 2 >= 3 fails and LF is chosen. In that
    // last case the lone "\r" stays in the text, and conFinDeLinea later writes it back untouched.
    const qsizetype crlf = text.count(QLatin1String("\r\n"));
    fin = crlf > 0 && crlf * 2 >= lf ? FinDeLinea::crlf : FinDeLinea::lf;
    if (fin == FinDeLinea::crlf)
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// `texto` with each line feed that has no carriage return before it written as CRLF.
QString conFinDeLinea(const QString &texto, FinDeLinea fin)
{
    if (fin != FinDeLinea::crlf)
        return texto;
    QString out;
    // Each line feed adds at most one character, so this is the largest size the result can reach.
    out.reserve(texto.size() + texto.count(QLatin1Char('\n')));
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // Looking at the previous character keeps an existing pair from becoming "\r\r\n":
        // "a\nb\r\nc" turns into "a\r\nb\r\nc". The i == 0 test comes first because there is
        // nothing before the first character to read.
        if (c == QLatin1Char('\n') && (i == 0 || texto.at(i - 1) != QLatin1Char('\r')))
            out.append(QLatin1Char('\r'));
        out.append(c);
    }
    return out;
}

WsFile entradaDe(const QFileInfo &info, bool insideWorkspace, bool sizeOfFolders)
{
    WsFile f;
    f.path = info.filePath();
    f.isDir = info.isDir();
    // A folder's own size depends on the file system, so it is reported as 0 unless the caller
    // asks for it, as filtrarLineas does.
    f.size = (f.isDir && !sizeOfFolders) ? 0 : info.size();
    f.modified = info.lastModified();
    f.insideWorkspace = insideWorkspace;
    return f;
}

void ordenarPorFecha(QList<WsFile> &list)
{
    // Newest first. Being stable, the sort leaves entries with equal times in the order they were
    // found, which for a machine search is the order of the roots.
    std::stable_sort(list.begin(), list.end(), [](const WsFile &a, const WsFile &b) { return a.modified > b.modified; });
}

// Hidden names and the file macOS uses for a folder's custom icon. That name really ends in a
// carriage return, but filtrarLineas trims its lines, which removes it, so the bare "Icon" has to
// match too.
bool ignorado(const QString &name)
{
    return name.startsWith(QLatin1Char('.')) || name == QLatin1String("Icon\r") || name == QLatin1String("Icon");
}

// Writes `bytes` to `destino` in one piece (see utils/safe_file.h). With `exclusivo`, only when
// nothing is at `destino` (answers false when something is); else replacing the name.
bool escribirAtomico(const QString &destino, const QByteArray &bytes, bool exclusivo)
{
    const AtomicWriteResult r =
        atomicWrite(destino, bytes, exclusivo ? AtomicWriteMode::Exclusive : AtomicWriteMode::Replace);
    // A taken name is an answer, not an error: crearArchivo tries the next free name and escribir
    // goes on to replace. Other failures throw.
    if (r.status == AtomicWriteResult::Taken)
        return false;
    if (!r.ok())
        throw WsError(QStringLiteral("No se pudo escribir ") + destino + QStringLiteral(": ") + r.errorString());
    return true;
}

// Renames without ever replacing: false when something is at `destino`.
bool renombrarSinReemplazar(const QString &origen, const QString &destino)
{
    const QByteArray from = QFile::encodeName(origen);
    const QByteArray to = QFile::encodeName(destino);
#ifdef Q_OS_LINUX
    // The kernel tests for the target and renames in one step, so nothing can appear at `destino`
    // in between.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // These two mean that the file system or the kernel lacks the no-replace flag; the rename then
    // goes on by the general path below. Other errors are real failures and must not be retried
    // there.
    if (errno != EINVAL && errno != ENOSYS)
        throw WsError(QStringLiteral("No se pudo renombrar ") + origen + QStringLiteral(": ")
                      + QString::fromLocal8Bit(strerror(errno)));
#endif
    // Plain rename() silently replaces an existing file, so the name has to be looked up before
    // the call.
    if (hayAlgo(destino))
        return false;
    if (::rename(from.constData(), to.constData()) != 0)
        throw WsError(QStringLiteral("No se pudo renombrar ") + origen + QStringLiteral(": ")
                      + QString::fromLocal8Bit(strerror(errno)));
    return true;
}

// A whole file into a new exclusive name in `carpeta`, a piece at a time; answers the name used.
QString copiarExclusivo(const QString &origen, const QString &carpeta)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        // A name already in use gets a number: "foto.png" becomes "foto 2.png". After Taken, the
        // next turn looks at the disk again and so passes over the name that was lost.
        const QString target = WorkspaceService::rutaLibre(carpeta + QLatin1Char('/') + ultimo(origen));
        // Only a plain file is read: a FIFO would block the copy for good.
        const FileCopyResult r = copyRegularFile(origen, target, AtomicWriteMode::Exclusive);
        switch (r.status) {
        case FileCopyResult::Copied:
            return target;
        case FileCopyResult::Taken:
            continue;  // taken since the free name was chosen: the next one
        case FileCopyResult::NotRegular:
            throw WsError(QStringLiteral("No se pudo leer ") + origen + QStringLiteral(": no es un archivo."));
        case FileCopyResult::Missing:
        case FileCopyResult::ReadFailed:
            throw WsError(QStringLiteral("No se pudo leer ") + origen + QStringLiteral(": ") + r.errorString());
        case FileCopyResult::WriteFailed:
            throw WsError(QStringLiteral("No se pudo escribir ") + target + QStringLiteral(": ") + r.errorString());
        }
    }
    throw WsError(QStringLiteral("No se pudo copiar ") + origen);
}

// Searched for anywhere in the path. The slashes at both ends make them match whole folder names,
// not parts of longer ones.
const QStringList &piezasDeCache()
{
    static const QStringList l{QStringLiteral("/go/pkg/mod/"), QStringLiteral("/.pub-cache/"),
                               QStringLiteral("/.cargo/registry/")};
    return l;
}
// Compared with each whole component below the search root, the file's own name included, and case
// counts: "build" is excluded, "Build" is not.
const QSet<QString> &carpetasExcluidas()
{
    static const QSet<QString> s{
        QStringLiteral("Library"), QStringLiteral("node_modules"), QStringLiteral("Pods"), QStringLiteral("venv"),
        QStringLiteral(".venv"), QStringLiteral("DerivedData"), QStringLiteral("Applications"), QStringLiteral("vendor"),
        QStringLiteral("build"), QStringLiteral("dist"), QStringLiteral("__pycache__"), QStringLiteral("Caches"),
        QStringLiteral("AppData"), QStringLiteral("$RECYCLE.BIN"), QStringLiteral("System Volume Information")};
    return s;
}
// Written with the dot and in lower case, and tested on each component, so everything inside
// "Foo.app" is dropped along with the package itself.
const QSet<QString> &extensionesDePaquete()
{
    static const QSet<QString> s{QStringLiteral(".app"),        QStringLiteral(".framework"),
                                 QStringLiteral(".bundle"),     QStringLiteral(".xcodeproj"),
                                 QStringLiteral(".xcworkspace"), QStringLiteral(".photoslibrary"),
                                 QStringLiteral(".sparsebundle"), QStringLiteral(".pkg"),
                                 QStringLiteral(".dmg"),        QStringLiteral(".appex")};
    return s;
}
// Written without the dot, unlike the package list, and tested on the last name only; delUsuario
// cuts the dot off before looking here. New entries must be lower case to match.
const QSet<QString> &extensionesExcluidas()
{
    static const QSet<QString> s{QStringLiteral("plist"), QStringLiteral("conf"),    QStringLiteral("cfg"),
                                 QStringLiteral("ini"),   QStringLiteral("keychain"), QStringLiteral("pem"),
                                 QStringLiteral("key"),   QStringLiteral("p12"),     QStringLiteral("env"),
                                 QStringLiteral("db"),    QStringLiteral("sqlite"),  QStringLiteral("sqlite3"),
                                 QStringLiteral("lock"),  QStringLiteral("log"),     QStringLiteral("so"),
                                 QStringLiteral("dylib"), QStringLiteral("o"),       QStringLiteral("a")};
    return s;
}
const QStringList &marcasDeProyecto()
{
    static const QStringList l{QStringLiteral("package.json"),   QStringLiteral("pubspec.yaml"),
                               QStringLiteral("go.mod"),         QStringLiteral("Cargo.toml"),
                               QStringLiteral("pom.xml"),        QStringLiteral("build.gradle"),
                               QStringLiteral("build.gradle.kts"), QStringLiteral("settings.gradle"),
                               QStringLiteral("composer.json"),  QStringLiteral("Podfile"),
                               QStringLiteral("Gemfile"),        QStringLiteral("requirements.txt"),
                               QStringLiteral("pyproject.toml")};
    return l;
}

// The longest root that holds `path` (the first of equal length); "" when none does.
QString baseDe(const QString &path, const QStringList &roots)
{
    // When one root lies inside another, the deeper one wins, so that the folders between the two
    // are not judged by delUsuario's name rules.
    QString best;
    for (const QString &root : roots)
        if ((path == root || bajo(path, root)) && root.size() > best.size())
            best = root;
    return best;
}

bool esProyecto(const QString &folder)
{
    for (const QString &marker : marcasDeProyecto())
        if (QFileInfo(folder + QLatin1Char('/') + marker).isFile())
            return true;
    return false;
}

}  // namespace

// --- Project test and user-file filter (any thread) ---

namespace {

// Tests the folders from the one holding `path` up to, but not including, `base`. For
// "/home/u/dev/app/src/a.md" under "/home/u" these are src, app and dev; a package.json lying
// directly in the home folder therefore does not hide everything below it.
bool proyectoEntre(const QString &path, const QString &base, WorkspaceService::Proyectos &cache)
{
    QString folder = carpetaDe(path);
    while (bajo(folder, base)) {
        bool answer = false;
        {
            QMutexLocker lock(&cache.mutex);
            const auto it = cache.porCarpeta.constFind(folder);
            if (it != cache.porCarpeta.constEnd()) {
                answer = it.value();
            } else {
                // The disk is read without the lock, so one slow folder does not hold up the other
                // workers. Two of them may test the same folder at once; both then store their
                // answer under the same key. The iterator must not be used after this point, since
                // the table can change.
                lock.unlock();
                answer = esProyecto(folder);
                lock.relock();
                cache.porCarpeta.insert(folder, answer);
            }
        }
        if (answer)
            return true;
        const QString parent = carpetaDe(folder);
        // A parent equal to its folder means the top was reached; without this stop the climb
        // could repeat forever.
        if (parent == folder)
            break;
        folder = parent;
    }
    return false;
}

// Decides whether a search hit is a file the user would recognise as their own. The name tests
// come first because they need no disk access; the project test, which may look for many marker
// files, runs on what is left.
bool delUsuario(const QString &path, const QStringList &roots, const QString &home, WorkspaceService::Proyectos &cache)
{
    const QString base = baseDe(path, roots);
    if (base.isEmpty())
        return false;
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString &piece : piezasDeCache())
        if (slashed.contains(piece))
            return false;
    // iCloud Drive keeps its files under "Library/Mobile Documents" in the home folder, so the
    // usual exclusion of "Library" is lifted there. The other rules still hold for those paths.
    const bool icloud = !home.isEmpty() && bajo(path, home + QStringLiteral("/Library/Mobile Documents"));
    // Only what lies below the root is judged. A volume mounted at "/media/u/build" can still be
    // searched, although "build" is an excluded name further down.
    const QStringList parts = path.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part.startsWith(QLatin1Char('.')))
            return false;
        if (carpetasExcluidas().contains(part) && !(icloud && part == QLatin1String("Library")))
            return false;
        if (extensionesDePaquete().contains(extConPunto(part).toLower()))
            return false;
    }
    const QString ext = extConPunto(ultimo(path)).mid(1).toLower();
    if (!ext.isEmpty() && extensionesExcluidas().contains(ext))
        return false;
    return !proyectoEntre(path, base, cache);
}

// What a search needs, copied on the GUI thread when it starts, so workers do not read the
// service's root while it may change. The project cache is the one shared, locked part.
struct Contexto {
    QStringList roots;
    QString home;
    QString wsRoot;
    std::shared_ptr<WorkspaceService::Proyectos> cache;
};

// Turns one root's candidate lines into hits, at most `room` of them.
QList<WsFile> filtrarLineas(const QStringList &lines, const Contexto &ctx, int room)
{
    QList<WsFile> hits;
    // Worked out once for all the lines, as it costs a disk lookup. With no root it stays empty,
    // and `bajo` then marks each hit as outside the workspace.
    const QString canonRoot = ctx.wsRoot.isEmpty() ? QString() : rootResuelta(ctx.wsRoot);
    for (const QString &raw : lines) {
        if (hits.size() >= room)
            break;
        const QString line = raw.trimmed();
        if (line.isEmpty() || ignorado(ultimo(line)))
            continue;
        if (!delUsuario(line, ctx.roots, ctx.home, *ctx.cache))
            continue;
        const QFileInfo info(line);
        // Drops lines whose file has gone by now, and broken links, since exists() follows them.
        if (!info.exists())
            continue;
        hits.append(entradaDe(info, bajo(resuelta(line), canonRoot), true));
    }
    return hits;
}

}  // namespace

// --- The service ---

const QStringList &WorkspaceService::subcarpetas()
{
    static const QStringList l{QStringLiteral("Documentos"), QStringLiteral("Ideas"), QStringLiteral("Notas"),
                               QStringLiteral("Imágenes"), QStringLiteral("Recibidos")};
    return l;
}

QByteArray WorkspaceService::textoLeeme()
{
    return QStringLiteral(
               "# Workspace de Tavik\n"
               "\n"
               "Esta carpeta es el espacio de trabajo de Tavik. Todo lo que crea, guarda o recibe\n"
               "queda acá, en archivos normales que puedes abrir con cualquier app.\n"
               "\n"
               "- **Documentos** — documentos, hojas de cálculo y presentaciones.\n"
               "- **Ideas** — ideas sueltas y notas rápidas.\n"
               "- **Notas** — apuntes, reuniones y bitácoras.\n"
               "- **Imágenes** — imágenes y capturas.\n"
               "- **Recibidos** — lo que traes desde otras carpetas.\n"
               "\n"
               "Tavik solo borra o modifica archivos que estén acá adentro. Puede *buscar* y\n"
               "*abrir* archivos del resto de tus carpetas, pero no los toca.\n")
        .toUtf8();
}

WorkspaceService::WorkspaceService(Preferences *prefs, CanalWorkspace canal, NameSearch *busqueda, Settings settings,
                                   QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_canal(std::move(canal))
    , m_busqueda(busqueda)
    , m_settings(std::move(settings))
    , m_proyectos(std::make_shared<Proyectos>())
{
    // An empty setting takes the platform's usual mount folder, whose children raicesDeBusqueda
    // adds as roots.
    if (m_settings.carpetaVolumenes.isEmpty()) {
#ifdef Q_OS_MACOS
        m_settings.carpetaVolumenes = QStringLiteral("/Volumes");
#else
        m_settings.carpetaVolumenes = QStringLiteral("/media/") + qEnvironmentVariable("USER");
#endif
    }
    // Each notice restarts this single-shot timer, so a burst of changes ends in one refresh,
    // demoraMs after the last of them.
    m_demora.setSingleShot(true);
    m_demora.setInterval(m_settings.demoraMs);
    connect(&m_demora, &QTimer::timeout, this, &WorkspaceService::refrescarCambios);
    // Walks, searches, imports and the editor's reads; a walk lends the free threads to its
    // top-level folders.
    m_pool.setMaxThreadCount(kHilos);
}

WorkspaceService::WorkspaceService(Preferences *prefs, CanalWorkspace canal, NameSearch *busqueda, QObject *parent)
    : WorkspaceService(prefs, std::move(canal), busqueda, Settings{}, parent)
{
}

WorkspaceService::~WorkspaceService()
{
    // dispose comes before the wait: it stops the timer and the watch, so no new work is started
    // while the pool drains. The workers use `this`, which is why the wait cannot be left out.
    dispose();
    // No worker outlives the service; what they queued is dropped with it.
    m_pool.waitForDone();
}

// Runs `work` on a later turn, so that an operation's answer does not arrive inside the call that
// asked for it. The service is the receiver, so the call dies with it; the context is looked at
// when the call fires.
template<typename F>
void WorkspaceService::luego(QObject *context, F &&work)
{
    const ContextGuard caller(context);
    QMetaObject::invokeMethod(
        this,
        [caller, work = std::forward<F>(work)]() mutable {
            if (caller.alive())
                guarded([&] { work(); });
        },
        Qt::QueuedConnection);
}

// May be empty when neither variable is set. init then falls back to a relative "Tavik", and
// raicesDeBusqueda leaves the home folder out.
QString WorkspaceService::home()
{
    QString h = qEnvironmentVariable("HOME");
    if (h.isEmpty())
        h = qEnvironmentVariable("USERPROFILE");
    return h;
}

void WorkspaceService::crearEstructura()
{
    if (!QDir().mkpath(m_root))
        throw WsError(QStringLiteral("No se pudo crear la carpeta ") + m_root);
    for (const QString &sub : subcarpetas()) {
        const QString path = m_root + QLatin1Char('/') + sub;
        // mkpath fails when a plain file holds the name, which ends start-up with an error that
        // names the path.
        if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
            throw WsError(QStringLiteral("No se pudo crear la carpeta ") + path);
    }
    // An existing file is left as it is, so the user's own edits survive each start. The exclusive
    // write may answer false if one has just appeared, and that is fine here.
    const QString leeme = m_root + QLatin1Char('/') + kLeeme;
    if (!hayAlgo(leeme))
        escribirAtomico(leeme, textoLeeme(), true);
}

void WorkspaceService::init(std::function<void()> done)
{
    // The single end of start-up. The service counts as ready after a failure too, with m_error
    // saying why; in that case no walk was made and no watch is running.
    auto terminar = [this, done](const std::optional<QString> &err) {
        if (err)
            m_error = err;
        m_listo = true;
        Q_EMIT cambiado();
        if (done)
            done();
    };
    try {
        const QString h = home();
        const std::optional<QString> stored = m_prefs ? m_prefs->string(kPrefRoot) : std::nullopt;
        m_root = stored ? *stored : (h.isEmpty() ? QStringLiteral("Tavik") : h + QStringLiteral("/Tavik"));
        crearEstructura();
    } catch (const std::exception &e) {
        const QString msg = QString::fromStdString(e.what());
        // The failure is queued, so `done` does not run before init has returned.
        luego(this, [terminar, msg]() { terminar(msg); });
        return;
    }
    // The watch starts after the first index is installed, because it takes the folders to watch
    // from that index.
    auto indexar = [this, terminar]() {
        refrescar([this, terminar]() {
            observar();
            terminar(std::nullopt);
        });
    };
    if (m_prefs && m_prefs->flag(kPrefIcono, false)) {
        luego(this, indexar);
        return;
    }
    // Indexing waits for this answer, whatever it is, so start-up depends on the channel replying
    // exactly once. Only a true from the host sets the flag; otherwise the icon is asked for again
    // at the next start.
    invocarCanal(QStringLiteral("setFolderIcon"), QVariantMap{{QStringLiteral("path"), m_root}}, this,
                 [this, indexar](const std::optional<QVariant> &answer) {
                     if (answer && answer->typeId() == QMetaType::Bool && answer->toBool() && m_prefs)
                         m_prefs->setFlag(kPrefIcono, true);
                     indexar();
                 });
}

QList<WsFile> WorkspaceService::recorrer(const QString &root, int profundidadMaxima, int limiteEntradas)
{
    return WsIndice::recorrer(root, profundidadMaxima, limiteEntradas).archivos();
}

// Takes the ticket a refresh carries: its own number, the number of the index in place, the last
// notice so far, and copies of the root and limits. It reads and changes members, so it has to run
// on the GUI thread, before the worker starts. With index 4 in place and walk 5 under way, the
// next ticket has gen 6 and base 4.
WorkspaceService::Refresco WorkspaceService::comenzar()
{
    return {++m_generacion, m_instalada, m_avisos, m_root, m_settings.profundidadMaxima, m_settings.limiteEntradas};
}

// Walks the whole root again. The capture list is evaluated here, on the calling thread, so the
// ticket and the current index are fixed before the worker begins and no later change can slip in
// between them.
void WorkspaceService::refrescar(std::function<void()> done)
{
    // The index in place now, for the walk to compare its own with (the lists are shared, not
    // copied, and neither side changes them).
    m_pool.start([this, r = comenzar(), done, previo = m_indice]() {
        g_recorridos.fetch_add(1, std::memory_order_relaxed);
        WsIndice indice = WsIndice::recorrer(r.root, r.profundidad, r.limite, &m_pool);
        indice.seguirA(previo);
        // The pool is drained before the service goes away, so `this` is alive here.
        instalar(r, std::move(indice), done);
    });
}

void WorkspaceService::refrescarCambios()
{
    // An install since the timer was started may already have used up the notices, and then there
    // is nothing to do. With no index yet, the call goes on and becomes a full walk.
    if (m_tocadas.isEmpty() && m_releer.isEmpty() && m_todo == 0 && m_instalada != 0)
        return;
    refrescarRutas({}, {});
}

void WorkspaceService::refrescarRutas(const QStringList &rutas, std::function<void()> done)
{
    // After dispose no more work goes to the pool, but the caller still gets its answer.
    if (m_disposed) {
        if (done)
            luego(this, std::move(done));
        return;
    }
    // A path the index spells another way (the root reached through a link) is the walk's.
    const QString prefijo = m_root + QLatin1Char('/');
    const bool nombradas = std::all_of(rutas.cbegin(), rutas.cend(), [&](const QString &r) { return r.startsWith(prefijo); });
    // A partial update needs an index to start from, no notice about the root as a whole, and
    // paths spelled with m_root in front. If one of these is lacking, a full walk gives the same
    // result at a higher cost. An empty list of paths passes the spelling test.
    if (m_instalada == 0 || m_todo != 0 || !nombradas) {
        refrescar(std::move(done));
        return;
    }
    // Everything the watch named since the walk behind the index in place began, and the paths
    // given: applied to that index, they give what a walk would find now. A change of a few
    // entries is finished in place on the GUI thread, on the index's own lists.
    m_pool.start([this, r = comenzar(), rutas, done, tocadas = m_tocadas.keys() + rutas, releer = m_releer.keys(),
                  previo = m_indice]() mutable {
        // The notices were copied into the task and stay in the members until instalar drops them,
        // so a refresh whose index is never installed loses none. No value back means that this
        // change cannot be applied piecemeal, and the whole root is walked.
        std::optional<WsIndice> nuevo =
            WsIndice::actualizar(previo, r.root, r.profundidad, r.limite, tocadas, releer, true);
        if (!nuevo) {
            g_recorridos.fetch_add(1, std::memory_order_relaxed);
            nuevo = WsIndice::recorrer(r.root, r.profundidad, r.limite, &m_pool);
        }
        nuevo->seguirA(previo);
        // Let go of the index in place before it is changed in place.
        WsIndice().swap(previo);
        instalar(r, *std::move(nuevo), std::move(done), rutas);
    });
}

// Any thread: installs the index on the GUI thread.
void WorkspaceService::instalar(const Refresco &r, WsIndice indice, std::function<void()> done,
                                const QStringList &rutas)
{
    // The queued call brings the finished index to the thread that owns m_indice. Walks 5 and 6
    // may arrive out of order: once 6 is in place, 5 fails the generation test and just answers
    // its caller.
    QMetaObject::invokeMethod(
        this,
        [this, gen = r.gen, base = r.base, hasta = r.hasta, indice = std::move(indice), done, rutas]() mutable {
            // A walk's list is installed unless a walk started later is already in place, so an
            // older list never replaces a newer one and every caller is answered with an index
            // at least as new as its own walk.
            if (gen > m_instalada && !m_disposed) {
                if (!indice.terminar(m_indice)) {
                    // Another index came in since this one was begun: begin again from it (what
                    // the watch said is still to apply), and answer then.
                    refrescarRutas(rutas, std::move(done));
                    // The new attempt now holds `done`; going on from here would install an index
                    // that is not finished.
                    return;
                }
                // Compared with an index that another one replaced meanwhile: the screens show
                // that other one, so the changes are told from it.
                if (base != m_instalada)
                    indice.seguirA(m_indice);
                m_instalada = gen;
                // What the watch said before this walk began is in this index.
                for (QHash<QString, quint64> *avisos : {&m_tocadas, &m_releer})
                    avisos->removeIf([hasta](const auto &it) { return it.value() <= hasta; });
                // Notices are numbered as they come in, and `hasta` is the last one before this
                // refresh began. With hasta 7, notice 6 is dropped and notice 8 stays for the next
                // refresh, since this walk may have passed its folder before the change. 0 stands
                // for no notice about the root.
                if (m_todo <= hasta)
                    m_todo = 0;
                // The swap leaves the old index in `indice`, ready to be moved to the pool.
                std::swap(m_indice, indice);
                // The index it replaces is freed on the pool: tens of thousands of entries are
                // not the GUI thread's work.
                m_pool.start([viejo = std::move(indice)]() mutable { WsIndice().swap(viejo); });
                // Before the signal, so that folders new to this index are already watched when
                // the screens react.
                vigilar();
                Q_EMIT cambiado();
                // The changes were for the screens updating now; the older lists they hold go
                // on the pool too.
                m_pool.start([cambios = m_indice.soltarCambios()]() mutable { cambios.clear(); });
            }
            // Also reached when this index was not installed, because a newer one is in place or
            // the service was disposed; callers waiting on a refresh are not left hanging.
            if (done)
                guarded([&] { done(); });
        },
        Qt::QueuedConnection);
}

quint64 WorkspaceService::recorridos()
{
    return g_recorridos.load(std::memory_order_relaxed);
}

void WorkspaceService::observar()
{
    if (m_disposed)
        return;
    // A second call replaces the watch; destroying the old one also removes its connections.
    m_suscripcion = std::make_unique<VigiaCarpetas>();
    connect(m_suscripcion.get(), &VigiaCarpetas::entradas, this, [this](const QStringList &rutas) {
        // One number for the whole batch: its paths are dropped together, once an index begun
        // after it is installed.
        const quint64 aviso = ++m_avisos;
        for (const QString &ruta : rutas) {
            if (ruta == m_root)
                m_todo = aviso;  // the root itself moved or went
            else
                m_tocadas.insert(ruta, aviso);
        }
        m_demora.start();
    });
    // This signal names a folder to be read again as a whole, so it goes to a table of its own. An
    // empty path names no folder in particular and asks for a walk of everything, as a change to
    // the root does.
    connect(m_suscripcion.get(), &VigiaCarpetas::carpeta, this, [this](const QString &ruta) {
        const quint64 aviso = ++m_avisos;
        if (ruta.isEmpty() || ruta == m_root)
            m_todo = aviso;
        else
            m_releer.insert(ruta, aviso);
        m_demora.start();
    });
    vigilar();
}

// The watch is not recursive: watch the root and every folder of the index.
void WorkspaceService::vigilar()
{
    // No watch exists before observar or after dispose, yet instalar calls this after each
    // install, the first one included.
    if (!m_suscripcion)
        return;
    QSet<QString> wanted;
    // A root that has been removed is left out of the set.
    if (QFileInfo(m_root).isDir())
        wanted.insert(m_root);
    for (const qsizetype i : m_indice.carpetasReales())
        wanted.insert(m_indice.archivos().at(i).path);
    m_suscripcion->vigilar(wanted);
}

void WorkspaceService::dispose()
{
    // Can be called more than once; the destructor calls it again. The flag is not cleared
    // afterwards: indexes still on their way are then discarded in instalar.
    if (m_disposed)
        return;
    m_disposed = true;
    m_demora.stop();
    m_suscripcion.reset();
}

QList<WsFile> WorkspaceService::contenidoDe(const QString &carpeta) const
{
    return m_indice.contenidoDe(carpeta.isEmpty() ? m_root : carpeta);
}

std::optional<WsCambio> WorkspaceService::cambioDe(const QString &carpeta) const
{
    return m_indice.cambioDe(carpeta.isEmpty() ? m_root : carpeta);
}

QList<WsFile> WorkspaceService::recientes() const
{
    // Takes the first three entries that are not folders and does no sorting, so "recent" holds as
    // long as the index lists the newest first.
    QList<WsFile> out;
    for (const WsFile &f : archivos()) {
        if (f.isDir)
            continue;
        out.append(f);
        if (out.size() == 3)
            break;
    }
    return out;
}

// The gate for all changes to disk. It answers the resolved path, and callers must act on that
// one, not on the text they were given. "/w/Tavik/../x" folds to "/w/x" and is refused; so is a
// file under a folder link that leads out of the root. The root itself is refused too.
std::optional<QString> WorkspaceService::resolverDentro(const QString &path) const
{
    if (m_root.isEmpty() || path.isEmpty())
        return std::nullopt;
    const QString canon = resuelta(path);
    if (!bajo(canon, rootResuelta(m_root)))
        return std::nullopt;
    return canon;
}

bool WorkspaceService::dentroDelRoot(const QString &path) const
{
    return resolverDentro(path).has_value();
}

quint64 WorkspaceService::rutasResueltas()
{
    return g_resueltas.load(std::memory_order_relaxed);
}

std::function<bool(const QString &path)> WorkspaceService::dentroDelRootVarios() const
{
    if (m_root.isEmpty())
        return [](const QString &) { return false; };
    // For testing many paths in a row: the root is resolved once, and a path the index knows needs
    // no disk access. The function reads the live index through `this`, so use it on the GUI
    // thread and do not keep it longer than the service or past a change of root.
    return [this, raiz = rootResuelta(m_root)](const QString &path) {
        if (path.isEmpty())
            return false;
        return m_indice.contiene(path) || bajo(resuelta(path), raiz);
    };
}

QString WorkspaceService::mensajeFuera(const QString &verbo) const
{
    return QStringLiteral("Tavik solo puede ") + verbo + QStringLiteral(" dentro de su workspace (") + m_root
         + QStringLiteral(").");
}

QString WorkspaceService::mensajeYaExiste(const QString &ruta)
{
    return QStringLiteral("Ya hay un archivo o carpeta con ese nombre: ") + ruta;
}

// The throwing form of resolverDentro. `verbo` is the infinitive that goes into the message shown
// to the user, such as "borrar".
QString WorkspaceService::exigirDentro(const QString &path, const QString &verbo) const
{
    const std::optional<QString> inside = resolverDentro(path);
    if (!inside)
        throw WsError(mensajeFuera(verbo));
    return *inside;
}

// Answers a name that is free at this moment but does not reserve it. That is why copiarExclusivo
// and crearArchivo write in exclusive mode and ask again when the name was taken meanwhile.
QString WorkspaceService::rutaLibre(const QString &path)
{
    if (!hayAlgo(path))
        return path;
    const QString folder = carpetaDe(path);
    const QString name = ultimo(path);
    // The number goes before the extension: "foto.png" gives "foto 2.png" and "a.tar.gz" gives
    // "a.tar 2.gz". A name like ".env" has no extension here and becomes ".env 2".
    const QString ext = extConPunto(name);
    const QString base = name.left(name.size() - ext.size());
    const QString prefix = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    for (int n = 2; n <= 99; ++n) {
        const QString candidate = prefix + base + QLatin1Char(' ') + QString::number(n) + ext;
        if (!hayAlgo(candidate))
            return candidate;
    }
    // With 2 to 99 all in use, the current time in milliseconds serves as the number.
    return prefix + base + QLatin1Char(' ') + QString::number(QDateTime::currentMSecsSinceEpoch()) + ext;
}

QString WorkspaceService::rutaPara(const QString &nombre, const QString &carpeta) const
{
    return rutaLibre(m_root + QLatin1Char('/') + carpeta + QLatin1Char('/') + nombre);
}

void WorkspaceService::borrar(const QString &path, QObject *context, Hecho done)
{
    QString target;
    try {
        target = exigirDentro(path, QStringLiteral("borrar"));
    } catch (const WsError &e) {
        luego(context, [done, msg = e.mensaje()]() { if (done) done(msg); });
        return;
    }
    const ContextGuard caller(context);
    // The service is the context, not the caller: a file moved to the trash must leave the index
    // even if the screen that asked has closed. The caller's life is checked just before each
    // answer.
    invocarCanal(QStringLiteral("trash"), QVariantMap{{QStringLiteral("path"), target}}, this,
                 [this, caller, done, path](const std::optional<QVariant> &answer) {
                     // The type is checked first because QVariant would also convert numbers and
                     // strings to true.
                     const bool ok = answer && answer->typeId() == QMetaType::Bool && answer->toBool();
                     if (!ok) {
                         if (caller.alive() && done)
                             done(QStringLiteral("No se pudo mover a la Papelera: ") + path);
                         return;
                     }
                     // Answers after the index has dropped the file, so a caller that lists the
                     // folder at once does not find it there. The path goes as the caller wrote
                     // it, since refrescarRutas compares it with m_root's own spelling.
                     refrescarRutas({path}, [caller, done]() {
                         if (caller.alive() && done)
                             done(QString());
                     });
                 });
}

// Answers an operation on a path: its error at once, or, after the index holds the change, the
// path it ended at.
void WorkspaceService::responderRuta(QObject *context, HechoRuta done, const QString &ruta, const QString &error,
                                     const QStringList &tocadas)
{
    if (!error.isEmpty()) {
        luego(context, [done, error]() { if (done) done(QString(), error); });
        return;
    }
    const ContextGuard caller(context);
    // `tocadas` holds further paths the operation changed. A rename passes the old one, so the
    // same update removes that entry and adds the new one.
    refrescarRutas(tocadas + QStringList{ruta}, [caller, done, ruta]() {
        if (caller.alive() && done)
            done(ruta, QString());
    });
}

void WorkspaceService::renombrar(const QString &path, const QString &nuevoNombre, QObject *context, HechoRuta done)
{
    QString source;
    QString target;
    QString error;
    try {
        source = exigirDentro(path, QStringLiteral("renombrar"));
        const QString joined = carpetaDe(source) + QLatin1Char('/') + nuevoNombre;
        // The new path is checked separately, because the name may contain slashes or "..":
        // "../../x" folds to a place that can be outside the root.
        target = exigirDentro(joined, QStringLiteral("renombrar"));
        // An empty name folds to the folder itself. Stopping here gives a clear message before the
        // disk is touched.
        if (nuevoNombre.isEmpty() || target == source)
            throw WsError(mensajeYaExiste(target));
        // A broken link counts as existing and can be renamed.
        if (!hayAlgo(source))
            throw WsError(QStringLiteral("No se pudo renombrar ") + path + QStringLiteral(": no existe."));
        if (!renombrarSinReemplazar(source, target))
            throw WsError(mensajeYaExiste(target));
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
    }
    responderRuta(context, std::move(done), target, error, {source});
}

void WorkspaceService::escribir(const QString &path, const QByteArray &bytes, QObject *context, HechoRuta done)
{
    QString target;
    QString error;
    try {
        target = exigirDentro(path, QStringLiteral("escribir"));
        if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink())
            throw WsError(QStringLiteral("No se pudo escribir ") + path + QStringLiteral(": es una carpeta."));
        // Missing folders are created after the check above, which has already resolved the part
        // of the path that exists.
        if (!QDir().mkpath(carpetaDe(target)))
            throw WsError(QStringLiteral("No se pudo crear la carpeta ") + carpetaDe(target));
        // A new file is created exclusively; an existing one gets its whole content replaced.
        if (hayAlgo(target) || !escribirAtomico(target, bytes, true))
            escribirAtomico(target, bytes, false);
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
    }
    responderRuta(context, std::move(done), target, error);
}

void WorkspaceService::escribirTexto(const QString &path, const QString &texto, QObject *context, HechoRuta done)
{
    escribir(path, texto.toUtf8(), context, std::move(done));
}

void WorkspaceService::escribirTexto(const QString &path, const QString &texto, FinDeLinea fin, QObject *context,
                                     HechoRuta done)
{
    escribir(path, conFinDeLinea(texto, fin).toUtf8(), context, std::move(done));
}

void WorkspaceService::escribirBytes(const QString &path, const QByteArray &bytes, QObject *context, HechoRuta done)
{
    escribir(path, bytes, context, std::move(done));
}

void WorkspaceService::crearArchivo(const QString &carpeta, const QString &nombre, const QByteArray &bytes,
                                    QObject *context, HechoRuta done)
{
    QString used;
    QString error;
    try {
        // A relative folder hangs from the root, so "Notas" means the Notas folder of the
        // workspace.
        const QString folder = QDir::isAbsolutePath(carpeta) ? carpeta : m_root + QLatin1Char('/') + carpeta;
        // The name has to be a single component; with a slash or ".." it would choose another
        // folder than the one given.
        if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String("..")
            || nombre.contains(QLatin1Char('/')))
            throw WsError(mensajeFuera(QStringLiteral("escribir")));
        const QString target = exigirDentro(folder + QLatin1Char('/') + nombre, QStringLiteral("escribir"));
        const QString dir = carpetaDe(target);
        // The folder itself must be a real folder inside, not a link leading out.
        if (hayAlgo(dir) && !QFileInfo(dir).isDir())
            throw WsError(QStringLiteral("No se pudo escribir ") + target);
        if (!QDir().mkpath(dir))
            throw WsError(QStringLiteral("No se pudo crear la carpeta ") + dir);
        // Checked again now that the folder exists: the first check took missing folders by name,
        // while this one resolves what is really on disk. The result is not needed, just the
        // exception.
        exigirDentro(target, QStringLiteral("escribir"));
        // `used` stays empty until a write succeeds. Losing a name to another writer costs one
        // turn, and the path answered at the end may differ from the one asked for, as in "nota
        // 2.md".
        for (int attempt = 0; attempt < 200 && used.isEmpty(); ++attempt) {
            const QString candidate = rutaLibre(target);
            if (escribirAtomico(candidate, bytes, true))
                used = candidate;
        }
        if (used.isEmpty())
            throw WsError(QStringLiteral("No se pudo escribir ") + target);
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
    }
    responderRuta(context, std::move(done), used, error);
}

void WorkspaceService::leerTexto(const QString &path, QObject *context, HechoTexto done)
{
    const ContextGuard caller(context);
    // There is no check against the root: files elsewhere may be opened, just not changed. The
    // read runs on the pool so that a slow disk does not freeze the screen.
    m_pool.start([this, caller, done, path]() {
        QString text;
        FinDeLinea fin = FinDeLinea::lf;
        QString error;
        try {
            text = textoParaEditar(path, fin);
        } catch (const std::exception &e) {
            error = QString::fromStdString(e.what());
        }
        // The caller's life is checked on the GUI thread, where the answer is given. After an
        // error the text is empty and `fin` is LF.
        QMetaObject::invokeMethod(
            this,
            [caller, done, text = std::move(text), fin, error]() {
                if (caller.alive() && done)
                    guarded([&] { done(text, fin, error); });
            },
            Qt::QueuedConnection);
    });
}

void WorkspaceService::leerParaEditar(const QString &path, QObject *context, HechoArchivoDeTexto done)
{
    const ContextGuard caller(context);
    m_pool.start([this, caller, done, path]() {
        TextoArchivo archivo;
        QString error;
        try {
            // Unlike leerTexto, this keeps the file's bytes, byte-order mark and each line end,
            // which guardarEditado needs later. After an error the caller gets an empty
            // TextoArchivo with the message.
            archivo = archivoParaEditar(path);
        } catch (const std::exception &e) {
            error = QString::fromStdString(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [caller, done, archivo = std::move(archivo), error]() {
                if (caller.alive() && done)
                    guarded([&] { done(archivo, error); });
            },
            Qt::QueuedConnection);
    });
}

void WorkspaceService::guardarEditado(const QString &path, const TextoArchivo &original, const QString &editado,
                                      QObject *context, HechoRuta done)
{
    // `original` has to be the one this text was opened from, as unchanged lines take their ends
    // from it. For a file "a\r\nb\nc" edited to "a\nb\nX", the first two lines match, so both old
    // ends are reused and "a\r\nb\nX" is written.
    escribir(path, original.bytesPara(editado), context, std::move(done));
}

void WorkspaceService::importar(QObject *context, std::function<void(const QStringList &, const QString &)> done)
{
    const ContextGuard caller(context);
    const QString recibidos = m_root + QLatin1Char('/') + kRecibidos;
    invocarCanal(
        QStringLiteral("pickFiles"), QVariantMap{{QStringLiteral("multiple"), true}}, this,
        [this, caller, done, recibidos](const std::optional<QVariant> &answer) {
            // No answer from the host and an empty choice look the same here: nothing was
            // imported, and no error is reported.
            const QStringList chosen = answer ? answer->toStringList() : QStringList();
            if (chosen.isEmpty()) {
                if (caller.alive() && done)
                    done({}, QString());
                return;
            }
            QString folder;
            try {
                // Done before the pool starts, because it reads m_root, which belongs to the GUI
                // thread.
                folder = exigirDentro(recibidos, QStringLiteral("escribir"));
            } catch (const WsError &e) {
                if (caller.alive() && done)
                    done({}, e.mensaje());
                return;
            }
            m_pool.start([this, caller, done, chosen, folder]() {
                QStringList copied;
                QString error;
                try {
                    if (!QDir().mkpath(folder))
                        throw WsError(QStringLiteral("No se pudo crear la carpeta ") + folder);
                    // The first failure ends the loop. Files copied before it stay, so the caller
                    // can receive both a list and an error.
                    for (const QString &source : chosen)
                        copied.append(copiarExclusivo(source, folder));
                } catch (const std::exception &e) {
                    error = QString::fromStdString(e.what());
                }
                QMetaObject::invokeMethod(
                    this,
                    [this, caller, done, copied, error]() {
                        auto answer = [caller, done, copied, error]() {
                            if (caller.alive() && done)
                                done(copied, error);
                        };
                        // With nothing copied the index is still right and the answer goes out at
                        // once; otherwise it waits until the new files are in the index.
                        if (copied.isEmpty())
                            answer();
                        else
                            refrescarRutas(copied, answer);
                    },
                    Qt::QueuedConnection);
            });
        });
}

void WorkspaceService::abrir(const QString &path, QObject *context, std::function<void(bool)> done)
{
    // Works on any path, inside the workspace or not. A reply other than a true boolean counts as
    // not opened.
    invocarCanal(QStringLiteral("openPath"), QVariantMap{{QStringLiteral("path"), path}}, context,
                 [done](const std::optional<QVariant> &answer) {
                     if (done)
                         done(answer && answer->typeId() == QMetaType::Bool && answer->toBool());
                 });
}

void WorkspaceService::revelar(const QString &path, QObject *context, CanalWorkspace::Respuesta done)
{
    invocarCanal(QStringLiteral("reveal"), QVariantMap{{QStringLiteral("path"), path}}, context, std::move(done));
}

void WorkspaceService::anclarEnFinder(QObject *context, std::function<void(const QString &)> done)
{
    invocarCanal(QStringLiteral("addToSidebar"), QVariantMap{{QStringLiteral("path"), m_root}}, context,
                 [done](const std::optional<QVariant> &answer) {
                     const QString value = answer ? answer->toString() : QString();
                     // Screens get one of three words: "ok", "permiso" or "error". No answer, or a
                     // value not known here, becomes "error".
                     const bool known = value == QLatin1String("ok") || value == QLatin1String("permiso");
                     if (done)
                         done(known ? value : QStringLiteral("error"));
                 });
}

void WorkspaceService::invocarCanal(const QString &method, const QVariant &arguments, QObject *context,
                                    CanalWorkspace::Respuesta done) const
{
    m_canal.invocarCanal(method, arguments, context, std::move(done));
}

// --- Search ---

QList<WsFile> WorkspaceService::buscarEnIndice(const QString &texto) const
{
    return m_indice.buscar(texto);
}

void WorkspaceService::buscar(const QString &texto, WsScope scope, QObject *context, HechoLista done)
{
    // The index answers at once, but the result is still queued, so callers see the same timing
    // for both scopes. Blank text on the machine gives an empty list without starting a search.
    if (scope == WsScope::workspace || texto.trimmed().isEmpty()) {
        QList<WsFile> hits = scope == WsScope::workspace ? buscarEnIndice(texto) : QList<WsFile>();
        luego(context, [done, hits]() { if (done) done(hits); });
        return;
    }
    buscarEnMaquina(texto.trimmed(), context, std::move(done));
}

QStringList WorkspaceService::raicesDeBusqueda() const
{
    QStringList roots;
    const QString h = home();
    if (!h.isEmpty())
        roots.append(h);
    const QFileInfoList volumes = QDir(m_settings.carpetaVolumenes)
                                      .entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                     QDir::NoSort);
    // Links are skipped because macOS lists the start-up disk in its volumes folder as a link to
    // "/", which would make the whole system a root.
    for (const QFileInfo &v : volumes)
        if (v.isDir() && !v.isSymLink())
            roots.append(v.filePath());
    return roots;
}

bool WorkspaceService::esArchivoDelUsuario(const QString &path) const
{
    return delUsuario(path, raicesDeBusqueda(), home(), *m_proyectos);
}

bool WorkspaceService::dentroDeUnProyecto(const QString &path, const QString &base) const
{
    // Without a base, the search root that holds the path is used; a path under none of them is
    // not in a project.
    const QString b = base.isEmpty() ? baseDe(path, raicesDeBusqueda()) : base;
    if (b.isEmpty())
        return false;
    return proyectoEntre(path, b, *m_proyectos);
}

void WorkspaceService::buscarEnMaquina(const QString &texto, QObject *context, HechoLista done)
{
    const ContextGuard caller(context);
    // Hits arrive grouped by root, so they are sorted once, at the end. The caller's life is
    // checked here, which is why the early exit below queues it without a context.
    auto finish = [caller, done](QList<WsFile> hits) {
        ordenarPorFecha(hits);
        if (caller.alive() && done)
            done(hits);
    };
    auto ctx = std::make_shared<Contexto>(Contexto{raicesDeBusqueda(), home(), m_root, m_proyectos});
    if (ctx->roots.isEmpty() || !m_busqueda) {
        luego(nullptr, [finish]() { finish({}); });
        return;
    }
    // One root after another; each root's lines are filtered off the GUI thread.
    auto hits = std::make_shared<QList<WsFile>>();
    auto next = std::make_shared<std::function<void(int)>>();
    const int limit = m_settings.limiteBusqueda;
    // The function refers to itself through a weak pointer; a strong one would form a cycle that
    // is never freed. Between steps, the callbacks on their way hold the strong reference.
    std::weak_ptr<std::function<void(int)>> weakNext = next;
    *next = [this, ctx, hits, texto, limit, finish, weakNext](int index) {
        const auto self = weakNext.lock();
        if (!self)
            return;
        // Ends when the roots run out or the limit is reached, so later roots are not searched
        // once enough hits are in.
        if (index >= ctx->roots.size() || hits->size() >= limit) {
            finish(*hits);
            return;
        }
        m_busqueda->candidatos(ctx->roots.at(index), texto, this, [this, ctx, hits, limit, self, index](const QStringList &lines) {
            m_pool.start([this, ctx, hits, limit, self, index, lines]() {
                // With a limit of 100 and 70 hits so far, this root may add 30. Reading the list
                // here without a lock works because the steps run one after another: it grows on
                // the GUI thread after this worker has handed over its result, and the next root
                // starts after that.
                const int room = limit - int(hits->size());
                QList<WsFile> found = filtrarLineas(lines, *ctx, room);
                QMetaObject::invokeMethod(
                    this,
                    [hits, self, index, found = std::move(found)]() {
                        hits->append(found);
                        (*self)(index + 1);
                    },
                    Qt::QueuedConnection);
            });
        });
    };
    // The chain keeps itself alive until it finishes.
    auto keep = next;
    (*next)(0);
    Q_UNUSED(keep);
}

// Searches for the text as given and, if nothing passes the filter, once more for the start of the
// word. Hits that `sirve` rejects count as nothing found, so they too lead to the second search.
// The search limit applies before the filter.
void WorkspaceService::buscarTolerante(const QString &texto, Filtro sirve, QObject *context, HechoLista done)
{
    const ContextGuard caller(context);
    auto filtrar = [sirve](const QList<WsFile> &list) {
        if (!sirve)
            return list;
        QList<WsFile> out;
        for (const WsFile &f : list)
            if (sirve(f))
                out.append(f);
        return out;
    };
    buscar(texto, WsScope::maquina, this, [this, caller, done, filtrar, texto](const QList<WsFile> &first) {
        const QList<WsFile> kept = filtrar(first);
        const QString raiz = raizDeLaPalabra(texto);
        if (!kept.isEmpty() || raiz.isEmpty()) {
            if (caller.alive() && done)
                done(kept);
            return;
        }
        // The second answer is final, even when it is empty.
        buscar(raiz, WsScope::maquina, this, [caller, done, filtrar](const QList<WsFile> &second) {
            if (caller.alive() && done)
                done(filtrar(second));
        });
    });
}

QString WorkspaceService::raizDeLaPalabra(const QString &texto)
{
    const QString t = texto.trimmed();
    const qsizetype n = t.size();
    // Short words and phrases give no root: cutting them would match far too much, or cut just the
    // last word.
    if (n <= 4 || t.contains(QLatin1Char(' ')))
        return {};
    // Adding 9 before the division rounds up: 8 letters give 65 / 10 = 6, so "facturas" is cut to
    // "factur"; 5 letters give 44 / 10 = 4.
    const qsizetype k = (7 * n + 9) / 10;  // 0.7 n rounded up, in whole numbers
    if (k >= 4 && k < n)
        return t.left(k);
    return {};
}

}  // namespace tavik
