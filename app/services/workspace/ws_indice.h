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
// index (off the GUI thread).
//
// The name search compares the lower-cased query with names lower-cased once, here (the same
// fold as QString::toLower, already made to order the listing), kept as UTF-8 in one block: a
// search allocates only its answer.

#include "app_export.h"
#include "services/workspace/ws_file.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

class QThreadPool;

namespace tavik {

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

    void swap(WsIndice &other) noexcept
    {
        m_archivos.swap(other.m_archivos);
        m_carpetasReales.swap(other.m_carpetasReales);
        m_caminos.swap(other.m_caminos);
        m_nombres.swap(other.m_nombres);
    }

    // `path` is the path of an entry.
    bool contiene(const QString &path) const { return m_caminos.contains(path); }

    // The entries whose name, lower-cased, contains `texto` trimmed and lower-cased, in index
    // order; none for a text that trims to nothing.
    QList<WsFile> buscar(const QString &texto) const;

private:
    QList<WsFile> m_archivos;
    QList<qsizetype> m_carpetasReales;
    QSet<QString> m_caminos;
    // Every entry's lower-cased name in UTF-8, in index order, each followed by a NUL (which no
    // file name holds).
    QByteArray m_nombres;
};

}  // namespace tavik
