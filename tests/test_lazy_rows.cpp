// Long lists of widget rows: the lazily built list (rows built only near the shown part, kept
// by key across refreshes, the focused one kept off screen, Tab through the rows in order),
// rows put into a shown box layout in one layout pass, and a styled label measuring again when
// what it shows changes.

#include "theme/tavik_theme.h"
#include "widgets/keyed_rows.h"
#include "widgets/lazy_rows.h"
#include "widgets/styled_label.h"
#include "widgets/transparent_scroll.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace tavik;
using namespace Qt::StringLiterals;

namespace {

// A row as the screens make them: a text and two buttons ("Editar", "Borrar").
class Row : public QWidget {
public:
    Row(const QString &text, QWidget *parent) : QWidget(parent)
    {
        setAccessibleName(text);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 10, 0, 10);
        label = new StyledLabel(text, TextRole::BodyMedium, this);
        h->addWidget(label, 1);
        edit = new QPushButton(u"Editar"_s, this);
        remove = new QPushButton(u"Borrar"_s, this);
        h->addWidget(edit);
        h->addWidget(remove);
    }
    StyledLabel *label;
    QPushButton *edit;
    QPushButton *remove;
};

// A window with a button, a scroll area holding the list and a button under it, and a button
// after the scroll area.
struct Rig {
    QWidget window;
    QPushButton *before;
    QScrollArea *scroll;
    LazyRows *list;
    QPushButton *under;
    QStringList texts;
    int built = 0;  // rows made so far

    explicit Rig(int n)
    {
        auto *column = new QVBoxLayout(&window);
        before = new QPushButton(u"Antes"_s);
        column->addWidget(before);
        scroll = transparentScrollArea();
        scroll->setFocusPolicy(Qt::NoFocus);  // the next stop after "Antes" is the list
        auto *content = new QWidget;
        auto *page = new QVBoxLayout(content);
        list = new LazyRows(content);
        page->addWidget(list);
        under = new QPushButton(u"Debajo"_s, content);
        page->addWidget(under);
        page->addStretch(1);
        scroll->setWidget(content);
        column->addWidget(scroll, 1);
        for (int i = 0; i < n; ++i)
            texts << u"Fila %1 con acentos: canción, niño"_s.arg(i);
        set(texts);
        window.resize(480, 400);
        window.show();
    }

    void set(const QStringList &rows, QWidget *focusTo = nullptr)
    {
        texts = rows;
        QList<LazyItem> items;
        for (const QString &t : rows)
            items << LazyItem::row(t);
        list->setRows(
            items,
            [this](int i) {
                ++built;
                return new Row(texts[i], list);
            },
            [this](QWidget *row, int i) {
                auto *r = static_cast<Row *>(row);
                r->label->setText(texts[i]);
                r->setAccessibleName(texts[i]);
            },
            focusTo);
    }

    // The rows alive now (deleted ones gone), in the list's order.
    QList<Row *> rows() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<Row *> out;
        for (QWidget *w : list->builtRows())
            out << static_cast<Row *>(w);
        return out;
    }
    qsizetype alive() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qsizetype n = 0;
        for (QObject *child : list->children())
            n += dynamic_cast<Row *>(child) ? 1 : 0;
        return n;
    }
    bool inView(QWidget *w) const
    {
        const QRect at(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        return scroll->viewport()->rect().contains(at);
    }
};

// A box layout that counts its layout passes.
class CountingLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    void setGeometry(const QRect &r) override
    {
        ++passes;
        QVBoxLayout::setGeometry(r);
    }
    int passes = 0;
};

}  // namespace

class TestLazyRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void buildsOnlyRowsNearTheShownPart_data();
    void buildsOnlyRowsNearTheShownPart();
    void marginBelowComesLater();
    void refreshKeepsRowsByKey();
    void focusedRowStaysWhenScrolledAway();
    void tabGoesThroughRowsInOrder();
    void shiftTabEntersAtTheLastRow();
    void outOfSightKeepsItsLengthAtANewWidth();
    void placeInOrderLaysOutOnce();
    void labelMeasuresAgain_data();
    void labelMeasuresAgain();
};

void TestLazyRows::initTestCase()
{
    QVERIFY(applyTavikTheme(*qApp));
}

