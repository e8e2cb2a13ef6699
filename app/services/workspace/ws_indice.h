#pragma once

// The workspace index as one walk builds it: the entries, newest modification first; each
// entry's name folded once for the name search; and which entries are folders that are not
// links (the folders the watch follows).
//
// The walk of a folder at a depth, depth first:
//   1. When the depth is greater than the maximum, or the index already holds more entries than
//      the limit, the folder is not opened.
//   2. Its entries are listed without following links, ordered by name lower-cased (the order
//      QDir gives by default); a folder that cannot be listed contributes nothing.
//   3. Entries named with a leading "." or "Icon\r" or "Icon" are skipped, and so are entries
//      whose name is not text (not valid UTF-8: their path would name nothing). Every other entry is
//      looked at through links (a link to a folder is a folder; a broken link is skipped) and
//      appended with its path, folder flag, size (0 for a folder) and modification time (the
//      moment, in UTC). A folder that is not a link is walked at depth + 1 before the next entry.
// The listing's own entry type spares the status call it would take to tell a link; each entry
// then costs one status call (for its time and size) relative to its open folder. The top-level
// folders can be walked side by side on a thread pool: each is listed on its own, and the pieces
// are then put together in the order a single walk visits them, with the limit applied exactly
// as that walk applies it, so the index is the same whatever the threads did.
//
// Whether a path is an entry of the index is answered from a set of the paths, built with the
// index (off the GUI thread). So is each folder's listing (its entries, in index order), so that
// a screen showing one folder takes it as it is, without going through the whole index.
//
// A new index can be compared with the one it replaces (off the GUI thread too): a folder whose
// listing is the same keeps the very list of the older index (a screen can tell "nothing changed"
// by the list alone), and for a folder whose listing changed the index records the steps that
// turn the older list into the newer one (see WsCambio).
//
// An index can also be brought up to date from the one before it and the paths that changed since
// (actualizar): only those paths are looked at again (and what lies in a folder that came), and
// the result is the index a new walk would give, or none where that cannot be told without the
// walk (see actualizar).
//
// The name search compares the lower-cased query with names lower-cased once, here (the same
// fold as QString::toLower, already made to order the listing), kept as UTF-8 in one block: a
// search allocates only its answer.

#include "app_export.h"
#include "services/workspace/ws_file.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

class QThreadPool;

namespace tavik {

// The folder a path lies in, as the path spells it: "." for a bare name, "/" for an entry of the
// root.
QString carpetaDe(const QString &path);

// One step of a listing's change (see WsCambio).
struct WsPaso {
    enum Tipo : quint8 { quitar, mover, cambiar, insertar };
    Tipo tipo = quitar;
    int desde = 0;
    int hasta = 0;

    friend bool operator==(const WsPaso &, const WsPaso &) = default;
};

// How the listing of one folder went from one index to the next. The steps, applied in order to
// the older listing `antes`, give the newer one; rows are matched by path:
//   quitar    rows desde..hasta go (the highest first, so the earlier steps' rows keep their
//             places);
//   mover     the row at desde goes before the row at hasta, both counted before the move (the
//             way QAbstractItemModel::beginMoveRows counts them): hasta > desde moves it down;
//   cambiar   the row at desde (counted once the moves are done) takes the newer listing's row
//             hasta (the same path: its time, size or kind changed);
//   insertar  the newer listing's rows desde..hasta come in at desde (the lowest first).
// A list showing `antes` follows the change row by row: what did not change is not touched, and
// a row that stays keeps its place in the list's eyes (its current row, scroll, hover).
struct WsCambio {
    QList<WsFile> antes;
    QList<WsPaso> pasos;
};

class TAVIK_APP_EXPORT WsIndice {
public:
    WsIndice() = default;

    // Walks `root` from depth 0 (nothing when it is not a folder). `pool`, when given, lends
    // threads to walk the top-level folders side by side; the calling thread works too and never
    // waits on a thread that has not started.
    static WsIndice recorrer(const QString &root, int profundidadMaxima, int limiteEntradas,
                             QThreadPool *pool = nullptr);

    // The entries, newest modification first (equal times in walk order).
    const QList<WsFile> &archivos() const { return m_archivos; }
    // The positions in archivos() of the folders that are not links.
    const QList<qsizetype> &carpetasReales() const { return m_carpetasReales; }

    // The index `previo` with the entries at `tocadas` looked at again, and everything in the
    // folders `releer` (paths as the index spells them, any thread): an entry that came is added
    // (with all a folder that came holds, walked as recorrer walks it), one that went is taken out
    // (with all a folder that went held), one that changed takes its new time, size and kind;
    // the folders holding each of them are looked at again too (their times changed with them,
    // and a folder made with an entry is walked whole).
    // Paths outside the index's folders, in folders the walk does not open, or named as the walk
    // skips them change nothing. The answer is the index recorrer would give now, provided that
    // nothing else changed since `previo` was made; none when it cannot be told without a walk:
    // `previo` came from another root or other limits, too much changed, or the change moves the
    // point where the entry limit stops opening folders.
    //
    // With `enSuSitio`, a small change (a few entries) leaves the whole list of entries, the
    // folded names and the real folders to terminar(), which changes those of `previo` in place
    // on the thread that owns it, instead of copying tens of thousands of entries here.
    static std::optional<WsIndice> actualizar(const WsIndice &previo, const QString &root, int profundidadMaxima,
                                              int limiteEntradas, const QStringList &tocadas,
                                              const QStringList &releer = {}, bool enSuSitio = false);
    // How many paths actualizar looks at, at most (past it, a walk costs about as much).
    static constexpr int kMaxTocadas = 512;
    // How many entries may come and go for a change to be made in place.
    static constexpr int kMaxEnSuSitio = 16;

