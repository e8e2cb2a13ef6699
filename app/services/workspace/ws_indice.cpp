#include "services/workspace/ws_indice.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringView>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavik {

namespace {

// One entry as the walk records it.
struct Nodo {
    QString path;
    QString plegado;          // the name lower-cased
    qint64 size = 0;
    qint64 ms = 0;            // modification, milliseconds since the epoch
    size_t debajo = 0;        // entries recorded right after this one that lie inside it
    quint64 dev = 0;          // the entry's identity (of a real folder)
    quint64 ino = 0;
    bool isDir = false;
    bool real = false;        // a folder that is not a link
    bool enlace = false;

    // The entry's status (through a link, when `esEnlace`).
    void leer(const struct stat &st, bool esEnlace)
    {
        isDir = S_ISDIR(st.st_mode);
        size = isDir ? 0 : qint64(st.st_size);
        ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        real = isDir && !esEnlace;
        enlace = esEnlace;
        dev = quint64(st.st_dev);
        ino = quint64(st.st_ino);
    }
};

struct Limites {
    int profundidad;
    int entradas;
};

// Whether the walk opens a folder at `depth` when the index holds `cuenta` entries.
bool abre(int depth, size_t cuenta, const Limites &l)
{
    return depth <= l.profundidad && !(l.entradas < 0 || cuenta > size_t(l.entradas));
}

bool ignorado(const char *n)
{
    return n[0] == '.' || std::strcmp(n, "Icon\r") == 0 || std::strcmp(n, "Icon") == 0;
}

bool esAscii(const char *n)
{
    for (const char *c = n; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x80)
            return false;
    return true;
}

// One name of a listing, with the key the listing is ordered by.
struct Listado {
    QByteArray nombre;
    QString texto;      // the name as text
    QString orden;      // the name lower-cased
    unsigned char tipo;
};

// The entries of the folder open as `dir`, in the order the walk takes them: by name lower-cased
// and compared as UTF-16, the order QDir gives by default (a sort that does not keep the order of
// equal names, given the entries in the order the system lists them, as QDir gives them to it).
std::vector<Listado> listado(DIR *dir)
{
    std::vector<Listado> out;
    while (const struct dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        Listado l;
        const qsizetype largo = qsizetype(std::strlen(n));
        l.nombre = QByteArray(n, largo);
        l.texto = esAscii(n) ? QString(QLatin1StringView(n, largo)) : QFile::decodeName(n);
        l.orden = l.texto.toLower();
        l.tipo = e->d_type;
        out.push_back(std::move(l));
    }
    std::sort(out.begin(), out.end(), [](const Listado &a, const Listado &b) { return a.orden < b.orden; });
    return out;
}

// Lists the folder open as `fd` (taken over), which the walk reaches at `depth`, into `out`,
// depth first. The limit counts `antes` (entries the whole walk surely holds before `out`
// begins) and the entries of `out`: for a piece walked on its own that is no more than the whole
// walk holds at the same point, so the piece opens every folder the whole walk would open (and
// perhaps a few more, dropped when the pieces are put together).
void listar(int fd, const QString &prefijo, int depth, const Limites &l, bool bajar, size_t antes,
            std::vector<Nodo> &out)
{
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const int dfd = ::dirfd(dir);
    for (Listado &e : listado(dir)) {
        const char *n = e.nombre.constData();
        if (ignorado(n))
            continue;
        // An entry whose name does not survive as text is left out: it is reached, shown and
        // acted on by its path, and that path would name nothing.
        if (!esAscii(n) && QFile::encodeName(e.texto) != e.nombre)
            continue;
        struct stat st;
        bool enlace = e.tipo == DT_LNK;
        if (e.tipo == DT_UNKNOWN) {
            if (::fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            enlace = S_ISLNK(st.st_mode);
            if (enlace && ::fstatat(dfd, n, &st, 0) != 0)
                continue;
        } else if (::fstatat(dfd, n, &st, enlace ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // gone, or a broken link
        }
        Nodo nodo;
        nodo.path.reserve(prefijo.size() + e.texto.size());
        nodo.path.append(prefijo).append(e.texto);
        nodo.plegado = std::move(e.orden);
        nodo.leer(st, enlace);
        out.push_back(std::move(nodo));
        if (!bajar || !out.back().real)
            continue;
        const size_t at = out.size() - 1;
        if (abre(depth + 1, antes + out.size(), l)) {
            const int hijo = ::openat(dfd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (hijo >= 0)
                listar(hijo, out[at].path + QLatin1Char('/'), depth + 1, l, true, antes, out);
        }
        out[at].debajo = out.size() - at - 1;
    }
    ::closedir(dir);
}

int abrirCarpeta(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The top-level folders of one walk, each walked as a piece by whichever thread takes it first.
//
// What the whole walk holds before piece i is the top-level entries up to its folder plus what
// the pieces before it hold. A piece starts from the top-level entries and the pieces before it
// that are done: no more than the whole walk holds there, unless the limit was passed before it
// (a piece is cut by the limit only when the whole walk passes it at the same point), and then
// the whole walk does not open piece i at all. With one thread that start is exact, and the walk
// stops opening folders where a single walk stops.
struct Reparto {
    std::vector<Nodo> raiz;
    std::vector<size_t> carpetas;               // positions in `raiz` of the folders to walk
    std::vector<std::vector<Nodo>> piezas;      // the walk of each, in the same order
    Limites limites{};
    std::atomic<size_t> siguiente{0};
    QMutex mutex;
    QWaitCondition cambio;
    size_t terminadas = 0;
    std::vector<size_t> arbol;                  // entries of the finished pieces, as a Fenwick tree

    // The entries of the finished pieces before piece `i`.
    size_t antesDe(size_t i) const
    {
        size_t suma = 0;
        for (; i > 0; i &= i - 1)
            suma += arbol[i - 1];
        return suma;
    }
    void terminada(size_t i, size_t entradas)
    {
        for (++i; i <= arbol.size(); i += i & (~i + 1))
            arbol[i - 1] += entradas;
    }

    // Takes pieces until none is left.
    void trabajar()
    {
        for (;;) {
            const size_t i = siguiente.fetch_add(1);
            if (i >= carpetas.size())
                return;
            size_t antes = carpetas[i] + 1;
            {
                QMutexLocker lock(&mutex);
                antes += antesDe(i);
            }
            // Past the limit already: the single walk would not open this folder.
            if (abre(1, antes, limites)) {
                const Nodo &carpeta = raiz[carpetas[i]];
                const int fd = ::open(QFile::encodeName(carpeta.path).constData(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0)
                    listar(fd, carpeta.path + QLatin1Char('/'), 1, limites, true, antes, piezas[i]);
            }
            QMutexLocker lock(&mutex);
            terminada(i, piezas[i].size());
            ++terminadas;
            cambio.wakeAll();
        }
    }
};

// The recorded entries from `b` to `e` of a folder listed at `depth`, in walk order, with the
// limit applied as the whole walk applies it.
void seguir(std::vector<Nodo> &v, size_t b, size_t e, int depth, const Limites &l, std::vector<Nodo *> &orden)
{
    for (size_t i = b; i < e; i += 1 + v[i].debajo) {
        orden.push_back(&v[i]);
        if (v[i].real && abre(depth + 1, orden.size(), l))
            seguir(v, i + 1, i + 1 + v[i].debajo, depth + 1, l, orden);
    }
}

// Appends a lower-cased name in UTF-8, and the NUL after it.
void anadirPlegado(QStringView plegado, QByteArray &nombres)
{
    for (const QChar c : plegado) {
        if (c.unicode() >= 0x80) {
            nombres.append(plegado.toUtf8());
            nombres.append('\0');
            return;
        }
    }
    const qsizetype at = nombres.size();
    nombres.resize(at + plegado.size() + 1);
    char *out = nombres.data() + at;
    for (const QChar c : plegado)
        *out++ = char(c.unicode());
    *out = '\0';
}

// How many names a path relative to the root has ("a/b" has two).
int componentes(QStringView relativa)
{
    return int(relativa.count(QLatin1Char('/'))) + 1;
}

// Whether the walk reaches `a` before `b`, both relative to the root: folder by folder, names
// compared lower-cased (as the listing orders them), a folder before what lies in it. Two names
// equal but for case, which the listing orders as it happens to find them, are compared as they
// are spelled.
bool antesEnElRecorrido(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        qsizetype fa = a.indexOf(QLatin1Char('/'), i);
        qsizetype fb = b.indexOf(QLatin1Char('/'), j);
        if (fa < 0)
            fa = a.size();
        if (fb < 0)
            fb = b.size();
        const QStringView na = a.mid(i, fa - i);
        const QStringView nb = b.mid(j, fb - j);
        if (na != nb) {
            const QString la = na.toString().toLower();
            const QString lb = nb.toString().toLower();
            if (la != lb)
                return la < lb;
            return na < nb;
        }
        const bool finA = fa == a.size();
        const bool finB = fb == b.size();
        if (finA || finB)
            return finA && !finB;
        i = fa + 1;
        j = fb + 1;
    }
}

}  // namespace

QString carpetaDe(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

WsIndice WsIndice::recorrer(const QString &root, int profundidadMaxima, int limiteEntradas, QThreadPool *pool)
{
    WsIndice indice;
    const Limites limites{profundidadMaxima, limiteEntradas};
    if (!abre(0, 0, limites))
        return indice;
    const int fd = abrirCarpeta(root);
    if (fd < 0)
        return indice;

    auto reparto = std::make_shared<Reparto>();
    reparto->limites = limites;
    QString prefijo = root;
    if (!prefijo.endsWith(QLatin1Char('/')))
        prefijo += QLatin1Char('/');
    listar(fd, prefijo, 0, limites, false, 0, reparto->raiz);
    if (abre(1, 0, limites)) {
        for (size_t i = 0; i < reparto->raiz.size(); ++i)
            if (reparto->raiz[i].real)
                reparto->carpetas.push_back(i);
    }
    reparto->piezas.resize(reparto->carpetas.size());
    reparto->arbol.assign(reparto->carpetas.size(), 0);

    // Helpers start only on threads that are free now; this thread takes pieces too, so the
    // walk ends even when none starts, and it waits only for pieces already being walked.
    if (pool && reparto->carpetas.size() > 1) {
        const int ayudantes = std::min<int>(pool->maxThreadCount() - 1, int(reparto->carpetas.size()) - 1);
        for (int i = 0; i < ayudantes; ++i)
            if (!pool->tryStart([reparto]() { reparto->trabajar(); }))
                break;
    }
    reparto->trabajar();
    {
        QMutexLocker lock(&reparto->mutex);
        while (reparto->terminadas < reparto->carpetas.size())
            reparto->cambio.wait(&reparto->mutex);
    }

    // The order of one walk, with its limit.
    std::vector<Nodo *> orden;
    size_t total = reparto->raiz.size();
    for (const auto &pieza : reparto->piezas)
        total += pieza.size();
    orden.reserve(total);
    size_t pieza = 0;
    for (size_t i = 0; i < reparto->raiz.size(); ++i) {
        Nodo &nodo = reparto->raiz[i];
        orden.push_back(&nodo);
        if (pieza < reparto->carpetas.size() && reparto->carpetas[pieza] == i) {
            std::vector<Nodo> &dentro = reparto->piezas[pieza++];
            if (abre(1, orden.size(), limites))
                seguir(dentro, 0, dentro.size(), 1, limites, orden);
        }
    }

    // Where the entry limit stopped opening folders, and each real folder's identity, for
    // actualizar.
    indice.m_prefijo = prefijo;
    indice.m_profundidad = profundidadMaxima;
    indice.m_limite = limiteEntradas;
    for (size_t i = 0; i < orden.size(); ++i) {
        const Nodo &nodo = *orden[i];
        if (nodo.enlace)
            indice.m_enlaces.insert(nodo.path);
        if (!nodo.real)
            continue;
        indice.m_inodos.insert(nodo.path, {nodo.dev, nodo.ino});
        if (componentes(QStringView(nodo.path).mid(prefijo.size())) > profundidadMaxima)
            continue;
        const qsizetype pos = qsizetype(i) + 1;
        if (pos <= limiteEntradas)
            indice.m_ultimaAbierta = Frontera{nodo.path, pos};
        else if (!indice.m_primeraCerrada)
            indice.m_primeraCerrada = Frontera{nodo.path, pos};
    }

    // Newest first; equal times keep the walk's order.
    std::stable_sort(orden.begin(), orden.end(), [](const Nodo *a, const Nodo *b) { return a->ms > b->ms; });

    indice.m_archivos.reserve(qsizetype(orden.size()));
    qsizetype bytes = 0;
    for (const Nodo *nodo : orden)
        bytes += nodo->plegado.size() + 1;
    indice.m_nombres.reserve(bytes);
    indice.m_caminos.reserve(qsizetype(orden.size()));
    for (Nodo *nodo : orden) {
        WsFile f;
        f.path = std::move(nodo->path);
        f.isDir = nodo->isDir;
        f.size = nodo->size;
        // The moment, in UTC: a Qt::LocalTime value would have the C library set up the time
        // zone again for each entry (with TZ unset, glibc checks /etc/localtime on every call,
        // under a lock of Qt's), which alone cost more than the rest of the walk. Readers show
        // it in local time (toLocalTime()) and compare it as a moment, as before.
        f.modified = QDateTime::fromMSecsSinceEpoch(nodo->ms, Qt::UTC);
        f.insideWorkspace = true;
        if (nodo->real)
            indice.m_carpetasReales.append(indice.m_archivos.size());
        // The name folded once, with the same fold the search applies to the query.
        anadirPlegado(nodo->plegado, indice.m_nombres);
        indice.m_archivos.append(std::move(f));
        indice.m_caminos.insert(indice.m_archivos.constLast().path);
    }
    indice.m_nombres.squeeze();
    indice.m_carpetasReales.squeeze();
    indice.holguraDelante();

    // Each folder's listing, in index order.
    for (const WsFile &f : std::as_const(indice.m_archivos))
        indice.m_carpetas[carpetaDe(f.path)].append(f);
    for (QList<WsFile> &lista : indice.m_carpetas)
        lista.squeeze();
    return indice;
}

namespace {
std::optional<QList<WsPaso>> pasosEntreListados(const QList<WsFile> &antes, const QList<WsFile> &despues,
                                                int maxMovidas);
}  // namespace

void WsIndice::seguirA(const WsIndice &previo)
{
    m_cambios.clear();
    for (auto it = m_carpetas.begin(); it != m_carpetas.end(); ++it) {
        const QList<WsFile> antes = previo.m_carpetas.value(it.key());
        if (antes == it.value()) {
            it.value() = antes;  // the same list: nothing changed here
            continue;
        }
        std::optional<QList<WsPaso>> pasos = pasosEntreListados(antes, it.value(), kMaxMovidas);
        if (pasos)
            m_cambios.insert(it.key(), WsCambio{antes, *std::move(pasos)});
    }
}

std::optional<WsCambio> WsIndice::cambioDe(const QString &carpeta) const
{
    const auto it = m_cambios.constFind(carpeta);
    if (it == m_cambios.constEnd())
        return std::nullopt;
    return it.value();
}

namespace {

// pasosEntre for two whole listings.
std::optional<QList<WsPaso>> pasosDirectos(const QList<WsFile> &antes, const QList<WsFile> &despues, int maxMovidas)
{
    // Each path's row in either listing.
    QHash<QString, int> enAntes;
    QHash<QString, int> enDespues;
    enAntes.reserve(antes.size());
    enDespues.reserve(despues.size());
    for (int i = 0; i < antes.size(); ++i) {
        enAntes.insert(antes[i].path, i);
        if (enAntes.size() != i + 1)
            return std::nullopt;
    }
    for (int i = 0; i < despues.size(); ++i) {
        enDespues.insert(despues[i].path, i);
        if (enDespues.size() != i + 1)
            return std::nullopt;
    }

    QList<WsPaso> pasos;
    // The rows that go, the last first.
    for (int fin = int(antes.size()) - 1; fin >= 0;) {
        if (enDespues.contains(antes[fin].path)) {
            --fin;
            continue;
        }
        int inicio = fin;
        while (inicio > 0 && !enDespues.contains(antes[inicio - 1].path))
            --inicio;
        pasos.append({WsPaso::quitar, inicio, fin});
        fin = inicio - 1;
    }

    // The rows that stay, as rows of the newer listing: in the older order (`w`) and in the newer
    // one (`k`, ascending).
    std::vector<int> w;
    std::vector<int> k;
    for (const WsFile &f : antes) {
        const auto it = enDespues.constFind(f.path);
        if (it != enDespues.constEnd())
            w.push_back(it.value());
    }
    for (int j = 0; j < despues.size(); ++j)
        if (enAntes.contains(despues[j].path))
            k.push_back(j);

    // The longest run of rows already in the newer order stays; every other row moves, once.
    // (A longest increasing subsequence of `w`, by patience sorting.)
    std::vector<int> colas;       // the position in `w` ending the best run of each length
    std::vector<int> previa(w.size(), -1);
    for (int i = 0; i < int(w.size()); ++i) {
        const auto pos = std::lower_bound(colas.begin(), colas.end(), w[size_t(i)],
                                          [&w](int at, int valor) { return w[size_t(at)] < valor; });
        if (pos != colas.begin())
            previa[size_t(i)] = *(pos - 1);
        if (pos == colas.end())
            colas.push_back(i);
        else
            *pos = i;
    }
    std::vector<bool> queda(despues.size(), false);
    for (int i = colas.empty() ? -1 : colas.back(); i >= 0; i = previa[size_t(i)])
        queda[size_t(w[size_t(i)])] = true;
    if (int(w.size() - colas.size()) > maxMovidas)
        return std::nullopt;

    // Each row that moves goes right after the row before it in the newer order, in that order:
    // every row then ends after its predecessor, which is the newer order.
    for (size_t t = 0; t < k.size(); ++t) {
        if (queda[size_t(k[t])])
            continue;
        const int desde = int(std::find(w.begin(), w.end(), k[t]) - w.begin());
        const int tras = t == 0 ? -1 : int(std::find(w.begin(), w.end(), k[t - 1]) - w.begin());
        if (desde == tras + 1)
            continue;
        pasos.append({WsPaso::mover, desde, tras + 1});
        const int a = desde < tras + 1 ? tras : tras + 1;
        w.erase(w.begin() + desde);
        w.insert(w.begin() + a, k[t]);
    }

    // The rows that stay and changed, counted in the newer order of the rows that stay.
    for (size_t t = 0; t < k.size(); ++t) {
        const WsFile &nuevo = despues[k[t]];
        if (!(antes[enAntes.value(nuevo.path)] == nuevo))
            pasos.append({WsPaso::cambiar, int(t), k[t]});
    }

    // The rows that come, the first first.
    for (int i = 0; i < despues.size();) {
        if (enAntes.contains(despues[i].path)) {
            ++i;
            continue;
        }
        int fin = i;
        while (fin + 1 < despues.size() && !enAntes.contains(despues[fin + 1].path))
            ++fin;
        pasos.append({WsPaso::insertar, i, fin});
        i = fin + 1;
    }
    return pasos;
}

// pasosEntre for two listings of walks (each holds a path once): the rows equal at either end
// stay where they are, and only what lies between is compared (a file added to a large folder
// compares nothing but itself).
std::optional<QList<WsPaso>> pasosEntreListados(const QList<WsFile> &antes, const QList<WsFile> &despues,
                                                int maxMovidas)
{
    const qsizetype menor = std::min(antes.size(), despues.size());
    qsizetype inicio = 0;
    while (inicio < menor && antes[inicio] == despues[inicio])
        ++inicio;
    qsizetype cola = 0;
    while (cola < menor - inicio && antes[antes.size() - 1 - cola] == despues[despues.size() - 1 - cola])
        ++cola;
    if (inicio == 0 && cola == 0)
        return pasosDirectos(antes, despues, maxMovidas);
    std::optional<QList<WsPaso>> pasos = pasosDirectos(antes.mid(inicio, antes.size() - inicio - cola),
                                                       despues.mid(inicio, despues.size() - inicio - cola), maxMovidas);
    if (pasos) {
        for (WsPaso &paso : *pasos) {
            paso.desde += int(inicio);
            paso.hasta += int(inicio);
        }
    }
    return pasos;
}

}  // namespace

std::optional<QList<WsPaso>> WsIndice::pasosEntre(const QList<WsFile> &antes, const QList<WsFile> &despues,
                                                  int maxMovidas)
{
    return pasosDirectos(antes, despues, maxMovidas);
}

QList<WsFile> WsIndice::buscar(const QString &texto) const
{
    const QString aguja = texto.trimmed().toLower();
    QList<WsFile> out;
    if (aguja.isEmpty())
        return out;
    if (!QStringView(aguja).isValidUtf16()) {
        // A text with half a surrogate pair: compared as UTF-16, the way it was typed.
        for (const WsFile &f : m_archivos)
            if (f.name().toLower().contains(aguja))
                out.append(f);
        return out;
    }
    // Valid text matches a name exactly when its UTF-8 bytes lie within the name's; no name
    // holds a NUL, so a match never runs from one name into the next.
    if (aguja.contains(QChar(0)))
        return out;
    const QByteArray bytes = aguja.toUtf8();
    const char *pos = m_nombres.constData();
    const char *const fin = pos + m_nombres.size();
    std::vector<qsizetype> hits;
    qsizetype i = 0;
    while (pos < fin) {
        const char *hit = static_cast<const char *>(::memmem(pos, size_t(fin - pos), bytes.constData(), size_t(bytes.size())));
        if (!hit)
            break;
        i += std::count(pos, hit, '\0');
        hits.push_back(i);
        pos = static_cast<const char *>(std::memchr(hit, '\0', size_t(fin - hit))) + 1;
        ++i;
    }
    out.reserve(qsizetype(hits.size()));
    for (const qsizetype hit : hits)
        out.append(m_archivos.at(hit));
    return out;
}

// --- Bringing an index up to date ---------------------------------------------------------------

namespace {

// An entry as the index orders it: newest first, equal times in the walk's order.
struct Clave {
    qint64 ms;
    QStringView relativa;
};

bool antes(const Clave &a, const Clave &b)
{
    if (a.ms != b.ms)
        return a.ms > b.ms;
    return antesEnElRecorrido(a.relativa, b.relativa);
}

Clave claveDe(const WsFile &f, qsizetype prefijo)
{
    return {f.modified.toMSecsSinceEpoch(), QStringView(f.path).mid(prefijo)};
}

// The place of `f` in `lista` (in the index's order); -1 when it is not there. Entries of one
// time are looked through by path: names equal but for case may sit either way round.
qsizetype lugarDe(const QList<WsFile> &lista, const WsFile &f)
{
    const qint64 ms = f.modified.toMSecsSinceEpoch();
    auto it = std::lower_bound(lista.cbegin(), lista.cend(), ms,
                               [](const WsFile &x, qint64 t) { return x.modified.toMSecsSinceEpoch() > t; });
    for (; it != lista.cend() && it->modified.toMSecsSinceEpoch() == ms; ++it)
        if (it->path == f.path)
            return it - lista.cbegin();
    return -1;
}

// Where `f` goes in `lista` (in the index's order), looking from `desde` on.
qsizetype lugarPara(const QList<WsFile> &lista, const WsFile &f, qsizetype prefijo, qsizetype desde = 0)
{
    const Clave clave = claveDe(f, prefijo);
    return std::lower_bound(lista.cbegin() + desde, lista.cend(), clave,
                            [prefijo](const WsFile &x, const Clave &c) { return antes(claveDe(x, prefijo), c); })
         - lista.cbegin();
}

// Goes through the older list `lista` without its rows at `quitar` (ascending) and with `nuevas`
// (in the index's order) put in their places: `tomar(a, b)` for each run of older rows kept,
// `poner(j)` for each new entry, in the order of the list that results.
template<typename Tomar, typename Poner>
void fundir(const QList<WsFile> &lista, const std::vector<qsizetype> &quitar, const std::vector<const WsFile *> &nuevas,
            qsizetype prefijo, Tomar tomar, Poner poner)
{
    size_t q = 0;
    qsizetype i = 0;
    for (size_t n = 0;; ++n) {
        const qsizetype hasta = n < nuevas.size() ? lugarPara(lista, *nuevas[n], prefijo, i) : lista.size();
        while (i < hasta) {
            const qsizetype fin = q < quitar.size() && quitar[q] < hasta ? quitar[q] : hasta;
            if (fin > i)
                tomar(i, fin);
            i = fin;
            if (q < quitar.size() && quitar[q] == i) {
                ++q;
                ++i;
            }
        }
        if (n == nuevas.size())
            return;
        poner(n);
    }
}

// The next `n` names of a block of names, each ended by a NUL.
const char *saltarNombres(const char *p, qsizetype n)
{
    for (; n > 0; --n)
        p += std::strlen(p) + 1;
    return p;
}

// The status of the entry at `path` as the walk reads it (through a link; none for a broken
// link or nothing there).
std::optional<Nodo> leerNodo(const QString &path)
{
    const QByteArray nombre = QFile::encodeName(path);
    struct stat st;
    if (::lstat(nombre.constData(), &st) != 0)
        return std::nullopt;
    const bool enlace = S_ISLNK(st.st_mode);
    if (enlace && ::stat(nombre.constData(), &st) != 0)
        return std::nullopt;
    Nodo nodo;
    nodo.path = path;
    nodo.plegado = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1).toString().toLower();
    nodo.leer(st, enlace);
    return nodo;
}

WsFile archivoDe(const Nodo &nodo)
{
    WsFile f;
    f.path = nodo.path;
    f.isDir = nodo.isDir;
    f.size = nodo.size;
    f.modified = QDateTime::fromMSecsSinceEpoch(nodo.ms, Qt::UTC);
    f.insideWorkspace = true;
    return f;
}

}  // namespace

struct WsParche {
    WsParche(const WsIndice &p, const QString &prefijoDe)
        : previo(p), prefijo(prefijoDe), largo(prefijoDe.size()), raiz(carpetaDe(prefijoDe + QLatin1Char('x')))
    {
    }

    const WsIndice &previo;
    const QString &prefijo;
    const qsizetype largo;           // of the prefix
    const QString raiz;              // the root's own path, as the entries' folders spell it
    QSet<QString> reales;            // the real folders of `previo`
    // What changes: the older entries that go (with their old state), the entries that come.
    QHash<QString, WsFile> quitadas;
    std::vector<Nodo> nuevas;
    // Folders whose whole content went or was walked anew: what lies in them is settled.
    QStringList hechas;
    bool cerradas = false;           // a folder came that must not be opened, by the limit

    bool dentroDeHechas(const QString &path) const
    {
        for (const QString &h : hechas)
            if (path.size() > h.size() && path.startsWith(h) && path.at(h.size()) == QLatin1Char('/'))
                return true;
        return false;
    }

    int profundidadDe(const QString &path) const { return componentes(QStringView(path).mid(largo)); }

    bool antesQue(const QString &a, const QString &b) const
    {
        return antesEnElRecorrido(QStringView(a).mid(largo), QStringView(b).mid(largo));
    }

    // Whether the walk that made `previo` opened the real folder `path`.
    bool abierta(const QString &path) const
    {
        if (path == raiz)
            return true;
        if (!reales.contains(path) || profundidadDe(path) > previo.m_profundidad)
            return false;
        if (!previo.m_primeraCerrada)
            return true;
        const auto &a = previo.m_ultimaAbierta;
        return a && (a->path == path || antesQue(path, a->path));
    }

    // The entry in `previo` at `path`, if any: looked for along its folder's listing, or, once a
    // folder has been looked through a few times, by a table of it.
    QHash<QString, int> vistas;
    QHash<QString, QHash<QString, qsizetype>> tablas;
    std::optional<WsFile> enPrevio(const QString &path)
    {
        if (!previo.contiene(path))
            return std::nullopt;
        const QString carpeta = carpetaDe(path);
        const QList<WsFile> lista = previo.m_carpetas.value(carpeta);
        if (++vistas[carpeta] == 4) {
            QHash<QString, qsizetype> &tabla = tablas[carpeta];
            tabla.reserve(lista.size());
            for (qsizetype i = 0; i < lista.size(); ++i)
                tabla.insert(lista[i].path, i);
        }
        const auto tabla = tablas.constFind(carpeta);
        if (tabla != tablas.constEnd()) {
            const qsizetype at = tabla->value(path, -1);
            return at < 0 ? std::nullopt : std::optional<WsFile>(lista[at]);
        }
        for (const WsFile &f : lista)
            if (f.path == path)
                return f;
        return std::nullopt;
    }

    // Everything the folder `carpeta` held in `previo`, to go.
    void quitarContenido(const QString &carpeta)
    {
        for (const WsFile &f : previo.m_carpetas.value(carpeta)) {
            quitadas.insert(f.path, f);
            if (f.isDir && reales.contains(f.path))
                quitarContenido(f.path);
        }
    }

    // Looks at `path` again. False: the change cannot be told without a walk.
    bool mirar(const QString &path)
    {
        if (dentroDeHechas(path) || quitadas.contains(path))
            return true;
        const QString carpeta = carpetaDe(path);
        if (!abierta(carpeta) || dentroDeHechas(carpeta))
            return true;
        const QStringView nombre = QStringView(path).mid(carpeta.size() + 1);
        const QByteArray crudo = QFile::encodeName(nombre.toString());
        if (nombre.isEmpty() || ignorado(crudo.constData()) || QFile::decodeName(crudo) != nombre)
            return true;

        const std::optional<WsFile> viejo = enPrevio(path);
        const bool eraReal = viejo && reales.contains(path);
        std::optional<Nodo> nuevo = leerNodo(path);
        const bool mismaCarpeta = eraReal && nuevo && nuevo->real
                               && previo.m_inodos.value(path) == qMakePair(nuevo->dev, nuevo->ino);
        if (viejo && nuevo && viejo->isDir == nuevo->isDir && viejo->size == nuevo->size
            && viejo->modified.toMSecsSinceEpoch() == nuevo->ms && eraReal == nuevo->real
            && (!eraReal || mismaCarpeta))
            return true;  // nothing changed
        if (viejo) {
            quitadas.insert(path, *viejo);
            if (eraReal && !mismaCarpeta && abierta(path)) {
                quitarContenido(path);
                hechas.append(path);
            }
        }
        if (!nuevo)
            return true;
        const bool real = nuevo->real;
        const QString ruta = nuevo->path;
        nuevas.push_back(*std::move(nuevo));
        if (!real || mismaCarpeta || profundidadDe(ruta) > previo.m_profundidad)
            return true;
        // A folder that came: the walk opens it when the limit has not passed there.
        if (previo.m_primeraCerrada) {
            const auto &a = previo.m_ultimaAbierta;
            if (!(a && antesQue(ruta, a->path))) {
                if (antesQue(previo.m_primeraCerrada->path, ruta)) {
                    cerradas = true;
                    return true;
                }
                return false;
            }
        }
        const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        hechas.append(ruta);
        if (fd < 0)
            return true;
        const Limites limites{previo.m_profundidad, previo.m_limite};
        std::vector<Nodo> dentro;
        listar(fd, ruta + QLatin1Char('/'), profundidadDe(ruta), limites, true, 0, dentro);
        for (Nodo &n : dentro)
            nuevas.push_back(std::move(n));
        return true;
    }
};

// A change of the whole list of entries left to terminar(): where the entries that go are in the
// older list, and the entries that come with the older entry each goes before (the older list's
// length: after the last), in the order they take.
struct WsIndice::Diferido {
    const WsFile *base = nullptr;  // the older list, by its data
    qsizetype largo = 0;           // and its length
    std::vector<qsizetype> fuera;  // ascending
    struct Entra {
        qsizetype antesDe = 0;
        WsFile f;
        QByteArray nombre;         // folded, with its NUL
        bool real = false;
    };
    std::vector<Entra> entran;
};

void WsIndice::holguraDelante()
{
    // Growing at the front leaves room there (the list and the block of names keep free space on
    // the side they grew); the entry put to make it grow goes again at once.
    if (!m_archivos.isEmpty()) {
        m_archivos.prepend(WsFile());
        m_archivos.removeFirst();
    }
    if (!m_nombres.isEmpty()) {
        m_nombres.prepend('\0');
        m_nombres.remove(0, 1);
    }
}

bool WsIndice::terminar(WsIndice &base)
{
    if (!m_diferido)
        return true;
    const Diferido &d = *m_diferido;
    if (base.m_diferido || base.m_archivos.constData() != d.base || base.m_archivos.size() != d.largo)
        return false;
    m_archivos.swap(base.m_archivos);
    m_nombres.swap(base.m_nombres);
    m_carpetasReales.swap(base.m_carpetasReales);

    // Where each touched place's name begins in the block, by one pass over the names.
    std::vector<qsizetype> lugares = d.fuera;
    for (const Diferido::Entra &e : d.entran)
        lugares.push_back(e.antesDe);
    std::sort(lugares.begin(), lugares.end());
    lugares.erase(std::unique(lugares.begin(), lugares.end()), lugares.end());
    std::vector<qsizetype> desde(lugares.size());
    {
        const char *inicio = m_nombres.constData();
        const char *p = inicio;
        qsizetype en = 0;
        for (size_t i = 0; i < lugares.size(); ++i) {
            p = saltarNombres(p, lugares[i] - en);
            en = lugares[i];
            desde[i] = p - inicio;
        }
    }
    const auto byteDe = [&](qsizetype lugar) {
        return desde[size_t(std::lower_bound(lugares.begin(), lugares.end(), lugar) - lugares.begin())];
    };

    // The real folders' new places (from the older places, before those change).
    const auto quitadasAntesDe = [&](qsizetype lugar) {
        return qsizetype(std::lower_bound(d.fuera.begin(), d.fuera.end(), lugar) - d.fuera.begin());
    };
    QList<qsizetype> reales;
    reales.reserve(m_carpetasReales.size() + qsizetype(d.entran.size()));
    for (const qsizetype r : std::as_const(m_carpetasReales)) {
        if (std::binary_search(d.fuera.begin(), d.fuera.end(), r))
            continue;
        const qsizetype vienen = std::upper_bound(d.entran.begin(), d.entran.end(), r,
                                                  [](qsizetype at, const Diferido::Entra &e) { return at < e.antesDe; })
                               - d.entran.begin();
        reales.append(r - quitadasAntesDe(r) + vienen);
    }
    for (size_t i = 0; i < d.entran.size(); ++i)
        if (d.entran[i].real)
            reales.append(d.entran[i].antesDe - quitadasAntesDe(d.entran[i].antesDe) + qsizetype(i));
    std::sort(reales.begin(), reales.end());

    // From the last place to the first, so that the places before stay where they were; at one
    // place, the entry there goes first, then the new ones come, the last first.
    qsizetype k = qsizetype(d.fuera.size()) - 1;
    qsizetype i = qsizetype(d.entran.size()) - 1;
    while (k >= 0 || i >= 0) {
        if (k >= 0 && (i < 0 || d.fuera[size_t(k)] >= d.entran[size_t(i)].antesDe)) {
            const qsizetype at = d.fuera[size_t(k--)];
            const qsizetype byte = byteDe(at);
            m_nombres.remove(byte, qsizetype(std::strlen(m_nombres.constData() + byte)) + 1);
            m_archivos.remove(at);
        } else {
            const Diferido::Entra &e = d.entran[size_t(i--)];
            m_nombres.insert(byteDe(e.antesDe), e.nombre);
            m_archivos.insert(e.antesDe, e.f);
        }
    }
    m_carpetasReales.swap(reales);
    m_diferido.reset();
    return true;
}

std::optional<WsIndice> WsIndice::actualizar(const WsIndice &previo, const QString &root, int profundidadMaxima,
                                             int limiteEntradas, const QStringList &tocadas,
                                             const QStringList &releer, bool enSuSitio)
{
    QString prefijo = root;
    if (!prefijo.endsWith(QLatin1Char('/')))
        prefijo += QLatin1Char('/');
    if (previo.m_prefijo.isEmpty() || previo.m_prefijo != prefijo || previo.m_profundidad != profundidadMaxima
        || previo.m_limite != limiteEntradas || limiteEntradas < 0 || tocadas.size() > kMaxTocadas)
        return std::nullopt;

    WsParche parche(previo, prefijo);
    for (const qsizetype i : previo.m_carpetasReales)
        parche.reales.insert(previo.m_archivos.at(i).path);

    // The paths to look at: each one and the folders it lies in (a folder's time changes with its
    // entries, and a folder that came with it is walked whole); for a folder to read again,
    // everything it holds now and held before.
    QSet<QString> mirar;
    const auto anadir = [&](const QString &path) {
        if (path.size() <= prefijo.size() || !path.startsWith(prefijo) || path.endsWith(QLatin1Char('/')))
            return;
        mirar.insert(path);
        for (QString carpeta = carpetaDe(path); carpeta.size() >= prefijo.size(); carpeta = carpetaDe(carpeta))
            mirar.insert(carpeta);
    };
    for (const QString &t : tocadas)
        anadir(t);
    for (const QString &c : releer) {
        anadir(c);
        if (c != parche.raiz && !(c.startsWith(prefijo) && c.size() > prefijo.size()))
            continue;
        for (const WsFile &f : previo.m_carpetas.value(c))
            mirar.insert(f.path);
        if (DIR *dir = ::opendir(QFile::encodeName(c).constData())) {
            for (const Listado &l : listado(dir))
                mirar.insert(c + QLatin1Char('/') + l.texto);
            ::closedir(dir);
        }
        if (mirar.size() > kMaxTocadas)
            return std::nullopt;
    }
    // A link's status is its target's, which may have changed with any of the paths: every link
    // is looked at again.
    for (const QString &enlace : previo.m_enlaces)
        mirar.insert(enlace);
    if (mirar.size() > kMaxTocadas)
        return std::nullopt;

    // Folders before what lies in them.
    QStringList orden(mirar.cbegin(), mirar.cend());
    std::sort(orden.begin(), orden.end(), [&](const QString &a, const QString &b) {
        const int pa = parche.profundidadDe(a);
        const int pb = parche.profundidadDe(b);
        return pa != pb ? pa < pb : a < b;
    });
    for (const QString &path : std::as_const(orden))
        if (!parche.mirar(path))
            return std::nullopt;
    if (parche.quitadas.isEmpty() && parche.nuevas.empty())
        return previo;

    // Where the limit stops opening folders: the folders on either side of it keep their sides.
    const qsizetype total = previo.m_archivos.size() - parche.quitadas.size() + qsizetype(parche.nuevas.size());
    std::optional<Frontera> ultima = previo.m_ultimaAbierta;
    std::optional<Frontera> primera = previo.m_primeraCerrada;
    if (!primera) {
        if (parche.cerradas || total > limiteEntradas)
            return std::nullopt;
        ultima.reset();  // not needed while the index stays under its limit
    } else {
        for (std::optional<Frontera> *frontera : {&ultima, &primera}) {
            if (!*frontera)
                continue;
            Frontera &f = **frontera;
            if (parche.dentroDeHechas(f.path) || (parche.quitadas.contains(f.path)
                                                  && parche.hechas.contains(f.path)))
                return std::nullopt;
            bool sigue = !parche.quitadas.contains(f.path);
            for (const Nodo &n : parche.nuevas)
                if (n.path == f.path)
                    sigue = n.real;
            if (!sigue)
                return std::nullopt;
            for (auto it = parche.quitadas.cbegin(); it != parche.quitadas.cend(); ++it)
                if (it.key() != f.path && parche.antesQue(it.key(), f.path))
                    --f.pos;
            for (const Nodo &n : parche.nuevas)
                if (n.path != f.path && parche.antesQue(n.path, f.path))
                    ++f.pos;
        }
        if ((ultima && ultima->pos > limiteEntradas) || primera->pos <= limiteEntradas)
            return std::nullopt;
    }

    // The new index: the older one's lists with the entries that went taken out and those that
    // came put in their places.
    WsIndice indice;
    indice.m_prefijo = previo.m_prefijo;
    indice.m_profundidad = previo.m_profundidad;
    indice.m_limite = previo.m_limite;
    indice.m_ultimaAbierta = ultima;
    indice.m_primeraCerrada = primera;
    indice.m_inodos = previo.m_inodos;
    indice.m_enlaces = previo.m_enlaces;
    indice.m_carpetas = previo.m_carpetas;
    indice.m_caminos = previo.m_caminos;
    indice.m_caminosFuera = previo.m_caminosFuera;
    indice.m_caminosDentro = previo.m_caminosDentro;

    const qsizetype largo = prefijo.size();
    std::vector<WsFile> entran;
    entran.reserve(parche.nuevas.size());
    for (const Nodo &n : parche.nuevas)
        entran.push_back(archivoDe(n));
    std::vector<const WsFile *> todas;
    for (const WsFile &f : entran)
        todas.push_back(&f);
    std::sort(todas.begin(), todas.end(),
              [largo](const WsFile *a, const WsFile *b) { return antes(claveDe(*a, largo), claveDe(*b, largo)); });
    // The node an entry that comes was made from.
    const auto nodoDe = [&](const WsFile *f) -> const Nodo & { return parche.nuevas[size_t(f - entran.data())]; };

    std::vector<qsizetype> fuera;
    for (auto it = parche.quitadas.cbegin(); it != parche.quitadas.cend(); ++it) {
        const qsizetype at = lugarDe(previo.m_archivos, it.value());
        if (at < 0)
            return std::nullopt;
        fuera.push_back(at);
        indice.m_caminosDentro.remove(it.key());
        if (indice.m_caminos.contains(it.key()))
            indice.m_caminosFuera.insert(it.key());
        indice.m_enlaces.remove(it.key());
        if (it.value().isDir)
            indice.m_inodos.remove(it.key());
    }
    std::sort(fuera.begin(), fuera.end());
    for (const Nodo &n : parche.nuevas) {
        if (!indice.m_caminosFuera.remove(n.path))
            indice.m_caminosDentro.insert(n.path);
        if (n.enlace)
            indice.m_enlaces.insert(n.path);
        if (n.real)
            indice.m_inodos.insert(n.path, {n.dev, n.ino});
    }

    // A few entries that come and go, while the paths beside the set stay few: the whole list is
    // changed in place later (terminar).
    const bool diferir = enSuSitio && fuera.size() + todas.size() <= size_t(kMaxEnSuSitio)
                      && !indice.caminosAlLadoDeMas();
    if (diferir) {
        auto d = std::make_shared<Diferido>();
        d->base = previo.m_archivos.constData();
        d->largo = previo.m_archivos.size();
        d->fuera = fuera;
        for (const WsFile *f : todas) {
            Diferido::Entra e;
            e.antesDe = lugarPara(previo.m_archivos, *f, largo);
            e.f = *f;
            anadirPlegado(nodoDe(f).plegado, e.nombre);
            e.real = nodoDe(f).real;
            d->entran.push_back(std::move(e));
        }
        indice.m_diferido = std::move(d);
    } else {
        // The whole index, with its folded names and its real folders: the runs of older entries
        // that stay are copied as they are.
        indice.m_archivos.reserve(previo.m_archivos.size() - qsizetype(fuera.size()) + qsizetype(todas.size()));
        indice.m_nombres.reserve(previo.m_nombres.size() + 64 * qsizetype(todas.size()));
        const char *nombres = previo.m_nombres.constData();
        qsizetype leidos = 0;  // older names passed so far
        auto real = previo.m_carpetasReales.cbegin();
        fundir(
            previo.m_archivos, fuera, todas, largo,
            [&](qsizetype a, qsizetype b) {
                nombres = saltarNombres(nombres, a - leidos);
                const char *fin = saltarNombres(nombres, b - a);
                indice.m_nombres.append(nombres, fin - nombres);
                nombres = fin;
                leidos = b;
                const qsizetype desplazar = indice.m_archivos.size() - a;
                real = std::lower_bound(real, previo.m_carpetasReales.cend(), a);
                for (; real != previo.m_carpetasReales.cend() && *real < b; ++real)
                    indice.m_carpetasReales.append(*real + desplazar);
                for (qsizetype i = a; i < b; ++i)
                    indice.m_archivos.append(previo.m_archivos[i]);
            },
            [&](size_t j) {
                const Nodo &n = nodoDe(todas[j]);
                if (n.real)
                    indice.m_carpetasReales.append(indice.m_archivos.size());
                anadirPlegado(n.plegado, indice.m_nombres);
                indice.m_archivos.append(*todas[j]);
            });
        indice.holguraDelante();

        // The set of paths is made anew once what changed beside it grows large.
        if (indice.caminosAlLadoDeMas()) {
            QSet<QString> caminos;
            caminos.reserve(indice.m_archivos.size());
            for (const WsFile &f : std::as_const(indice.m_archivos))
                caminos.insert(f.path);
            indice.m_caminos.swap(caminos);
            indice.m_caminosFuera.clear();
            indice.m_caminosDentro.clear();
        }
    }

    // Each folder whose listing changed, merged the same way.
    QHash<QString, std::vector<const WsFile *>> entranEn;
    for (const WsFile *f : todas)
        entranEn[carpetaDe(f->path)].push_back(f);
    QHash<QString, std::vector<const WsFile *>> salenDe;
    for (auto it = parche.quitadas.cbegin(); it != parche.quitadas.cend(); ++it)
        salenDe[carpetaDe(it.key())].push_back(&it.value());
    QSet<QString> carpetas;
    for (auto it = entranEn.cbegin(); it != entranEn.cend(); ++it)
        carpetas.insert(it.key());
    for (auto it = salenDe.cbegin(); it != salenDe.cend(); ++it)
        carpetas.insert(it.key());
    for (const QString &c : std::as_const(carpetas)) {
        const QList<WsFile> viejas = previo.m_carpetas.value(c);
        std::vector<qsizetype> quitar;
        for (const WsFile *f : salenDe.value(c)) {
            const qsizetype at = lugarDe(viejas, *f);
            if (at < 0)
                return std::nullopt;
            quitar.push_back(at);
        }
        std::sort(quitar.begin(), quitar.end());
        const std::vector<const WsFile *> vienen = entranEn.value(c);
        QList<WsFile> lista;
        lista.reserve(viejas.size() - qsizetype(quitar.size()) + qsizetype(vienen.size()));
        fundir(
            viejas, quitar, vienen, largo,
            [&](qsizetype a, qsizetype b) {
                for (qsizetype i = a; i < b; ++i)
                    lista.append(viejas[i]);
            },
            [&](size_t j) { lista.append(*vienen[j]); });
        if (lista.isEmpty())
            indice.m_carpetas.remove(c);
        else
            indice.m_carpetas.insert(c, lista);
    }
    return indice;
}

}  // namespace tavik
