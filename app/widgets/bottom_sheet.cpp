#include "widgets/bottom_sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace tavik {

BottomSheet *BottomSheet::open(QWidget *anchor, QWidget *content, const BottomSheetOptions &options)
{
    if (!anchor) {
        delete content;
        return nullptr;
    }
    return new BottomSheet(anchor->window(), content, options);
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
      m_options(options), m_previousFocus(QApplication::focusWidget())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false);

    window->installEventFilter(this);
    setGeometry(window->rect());
    relayout();
    raise();
    show();
    setFocus(Qt::PopupFocusReason);
}

int BottomSheet::handleArea() const
{
    return m_options.showHandle ? 24 : 8;
}

void BottomSheet::relayout()
{
    const int w = std::min(width(), std::max(0, m_options.maxWidth));
    const int maxH = int(height() * m_options.maxHeightFactor);
    const int contentH = m_content->hasHeightForWidth() ? m_content->heightForWidth(w)
                                                        : m_content->sizeHint().height();
    const int h = std::min(maxH, handleArea() + std::max(0, contentH));
    m_panel = QRect((width() - w) / 2, height() - h, w, h);
    m_scroll->setGeometry(m_panel.adjusted(0, handleArea(), 0, 0));
    update();
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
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
    hide();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    emit closed(result);
    deleteLater();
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
    if (event->key() == Qt::Key_Escape) {
        if (m_options.dismissible)
            dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tavik
