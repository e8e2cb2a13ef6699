#include "widgets/focus_trap.h"

#include <QApplication>

namespace tavik {

FocusTrap::FocusTrap(QWidget *overlay, QWidget *panel)
    : QObject(overlay), m_overlay(overlay), m_panel(panel), m_previous(QApplication::focusWidget())
{
    connect(qApp, &QApplication::focusChanged, this, &FocusTrap::onFocusChanged);
}

void FocusTrap::arm()
{
    m_armed = true;
    QWidget *focus = QApplication::focusWidget();
    if (m_overlay && (!focus || isBehind(focus)))
        m_overlay->setFocus(Qt::PopupFocusReason);
}

void FocusTrap::release()
{
    m_armed = false;
}

void FocusTrap::giveBack()
{
    if (QWidget *w = m_previous.data())
        w->setFocus(Qt::PopupFocusReason);
}

bool FocusTrap::canTakeTab(const QWidget *w) const
{
    // isAncestorOf() also holds for the panel itself, which is no control of its own.
    return m_panel && w != m_panel && m_panel->isAncestorOf(w) && w->isVisible() && w->isEnabled() && !w->focusProxy()
           && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

bool FocusTrap::focusNextPrevChild(bool next)
{
    if (!m_overlay || !m_panel)
        return true;
    QWidget *from = QApplication::focusWidget();
    if (!from || !m_overlay->isAncestorOf(from))
        from = m_panel;
    QWidget *w = from;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w && canTakeTab(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w && w != from);
    return true;  // nothing else to reach: the focus stays
}

bool FocusTrap::isBehind(const QWidget *widget) const
{
    if (!widget || !m_overlay)
        return false;
    QWidget *host = m_overlay->parentWidget();
    if (!host || widget->window() != m_overlay->window())
        return false;  // another window (a menu, a tool tip) or an overlay with no window
    if (widget == m_overlay || m_overlay->isAncestorOf(widget))
        return false;
    // The child of the host that holds `widget`: an overlay raised after this one sits above it.
    const QWidget *top = widget;
    while (top && top->parentWidget() != host)
        top = top->parentWidget();
    if (!top)
        return true;  // the host itself, or a window above it
    const QObjectList &stack = host->children();
    return stack.indexOf(const_cast<QWidget *>(top)) < stack.indexOf(m_overlay.data());
}

void FocusTrap::onFocusChanged(QWidget *old, QWidget *now)
{
    if (!m_armed || !now || !m_overlay || !m_overlay->isVisible())
        return;
    if (now == m_overlay || m_overlay->isAncestorOf(now)) {
        m_lastInside = now;
        return;
    }
    if (!isBehind(now))
        return;
    // Back to the control that had it last while that one can still take it, else to the first
    // control of the panel, else to the overlay itself (which still takes Esc).
    QWidget *target = m_lastInside.data();
    const bool canReturn = target && target->isVisible() && target->isEnabled()
                           && (target == m_overlay || (m_panel && m_panel->isAncestorOf(target)));
    if (!canReturn) {
        target = nullptr;
        for (QWidget *w = m_panel ? m_panel->nextInFocusChain() : nullptr; w && w != m_panel;
             w = w->nextInFocusChain()) {
            if (w != old && canTakeTab(w)) {
                target = w;
                break;
            }
        }
    }
    if (!target)
        target = m_overlay;
    target->setFocus(Qt::OtherFocusReason);
}

}  // namespace tavik
