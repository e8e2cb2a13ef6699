#include "widgets/lazy_rows.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace tavik {

namespace {

// How many rows Tab builds, looking for one that takes the focus, before it leaves the list.
constexpr int kFocusSearch = 100;

// How long after new items or a show the rows below the shown part are built: the shown ones
// are drawn first, and a screen that is opening (answers coming, pages laid out) has settled.
constexpr int kMargenTrasMs = 120;

bool holds(const QWidget *row, const QWidget *focus)
{
    return row && focus && (focus == row || row->isAncestorOf(focus));
}

}  // namespace

// The list's last stop in the tab order: Shift+Tab from the control after the list lands here
// and goes on to the list's last row that takes the focus.
class LazyRows::End : public QWidget {
public:
    explicit End(LazyRows *list) : QWidget(list), m_list(list)
    {
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(1, 1);
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        if (event->reason() == Qt::BacktabFocusReason) {
            if (!m_list->focusRow(m_list->count() - 1, -1, true))
                m_list->passFocus(false);
        } else if (event->reason() == Qt::TabFocusReason) {
            m_list->passFocus(true);
        }
    }

private:
    LazyRows *m_list;
};

LazyRows::LazyRows(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    m_end = new End(this);
    m_margenLuego = new QTimer(this);
    m_margenLuego->setSingleShot(true);
    m_margenLuego->setInterval(kMargenTrasMs);
    connect(m_margenLuego, &QTimer::timeout, this, [this] {
        m_soloALaVista = false;
        relayout();
    });
}

LazyRows::~LazyRows() = default;

void LazyRows::setRows(const QList<LazyItem> &items, Make make, Show show, QWidget *focusTo)
{
    m_make = std::move(make);
    m_show = std::move(show);

    // What the last items leave to the new ones, by key: the built row and the measured height
    // of the n-th item with that key, for the n-th new item with it. Only the keys that leave
    // something are looked for, so a long list costs a look-up per item and no table of all
    // its keys.
    struct Left {
        QPointer<QWidget> row;
        int height = -1;
    };
    struct Slots {
        QList<Left> left;  // by the item's place among those with the key
        qsizetype seen = 0;
    };
    QHash<QString, Slots> byKey;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (!m_items.at(i).isGap() && (m_rows[i] || m_heights[i] >= 0))
            byKey.insert(m_items.at(i).key, Slots());
    if (!byKey.isEmpty()) {
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (m_items.at(i).isGap())
                continue;
            const auto at = byKey.find(m_items.at(i).key);
            if (at == byKey.end())
                continue;
            const qsizetype n = at->seen++;
            if (!m_rows[i] && m_heights[i] < 0)
                continue;
            if (at->left.size() <= n)
                at->left.resize(n + 1);
            at->left[n] = Left{m_rows[i], m_heights[i]};
        }
    }
    for (Slots &ofKey : byKey)
        ofKey.seen = 0;

    m_items = items;
    m_rows = QList<QPointer<QWidget>>(items.size());
    m_heights = QList<int>(items.size(), -1);
    if (!byKey.isEmpty()) {
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (m_items.at(i).isGap())
                continue;
            const auto at = byKey.find(m_items.at(i).key);
            if (at == byKey.end())
                continue;
            const qsizetype n = at->seen++;
            if (n >= at->left.size())
                continue;
            Left &left = at->left[n];
            m_heights[i] = left.height;
            if (left.row) {
                m_rows[i] = left.row;
                left.row = nullptr;
                if (m_show)
                    m_show(m_rows[i], i);
            }
        }
    }

    // The rows of items that went: the focus on one of them goes first (a hidden focus would
    // move on to the next control and scroll the list to it).
    QList<QPointer<QWidget>> gone;
    for (const Slots &ofKey : std::as_const(byKey))
        for (const Left &left : ofKey.left)
            if (left.row)
                gone << left.row;
    QWidget *focus = QApplication::focusWidget();
    bool had = false;
    for (const QPointer<QWidget> &row : std::as_const(gone))
        had = had || holds(row, focus);
    if (had && focusTo)
        focusTo->setFocus(Qt::OtherFocusReason);
    for (const QPointer<QWidget> &row : std::as_const(gone))
        drop(row);
    waitForTheMargin();
    relayout();
}