void TestLazyRows::buildsOnlyRowsNearTheShownPart_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("10") << 10;
    QTest::newRow("1 000") << 1000;
    QTest::newRow("10 000") << 10000;
    // Far taller than the sizes layouts work with (524 287 px): the list still spans all its
    // rows, and the last one is reached.
    QTest::newRow("50 000") << 50000;
}

void TestLazyRows::buildsOnlyRowsNearTheShownPart()
{
    QFETCH(int, count);
    Rig rig(count);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    QTRY_VERIFY(!rig.rows().isEmpty());
    QCoreApplication::processEvents();
    const QList<Row *> rows = rig.rows();
    QVERIFY2(rig.alive() < 100, qPrintable(QString::number(rig.alive())));
    if (count == 10)
        QCOMPARE(rows.size(), 10);
    // The first rows, in order, one under the other, as wide as the list.
    const int h = rows[0]->height();
    QVERIFY(h > 20);
    for (int i = 0; i < std::min<qsizetype>(rows.size(), 8); ++i) {
        QCOMPARE(rows[i]->label->text(), rig.texts[i]);
        QCOMPARE(rows[i]->geometry(), QRect(0, i * h, rig.list->width(), h));
        QVERIFY(rows[i]->isVisible());
    }
    // The list is as tall as all its rows, so the scroll bar spans the whole of it.
    QTRY_COMPARE(rig.list->height(), count * h);
    QScrollBar *bar = rig.scroll->verticalScrollBar();
    QVERIFY(bar->maximum() >= count * h - rig.scroll->viewport()->height());

    // At the end, the last rows are built, and still only a few.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QList<Row *> end = rig.rows();
    QVERIFY2(rig.alive() < 100, qPrintable(QString::number(rig.alive())));
    QCOMPARE(end.last()->label->text(), rig.texts.last());
    QCOMPARE(end.last()->y(), (count - 1) * h);
    QVERIFY(rig.inView(end.last()));
    QVERIFY(rig.built < 100);
}

// Given items, the list builds the rows in sight at once and those in the margin below a moment
// later; scrolled, it builds both at once.
void TestLazyRows::marginBelowComesLater()
{
    Rig rig(1000);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    QTRY_VERIFY(!rig.rows().isEmpty());
    const int h = rig.rows().first()->height();
    const int view = rig.scroll->viewport()->height();
    const int margin = rig.list->margin();
    const auto lowest = [&] {
        int y = 0;
        for (Row *r : rig.rows())
            y = std::max(y, r->geometry().bottom());
        return y;
    };
    QTRY_VERIFY(lowest() >= view + margin - h);

    QStringList other;
    for (int i = 0; i < 1000; ++i)
        other << u"Otra fila %1"_s.arg(i);
    rig.set(other);
    QCOMPARE(rig.rows().first()->label->text(), other.first());
    QVERIFY2(lowest() < view + h, qPrintable(QString::number(lowest())));
    QTRY_VERIFY(lowest() >= view + margin - h);

    rig.set(rig.texts.mid(0, 999));
    rig.set(other);
    QScrollBar *bar = rig.scroll->verticalScrollBar();
    bar->setValue(10 * h);
    QVERIFY2(lowest() >= 10 * h + view + margin - h, qPrintable(QString::number(lowest())));
    QVERIFY2(rig.alive() < 100, qPrintable(QString::number(rig.alive())));
}

// A refresh keeps the rows of the keys that stay (the same widgets, shown the new data), drops
// those that went (the focus on one goes to the fallback) and builds the new ones.
void TestLazyRows::refreshKeepsRowsByKey()
{
    Rig rig(30);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    rig.window.activateWindow();
    QTRY_VERIFY(rig.rows().size() > 5);
    QList<QPointer<Row>> before;
    for (Row *r : rig.rows())
        before << r;
    before[3]->remove->setFocus();
    QTRY_VERIFY(before[3]->remove->hasFocus());

    QStringList next = rig.texts;
    next.insert(0, u"Nueva"_s);
    next.removeAt(6);  // "Fila 5"
    const int built = rig.built;
    rig.set(next, rig.before);
    const QList<Row *> after = rig.rows();
    QCOMPARE(after[0]->label->text(), u"Nueva"_s);
    QCOMPARE(after[1], before[0].data());
    QCOMPARE(after[4], before[3].data());
    QCOMPARE(after[6], before[6].data());
    QVERIFY(!before[5]);
    QCOMPARE(QApplication::focusWidget(), before[3]->remove);
    QCOMPARE(rig.built, built + 1);  // only the new row
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(after[i]->label->text(), next[i]);

    // The focused row goes: the focus goes to the fallback.
    next.removeAt(4);
    rig.set(next, rig.before);
    QCOMPARE(QApplication::focusWidget(), rig.before);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!before[3]);

    // The same data changes nothing.
    const QList<Row *> same = rig.rows();
    rig.set(next, rig.before);
    QCOMPARE(rig.rows(), same);
}

