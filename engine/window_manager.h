#pragma once

// The desktop window manager that the app drives: the one main window's visibility, focus,
// frame, title bar and stacking. The host hands the app an instance over its main window.

#include "engine/engine_export.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QWidget;

namespace engine {

class TAVIK_ENGINE_EXPORT WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowManager() override;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    virtual void setTitleBarHidden(bool hidden) = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual QRect bounds() const = 0;
    virtual void setBounds(const QRect &frame) = 0;
    // The usable area (without menu bar, Dock or panels) of the display that holds the mouse
    // pointer, or of the primary display when none holds it; a display that reports no usable
    // area gives its full size at origin 0, 0. Empty when there is no display at all.
    virtual QRect visibleAreaUnderPointer() const;

Q_SIGNALS:
    void visibilityChanged(bool visible);
    // The window was asked to close (its close button, Alt+F4, the window menu, close()),
    // told before the window itself answers the request.
    void closeRequested();
};

// The window manager over a real widget window.
class TAVIK_ENGINE_EXPORT WidgetWindowManager : public WindowManager {
    Q_OBJECT
public:
    explicit WidgetWindowManager(QWidget *window, QObject *parent = nullptr);

    void show() override;
    void hide() override;
    void focus() override;
    bool isVisible() const override;
    bool isMinimized() const override;
    void restore() override;
    void setAlwaysOnTop(bool onTop) override;
    void setTitleBarHidden(bool hidden) override;
    void setResizable(bool resizable) override;
    QRect bounds() const override;
    void setBounds(const QRect &frame) override;

    QWidget *window() const { return m_window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFlag(Qt::WindowType flag, bool on);

    QPointer<QWidget> m_window;
    QSize m_minimumBeforeFixed;
    QSize m_maximumBeforeFixed;
    bool m_fixed = false;  // made not resizable here; the limits above are to be given back
};

}  // namespace engine
