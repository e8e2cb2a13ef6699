#include "widgets/on_screen_watch.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace tavik {

OnScreenWatch::OnScreenWatch(QWidget *widget, std::function<void(bool)> changed)
    : QObject(widget), m_widget(widget), m_kind(widget->metaObject()), m_changed(std::move(changed))
{
    m_widget->installEventFilter(this);
    follow();
    m_onScreen = isOnScreen(m_widget);
}

bool OnScreenWatch::isOnScreen(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const QWidget *top = widget->window();
    if (top->isMinimized())
        return false;
    const QWindow *handle = top->windowHandle();
    return handle && handle->isExposed();
}

void OnScreenWatch::follow()
{
    // The window the widget is in now: it may have been put in another one since last shown.
    QWidget *top = m_widget->window();
    if (top != m_top) {
        if (m_top && m_top != m_widget)
            m_top->removeEventFilter(this);
        m_top = top;
        if (m_top != m_widget)
            m_top->installEventFilter(this);
    }
    QWindow *handle = top->windowHandle();
    if (handle != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = handle;
        if (m_window)
            m_window->installEventFilter(this);
    }
}

bool OnScreenWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        if (watched == m_widget || watched == m_top) {
            follow();
            check();
        }
        break;
    case QEvent::WindowStateChange:
        if (watched == m_top)
            check();
        break;
    case QEvent::Expose:
        // The window's exposure is already updated when its expose event is delivered.
        if (watched == m_window)
            check();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void OnScreenWatch::check()
{
    // A window that is destroyed hides from QWidget's destructor, when the class that made the
    // watch (and whose members the callback uses) is already gone: its meta object tells.
    if (!m_widget->metaObject()->inherits(m_kind))
        return;
    const bool now = isOnScreen(m_widget);
    if (now == m_onScreen)
        return;
    m_onScreen = now;
    if (m_changed)
        m_changed(now);
}

}  // namespace tavik
