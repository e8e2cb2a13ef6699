#pragma once

// The Files list's painter: one row of the table (badge, name and, outside the workspace, its
// folder, kind, date, size, the menu glyph), with a hover tint that fades in and out.

#include "screens/files/archivos_view.h"

#include <QStyledItemDelegate>
#include <QTimer>

#include <map>

class QListView;

namespace tavik {

class ArchivosView::Delegado : public QStyledItemDelegate {
public:
    Delegado(ArchivosView *view, QListView *lista);
    void setEncima(int row);
    void reset();
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;

private:
    void paso();

    ArchivosView *m_view;
    QListView *m_lista;
    std::map<int, qreal> m_nivel;
    int m_encima = -1;
    QTimer m_tick;
};

}  // namespace tavik
