#pragma once

// The Files list's model: the rows the list shows, in order.

#include "screens/files/archivos_view.h"
#include "services/workspace/ws_file.h"

#include <QAbstractListModel>
#include <QList>

namespace tavik {

class ArchivosView::Modelo : public QAbstractListModel {
public:
    explicit Modelo(ArchivosView *view) : QAbstractListModel(view), m_view(view) {}
    void setFilas(const QList<WsFile> &filas);
    const QList<WsFile> &filas() const { return m_filas; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_filas.size()); }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    ArchivosView *m_view;
    QList<WsFile> m_filas;
};

}  // namespace tavik