void TestLazyRows::focusedRowStaysWhenScrolledAway()
{
    Rig rig(5000);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    rig.window.activateWindow();
    QTRY_VERIFY(!rig.rows().isEmpty());
    QPointer<Row> first = rig.rows().first();
    first->edit->setFocus();
    QTRY_VERIFY(first->edit->hasFocus());
    QScrollBar *bar = rig.scroll->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    QVERIFY(first);
    QCOMPARE(QApplication::focusWidget(), first->edit);
    QVERIFY(rig.alive() < 100);
    bar->setValue(0);
    QCoreApplication::processEvents();
    QCOMPARE(rig.rows().first(), first.data());
    QCOMPARE(first->y(), 0);
}

// Tab goes from the control before the list through each row's buttons in order, building and
// scrolling to the rows below; Shift+Tab comes back the same way.
void TestLazyRows::tabGoesThroughRowsInOrder()
{
    Rig rig(10000);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    rig.window.activateWindow();
    QTRY_VERIFY(!rig.rows().isEmpty());
    rig.before->setFocus();
    QTRY_VERIFY(rig.before->hasFocus());
    const int steps = 40;  // 20 rows, well past the shown part
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        auto *row = dynamic_cast<Row *>(focus->parentWidget());
        QVERIFY2(row, qPrintable(u"step %1"_s.arg(i)));
        QCOMPARE(row->accessibleName(), rig.texts[i / 2]);
        QCOMPARE(focus, i % 2 == 0 ? static_cast<QWidget *>(row->edit) : row->remove);
        QVERIFY2(rig.inView(focus), qPrintable(u"step %1"_s.arg(i)));
        // What a screen reader is told.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(focus);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), i % 2 == 0 ? u"Editar"_s : u"Borrar"_s);
    }
    QVERIFY(rig.alive() < 100);
    for (int i = steps - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCoreApplication::processEvents();
        auto *row = dynamic_cast<Row *>(QApplication::focusWidget()->parentWidget());
        QVERIFY(row);
        QCOMPARE(row->accessibleName(), rig.texts[i / 2]);
        QVERIFY(rig.inView(QApplication::focusWidget()));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), rig.before);
}

// From the control under the list, Shift+Tab goes to the list's last row, far below what was
// shown; Tab from there leaves the list.
void TestLazyRows::shiftTabEntersAtTheLastRow()
{
    Rig rig(10000);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    rig.window.activateWindow();
    QTRY_VERIFY(!rig.rows().isEmpty());
    rig.under->setFocus();
    QTRY_VERIFY(rig.under->hasFocus());
    QTest::keyClick(rig.under, Qt::Key_Backtab);
    QCoreApplication::processEvents();
    QWidget *focus = QApplication::focusWidget();
    auto *row = dynamic_cast<Row *>(focus->parentWidget());
    QVERIFY(row);
    QCOMPARE(row->accessibleName(), rig.texts.last());
    QCOMPARE(focus, row->remove);
    QVERIFY(rig.inView(focus));
    QTest::keyClick(focus, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rig.under);
    QVERIFY(rig.alive() < 100);
}

