/*
 * Turns mouse and keyboard input on a list view into two callbacks, onTap and onHover, either of
 * which may be unset. Both input paths get the menu column from columnas() and pass the same
 * global point, the column's left edge at the row's bottom, so a menu opens in one place however
 * it was asked for.
 */
#include "screens/files/archivos_lista.h"

#include "screens/files/archivos_columnas.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tavik {

ListaFilas::ListaFilas(QWidget *parent) : QListView(parent)
{
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // The view measures a single row and applies its size to the rest, so the rows must share one
    // height.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without selection there is still a current index, which is what keyPressEvent() acts on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setAccessibleName(QStringLiteral("Archivos"));
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
}

void ListaFilas::mouseReleaseEvent(QMouseEvent *e)
{
    const QModelIndex i = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && i.isValid() && onTap) {
        const Columnas c = columnas(visualRect(i));
        const bool menu = e->position().x() >= c.menu.left();
        onTap(i.row(), menu, viewport()->mapToGlobal(QPoint(c.menu.left(), visualRect(i).bottom())));
    }
    QListView::mouseReleaseEvent(e);
}

void ListaFilas::mouseMoveEvent(QMouseEvent *e)
{
    if (onHover)
        onHover(indexAt(e->position().toPoint()).row());
    QListView::mouseMoveEvent(e);
}

void ListaFilas::leaveEvent(QEvent *e)
{
    if (onHover)
        onHover(-1);
    QListView::leaveEvent(e);
}

void ListaFilas::keyPressEvent(QKeyEvent *e)
{
    const QModelIndex i = currentIndex();
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const bool menu = e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() & Qt::ShiftModifier);
    if ((enter || menu) && i.isValid() && onTap) {
        const Columnas c = columnas(visualRect(i));
        onTap(i.row(), menu, viewport()->mapToGlobal(QPoint(c.menu.left(), visualRect(i).bottom())));
        // A handled key stops here; with no current row or no callback it goes to the list's own
        // handling.
        return;
    }
    QListView::keyPressEvent(e);
}

}  // namespace tavik
