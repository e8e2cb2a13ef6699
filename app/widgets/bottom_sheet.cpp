#include "widgets/bottom_sheet.h"

#include "widgets/focus_trap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tavik {

BottomSheet *BottomSheet::open(QWidget *anchor, QWidget *content, const BottomSheetOptions &options)
{
    if (!anchor) {
        delete content;
        return nullptr;
    }
    auto *sheet = new BottomSheet(anchor->window(), content, options);
    connect(anchor, &QObject::destroyed, sheet, &BottomSheet::closeWithAnchor);
    return sheet;
}

BottomSheet *BottomSheet::current(QWidget *widget)
{
    if (!widget)
        return nullptr;
    const auto sheets = widget->window()->findChildren<BottomSheet *>(Qt::FindDirectChildrenOnly);
    for (auto it = sheets.crbegin(); it != sheets.crend(); ++it) {
        if ((*it)->isOpen())
            return *it;
    }
    return nullptr;
}

BottomSheet *BottomSheet::of(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<BottomSheet *>(w))
            return sheet;
    }
    return nullptr;
}

BottomSheet::BottomSheet(QWidget *window, QWidget *content, const BottomSheetOptions &options)
    : QWidget(window), m_content(content ? content : new QWidget), m_scroll(new QScrollArea(this)),
      m_options(options), m_focus(new FocusTrap(this, m_scroll))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The sheet sizes its content itself (height for the panel's width), so wrapped text gets
    // all the lines it needs; the scroll area only scrolls what is past the maximum height.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false);

    window->installEventFilter(this);
    // A change inside the content (text set, rows added) reaches it as a layout request.
    m_content->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);  // a content without a layout asks there
    setGeometry(window->rect());
    relayout();
    raise();
    show();
    relayout();  // again with the content polished (its fonts are final once shown)
    setFocus(Qt::PopupFocusReason);
    m_focus->arm();
}

BottomSheet::~BottomSheet()
{
    // Its controls go now: none of the focus moves that makes is to be turned back.
    m_focus->release();
}

int BottomSheet::handleArea() const
{
    return m_options.showHandle ? 24 : 8;
}

int BottomSheet::contentHeightFor(int width) const
{
    int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : -1;
    if (h < 0)
        h = m_content->sizeHint().height();
    return std::max({0, h, m_content->minimumSizeHint().height(), m_content->minimumHeight()});
}

void BottomSheet::relayout()
{
    if (m_relayingOut || !m_content)
        return;
    m_relayingOut = true;
    const int w = std::min(width(), std::max(0, m_options.maxWidth));
    const int maxH = int(height() * m_options.maxHeightFactor);
    const int room = std::max(0, maxH - handleArea());
    int contentW = w;
    int contentH = contentHeightFor(contentW);
    const bool scrolls = contentH > room;
    if (scrolls) {
        // Past the maximum height: the panel stops growing and the scroll bar takes its width
        // from the content, which is laid out again at the narrower width.
        contentW = std::max(0, w - m_scroll->verticalScrollBar()->sizeHint().width());
        contentH = contentHeightFor(contentW);
    }
    const int h = handleArea() + (scrolls ? room : contentH);
    m_panel = QRect((width() - w) / 2, height() - h, w, h);
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setGeometry(m_panel.adjusted(0, handleArea(), 0, 0));
    m_content->resize(contentW, std::max(contentH, scrolls ? 0 : m_scroll->viewport()->height()));
    m_relayingOut = false;
    update();
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    } else if (m_open && event->type() == QEvent::LayoutRequest &&
               (watched == m_content || watched == m_scroll->viewport())) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void BottomSheet::finish(const QVariant &result)
{
    if (!m_open)
        return;
    m_open = false;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    m_content->removeEventFilter(this);
    m_focus->release();
    hide();
    m_focus->giveBack();
    // Asked before the answer goes out: whoever gets it may close the window, and the sheet
    // with it.
    deleteLater();
    emit closed(result);
}

void BottomSheet::closeWithAnchor()
{
    if (!m_open)
        return;
    m_open = false;
    m_focus->release();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    // The screen is half destroyed: its own listeners may not run now, and the content (which
    // may hold references into it) goes before anything else can reach it.
    delete m_content;
    m_content = nullptr;
    QMetaObject::invokeMethod(
        this,
        [this] {
            deleteLater();
            emit closed(QVariant());
        },
        Qt::QueuedConnection);
}

void BottomSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), tavik::color(ColorRole::Scrim));
    const qreal r = ThemeMetrics::sheetRadius;
    const QRectF panel(m_panel);
    QPainterPath shape;
    // Rounded top corners, square bottom corners.
    shape.addRoundedRect(panel, r, r);
    shape.addRect(panel.adjusted(0, r, 0, 0));
    shape.setFillRule(Qt::WindingFill);
    p.fillPath(shape.simplified(), tavik::color(ColorRole::FieldFill));
    p.setPen(QPen(tavik::color(ColorRole::Hairline), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape.simplified());
    if (m_options.showHandle) {
        const QRectF handle(panel.center().x() - 16, panel.top() + 10, 32, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(tavik::color(ColorRole::TextMuted));
        p.drawRoundedRect(handle, 2, 2);
    }
}

void BottomSheet::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel.contains(event->position().toPoint()) && m_options.dismissible)
        dismiss();
    event->accept();  // the scrim takes every click
}

void BottomSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_options.dismissible)
        dismiss();
    // The scrim takes every key the sheet's controls leave, as it takes every click: nothing
    // under it gets one.
    event->accept();
}

bool BottomSheet::focusNextPrevChild(bool next)
{
    // Closed (hiding with the focus inside): the focus moves on in the window as usual.
    if (!m_focus->isArmed())
        return QWidget::focusNextPrevChild(next);
    return m_focus->focusNextPrevChild(next);
}

}  // namespace tavik