// A list out of sight whose width changes (a scroll bar came, the window was resized) still
// spans its rows at the height they had: folded to nothing, the page under it would jump up
// until the rows were measured again.
void TestLazyRows::outOfSightKeepsItsLengthAtANewWidth()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    QScrollArea *scroll = transparentScrollArea();
    auto *content = new QWidget;
    auto *page = new QVBoxLayout(content);
    auto *above = new QWidget(content);
    above->setFixedHeight(3000);  // the list starts well below the shown part and its margin
    page->addWidget(above);
    auto *list = new LazyRows(content);
    page->addWidget(list);
    auto *under = new QPushButton(u"Debajo"_s, content);
    page->addWidget(under);
    page->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll);
    QStringList texts;
    QList<LazyItem> items;
    for (int i = 0; i < 200; ++i) {
        texts << u"Fila %1"_s.arg(i);
        items << LazyItem::row(texts.last());
    }
    list->setRows(items, [&](int i) { return new Row(texts[i], list); }, [](QWidget *, int) {});
    window.resize(480, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QScrollBar *bar = scroll->verticalScrollBar();
    // Seen once, the rows are measured; back at the top, the list is out of sight again.
    QTRY_VERIFY(bar->maximum() > 2000);
    bar->setValue(bar->maximum());
    QTRY_VERIFY(!list->builtRows().isEmpty());
    const int h = list->builtRows().first()->height();
    QTRY_COMPARE(list->height(), 200 * h);
    bar->setValue(0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(list->builtRows().isEmpty());

    window.resize(440, 400);
    QTRY_VERIFY(list->width() < 440);
    QCoreApplication::processEvents();
    QCOMPARE(list->height(), 200 * h);
    QCOMPARE(under->y(), list->geometry().bottom() + 1 + page->spacing());
}

// Rows put into a shown box layout are laid out in one pass, not one pass per row.
void TestLazyRows::placeInOrderLaysOutOnce()
{
    QWidget window;
    auto *layout = new CountingLayout(&window);
    layout->setSpacing(0);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QList<LayoutSlot> places;
    QList<QWidget *> rows;
    for (int i = 0; i < 50; ++i) {
        auto *label = new StyledLabel(u"Fila %1"_s.arg(i), TextRole::BodyMedium, &window);
        rows << label;
        places << LayoutSlot::of(label) << LayoutSlot::space(4);
    }
    layout->passes = 0;
    placeInOrder(layout, places);
    QVERIFY2(layout->passes <= 2, qPrintable(QString::number(layout->passes)));
    // Shown at once, each at its place.
    for (int i = 0; i < rows.size(); ++i) {
        QVERIFY(rows[i]->isVisible());
        if (i > 0)
            QCOMPARE(rows[i]->y(), rows[i - 1]->geometry().bottom() + 1 + 4);
    }
}

void TestLazyRows::labelMeasuresAgain_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("text") << u"text"_s;
    QTest::newRow("style") << u"style"_s;
    QTest::newRow("font") << u"font"_s;
    QTest::newRow("margins") << u"margins"_s;
    QTest::newRow("max lines") << u"maxLines"_s;
}

// A label measured once answers for what it shows now, after any change of what it measures.
void TestLazyRows::labelMeasuresAgain()
{
    QFETCH(QString, change);
    const QString longText = u"Una idea larga que ocupa varias líneas cuando la tarjeta es estrecha y no cabe"_s;
    StyledLabel label(change == u"text"_s ? u"Corta"_s : longText, TextRole::BodyMedium);
    label.setWrap(true);
    const int width = 160;
    const int before = label.heightForWidth(width);
    const QSize hintBefore = label.sizeHint();
    if (change == u"text"_s)
        label.setText(longText);
    else if (change == u"style"_s)
        label.setTextStyle(textStyle(TextRole::BodyMedium).withSize(24));
    else if (change == u"font"_s)
        label.setFont([&] { QFont f = label.font(); f.setPixelSize(28); return f; }());
    else if (change == u"margins"_s)
        label.setContentsMargins(0, 10, 0, 10);
    else
        label.setMaxLines(1);
    // A label made afresh in the new state measures the same.
    StyledLabel fresh(label.text(), label.textStyle());
    fresh.setWrap(true);
    fresh.setFont(label.font());
    fresh.setContentsMargins(label.contentsMargins());
    fresh.setMaxLines(label.maxLines());
    QCOMPARE(label.heightForWidth(width), fresh.heightForWidth(width));
    QCOMPARE(label.sizeHint(), fresh.sizeHint());
    QCOMPARE(label.minimumSizeHint(), fresh.minimumSizeHint());
    QVERIFY(label.heightForWidth(width) != before || label.sizeHint() != hintBefore);
    label.resize(width, label.heightForWidth(width));
    fresh.resize(width, fresh.heightForWidth(width));
    QCOMPARE(label.displayedLines(), fresh.displayedLines());
}

QTEST_MAIN(TestLazyRows)

#include "test_lazy_rows.moc"
