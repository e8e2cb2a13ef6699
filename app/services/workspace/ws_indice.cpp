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
    bool isDir = false;
    bool real = false;        // a folder that is not a link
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
        nodo.isDir = S_ISDIR(st.st_mode);
        nodo.size = nodo.isDir ? 0 : qint64(st.st_size);
        nodo.ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        nodo.real = nodo.isDir && !enlace;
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

    // Each folder's listing, in index order.
    for (const WsFile &f : std::as_const(indice.m_archivos))
        indice.m_carpetas[carpetaDe(f.path)].append(f);
    for (QList<WsFile> &lista : indice.m_carpetas)
        lista.squeeze();
    return indice;
}

void WsIndice::seguirA(const WsIndice &previo)
{
    m_cambios.clear();
    for (auto it = m_carpetas.begin(); it != m_carpetas.end(); ++it) {
        const QList<WsFile> antes = previo.m_carpetas.value(it.key());
        if (antes == it.value()) {
            it.value() = antes;  // the same list: nothing changed here
            continue;
        }
        std::optional<QList<WsPaso>> pasos = pasosEntre(antes, it.value());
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

std::optional<QList<WsPaso>> WsIndice::pasosEntre(const QList<WsFile> &antes, const QList<WsFile> &despues,
                                                  int maxMovidas)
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

}  // namespace tavik