    // The index waits for terminar(): until then it has no list of entries, names or real folders.
    bool pendiente() const { return m_diferido != nullptr; }
    // Finishes an index that waits, with `base`: the very index actualizar was given, unchanged
    // since. Its list of entries, names and real folders are taken and changed in place (without a
    // copy, when nothing else shares them); `base` is left without them. False, with nothing
    // taken, when `base` is another index.
    bool terminar(WsIndice &base);

    void swap(WsIndice &other) noexcept
    {
        m_archivos.swap(other.m_archivos);
        m_carpetasReales.swap(other.m_carpetasReales);
        m_caminos.swap(other.m_caminos);
        m_caminosFuera.swap(other.m_caminosFuera);
        m_caminosDentro.swap(other.m_caminosDentro);
        m_nombres.swap(other.m_nombres);
        m_carpetas.swap(other.m_carpetas);
        m_cambios.swap(other.m_cambios);
        m_prefijo.swap(other.m_prefijo);
        std::swap(m_profundidad, other.m_profundidad);
        std::swap(m_limite, other.m_limite);
        std::swap(m_ultimaAbierta, other.m_ultimaAbierta);
        std::swap(m_primeraCerrada, other.m_primeraCerrada);
        m_inodos.swap(other.m_inodos);
        m_enlaces.swap(other.m_enlaces);
        m_diferido.swap(other.m_diferido);
    }

    // The entries directly in `carpeta` (the folder's path as the entries' paths spell it), in
    // index order; none for a folder the index does not list.
    QList<WsFile> contenidoDe(const QString &carpeta) const { return m_carpetas.value(carpeta); }

    // Compares this index with `previo`, the one it replaces (any thread): every folder whose
    // listing is equal takes the older list itself, and every folder whose listing changed gets
    // its change (cambioDe). A change that would take many row moves is not recorded: a list
    // then compares the listings itself.
    void seguirA(const WsIndice &previo);
    // How the listing of `carpeta` changed from the index compared with seguirA; none when it did
    // not change, or no change was recorded.
    std::optional<WsCambio> cambioDe(const QString &carpeta) const;
    // Hands over the recorded changes (they hold the older lists alive); the index keeps none.
    QHash<QString, WsCambio> soltarCambios() { return std::exchange(m_cambios, {}); }

    // The steps from `antes` to `despues` (see WsCambio); none when a path appears twice in
    // either, or more than `maxMovidas` rows would have to move.
    static std::optional<QList<WsPaso>> pasosEntre(const QList<WsFile> &antes, const QList<WsFile> &despues,
                                                   int maxMovidas = kMaxMovidas);
    static constexpr int kMaxMovidas = 64;

    // `path` is the path of an entry.
    bool contiene(const QString &path) const
    {
        return m_caminosDentro.contains(path) || (m_caminos.contains(path) && !m_caminosFuera.contains(path));
    }

    // The entries whose name, lower-cased, contains `texto` trimmed and lower-cased, in index
    // order; none for a text that trims to nothing.
    QList<WsFile> buscar(const QString &texto) const;

private:
    QList<WsFile> m_archivos;
    QList<qsizetype> m_carpetasReales;
    QSet<QString> m_caminos;
    // An index brought up to date shares the set of paths of the one it came from and keeps
    // beside it the paths that left that set and those that came (none of them in it).
    QSet<QString> m_caminosFuera;
    QSet<QString> m_caminosDentro;
    // Past this, the set of paths is made anew.
    bool caminosAlLadoDeMas() const
    {
        return m_caminosFuera.size() + m_caminosDentro.size() > std::max<qsizetype>(1024, m_caminos.size() / 8);
    }
    // Every entry's lower-cased name in UTF-8, in index order, each followed by a NUL (which no
    // file name holds).
    QByteArray m_nombres;
    // Each folder's entries, by the folder's path.
    QHash<QString, QList<WsFile>> m_carpetas;
    // The folders whose listing changed since the index compared with seguirA.
    QHash<QString, WsCambio> m_cambios;

    // What actualizar needs to know of the walk that made the index.
    QString m_prefijo;          // the root with one "/" after it; empty: no walk made this index
    int m_profundidad = 0;
    int m_limite = 0;
    // A real folder of the index within the depth limit, with its place in the walk's order
    // (counted from 1): the last one the walk opened, and the first one it did not open because
    // the entry limit had passed. The limit stops opening folders exactly between the two.
    struct Frontera {
        QString path;
        qsizetype pos = 0;
    };
    std::optional<Frontera> m_ultimaAbierta;
    std::optional<Frontera> m_primeraCerrada;
    // Each real folder's identity (device and inode), to tell a folder replaced under the same
    // name from one whose own status changed.
    QHash<QString, QPair<quint64, quint64>> m_inodos;
    // The entries that are links (their status is their target's).
    QSet<QString> m_enlaces;
    // Room before the first entry and the first name, so that newer entries put first later
    // (as a file just written is) take no copy of the rest.
    void holguraDelante();
    // What terminar() does to the older index's lists.
    struct Diferido;
    std::shared_ptr<const Diferido> m_diferido;

    friend struct WsParche;
};

}  // namespace tavik
