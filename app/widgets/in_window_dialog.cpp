/*
 * Builds a panel inside a full-window overlay, shows it once and sends one answer. The constructor
 * fills the title row and keeps the button row apart; start() joins the two, watches the window
 * and arms the focus trap. Clicks outside the panel, Esc and the callers' own buttons all end in
 * finish(), while the loss of the anchor takes a path of its own. `m_started` and `m_open` guard
 * these steps against running twice.
 */
#include "widgets/in_window_dialog.h"

#include "widgets/focus_trap.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tavik {

// The window, not the anchor, is the parent, so the overlay can cover all of it. `m_buttons` has
// no parent yet: it belongs to this object until start() adds it to the panel's layout.
InWindowDialog::InWindowDialog(QWidget *anchor, const QString &title, const InWindowDialogOptions &options)
    : QWidget(anchor ? anchor->window() : nullptr), m_options(options), m_panelWidget(new QWidget(this)),
      m_body(new QVBoxLayout(m_panelWidget)), m_buttons(new QHBoxLayout), m_focus(new FocusTrap(this, m_panelWidget))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(title);
    m_panelWidget->setAccessibleName(title);

    m_body->setContentsMargins(m_options.padding);
    m_body->setSpacing(0);
    if (m_options.showTitle) {
        auto *head = new QHBoxLayout;
        head->setSpacing(10);
        if (!m_options.icon.isEmpty()) {
            const QColor c = m_options.iconColor.isValid() ? m_options.iconColor : color(ColorRole::Gold);
            head->addWidget(new IconView(m_options.icon, m_options.iconSize, c, m_panelWidget), 0, Qt::AlignVCenter);
        }
        m_title = new StyledLabel(title, m_options.titleStyle, m_panelWidget);
        head->addWidget(m_title, 1);
        m_body->addLayout(head);
        m_body->addSpacing(m_options.titleGap);
    }
    m_buttons->setSpacing(8);
    m_buttons->addStretch(1);
    if (anchor)
        connect(anchor, &QObject::destroyed, this, [this] {
            // Before start() nothing is shown or watched, and after finish() the answer has
            // already gone out.
            if (!m_open || !m_started)
                return;
            // The widget is half destroyed: its own listeners may not run now.
            m_open = false;
            m_focus->release();
            if (parentWidget())
                parentWidget()->removeEventFilter(this);
            hide();
            // Queued, so closed() reaches its listeners after the anchor's destructor has ended.
            // `m_open` is false already, so a finish() in between cannot answer a second time.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    deleteLater();
                    Q_EMIT closed(QVariant());
                },
                Qt::QueuedConnection);
        });
}

InWindowDialog::~InWindowDialog()
{
    m_focus->release();  // its controls go now: none of the focus moves that makes is turned back
    if (m_started)
        return;
    // The row never joined the panel: it still holds its buttons.
    while (QLayoutItem *item = m_buttons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    delete m_buttons;
}

void InWindowDialog::addButton(QAbstractButton *button)
{
    m_buttons->addWidget(button);
}

void InWindowDialog::start(QWidget *focus)
{
    if (!parentWidget() || m_started)
        return;
    // From here the panel's layout owns the button row, and the destructor must not delete it.
    m_started = true;
    m_body->addSpacing(m_options.buttonsGap);
    m_body->addLayout(m_buttons);
    parentWidget()->installEventFilter(this);
    // Placed before it is shown, so the first frame already has the panel in its final spot.
    relayout();
    raise();
    show();
    m_focus->arm();
    if (focus)
        focus->setFocus(Qt::PopupFocusReason);
}

void InWindowDialog::relayout()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    QLayout *l = m_panelWidget->layout();
    // Drops the cached size hints, so the sizes read below count content changed since the last
    // pass.
    l->invalidate();
    l->activate();
    const int room = m_options.margin;
    const int wanted = m_options.width > 0 ? m_options.width : l->totalSizeHint().width();
    // In a 400 wide window with width 420 and margin 24, the panel gets min(420, 352) = 352. The
    // outer max keeps it at 0 when the window is narrower than both margins.
    const int w = std::max(0, std::min(wanted, width() - 2 * room));
    int h = m_options.height;
    // Asked after the width is settled, since wrapped text needs more height in a narrower panel.
    if (h <= 0)
        h = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
    if (m_options.fitHeight)
        h = std::max(0, std::min(h, height() - 2 * room));
    // The top edge stops at the margin: a panel 600 high in a 500 high window with margin 16 would
    // start at -50, and starts at 16 instead.
    m_panel = QRect((width() - w) / 2, std::max(room, (height() - h) / 2), w, h);
    m_panelWidget->setGeometry(m_panel);
    update();
}

bool InWindowDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        relayout();
    return QWidget::eventFilter(watched, event);
}

void InWindowDialog::finish(const QVariant &answer)
{
    if (!m_open)
        return;
    // Cleared first, so a finish() called from anything the steps below set off returns at once.
    m_open = false;
    // The trap lets go before hide(), which moves the focus out of the panel, and only then is the
    // focus given back.
    m_focus->release();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    m_focus->giveBack();
    // Asked before the answer goes out: whoever gets it may close the window, and the dialog
    // with it.
    deleteLater();
    Q_EMIT closed(answer);
}

void InWindowDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), color(ColorRole::Scrim));
    const QColor border = m_options.border.isValid() ? m_options.border : color(ColorRole::Hairline);
    p.setPen(QPen(border, 1));
    p.setBrush(color(m_options.fill));
    // A 1 pixel pen is centred on its path; the half pixel inset keeps the outline sharp and
    // inside `m_panel`.
    p.drawRoundedRect(QRectF(m_panel).adjusted(0.5, 0.5, -0.5, -0.5), m_options.radius, m_options.radius);
}

void InWindowDialog::mousePressEvent(QMouseEvent *event)
{
    // A press on the panel that none of its controls took also arrives here, and must not dismiss.
    if (!m_panel.contains(event->position().toPoint()))
        dismiss();
    event->accept();  // the scrim takes every click
}

void InWindowDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_onEnter) {
        m_onEnter();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool InWindowDialog::focusNextPrevChild(bool next)
{
    return m_focus->focusNextPrevChild(next);
}

void InWindowDialog::cycleFocus(const QList<QWidget *> &order, bool next)
{
    if (order.isEmpty())
        return;
    const qsizetype at = order.indexOf(QApplication::focusWidget());
    const qsizetype n = order.size();
    // Stepping back adds n - 1 rather than taking 1 away, so the remainder is never negative: with
    // 3 widgets, back from 0 gives 2 and forward from 2 gives 0. A focus outside `order` goes to
    // the first either way.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : n - 1)) % n;
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

}  // namespace tavik
