#include "screens/files/archivos_modelo.h"

#include "screens/files/files_format.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace tavik {

namespace {

// The paths of the rows, or nothing when two rows share a path (no row can be followed then).
std::optional<QSet<QString>> caminos(const QList<WsFile> &filas)
{
    QSet<QString> out;
    out.reserve(filas.size());
    for (const WsFile &f : filas) {
        if (out.contains(f.path))
            return std::nullopt;
        out.insert(f.path);
    }
    return out;
}

}  // namespace

void ArchivosView::Modelo::setFilas(const QList<WsFile> &filas)
{
    // Whether each row lies inside, with the root resolved once for the whole listing.
    const std::function<bool(const WsFile &)> dentro = m_view->_dentroDelListado();
    std::optional<QSet<QString>> nuevos = caminos(filas);
    // The paths of the rows shown were worked out by the listing before.
    const std::optional<QSet<QString>> viejos = std::move(m_caminos);
    m_caminos = nuevos;
    if (!nuevos || !viejos || m_dentro.size() != m_filas.size()) {
        beginResetModel();
        m_filas = filas;
        m_dentro.clear();
        m_dentro.reserve(filas.size());
        for (const WsFile &f : filas)
            m_dentro.append(dentro(f));
        endResetModel();
        return;
    }
    // The rows change in place, so the list keeps its scroll position, its current row and the
    // selection: the rows that went are removed, the ones that stay are put in the new order,
    // the new ones are inserted and the changed ones are updated.
    for (int fin = int(m_filas.size()) - 1; fin >= 0;) {
        if (nuevos->contains(m_filas[fin].path)) {
            --fin;
            continue;
        }
        int inicio = fin;
        while (inicio > 0 && !nuevos->contains(m_filas[inicio - 1].path))
            --inicio;
        beginRemoveRows({}, inicio, fin);
        m_filas.remove(inicio, fin - inicio + 1);
        m_dentro.remove(inicio, fin - inicio + 1);
        endRemoveRows();
        fin = inicio - 1;
    }

    QList<WsFile> quedan;  // the rows that stay, in the new order
    for (const WsFile &f : filas)
        if (viejos->contains(f.path))
            quedan << f;
    bool mismoOrden = quedan.size() == m_filas.size();
    for (qsizetype i = 0; mismoOrden && i < quedan.size(); ++i)
        mismoOrden = quedan[i].path == m_filas[i].path;
    if (!mismoOrden) {
        Q_EMIT layoutAboutToBeChanged();
        QHash<QString, int> fila;
        for (int i = 0; i < quedan.size(); ++i)
            fila.insert(quedan[i].path, i);
        const QModelIndexList antes = persistentIndexList();
        QModelIndexList despues;
        despues.reserve(antes.size());
        for (const QModelIndex &i : antes)
            despues << index(fila.value(m_filas[i.row()].path));
        QList<bool> dentro(quedan.size(), false);
        for (int i = 0; i < m_filas.size(); ++i)
            dentro[fila.value(m_filas[i].path)] = m_dentro[i];
        m_filas = quedan;
        m_dentro = dentro;
        changePersistentIndexList(antes, despues);
        Q_EMIT layoutChanged();
    }

    for (int i = 0; i < filas.size();) {
        if (viejos->contains(filas[i].path)) {
            if (!(m_filas[i] == filas[i])) {
                m_filas[i] = filas[i];
                m_dentro[i] = dentro(filas[i]);
                Q_EMIT dataChanged(index(i), index(i));
            }
            ++i;
            continue;
        }
        int fin = i;
        while (fin + 1 < filas.size() && !viejos->contains(filas[fin + 1].path))
            ++fin;
        beginInsertRows({}, i, fin);
        m_filas.insert(i, fin - i + 1, WsFile());
        m_dentro.insert(i, fin - i + 1, false);
        for (int k = i; k <= fin; ++k) {
            m_filas[k] = filas[k];
            m_dentro[k] = dentro(filas[k]);
        }
        endInsertRows();
        i = fin + 1;
    }
    _actualizarDentro(dentro);
}

void ArchivosView::Modelo::_actualizarDentro(const std::function<bool(const WsFile &)> &dentro)
{
    // A row that stays may be inside no longer (or again): the root or the index changed. Only
    // the rows whose answer changed are signalled.
    for (int i = 0; i < m_filas.size(); ++i) {
        const bool d = dentro(m_filas[i]);
        if (d != m_dentro[i]) {
            m_dentro[i] = d;
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
}

QVariant ArchivosView::Modelo::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_filas.size())
        return {};
    const WsFile &f = m_filas[index.row()];
    if (role == Qt::DisplayRole)
        return f.name();
    if (role == Qt::AccessibleTextRole)
        return f.name() + QStringLiteral(", ") + tipoDe(f) + QStringLiteral(", ") + cuandoLegible(f.modified)
            + QStringLiteral(", ") + (f.isDir ? QStringLiteral("—") : tamanoLegible(f.size));
    return {};
}

}  // namespace tavik
