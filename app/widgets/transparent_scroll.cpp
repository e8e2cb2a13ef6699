/*
 * Makes scroll areas that paint no background, rings one while the keyboard has brought the focus
 * to it, and can hand its content to the parent's layout and take it back. The ring and the record
 * of the moved content are children of the area, found by object name, so they are deleted with
 * it. While that record points at a widget, the area counts as not scrolling itself.
 */
#include "widgets/transparent_scroll.h"

#include "theme/tavik_theme.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QFocusEvent>
#include <QPainter>
#include <QScrollArea>

namespace tavik {

namespace {

// Lies over the whole area, above the viewport and the content (which cover the area itself),
// lets every mouse event through and paints only the ring.
class ScrollFocusRing : public QWidget {
public:
    explicit ScrollFocusRing(QScrollArea *area) : QWidget(area), _area(area)
    {
        setObjectName(QStringLiteral("scrollFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        // The ring is in no layout, so watching the area is how it learns of focus, clicks and new
        // sizes.
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _area)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            // Only a focus the keyboard brought: a click inside the list does not ring it.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
                setGeometry(_area->rect());
                show();
                raise();
            }
            break;
        }
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress:
            hide();
            break;
        case QEvent::Resize:
            setGeometry(_area->rect());
            break;
        default:
            break;
        }
        // The ring only watches: false lets the area handle the event as usual.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color(ColorRole::TextPrimary, 0.6), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }

private:
    QScrollArea *_area;
};

// Keeps, under the area, the content it gave to its parent's layout.
class ScrollContent : public QObject {
public:
    explicit ScrollContent(QScrollArea *area) : QObject(area) { setObjectName(QStringLiteral("scrollContent")); }
    // Becomes null if the content is deleted elsewhere; scrollsItself() then answers true again.
    QPointer<QWidget> content;
    bool autoFill = false;
};

ScrollContent *scrollContent(const QScrollArea *area)
{
    // The name alone vouches for the cast, so no other child of the area may be called
    // "scrollContent".
    for (QObject *o : area->children())
        if (o->objectName() == QStringLiteral("scrollContent"))
            return static_cast<ScrollContent *>(o);
    return nullptr;
}

}  // namespace

QScrollArea *transparentScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    addScrollFocusRing(scroll);
    return scroll;
}

bool scrollsItself(const QScrollArea *area)
{
    const ScrollContent *kept = area ? scrollContent(area) : nullptr;
    return !kept || !kept->content;
}

void setScrollsItself(QScrollArea *area, bool scrolls)
{
    QWidget *host = area ? area->parentWidget() : nullptr;
    // Without a parent layout there is no place to swap, and asking for the present state changes
    // nothing.
    if (!host || !host->layout() || scrollsItself(area) == scrolls)
        return;
    ScrollContent *kept = scrollContent(area);
    if (!scrolls && !area->widget())
        return;
    // Moving a widget to another parent drops the focus inside it: it is given back after.
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (!scrolls) {
        if (!kept)
            kept = new ScrollContent(area);
        // Read before takeWidget(), after which the area no longer knows the widget.
        kept->autoFill = area->widget()->autoFillBackground();
        kept->content = area->takeWidget();
        // replaceWidget() returns the old layout item, which the caller must delete; the area
        // itself lives on, hidden.
        delete host->layout()->replaceWidget(area, kept->content);
        area->hide();
        kept->content->show();
    } else {
        QWidget *content = kept->content;
        kept->content = nullptr;
        delete host->layout()->replaceWidget(content, area);
        area->setWidget(content);
        content->setAutoFillBackground(kept->autoFill);  // setWidget() turns it on
        area->show();
        content->show();
    }
    // Only a focus that was really lost is given back, and only to a widget that can be seen.
    if (focus && !focus->hasFocus() && focus->isVisible())
        focus->setFocus(Qt::OtherFocusReason);
}

void addScrollFocusRing(QScrollArea *area)
{
    // A second call adds no second ring. Only direct children count, so the ring of an area nested
    // in the content does not stand in for this one.
    if (area && !area->findChild<QWidget *>(QStringLiteral("scrollFocusRing"), Qt::FindDirectChildrenOnly))
        new ScrollFocusRing(area);
}

}  // namespace tavik
