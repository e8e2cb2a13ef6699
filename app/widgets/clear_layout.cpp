/*
 * Drains the layout from the front, emptying each nested layout before deleting it.
 */
#include "widgets/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace tavik {

void clearLayout(QLayout *layout, QWidget *keep)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            if (w != keep) {
                w->hide();
                w->deleteLater();
            }
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner, keep);
        }
        // takeAt() gave up ownership; for a nested layout this item is the layout itself.
        delete item;
    }
}

}  // namespace tavik
