#pragma once

// A list of widget rows of any length inside a scroll area: only the rows in and near the part
// the scroll area shows are built; the rest take their measured height, or until measured the
// usual height of rows of their kind, so the scroll bar spans the whole list. Rows are placed
// by hand (no layout), so a row built or dropped never lays the rest of the list out again.
//
// A refresh keeps the row of every item whose key comes back (the same widget, shown the new
// data), so the keyboard focus on it, a press in progress and the scroll position above it
// survive; rows of items that went are dropped. A row that holds the focus, or any row while a
// mouse button is down, is never dropped for being off screen.
//
// Tab and Shift+Tab go through the rows in the list's order, building the next row when it is
// not built yet and scrolling it into view; they enter the list at its first or last row and
// leave it to the controls before and after it.
//
//     m_list->setRows(items,
//                     [this](int i) { return new Row(m_data[i], m_list); },  // builds row i
//                     [this](QWidget *row, int i) { static_cast<Row *>(row)->set(m_data[i]); },
//                     fallback);  // the focus of a row that went goes here

#include "app_export.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QTimer;

namespace tavik {

// One item of a lazy list: a row keyed by `key` (rows of one kind are about as tall as each
// other), or, with `gap` >= 0, a blank space that tall.
struct TAVIK_APP_EXPORT LazyItem {
    QString key;
    int kind = 0;
    int gap = -1;

    static LazyItem row(const QString &key, int kind = 0) { return {key, kind, -1}; }
    static LazyItem space(int height) { return {QString(), 0, height}; }
    bool isGap() const { return gap >= 0; }
};

class TAVIK_APP_EXPORT LazyRows : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget *(int index)>;
    using Show = std::function<void(QWidget *row, int index)>;

    explicit LazyRows(QWidget *parent = nullptr);
    ~LazyRows() override;

    // What the list holds now. `make` builds the row of item `index` (the list becomes its
    // parent); `show` gives a kept row the data of item `index`. Both may be called later, when
    // the rows scroll into view: they read the caller's current data. The n-th item with one key
    // keeps the n-th row of that key. The focus of a dropped row goes to `focusTo`, when given.
    void setRows(const QList<LazyItem> &items, Make make, Show show, QWidget *focusTo = nullptr);
    // Drops every row. Answers whether one of them held the focus.
    bool clear(QWidget *focusTo = nullptr);

    qsizetype count() const { return m_items.size(); }
    const QList<LazyItem> &items() const { return m_items; }
    // The row of item `index` when it is built, else null.
    QWidget *rowAt(qsizetype index) const;
    // The item whose row `widget` is or lies in, else -1.
    qsizetype indexOf(const QWidget *widget) const;
    // The built rows, in the list's order.
    QList<QWidget *> builtRows() const;
    // Builds the row of item `index` (when it is not built) and places it.
    QWidget *ensureRow(qsizetype index);
    // Scrolls the enclosing scroll area so that `widget` (in a row) is in view.
    void bringIntoView(QWidget *widget);

    // How far beyond the shown part rows are built, above and below (in pixels). Those below
    // it are built a moment after the list is given new items or shown (or at once when it
    // scrolls): the shown rows come up first.
    int margin() const { return m_margin; }
    void setMargin(int pixels);
    // The height rows of `kind` take before any of them is measured (0 when not given): a list
    // that lies wholly out of sight then still spans its length.
    void setEstimate(int kind, int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class End;

    int heightOf(qsizetype index) const;
    int measure(QWidget *row) const;
    QWidget *build(qsizetype index);
    void drop(QWidget *row);
    void relayoutSoon();
    void waitForTheMargin();
    void relayout();
    void findScrollArea();
    QRect shownPart() const;
    bool keep(QWidget *row) const;
    void stitchTabOrder();
    QList<QWidget *> focusables(QWidget *row) const;
    bool focusRow(qsizetype from, int step, bool last);
    void passFocus(bool next);

    QList<LazyItem> m_items;
    QList<QPointer<QWidget>> m_rows;    // built rows, by item
    QList<int> m_heights;               // measured heights at m_width, -1 when not measured
    QHash<int, QPair<qint64, int>> m_kindHeights;  // per kind: sum and count of measured heights
    QHash<int, int> m_estimates;        // per kind: the height until one is measured
    Make m_make;
    Show m_show;
    QPointer<QWidget> m_pinned;         // the row last asked for by ensureRow()
    int m_width = -1;
    int m_total = 0;
    int m_hintWidth = 0;
    int m_minimumWidth = 0;
    int m_margin = 1000;
    bool m_soloALaVista = false;        // rows below the shown part wait for m_margenLuego
    QTimer *m_margenLuego;
    bool m_inLayout = false;
    bool m_layoutPosted = false;
    QPointer<QAbstractScrollArea> m_scroll;
    QList<QPointer<QWidget>> m_between;  // watched for moves: from the parent up to the scrolled page
    End *m_end;
};

}  // namespace tavik
