#pragma once

// The Files list's model: the rows the list shows, in order, and for each whether it lies inside
// the workspace (settled once per listing, never while painting: rows repaint often). A new
// listing changes the rows in place; only the rows that went, came or changed are signalled.

#include "screens/files/archivos_view.h"
#include "services/workspace/ws_file.h"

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
    void setFilas(const QList<WsFile> &filas);
    const QList<WsFile> &filas() const { return m_filas; }
    bool dentro(int row) const { return row >= 0 && row < m_dentro.size() && m_dentro[row]; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_filas.size()); }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void _actualizarDentro(const std::function<bool(const WsFile &)> &dentro);

    ArchivosView *m_view;
    QList<WsFile> m_filas;
    QList<bool> m_dentro;
    std::optional<QSet<QString>> m_caminos = QSet<QString>();  // the rows' paths (none: repeated)
};

}  // namespace tavik
