/*
 * Helpers for filling and emptying the lists in the store's sheets. A sheet adds rows built by
 * fila to a box that has a layout, and calls limpiar on that box before it fills it again. Neither
 * helper keeps state; the widgets belong to their Qt parents.
 */
#include "screens/store/store_sheet_parts.h"

#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLayout>

namespace tavik {

void limpiar(QWidget *host)
{
    QLayout *l = host->layout();
    while (QLayoutItem *item = l->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deletion is deferred because the call may come from a signal of one of these
            // widgets, whose handler must finish first.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        if (QLayout *sub = item->layout())
            delete sub;
        delete item;
    }
}

QWidget *fila(const QString &icon, ColorRole iconColor, const QString &text, const QString &small, QWidget *parent,
              QWidget *trailing, IconStyle style)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    auto *iv = new IconView(icon, 20, color(iconColor), w);
    iv->setIconStyle(style);
    row->addWidget(iv);
    auto *label = new StyledLabel(text, textStyle(TextRole::BodyMedium).withColor(color(ColorRole::TextPrimary)), w);
    label->setMaxLines(1);
    // Exactly one text takes the spare width, which pushes a trailing widget to the right edge.
    row->addWidget(label, small.isEmpty() ? 1 : 0);
    if (!small.isEmpty()) {
        auto *s = new StyledLabel(small, textStyle(TextRole::BodySmall).withColor(color(ColorRole::TextMuted)), w);
        s->setMaxLines(1);
        row->addWidget(s, 1);
    }
    if (trailing) {
        trailing->setParent(w);
        row->addWidget(trailing);
    }
    return w;
}

}  // namespace tavik