bool LazyRows::clear(QWidget *focusTo)
{
    QWidget *focus = QApplication::focusWidget();
    bool had = false;
    for (const QPointer<QWidget> &row : std::as_const(m_rows))
        had = had || holds(row, focus);
    if (had && focusTo)
        focusTo->setFocus(Qt::OtherFocusReason);
    for (const QPointer<QWidget> &row : std::as_const(m_rows))
        drop(row);
    m_items.clear();
    m_rows.clear();
    m_heights.clear();
    relayout();
    return had;
}

QWidget *LazyRows::rowAt(qsizetype index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows[index].data() : nullptr;
}

qsizetype LazyRows::indexOf(const QWidget *widget) const
{
    for (const QWidget *w = widget; w && w != this; w = w->parentWidget()) {
        if (w->parentWidget() != this)
            continue;
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_rows[i] == w)
                return i;
        return -1;
    }
    return -1;
}

QList<QWidget *> LazyRows::builtRows() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &row : m_rows)
        if (row)
            out << row.data();
    return out;
}

QWidget *LazyRows::ensureRow(qsizetype index)
{
    if (index < 0 || index >= m_items.size() || m_items.at(index).isGap())
        return nullptr;
    if (!m_rows[index])
        build(index);
    // Kept until another row is asked for, wherever it lies (the caller is about to focus it).
    m_pinned = m_rows[index];
    relayout();
    return m_rows[index];
}

void LazyRows::bringIntoView(QWidget *widget)
{
    if (auto *area = qobject_cast<QScrollArea *>(m_scroll.data()))
        area->ensureWidgetVisible(widget);
}

void LazyRows::setMargin(int pixels)
{
    m_margin = std::max(0, pixels);
    relayoutSoon();
}

void LazyRows::setEstimate(int kind, int height)
{
    m_estimates.insert(kind, std::max(0, height));
    relayoutSoon();
}

QSize LazyRows::sizeHint() const
{
    return QSize(m_hintWidth, m_total);
}

QSize LazyRows::minimumSizeHint() const
{
    return QSize(m_minimumWidth, m_total);
}

int LazyRows::heightOf(qsizetype index) const
{
    const LazyItem &item = m_items.at(index);
    if (item.isGap())
        return item.gap;
    if (m_heights[index] >= 0)
        return m_heights[index];
    const auto kind = m_kindHeights.constFind(item.kind);
    if (kind != m_kindHeights.cend() && kind->second > 0)
        return int(kind->first / kind->second);
    return m_estimates.value(item.kind, 0);
}

int LazyRows::measure(QWidget *row) const
{
    const int width = std::max(0, m_width);
    int h = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    if (h < 0)
        h = row->sizeHint().height();
    return std::clamp(h, row->minimumHeight(), row->maximumHeight());
}

QWidget *LazyRows::build(qsizetype index)
{
    QWidget *row = m_make ? m_make(int(index)) : nullptr;
    if (!row)
        return nullptr;
    if (row->parentWidget() != this)
        row->setParent(this);
    m_rows[index] = row;
    return row;
}

void LazyRows::drop(QWidget *row)
{
    if (!row)
        return;
    // Deleted on the next turn: a click inside it may still be running.
    row->hide();
    row->deleteLater();
}

bool LazyRows::keep(QWidget *row) const
{
    return row == m_pinned || holds(row, QApplication::focusWidget())
        || QApplication::mouseButtons() != Qt::NoButton;
}

void LazyRows::waitForTheMargin()
{
    // Counted from the last change: a screen that gives its lists items several times while it
    // opens builds their margins once it is done.
    m_soloALaVista = true;
    m_margenLuego->stop();
}

