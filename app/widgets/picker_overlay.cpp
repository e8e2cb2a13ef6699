/*
 * Runs the life of an overlay that covers its parent window: the constructor notes the focus,
 * present() sizes and shows it, and leave() closes it once. While it is open, an event filter on
 * the window keeps the overlay and its panel fitted to the window's size. The overlay paints the
 * panel's background itself at m_panel; the panel widget on top only carries the controls.
 */
#include "widgets/picker_overlay.h"

#include "theme/tavik_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tavik {

namespace {
constexpr int kMargin = 16;  // between the panel and the window's edges
constexpr qreal kRadius = 28;
}  // namespace

PickerOverlay::PickerOverlay(QWidget *window)
    : QWidget(window), m_panelWidget(new QWidget(this)), m_previousFocus(QApplication::focusWidget())
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PickerOverlay::present(QWidget *focus)
{
    QWidget *window = parentWidget();
    window->installEventFilter(this);
    // Comes before relayout(), which centres the panel in the overlay's own size.
    setGeometry(window->rect());
    relayout();
    raise();
    show();
    if (focus)
        focus->setFocus(Qt::PopupFocusReason);
}

bool PickerOverlay::leave()
{
    if (!m_open)
        return false;
    // Cleared first, so a second call, even one made while hiding, returns false.
    m_open = false;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    // Deferred, so the accept() or cancel() that called this can still use its members.
    deleteLater();
    return true;
}

void PickerOverlay::relayout()
{
    // A panel without a layout hints -1 by -1; the minimum size lifts that to at least 0.
    const QSize hint = m_panelWidget->sizeHint().expandedTo(m_panelWidget->minimumSize());
    // In an overlay 400 wide, a hint of 500 is cut to 368, which leaves 16 on each side.
    const int w = std::max(0, std::min(hint.width(), width() - 2 * kMargin));
    const int h = m_panelWidget->hasHeightForWidth() ? std::max(hint.height(), m_panelWidget->heightForWidth(w))
                                                     : hint.height();
    // A panel too tall for the window keeps its 16 units at the top and runs over at the bottom.
    m_panel = QRect((width() - w) / 2, std::max(kMargin, (height() - h) / 2), w, h);
    m_panelWidget->setGeometry(m_panel);
    update();
}

void PickerOverlay::cycleFocus(const QList<QWidget *> &order, bool next)
{
    if (order.isEmpty())
        return;
    const qsizetype at = order.indexOf(QApplication::focusWidget());
    const qsizetype n = order.size();
    // Focus outside the list goes to the first entry, in either direction. Going back adds n - 1
    // because % keeps a negative sign: from 0 of 4, (0 + 3) % 4 gives 3.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : n - 1)) % n;
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool PickerOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void PickerOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), color(ColorRole::Scrim));
    const QRectF panel = QRectF(m_panel).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(color(ColorRole::Hairline), 1));
    p.setBrush(color(ColorRole::FieldFill));
    p.drawRoundedRect(panel, kRadius, kRadius);
}

void PickerOverlay::mousePressEvent(QMouseEvent *event)
{
    // Presses that the panel's controls ignore arrive here too; inside the panel they are
    // swallowed without closing it.
    if (!m_panel.contains(event->position().toPoint()))
        cancel();
    event->accept();  // the scrim takes every click
}

void PickerOverlay::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

}  // namespace tavik
