#include "widgets/keyed_rows.h"

#include <QBoxLayout>
#include <QHash>
#include <QSpacerItem>

namespace tavik {

namespace {

bool holds(QBoxLayout *layout, const QList<LayoutSlot> &items)
{
    if (layout->count() != items.size())
        return false;
    const bool across = layout->direction() == QBoxLayout::LeftToRight || layout->direction() == QBoxLayout::RightToLeft;
    for (int i = 0; i < items.size(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (items[i].widget) {
            if (item->widget() != items[i].widget)
                return false;
        } else {
            QSpacerItem *gap = item->spacerItem();
            if (!gap || layout->stretch(i) != items[i].stretch
                || (across ? gap->sizeHint().width() : gap->sizeHint().height()) != items[i].gap)
                return false;
        }
    }
    return true;
}

// Stacks the listed widgets in their order, above the host's other children, as widgets made in
// that order would be: a row's shadow falls over the row above it, never over the row below.
void stackInOrder(QWidget *host, const QList<LayoutSlot> &items)
{
    QHash<const QObject *, qsizetype> place;
    const QObjectList &children = host->children();  // lowest first
    for (qsizetype i = 0; i < children.size(); ++i)
        place.insert(children[i], i);
    QWidget *above = nullptr;
    bool ordered = true;
    for (const LayoutSlot &slot : items) {
        if (!slot.widget)
            continue;
        if (above && place.value(slot.widget, -1) < place.value(above, -1))
            ordered = false;
        above = slot.widget;
    }
    if (ordered)
        return;
    // Each raised widget takes what follows it (a shadow layer goes right under its card).
    for (const LayoutSlot &slot : items)
        if (slot.widget && slot.widget->parentWidget() == host)
            slot.widget->raise();
}

bool needsShow(QWidget *widget)
{
    return widget && widget->isHidden() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)
        && widget->parentWidget() && widget->parentWidget()->isVisible();
}

}  // namespace

void placeInOrder(QBoxLayout *layout, const QList<LayoutSlot> &items)
{
    if (!holds(layout, items)) {
        // Taking an item out leaves its widget as it is; the gaps are made again.
        while (QLayoutItem *item = layout->takeAt(0))
            delete item;
        for (const LayoutSlot &slot : items) {
            if (slot.widget)
                layout->addWidget(slot.widget);
            else if (slot.stretch > 0)
                layout->addStretch(slot.stretch);
            else
                layout->addSpacing(slot.gap);
        }
        if (QWidget *host = layout->parentWidget())
            stackInOrder(host, items);
    }
    // Every row to show is shown with the layout held, then the layout runs once: showing a
    // widget lays out its shown ancestors at once, so rows shown one by one would lay the whole
    // list out again for each.
    QList<QWidget *> toShow;
    for (const LayoutSlot &slot : items)
        if (needsShow(slot.widget))
            toShow << slot.widget;
    if (toShow.isEmpty())
        return;
    const bool enabled = layout->isEnabled();
    if (toShow.size() > 1)
        layout->setEnabled(false);
    for (QWidget *widget : std::as_const(toShow))
        widget->show();
    if (toShow.size() > 1 && enabled) {
        layout->setEnabled(true);
        layout->invalidate();
        layout->activate();
    }
}

void dropLater(QPointer<QWidget> &widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
    widget = nullptr;
}

void showInPlace(QWidget *widget)
{
    if (needsShow(widget))
        widget->show();
}

}  // namespace tavik
