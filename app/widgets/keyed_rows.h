#pragma once

// Lists whose rows change in place. A list built again from new data keeps the row widget of
// every item it showed before (found by the item's key), builds rows only for new items and
// drops the rows of items that went. Kept rows are the same objects, so the keyboard focus on
// them, a press in progress, a menu opened from them and the scroll position above them survive
// the refresh.
//
//     for (const Item &item : items) {
//         Row *row = m_rows.row(item.id, [&] { return new Row(item, host); });
//         row->set(item);  // a kept row shows the item's new data
//         order << LayoutSlot::of(row);
//     }
//     m_rows.finish(fallback);  // the focus of a row that went goes to `fallback`
//     placeInOrder(layout, order);

#include "app_export.h"

#include <QApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <utility>

class QBoxLayout;

namespace tavik {

// One place in a box layout: a widget, a fixed gap along the layout's direction, or a stretch
// that takes the room left.
struct TAVIK_APP_EXPORT LayoutSlot {
    QWidget *widget = nullptr;
    int gap = 0;
    int stretch = 0;

    static LayoutSlot of(QWidget *widget) { return {widget, 0, 0}; }
    static LayoutSlot space(int gap) { return {nullptr, gap, 0}; }
    static LayoutSlot stretchBy(int factor = 1) { return {nullptr, 0, factor}; }
};

// Makes `layout` hold `items` in that order. Widgets already in it stay where they are in the
// widget tree (none is created, reparented or deleted); a layout that already holds exactly
// these items is not touched. The listed widgets are stacked in their order (above the host's
// other children), as if made in it: a row's shadow falls over the row above it, never over the
// row below. Listed widgets not hidden on purpose are shown at once (not on the next turn, as a
// layout would), so the list never lays out a turn without them. Widgets that were in the
// layout and are not listed are only taken out. The layout holds widgets, gaps and stretches only.
TAVIK_APP_EXPORT void placeInOrder(QBoxLayout *layout, const QList<LayoutSlot> &items);

// Drops a widget no longer shown: hidden at once, deleted on the next turn (a click inside it
// may still be running); `widget` is then null.
TAVIK_APP_EXPORT void dropLater(QPointer<QWidget> &widget);

// Shows a widget just put into a shown layout at once, rather than on the layout's next turn
// (a layout pass in between would see the list without it), unless it was hidden on purpose.
TAVIK_APP_EXPORT void showInPlace(QWidget *widget);

// The rows of one list, by key. One refresh asks `row()` for each item shown now, in order,
// then calls `finish()`. An item whose key comes back gets its row of the last refresh; the
// n-th item with one key gets the n-th row of that key, so items that share a key keep rows of
// their own.
template <typename Row>
class KeyedRows {
public:
    KeyedRows() = default;
    KeyedRows(const KeyedRows &) = delete;
    KeyedRows &operator=(const KeyedRows &) = delete;
    ~KeyedRows() = default;  // the rows belong to their parent widget

    // The row of `key` in this refresh: the one kept from the last refresh, else `make()`'s.
    template <typename Make>
    Row *row(const QString &key, Make &&make)
    {
        const int n = m_seen[key]++;
        const QString slot = n == 0 ? key : key + QChar(0x1f) + QString::number(n);
        QPointer<Row> kept = m_kept.take(slot);
        Row *r = kept ? kept.data() : std::forward<Make>(make)();
        m_next.insert(slot, r);
        m_order << r;
        return r;
    }

    // Ends the refresh: the rows not asked for are hidden at once and deleted on the next turn
    // (the tap that led here may still be running inside one of them). Answers whether one of
    // them held the keyboard focus; it then goes to `focusTo` when given, before they hide (a
    // hidden focus would move on to the next control and scroll the list to it).
    bool finish(QWidget *focusTo = nullptr)
    {
        const bool focus = drop({&m_kept}, focusTo);
        m_kept = std::move(m_next);
        m_next.clear();
        m_seen.clear();
        m_shown = std::move(m_order);
        m_order.clear();
        return focus;
    }

    // Drops every row (the list gives way to something else). Answers as `finish()` does.
    bool clear(QWidget *focusTo = nullptr)
    {
        const bool focus = drop({&m_kept, &m_next}, focusTo);
        m_kept.clear();
        m_next.clear();
        m_seen.clear();
        m_order.clear();
        m_shown.clear();
        return focus;
    }

    // The rows of the last finished refresh, in order (a row deleted since is left out).
    QList<Row *> rows() const
    {
        QList<Row *> out;
        out.reserve(m_shown.size());
        for (const QPointer<Row> &r : m_shown)
            if (r)
                out << r.data();
        return out;
    }

private:
    using Rows = QHash<QString, QPointer<Row>>;

    static bool drop(std::initializer_list<const Rows *> lists, QWidget *focusTo)
    {
        QWidget *focus = QApplication::focusWidget();
        bool had = false;
        for (const Rows *rows : lists)
            for (const QPointer<Row> &r : *rows)
                had = had || (r && focus && (focus == r || r->isAncestorOf(focus)));
        if (had && focusTo)
            focusTo->setFocus(Qt::OtherFocusReason);
        for (const Rows *rows : lists) {
            for (const QPointer<Row> &r : *rows) {
                if (!r)
                    continue;
                r->hide();
                r->deleteLater();
            }
        }
        return had;
    }

    QHash<QString, QPointer<Row>> m_kept;  // by key, from the last refresh
    QHash<QString, QPointer<Row>> m_next;  // by key, asked for in this refresh
    QHash<QString, int> m_seen;            // how many items of each key this refresh had
    QList<QPointer<Row>> m_order;          // this refresh's rows, in order
    QList<QPointer<Row>> m_shown;          // the last finished refresh's rows
};

}  // namespace tavik
