#pragma once

// Holds the keyboard inside an overlay drawn in the window (an in-window dialog, a bottom sheet)
// while it is open. The overlay is a child of the window that covers it (its scrim); `panel` is
// the part whose controls Tab reaches.
//
// Once armed:
// - Tab and Shift+Tab go round the controls of the panel only (the overlay forwards its
//   focusNextPrevChild() here);
// - the focus never rests on anything under the scrim: when something there takes it (a screen
//   that gives focus to one of its rows, a control that hides and hands it on), it comes back to
//   the overlay at once. An overlay stacked above this one (a date picker opened from a sheet)
//   may take it;
// - release() stops all this (before the overlay hides), and giveBack() returns the focus to the
//   widget that had it when the trap was made.

#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tavik {

class TAVIK_APP_EXPORT FocusTrap : public QObject
{
    Q_OBJECT

public:
    // Remembers the widget that has the focus now, to give it back later.
    FocusTrap(QWidget *overlay, QWidget *panel);

    // Starts holding the focus; moves it onto the overlay when it is elsewhere.
    void arm();
    // Stops holding it (the overlay is about to hide or go).
    void release();
    bool isArmed() const { return m_armed; }

    // Gives the focus back to the widget that had it when the trap was made, when that widget
    // still exists.
    void giveBack();
    QWidget *previousFocus() const { return m_previous; }

    // The next (or previous) control of the panel that Tab reaches, in the window's tab order,
    // going round; the focus stays where it is when there is none. Always true: Tab never leaves.
    bool focusNextPrevChild(bool next);

    // Whether `widget` lies under the overlay: in the same window, neither inside the overlay nor
    // inside another overlay stacked above it.
    bool isBehind(const QWidget *widget) const;

private:
    void onFocusChanged(QWidget *old, QWidget *now);
    bool canTakeTab(const QWidget *w) const;

    QPointer<QWidget> m_overlay;
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_previous;
    QPointer<QWidget> m_lastInside;
    bool m_armed = false;
};

}  // namespace tavik