void LazyRows::relayoutSoon()
{
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void LazyRows::findScrollArea()
{
    QAbstractScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        if (auto *a = qobject_cast<QAbstractScrollArea *>(w); a && a->viewport()->isAncestorOf(this))
            area = a;
    // The widgets between the list and the scrolled page: when one of them moves (a layout
    // above the list changed), the shown part moved over the list.
    QList<QPointer<QWidget>> between;
    if (area)
        for (QWidget *w = parentWidget(); w && w->parentWidget() && w->parentWidget() != area->viewport();
             w = w->parentWidget())
            between << w;
    for (const QPointer<QWidget> &w : std::as_const(m_between))
        if (w && !between.contains(w))
            w->removeEventFilter(this);
    for (const QPointer<QWidget> &w : std::as_const(between))
        if (!m_between.contains(w))
            w->installEventFilter(this);
    m_between = between;
    if (area == m_scroll)
        return;
    if (m_scroll) {
        m_scroll->viewport()->removeEventFilter(this);
        disconnect(m_scroll->verticalScrollBar(), nullptr, this, nullptr);
    }
    m_scroll = area;
    if (area) {
        area->viewport()->installEventFilter(this);
        // Scrolled, the rows coming into view are built before the frame is drawn, and those
        // below them at once.
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            m_soloALaVista = false;
            relayout();
        });
    }
}

