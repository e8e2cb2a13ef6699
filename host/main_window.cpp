#include "host/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace tavik {

QRectF mainWindowFrame(const QRectF &available)
{
    const double height = available.height() * 0.88;
    const double width = std::min(std::max(available.width() * 0.88, 1000.0), 1700.0);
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
    const QRectF frame = mainWindowFrame(QRectF(target->availableGeometry()));
    setGeometry(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()));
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
