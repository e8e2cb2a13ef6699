#pragma once

// The Files list's painter: one row of the table (badge, name and, outside the workspace, its
// folder, kind, date, size, the menu glyph), with a hover tint that fades in and out. The tint
// belongs to the entry (kept by its path), so it stays with its file when rows come and go
// around it.

#include "screens/files/archivos_view.h"

#include <QString>
#include <QStyledItemDelegate>
#include <QTimer>

#include <map>

class QListView;

namespace tavik {

class ArchivosView::Delegado : public QStyledItemDelegate {
public:
    Delegado(ArchivosView *view, QListView *lista);
    // The entry under the pointer ("" for none).
    void setEncima(const QString &path);
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;

private:
    void paso();

    ArchivosView *m_view;
    QListView *m_lista;
    std::map<QString, qreal> m_nivel;
    QString m_encima;
    QTimer m_tick;
};

}  // namespace tavik