QRect LazyRows::shownPart() const
{
    if (!m_scroll)
        return rect();
    QWidget *viewport = m_scroll->viewport();
    const QRect shown(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    return shown.adjusted(0, -m_margin, 0, m_margin);
}

void LazyRows::relayout()
{
    if (m_inLayout)
        return;
    QScopedValueRollback<bool> busy(m_inLayout, true);
    // A list placed or sized before it is first shown already builds only the rows in sight of
    // its scroll area, not every row its whole height holds.
    if (!m_scroll)
        findScrollArea();
    if (width() != m_width) {
        // Rows wrap at the width: what was measured at another one no longer holds. The usual
        // height of each kind stays as the guess for the rows not measured again, weighing as
        // one measure among those to come: dropped, the rows out of sight would fold to their
        // estimate (nothing, when none is given) and the page would jump about until they are
        // measured again.
        m_width = width();
        m_heights.fill(-1);
        for (QPair<qint64, int> &kind : m_kindHeights)
            if (kind.second > 1)
                kind = {kind.first / kind.second, 1};
    }
    const qsizetype n = m_items.size();
    const QRect part = shownPart();
    // Just after new items or a show, the rows in the margin below the shown part wait: those
    // built already stay.
    const int bottom = m_soloALaVista ? part.bottom() - m_margin : part.bottom();

    // The rows from the first one that reaches into the shown part down to its end are built and
    // measured; those above keep their heights, so the shown rows stay where they are.
    qsizetype i = 0;
    int y = 0;
    for (; i < n; ++i) {
        const int h = heightOf(i);
        if (y + h > part.top())
            break;
        y += h;
    }
    const qsizetype first = i;
    for (; i < n && y <= bottom; ++i) {
        if (!m_items.at(i).isGap()) {
            QWidget *row = m_rows[i] ? m_rows[i].data() : build(i);
            if (row) {
                m_heights[i] = measure(row);
                auto &kind = m_kindHeights[m_items.at(i).kind];
                kind.first += m_heights[i];
                kind.second += 1;
            }
        }
        y += heightOf(i);
    }
    const qsizetype hechas = i;  // one past the rows built now
    for (; i < n && y <= part.bottom(); ++i)
        y += heightOf(i);
    const qsizetype last = i;  // one past
    if (hechas < last && !m_margenLuego->isActive())
        m_margenLuego->start();

    // Rows out of the part are dropped, unless the focus, a press or a caller holds them.
    int hintWidth = 0;
    int minimumWidth = 0;
    for (qsizetype j = 0; j < n; ++j) {
        QWidget *row = m_rows[j];
        if (!row)
            continue;
        if (j < first || j >= last) {
            if (!keep(row)) {
                drop(row);
                m_rows[j] = nullptr;
                continue;
            }
            m_heights[j] = measure(row);
        } else if (j >= hechas && m_heights[j] < 0) {
            m_heights[j] = measure(row);
        }
        hintWidth = std::max(hintWidth, row->sizeHint().width());
        minimumWidth = std::max(minimumWidth, row->minimumSizeHint().width());
    }

    y = 0;
    QList<QWidget *> built;
    for (qsizetype j = 0; j < n; ++j) {
        const int h = heightOf(j);
        if (QWidget *row = m_rows[j]) {
            row->setGeometry(0, y, std::max(0, m_width), h);
            if (row->isHidden() && !row->testAttribute(Qt::WA_WState_ExplicitShowHide))
                row->show();
            built << row;
        }
        y += h;
    }
    m_end->move(0, std::max(0, y - 1));

    // Stacked in the list's order, as rows made in that order would be: a row's shadow falls
    // over the row above it, never over the row below.
    const QObjectList &children = this->children();
    qsizetype before = -1;
    bool ordered = true;
    for (QWidget *row : std::as_const(built)) {
        const qsizetype at = children.indexOf(row);
        ordered = ordered && at > before;
        before = at;
    }
    if (!ordered)
        for (QWidget *row : std::as_const(built))
            row->raise();
    stitchTabOrder();

    if (y != m_total || hintWidth != m_hintWidth || minimumWidth != m_minimumWidth) {
        m_total = y;
        m_hintWidth = hintWidth;
        m_minimumWidth = minimumWidth;
        updateGeometry();
    }
}

QList<QWidget *> LazyRows::focusables(QWidget *row) const
{
    QList<QWidget *> out;
    if (!row)
        return out;
    auto takes = [row](QWidget *w) {
        return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled()
            && (w == row ? !w->isHidden() : w->isVisibleTo(row));
    };
    if (takes(row))
        out << row;
    for (QWidget *w : row->findChildren<QWidget *>())
        if (takes(w))
            out << w;
    return out;
}

void LazyRows::stitchTabOrder()
{
    // The built rows' controls follow the list in the tab order, in the list's order, and the
    // end stop follows them: rows built late would otherwise come last in the window.
    QWidget *previous = this;
    for (const QPointer<QWidget> &row : std::as_const(m_rows)) {
        if (!row)
            continue;
        for (QWidget *w : focusables(row)) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    QWidget::setTabOrder(previous, m_end);
}

bool LazyRows::focusRow(qsizetype from, int step, bool last)
{
    int tries = 0;
    for (qsizetype k = from; k >= 0 && k < m_items.size() && tries < kFocusSearch; k += step) {
        if (m_items.at(k).isGap())
            continue;
        ++tries;
        QWidget *row = ensureRow(k);
        const QList<QWidget *> controls = focusables(row);
        if (controls.isEmpty())
            continue;
        QWidget *to = last ? controls.last() : controls.first();
        to->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        bringIntoView(to);
        return true;
    }
    return false;
}

void LazyRows::passFocus(bool next)
{
    // Out of the list: its own stops step aside while the window moves the focus on.
    QWidget *stop = next ? static_cast<QWidget *>(m_end) : this;
    stop->setFocusPolicy(Qt::NoFocus);
    QWidget::focusNextPrevChild(next);
    stop->setFocusPolicy(Qt::TabFocus);
}

bool LazyRows::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    const qsizetype index = focus ? indexOf(focus) : -1;
    if (index < 0)
        return QWidget::focusNextPrevChild(next);
    const QList<QWidget *> controls = focusables(m_rows[index]);
    const qsizetype at = controls.indexOf(focus);
    const qsizetype to = at + (next ? 1 : -1);
    if (at >= 0 && to >= 0 && to < controls.size()) {
        controls[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        bringIntoView(controls[to]);
        return true;
    }
    if (!focusRow(index + (next ? 1 : -1), next ? 1 : -1, !next))
        passFocus(next);
    return true;
}

void LazyRows::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The list itself is only a stop on the way into its first row.
    if (event->reason() == Qt::TabFocusReason) {
        if (!focusRow(0, 1, false))
            passFocus(true);
    } else if (event->reason() == Qt::BacktabFocusReason) {
        passFocus(false);
    }
}

bool LazyRows::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::Move:
        relayout();
        break;
    case QEvent::Show:
        waitForTheMargin();
        findScrollArea();
        relayout();
        break;
    case QEvent::ParentChange:
        findScrollArea();
        relayout();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool LazyRows::eventFilter(QObject *watched, QEvent *event)
{
    // Only these two events look at the scroll area: the others may come from a watched widget
    // that is being destroyed along with it.
    if (event->type() == QEvent::Resize) {
        if (m_scroll && watched == m_scroll->viewport())
            relayout();
    } else if (event->type() == QEvent::Move && watched != this && isVisible()) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavik
