#include "host/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace tavik {

namespace {

// The least size the window may be made: the shell's sidebar and a usable section beside it. On a
// smaller screen area the area itself is the least, so the window can always be on screen whole.
constexpr QSize kLeastSize(720, 400);

}  // namespace

QRectF mainWindowFrame(const QRectF &available)
{
    const double height = available.height() * 0.88;
    // Never wider than the area itself: on a screen narrower than 1000 the window fills its width
    // rather than start off the left edge.
    const double width =
        std::min(std::min(std::max(available.width() * 0.88, 1000.0), 1700.0), std::max(0.0, available.width()));
    return QRectF(available.x() + (available.width() - width) / 2, available.y() + (available.height() - height) / 2,
                  width, height);
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("tavikMainWindow"));
    setWindowTitle(QStringLiteral("Tavik"));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("tavikContent"));
    setCentralWidget(m_content);
    resize(1200, 800);
}

void MainWindow::placeOnScreen()
{
    QScreen *target = screen();
    if (!target)
        target = QGuiApplication::primaryScreen();
    if (!target)
        return;
    placeIn(target->availableGeometry());
}

void MainWindow::placeIn(const QRect &available)
{
    const QRectF frame = mainWindowFrame(QRectF(available));
    const QRect rect(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()));
    // An explicit least size, never above the frame: the content's layout may ask for more on a
    // small area, and the window would then grow past the screen's edges.
    setMinimumSize(kLeastSize.boundedTo(rect.size()));
    setGeometry(rect);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (m_canHide && !m_canHide())
        showMinimized();
    else
        hide();
}

}  // namespace tavik
