#pragma once

// The Files list's model: the rows the list shows, in order, and for each whether it lies inside
// the workspace (settled once per listing, never while painting: rows repaint often). A new
// listing changes the rows in place; only the rows that went, came, moved or changed are
// signalled. A folder's listing from the index follows the index's own record of what changed,
// so a change costs what changed, not what the folder holds.

#include "screens/files/archivos_view.h"
#include "services/workspace/ws_file.h"
#include "services/workspace/ws_indice.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tavik {

class ArchivosView::Modelo : public QAbstractListModel {
public:
    explicit Modelo(ArchivosView *view) : QAbstractListModel(view), m_view(view) {}
    // Any rows (a search's hits): compared with the rows shown.
    void setFilas(const QList<WsFile> &filas);
    // A folder's listing from the index; `cambio` is the index's record of how it changed from the
    // listing before. The same list as shown changes nothing.
    void setListado(const QList<WsFile> &filas, const std::optional<WsCambio> &cambio);
    const QList<WsFile> &filas() const { return m_filas; }
    bool dentro(int row) const { return row >= 0 && row < m_dentro.size() && m_dentro[row]; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_filas.size()); }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void _comparar(const QList<WsFile> &filas);
    void _seguir(const QList<WsFile> &filas, const WsCambio &cambio);
    void _actualizarDentro(const std::function<bool(const WsFile &)> &dentro);

    ArchivosView *m_view;
    QList<WsFile> m_filas;
    QList<bool> m_dentro;
    // The rows' paths (none: repeated), when worked out for the rows shown.
    std::optional<QSet<QString>> m_caminos = QSet<QString>();
    bool m_caminosAlDia = true;
    bool m_listado = false;  // the rows are a folder's listing from the index
};

}  // namespace tavik
