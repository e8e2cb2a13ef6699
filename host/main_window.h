#pragma once

// The one window of the application. It is sized to the screen once, when it is created, and
// its close button never closes it: it hides (the menu-bar item brings it back) or, when there is
// no such item to come back through, minimises, so the window is never out of reach.

#include <QMainWindow>
#include <QRectF>

#include <functional>

class QCloseEvent;

namespace tavik {

// The window's frame on a screen's available area: 88% of its height (unbounded) and 88% of its
// width held between 1000 and 1700, centred; on a small screen it overhangs both sides equally.
QRectF mainWindowFrame(const QRectF &available);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    // Where the app installs its views.
    QWidget *contentParent() const { return m_content; }

    // Sizes and centres the window on its screen (the primary one before it is shown); with no
    // screen at all it keeps its size.
    void placeOnScreen();

    // Decides, at each close, whether hiding is allowed; by default it is.
    void setCanHide(std::function<bool()> canHide) { m_canHide = std::move(canHide); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *m_content = nullptr;
    std::function<bool()> m_canHide;
};

}  // namespace tavik
