#pragma once

// The Files list: a click in the menu column opens the row's menu, elsewhere taps the row; Enter
// taps the current row, the Menu key or Shift+F10 opens its menu.

#include <QListView>
#include <QPoint>

#include <functional>

namespace tavik {

class ListaFilas : public QListView {
public:
    std::function<void(int row, bool menu, QPoint global)> onTap;
    std::function<void(int row)> onHover;

    explicit ListaFilas(QWidget *parent);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

}  // namespace tavik
