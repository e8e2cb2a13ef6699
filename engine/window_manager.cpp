/*
 * Drives one widget window through a weak pointer, so once the window is destroyed the commands do
 * nothing and the queries give false or an empty rectangle. News travels the other way through an
 * event filter, which turns the window's show, hide and close events into signals. Making the
 * window fixed saves its size limits in this object until it is made resizable again.
 */
#include "engine/window_manager.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace engine {

WindowManager::~WindowManager() = default;

QRect WindowManager::visibleAreaUnderPointer() const
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect available = screen->availableGeometry();
    if (available.isEmpty())
        return QRect(QPoint(0, 0), screen->size());
    return available;
}

WidgetWindowManager::WidgetWindowManager(QWidget *window, QObject *parent)
    : WindowManager(parent)
    , m_window(window)
{
    if (m_window)
        m_window->installEventFilter(this);
}

void WidgetWindowManager::show()
{
    if (!m_window)
        return;
    m_window->show();
}

void WidgetWindowManager::hide()
{
    if (m_window)
        m_window->hide();
}

void WidgetWindowManager::focus()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->activateWindow();
}

bool WidgetWindowManager::isVisible() const
{
    return m_window && m_window->isVisible();
}

bool WidgetWindowManager::isMinimized() const
{
    return m_window && m_window->isMinimized();
}

void WidgetWindowManager::restore()
{
    // showNormal also clears the maximised state, so a window that is not minimised is left alone.
    if (m_window && m_window->isMinimized())
        m_window->showNormal();
}

void WidgetWindowManager::setFlag(Qt::WindowType flag, bool on)
{
    if (!m_window)
        return;
    const bool wasVisible = m_window->isVisible();
    m_window->setWindowFlag(flag, on);
    // Changing window flags re-creates the native window hidden; put it back as it was.
    if (wasVisible)
        m_window->show();
}

void WidgetWindowManager::setAlwaysOnTop(bool onTop)
{
    setFlag(Qt::WindowStaysOnTopHint, onTop);
}

void WidgetWindowManager::setTitleBarHidden(bool hidden)
{
    setFlag(Qt::FramelessWindowHint, hidden);
}

// Fixing sets both limits to the current size. With limits 400x300 to 1600x1200 and a window at
// 800x600, both become 800x600; making it resizable again gives back 400x300 and 1600x1200.
void WidgetWindowManager::setResizable(bool resizable)
{
    if (!m_window)
        return;
    if (!resizable) {
        // Asked again while fixed (one panel after another): the limits to give back are the
        // ones from before the first time.
        if (!m_fixed) {
            m_minimumBeforeFixed = m_window->minimumSize();
            m_maximumBeforeFixed = m_window->maximumSize();
            m_fixed = true;
        }
        m_window->setFixedSize(m_window->size());
    } else if (m_fixed) {
        m_fixed = false;
        m_window->setMinimumSize(m_minimumBeforeFixed);
        // Fixed by other code, so no earlier limits were saved: the window gets Qt's full range.
        m_window->setMaximumSize(m_maximumBeforeFixed);
    } else if (m_window->minimumSize() == m_window->maximumSize()) {
        m_window->setMinimumSize(0, 0);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

QRect WidgetWindowManager::bounds() const
{
    return m_window ? m_window->geometry() : QRect();
}

void WidgetWindowManager::setBounds(const QRect &frame)
{
    if (!m_window)
        return;
    // Equal limits would clamp the new geometry to the old size, so they move first. A window
    // fixed at 800x600 and given a 1000x700 frame ends up fixed at 1000x700.
    const bool fixed = m_window->minimumSize() == m_window->maximumSize();
    if (fixed)
        m_window->setFixedSize(frame.size());
    m_window->setGeometry(frame);
}

bool WidgetWindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        Q_EMIT visibilityChanged(event->type() == QEvent::Show);
    if (watched == m_window && event->type() == QEvent::Close)
        Q_EMIT closeRequested();
    // The base filter returns false, so the event still reaches the window, which decides whether
    // it closes.
    return WindowManager::eventFilter(watched, event);
}

}  // namespace engine
