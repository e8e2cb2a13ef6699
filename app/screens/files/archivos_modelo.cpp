#include "screens/files/archivos_modelo.h"

#include "screens/files/files_format.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <utility>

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
    m_listado = false;
    _comparar(filas);
}

void ArchivosView::Modelo::setListado(const QList<WsFile> &filas, const std::optional<WsCambio> &cambio)
{
    const bool eraListado = std::exchange(m_listado, true);
    const auto mismas = [this](const QList<WsFile> &otras) {
        return otras.isSharedWith(m_filas) || (otras.isEmpty() && m_filas.isEmpty());
    };
    if (eraListado && m_dentro.size() == m_filas.size()) {
        // The index gives a folder whose entries did not change the very list it gave before.
        if (mismas(filas))
            return;
        if (cambio && mismas(cambio->antes)) {
            _seguir(filas, *cambio);
            return;
        }
    }
    _comparar(filas);
    // The rows are now those of the listing: keep the index's list rather than a copy, so the
    // next listing can be told apart by the list alone.
    Q_ASSERT(m_filas == filas);
    m_filas = filas;
}

void ArchivosView::Modelo::_seguir(const QList<WsFile> &filas, const WsCambio &cambio)
{
    // Rows that come or change are inside by the same answer as a whole listing; rows that stay
    // were entries of the index before and still are, so their answer stands.
    const std::function<bool(const WsFile &)> dentro = m_view->_dentroDelListado();
    m_caminosAlDia = false;
    const qsizetype n = cambio.pasos.size();
    for (qsizetype i = 0; i < n; ++i) {
        const WsPaso &p = cambio.pasos[i];
        // After the last step the rows are the listing itself: it is taken as it is instead of
        // changing a copy of the rows shown.
        const bool ultimo = i == n - 1;
        switch (p.tipo) {
        case WsPaso::quitar:
            beginRemoveRows({}, p.desde, p.hasta);
            if (ultimo)
                m_filas = filas;
            else
                m_filas.remove(p.desde, p.hasta - p.desde + 1);
            m_dentro.remove(p.desde, p.hasta - p.desde + 1);
            endRemoveRows();
            break;
        case WsPaso::mover: {
            beginMoveRows({}, p.desde, p.desde, {}, p.hasta);
            const int a = p.hasta > p.desde ? p.hasta - 1 : p.hasta;
            if (ultimo)
                m_filas = filas;
            else
                m_filas.move(p.desde, a);
            m_dentro.move(p.desde, a);
            endMoveRows();
            break;
        }
        case WsPaso::cambiar:
            if (ultimo)
                m_filas = filas;
            else
                m_filas[p.desde] = filas[p.hasta];
            m_dentro[p.desde] = dentro(filas[p.hasta]);
            Q_EMIT dataChanged(index(p.desde), index(p.desde));
            break;
        case WsPaso::insertar: {
            const int cuantas = p.hasta - p.desde + 1;
            beginInsertRows({}, p.desde, p.hasta);
            if (ultimo)
                m_filas = filas;
            else
                m_filas.insert(p.desde, cuantas, WsFile());
            m_dentro.insert(p.desde, cuantas, false);
            for (int k = p.desde; k <= p.hasta; ++k) {
                if (!ultimo)
                    m_filas[k] = filas[k];
                m_dentro[k] = dentro(filas[k]);
            }
            endInsertRows();
            break;
        }
        }
    }
    m_filas = filas;
}

void ArchivosView::Modelo::_comparar(const QList<WsFile> &filas)
{
    // Whether each row lies inside, with the root resolved once for the whole listing.
    const std::function<bool(const WsFile &)> dentro = m_view->_dentroDelListado();
    if (m_filas.isEmpty() && m_dentro.isEmpty()) {
        // Nothing shown yet: the rows all come in at once, as they are.
        if (filas.isEmpty())
            return;
        QList<bool> nuevas;
        nuevas.reserve(filas.size());
        for (const WsFile &f : filas)
            nuevas.append(dentro(f));
        beginInsertRows({}, 0, int(filas.size()) - 1);
        m_filas = filas;
        m_dentro = std::move(nuevas);
        m_caminosAlDia = false;
        endInsertRows();
        return;
    }
    std::optional<QSet<QString>> nuevos = caminos(filas);
    // The paths of the rows shown, as the listing before worked them out (unless the rows
    // followed an index change since).
    const std::optional<QSet<QString>> viejos = m_caminosAlDia ? std::move(m_caminos) : caminos(m_filas);
    m_caminos = nuevos;
    m_caminosAlDia = true;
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
