#include "widgets/keyed_rows.h"

#include <QBoxLayout>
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
            if (!gap || (across ? gap->sizeHint().width() : gap->sizeHint().height()) != items[i].gap)
                return false;
        }
    }
    return true;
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
            else
                layout->addSpacing(slot.gap);
        }
    }
    QWidget *host = layout->parentWidget();
    if (!host || !host->isVisible())
        return;
    for (const LayoutSlot &slot : items)
        if (slot.widget && slot.widget->isHidden() && !slot.widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            slot.widget->show();
}

}  // namespace tavik
