#pragma once

// Tells whether a widget can be seen: shown, in a window that is neither minimised nor hidden
// (closed to the tray) and that the window system has exposed. Animations run only while their
// widget is on screen, so a window in the tray or in the taskbar costs nothing.
//
// The watch follows the widget's own show and hide (a minimised window hides its children
// spontaneously, and shows them again when restored), its window's state changes and its
// window's exposure. `changed` runs whenever the answer changes, on the GUI thread, and never
// once the destruction of the widget's class (as it was when the watch was made) has begun.

#include "app_export.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

namespace tavik {

class TAVIK_APP_EXPORT OnScreenWatch : public QObject
{
    Q_OBJECT

public:
    // Watches `widget` (which owns the watch).
    OnScreenWatch(QWidget *widget, std::function<void(bool onScreen)> changed);

    bool onScreen() const { return m_onScreen; }
    // The answer for any widget, now.
    static bool isOnScreen(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void check();

    QWidget *m_widget;
    const QMetaObject *m_kind;  // the widget's class when the watch was made
    std::function<void(bool)> m_changed;
    QPointer<QWidget> m_top;
    QPointer<QWindow> m_window;
    bool m_onScreen = false;
};

}  // namespace tavik
