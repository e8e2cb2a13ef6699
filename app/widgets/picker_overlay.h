#pragma once

// What the in-window pickers (DatePicker, TimePicker) share: a scrim over the whole window that
// takes every click, a centred rounded panel that holds the picker's controls, Esc to cancel and
// Enter to accept, the focus handed back to where it was on closing, and deletion after closing.
// No dialog and no nested event loop: the picker answers through its own callback.
//
// A picker builds its controls inside panelWidget(), then calls present() at the end of its
// constructor; accept() and cancel() answer once, after leave() said the picker was still open.

#include "app_export.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT PickerOverlay : public QWidget {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }
    QRect panelGeometry() const { return m_panel; }
    QWidget *panelWidget() const { return m_panelWidget; }

    // Answers with the chosen value (Enter, the accept button) or with nothing (Esc, a click on
    // the scrim, the cancel button).
    virtual void accept() = 0;
    virtual void cancel() = 0;

protected:
    explicit PickerOverlay(QWidget *window);

    // Lays the panel out over the window, shows the overlay on top and gives `focus` the focus.
    void present(QWidget *focus);
    // Closes the overlay: hides it, hands the focus back and schedules its deletion. False when it
    // had closed already (the caller then answers nothing).
    bool leave();
    // Centres the panel at its size hint (narrowed to the window).
    void relayout();
    // Moves the focus along `order` (wrapping), for pickers that keep Tab inside their panel.
    static void cycleFocus(const QList<QWidget *> &order, bool next);

    // The open overlay of type T over the window that holds `widget`, or nullptr.
    template<typename T>
    static T *currentOf(QWidget *widget)
    {
        if (!widget)
            return nullptr;
        const auto overlays = widget->window()->findChildren<T *>(Qt::FindDirectChildrenOnly);
        for (auto it = overlays.crbegin(); it != overlays.crend(); ++it)
            if ((*it)->isOpen())
                return *it;
        return nullptr;
    }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_panelWidget;
    QRect m_panel;
    bool m_open = true;
    QPointer<QWidget> m_previousFocus;
};

}  // namespace tavik
