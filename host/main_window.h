#pragma once

// The one window of the application. It is sized to the screen once, when it is created, and
// its close button never closes it: it hides (the menu-bar item brings it back) or, when there is
// no such item to come back through, minimises, so the window is never out of reach.

#include <QMainWindow>
#include <QRect>
#include <QRectF>

#include <functional>

class QCloseEvent;

namespace tavik {

// The window's frame on a screen's available area: 88% of its height and 88% of its width held
// between 1000 and 1700, never wider than the area, centred: it always lies inside the area.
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
    // The same on a screen whose available area is `available`: the window lies inside it and
    // its least size is no larger than its frame there.
    void placeIn(const QRect &available);

    // Decides, at each close, whether hiding is allowed; by default it is.
    void setCanHide(std::function<bool()> canHide) { m_canHide = std::move(canHide); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *m_content = nullptr;
    std::function<bool()> m_canHide;
};

}  // namespace tavik
