// The desktop forms of the toolkit idioms: switch, check box, chip, flow layout, page stack, modal bottom
// sheet, notice and the refresh action.

#include "theme/tavik_theme.h"
#include "utils/unhandled.h"
#include "widgets/bottom_sheet.h"
#include "widgets/chip.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_button.h"
#include "widgets/notice.h"
#include "widgets/page_stack.h"
#include "widgets/refresh_action.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_check_box.h"
#include "widgets/tavik_switch.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

using namespace tavik;

namespace {

// A shown window with a page on it, for overlays.
struct Window
{
    // Held by value, so overlays still open on the window are destroyed as its children when the
    // struct leaves scope.
    QWidget widget;
    // Owned by the window through its parent; some tests pass it to open() or post() to show that
    // an inner widget leads to the same window.
    QLineEdit *field;

    Window()
    {
        auto *l = new QVBoxLayout(&widget);
        field = new QLineEdit(&widget);
        l->addWidget(field);
        // The stretch keeps the field at the top, well clear of the bottom edge where sheets and
        // notices appear.
        l->addStretch(1);
        // The expected sheet and notice positions are worked out from 800 by 600, so changing this
        // size means recalculating them.
        widget.resize(800, 600);
        widget.show();
    }
};

// A widget whose size hint is known in advance, so layout results can be worked out by hand
// instead of depending on fonts or style.
class FixedBox : public QWidget
{
public:
    explicit FixedBox(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

}  // namespace

// Each widget is driven with synthetic mouse and key events, then its signals, geometry and
// painted pixels are read back. Effects that must be immediate use QCOMPARE or QVERIFY; animation,
// deferred deletion and window events use the QTRY forms, which run the event loop while they
// wait. Objects that may delete themselves are held in a QPointer.
class TestWidgetsIdioms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void switchToggles();
    void switchColours_data();
    void switchColours();
    void disabledSwitchIgnoresClicks();
    void checkBoxTogglesAndReadsAsACheckBox();
    void checkBoxLook_data();
    void checkBoxLook();
    void chipSelection();

    void flowLayoutWraps();
    void pageStackPushPop();

    void sheetCoversTheWindowAndSitsAtTheBottom();
    void sheetDismissal_data();
    void sheetDismissal();
    void sheetFinishOnceWithResult();
    void sheetFollowsWindowResizeAndScrollsTallContent();

    void noticeStaysFourSecondsByDefault();
    void noticeGoesAfterItsDuration();
    void newNoticeReplacesTheOld();
    void noticeKinds_data();
    void noticeKinds();
    void noticeActionAndPlainText();

    void refreshShowsBusyUntilDone();
    void refreshByShortcut();
    void refreshDoneAfterDestructionIsHarmless();
    void refreshCallbackThatThrows();
};

// Qt Test runs this once before the other slots and their data functions, so the colour roles are
// read with the theme already applied.
void TestWidgetsIdioms::initTestCase()
{
    QVERIFY(applyTavikTheme(*qApp));
}

// Three inputs give on, off, on, so the spy holds true, false, true. Changing the state from code
// also emits toggled, but only on a real change: the first setOn(false) raises the count to 4 and
// the second leaves it there.
void TestWidgetsIdioms::switchToggles()
{
    TavikSwitch sw;
    QVERIFY(!sw.isOn());
    QCOMPARE(sw.size(), QSize(51, 31));
    QSignalSpy toggled(&sw, &TavikSwitch::toggled);
    QTest::mouseClick(&sw, Qt::LeftButton);
    QVERIFY(sw.isOn());
    QTest::keyClick(&sw, Qt::Key_Space);
    QVERIFY(!sw.isOn());
    QTest::keyClick(&sw, Qt::Key_Return);
    QVERIFY(sw.isOn());
    QCOMPARE(toggled.count(), 3);
    QCOMPARE(toggled.at(0).at(0).toBool(), true);
    QCOMPARE(toggled.at(1).at(0).toBool(), false);
    // Hidden: the thumb jumps straight to its place.
    QCOMPARE(sw.thumbPosition(), 1.0);
    sw.setOn(false);
    QCOMPARE(toggled.count(), 4);
    QCOMPARE(sw.thumbPosition(), 0.0);
    sw.setOn(false);
    QCOMPARE(toggled.count(), 4);  // no change, no signal

    // Shown: the thumb slides to the other side.
    sw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sw));
    QTest::mouseClick(&sw, Qt::LeftButton);
    QVERIFY(sw.isOn());
    // The slide takes time, so the position is polled here, whereas the hidden switch above could
    // be compared at once.
    QTRY_COMPARE(sw.thumbPosition(), 1.0);
}

void TestWidgetsIdioms::switchColours_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<uint>("track");
    QTest::addColumn<uint>("thumb");
    QTest::newRow("on: gold track, dark thumb") << true << 0xFFC6A15Bu << 0xFF1A1508u;
    QTest::newRow("off: grey track, grey thumb") << false << 0xFF2A2C34u << 0xFF6B6880u;
}

// The state is given to the constructor and the switch is not shown first, so the picture is of a
// thumb at rest rather than halfway through a slide.
void TestWidgetsIdioms::switchColours()
{
    QFETCH(bool, on);
    QFETCH(uint, track);
    QFETCH(uint, thumb);
    TavikSwitch sw(on);
    QCOMPARE(sw.trackColor().rgba(), QRgb(track));
    QCOMPARE(sw.thumbColor().rgba(), QRgb(thumb));
    const QImage img = sw.grab().toImage();
    // Track near the side away from the thumb; thumb centre on its side.
    const QPoint trackPoint = on ? QPoint(10, 15) : QPoint(41, 15);
    // The points mirror each other across the 51 pixel width: the thumb centre is 15 from its end
    // (51 - 15 = 36), and the track sample is 10 from the opposite end (51 - 10 = 41).
    const QPoint thumbPoint = on ? QPoint(36, 15) : QPoint(15, 15);
    QCOMPARE(QColor(img.pixel(trackPoint)).rgb(), QColor::fromRgba(track).rgb());
    QCOMPARE(QColor(img.pixel(thumbPoint)).rgb(), QColor::fromRgba(thumb).rgb());
}

// It starts on, so a click or key press that got through would show as off. One input of each sort
// is sent, and a final state of on is expected.
void TestWidgetsIdioms::disabledSwitchIgnoresClicks()
{
    TavikSwitch sw(true);
    sw.setEnabled(false);
    QTest::mouseClick(&sw, Qt::LeftButton);
    QTest::keyClick(&sw, Qt::Key_Space);
    QVERIFY(sw.isOn());
}

void TestWidgetsIdioms::checkBoxTogglesAndReadsAsACheckBox()
{
    QWidget row;
    auto *layout = new QVBoxLayout(&row);
    auto *box = new TavikCheckBox(&row);
    box->setAccessibleName(QStringLiteral("Luz de diciembre"));
    layout->addWidget(box);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QCOMPARE(box->size(), QSize(24, 24));
    QCOMPARE(box->focusPolicy(), Qt::StrongFocus);

    // The same interface pointer is kept through the test, so its state must be read live from the
    // box: checked is false here and true after the click.
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(box);
    QVERIFY(a11y);
    QCOMPARE(a11y->role(), QAccessible::CheckBox);
    QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("Luz de diciembre"));
    QVERIFY(a11y->state().checkable);
    QVERIFY(!a11y->state().checked);

    QSignalSpy clicked(box, &QAbstractButton::clicked);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(1, 1));  // the corner counts too
    QVERIFY(box->isChecked());
    QVERIFY(a11y->state().checked);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(!box->isChecked());
    QCOMPARE(clicked.count(), 2);

    // setChecked changes the state without emitting clicked, so the count stays at 2 and any
    // further click from the disabled box would show up.
    box->setChecked(true);
    box->setEnabled(false);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(box->isChecked());
    QCOMPARE(clicked.count(), 2);
    QVERIFY(a11y->state().disabled);
}

void TestWidgetsIdioms::checkBoxLook_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<uint>("fill");
    QTest::addColumn<uint>("border");
    QTest::addColumn<uint>("tick");
    QTest::newRow("ticked: gold with a dark tick") << true << 0xFFC6A15Bu << 0xFFC6A15Bu << 0xFF1A1508u;
    // A zero colour is fully transparent, meaning that no fill and no tick are expected for the
    // clear box.
    QTest::newRow("clear: an outline only") << false << 0u << color(ColorRole::TextSecondary).rgba() << 0u;
}

void TestWidgetsIdioms::checkBoxLook()
{
    QFETCH(bool, ticked);
    QFETCH(uint, fill);
    QFETCH(uint, border);
    QFETCH(uint, tick);
    TavikCheckBox box;
    box.setChecked(ticked);
    QCOMPARE(box.fillColor().rgba(), QRgb(fill));
    QCOMPARE(box.borderColor().rgba(), QRgb(border));
    QCOMPARE(box.tickColor().rgba(), QRgb(tick));
    // Inside the square, clear of the tick: the fill over the page, or the page itself.
    QImage img(box.size(), QImage::Format_ARGB32);
    // The image starts in the page colour, so a transparent fill leaves that colour visible at the
    // sampled pixel.
    img.fill(color(ColorRole::PageBackground));
    box.render(&img);
    const QColor inside = img.pixelColor(6, 6);
    QCOMPARE(inside.rgb(), ticked ? QColor::fromRgba(fill).rgb() : color(ColorRole::PageBackground).rgb());
    // The middle holds the tick only when ticked.
    bool ink = false;
    // Scans the central 8 by 8 block of the 24 pixel box, from 8 to 15 on both axes. One pixel of
    // the exact tick colour is enough, so blended edge pixels do not matter and the precise shape
    // of the tick is not fixed by the test.
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            ink = ink || img.pixelColor(x, y).rgb() == QColor::fromRgba(0xFF1A1508u).rgb();
    QCOMPARE(ink, ticked);
}

void TestWidgetsIdioms::chipSelection()
{
    Chip chip(QStringLiteral("Hoy"));
    QVERIFY(!chip.isSelectable());
    QSignalSpy clicked(&chip, &Chip::clicked);
    QTest::mouseClick(&chip, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!chip.isSelected());  // a plain chip only acts
    QCOMPARE(chip.fillColor().rgba(), color(ColorRole::FieldFill).rgba());
    QCOMPARE(chip.borderColor().rgba(), color(ColorRole::Hairline).rgba());
    QCOMPARE(chip.contentColor().rgba(), color(ColorRole::TextSecondary).rgba());

    // From here a click changes the selection as well as acting. The chip stays selected to the
    // end of the test, which is why the accent and disabled colours below are those of a selected
    // chip.
    chip.setSelectable(true);
    QSignalSpy toggled(&chip, &Chip::toggled);
    QTest::mouseClick(&chip, Qt::LeftButton);
    QVERIFY(chip.isSelected());
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(chip.contentColor().rgba(), color(ColorRole::Gold).rgba());
    QCOMPARE(chip.fillColor().rgb(), color(ColorRole::Gold).rgb());
    // The selected fill has the same RGB as the gold content but is a light tint, under a quarter
    // opaque, so the text on it stays readable.
    QVERIFY(chip.fillColor().alpha() < 64);

    chip.setAccent(color(ColorRole::Success));
    QCOMPARE(chip.contentColor().rgba(), color(ColorRole::Success).rgba());
    // Being disabled wins over both selection and accent.
    chip.setEnabled(false);
    QCOMPARE(chip.contentColor().rgba(), color(ColorRole::TextMuted).rgba());
}

void TestWidgetsIdioms::flowLayoutWraps()
{
    QWidget host;
    // The first number is the gap between items in a row and the second the gap between rows, as
    // the positions below show: 100 + 10 = 110 across and 30 + 6 = 36 down.
    auto *flow = new FlowLayout(&host, 10, 6);
    QList<FixedBox *> boxes;
    for (int i = 0; i < 5; ++i) {
        auto *b = new FixedBox(QSize(100, 30));
        flow->addWidget(b);
        boxes << b;
    }
    QVERIFY(flow->hasHeightForWidth());
    QCOMPARE(flow->heightForWidth(1000), 30);          // one row
    // The width is an exact fit: 3 * 100 + 2 * 10 = 320. An item that ends right on the edge must
    // stay in the row, and no gap is counted after the last one.
    QCOMPARE(flow->heightForWidth(320), 30 + 6 + 30);   // three, then two
    QCOMPARE(flow->heightForWidth(210), 3 * 30 + 2 * 6);  // two per row
    // At 99 even one box is too wide, yet a row still takes one item, giving five rows and 150 +
    // 24 = 174.
    QCOMPARE(flow->heightForWidth(99), 5 * 30 + 4 * 6);   // never fewer than one per row

    host.resize(320, 66);
    flow->setGeometry(host.rect());
    QCOMPARE(boxes[0]->geometry(), QRect(0, 0, 100, 30));
    QCOMPARE(boxes[1]->geometry(), QRect(110, 0, 100, 30));
    QCOMPARE(boxes[2]->geometry(), QRect(220, 0, 100, 30));
    QCOMPARE(boxes[3]->geometry(), QRect(0, 36, 100, 30));
    // Hidden items take no room.
    boxes[1]->hide();
    // The layout is run by hand because the host is never shown. For the same reason none of the
    // boxes is visible, so only the one explicitly hidden may be skipped; testing isVisible() in
    // the layout would drop them all.
    flow->setGeometry(host.rect());
    QCOMPARE(boxes[2]->geometry().topLeft(), QPoint(110, 0));
}

// The stack takes ownership of the pages pushed and deletes those that leave it. Deletion comes
// after the call returns, so pointers to removed pages are tracked with QPointer and awaited.
// Pushing and popping both report the new top page through currentChanged.
void TestWidgetsIdioms::pageStackPushPop()
{
    PageStack stack;
    QSignalSpy changed(&stack, &PageStack::currentChanged);
    QCOMPARE(stack.depth(), 0);
    // Popping an empty stack is allowed and simply returns false.
    QVERIFY(!stack.pop());
    auto *root = new QWidget;
    auto *second = new QWidget;
    auto *third = new QWidget;
    stack.push(root);
    stack.push(second);
    stack.push(third);
    QCOMPARE(stack.depth(), 3);
    QCOMPARE(stack.top(), third);
    QCOMPARE(changed.count(), 3);

    QPointer<QWidget> popped(third);
    QVERIFY(stack.pop());
    QCOMPARE(stack.top(), second);
    QCOMPARE(changed.last().at(0).value<QWidget *>(), second);
    QTRY_VERIFY(popped.isNull());  // deleted once it is gone

    QPointer<QWidget> gone(second);
    auto *replacement = new QWidget;
    // Swaps the top page without changing the depth: root and second become root and replacement.
    // The page swapped out is deleted just like a popped one.
    stack.replaceTop(replacement);
    QCOMPARE(stack.depth(), 2);
    QCOMPARE(stack.top(), replacement);
    QTRY_VERIFY(gone.isNull());

    stack.push(new QWidget);
    // The stack holds root, replacement and a new page here, so two pages go in a single call.
    stack.popToRoot();
    QCOMPARE(stack.depth(), 1);
    QCOMPARE(stack.top(), root);
    QVERIFY(!stack.canPop());
    QVERIFY(!stack.pop());  // the first page stays
    QCOMPARE(stack.top(), root);
}

void TestWidgetsIdioms::sheetCoversTheWindowAndSitsAtTheBottom()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    auto *content = new FixedBox(QSize(300, 200));
    BottomSheet *sheet = BottomSheet::open(w.field, content);
    // Opened from the field, yet the sheet becomes a child of the whole window and covers it.
    // current() finds it from any widget in that window, while of() finds it from the content
    // inside.
    QVERIFY(sheet);
    QVERIFY(sheet->isOpen());
    QCOMPARE(sheet->parentWidget(), &w.widget);
    QCOMPARE(sheet->geometry(), w.widget.rect());
    QCOMPARE(BottomSheet::current(w.field), sheet);
    QCOMPARE(BottomSheet::of(content), sheet);
    // At most 640 wide, centred, standing on the bottom edge, content under the handle.
    const QRect panel = sheet->panelGeometry();
    // The width is capped at 640, leaving (800 - 640) / 2 = 80 on the left. QRect::bottom() is top
    // + height - 1, hence 599 in a 600 high window. The handle takes 24 above the 200 of content,
    // so the panel starts at y = 376.
    QCOMPARE(panel.width(), 640);
    QCOMPARE(panel.left(), 80);
    QCOMPARE(panel.bottom(), 599);
    QCOMPARE(panel.height(), 24 + 200);
    // The scrim dims the page above the sheet.
    const QImage img = w.widget.grab().toImage();
    const QColor above(img.pixel(400, 100));
    QVERIFY(above.lightness() < color(ColorRole::PageBackground).lightness() + 1);
    // It is modal: a click on the page's field lands on the scrim, which dismisses it.
    QSignalSpy closed(sheet, &BottomSheet::closed);
    // The click is sent to the sheet in its own coordinates. Since the sheet fills the window from
    // 0, 0, the centre of the field is the same point in both.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, w.field->geometry().center());
    QCOMPARE(closed.count(), 1);
}

void TestWidgetsIdioms::sheetDismissal_data()
{
    QTest::addColumn<bool>("dismissible");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("scrim click") << true << false;
    QTest::newRow("escape") << true << true;
    QTest::newRow("not dismissible: scrim click") << false << false;
    QTest::newRow("not dismissible: escape") << false << true;
}

void TestWidgetsIdioms::sheetDismissal()
{
    QFETCH(bool, dismissible);
    QFETCH(bool, byEscape);
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    BottomSheetOptions options;
    options.dismissible = dismissible;
    // Both pointers are guarded because a dismissed sheet deletes itself and its content once the
    // event loop runs.
    QPointer<QWidget> content(new FixedBox(QSize(300, 200)));
    QPointer<BottomSheet> sheet = BottomSheet::open(&w.widget, content, options);
    QSignalSpy closed(sheet.data(), &BottomSheet::closed);
    if (byEscape)
        QTest::keyClick(sheet, Qt::Key_Escape);
    else
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(400, 50));
    // A click inside the sheet never dismisses it.
    if (sheet && sheet->isOpen())
        QTest::mouseClick(sheet, Qt::LeftButton, {}, sheet->panelGeometry().topLeft() + QPoint(300, 5));
    // The signal is emitted during the dismissing call itself, so no wait is needed before
    // counting.
    QCOMPARE(closed.count(), dismissible ? 1 : 0);
    if (dismissible) {
        // Dismissal reports an invalid QVariant, which lets a caller tell it from a sheet that
        // finished with a result.
        QVERIFY(!closed.first().first().isValid());
        QTRY_VERIFY(sheet.isNull());
        // Needs no wait of its own, because the content is destroyed together with the sheet.
        QVERIFY(content.isNull());  // the content goes with it
        QCOMPARE(BottomSheet::current(&w.widget), nullptr);
    } else {
        QVERIFY(sheet->isOpen());
    }
}

void TestWidgetsIdioms::sheetFinishOnceWithResult()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    // The field must really have focus before the sheet opens, since this is the widget that focus
    // is expected to return to at the end.
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    auto *content = new QWidget;
    auto *button = new QPushButton(QStringLiteral("Elegir"), content);
    auto *l = new QVBoxLayout(content);
    l->addWidget(button);
    BottomSheet *sheet = BottomSheet::open(&w.widget, content);
    QSignalSpy closed(sheet, &BottomSheet::closed);
    // The handler finds its sheet from the button through of(), so content needs no pointer to the
    // sheet. With content as the context object, the connection ends when content is destroyed.
    connect(button, &QPushButton::clicked, content, [button] { BottomSheet::of(button)->finish(QStringLiteral("uno")); });
    QTRY_VERIFY(sheet->hasFocus());
    QTest::mouseClick(button, Qt::LeftButton);
    // The sheet closed during the click but is deleted only later, so the plain pointer can still
    // be used here. Nothing may touch it after the last wait, which can run that deletion.
    sheet->finish(QStringLiteral("dos"));  // a second close changes nothing
    sheet->dismiss();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toString(), QStringLiteral("uno"));
    QVERIFY(!sheet->isOpen());
    // Focus returns to where it was.
    QTRY_VERIFY(w.field->hasFocus());
}

// The size follows the window: 90 % of 600 is 540 and of 400 is 360. Once the window is narrower
// than 640 the panel takes its full width, so 500 here. The resize reaches the sheet through an
// event, so its geometry is polled first.
void TestWidgetsIdioms::sheetFollowsWindowResizeAndScrollsTallContent()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    BottomSheet *sheet = BottomSheet::open(&w.widget, new FixedBox(QSize(300, 2000)));
    // Taller than 90 % of the window: capped, the rest scrolls.
    QCOMPARE(sheet->panelGeometry().height(), 540);
    w.widget.resize(500, 400);
    QTRY_COMPARE(sheet->geometry(), QRect(0, 0, 500, 400));
    QCOMPARE(sheet->panelGeometry().width(), 500);
    QCOMPARE(sheet->panelGeometry().height(), 360);
    QCOMPARE(sheet->panelGeometry().bottom(), 399);
    sheet->dismiss();
}

// The duration is read back rather than waited for, which keeps the test from taking four seconds.
// The notice is posted from the field but is found again through the window.
void TestWidgetsIdioms::noticeStaysFourSecondsByDefault()
{
    QCOMPARE(Notice::defaultDurationMs(), 4000);
    Window w;
    Notice *n = Notice::post(w.field, QStringLiteral("Guardado."));
    QCOMPARE(n->durationMs(), 4000);
    QVERIFY(n->isShowing());
    QCOMPARE(Notice::current(&w.widget), n);
    n->dismiss();
}

void TestWidgetsIdioms::noticeGoesAfterItsDuration()
{
    Window w;
    // A duration of 30 ms lets the real timer run out within the test. The notice first emits
    // closed and is then deleted, so the two are awaited in that order.
    QPointer<Notice> n = Notice::post(&w.widget, QStringLiteral("No se pudo cargar."), NoticeKind::Error, 30);
    QSignalSpy closed(n.data(), &Notice::closed);
    QVERIFY(n->isShowing());
    QTRY_COMPARE(closed.count(), 1);
    QTRY_VERIFY(n.isNull());
    QCOMPARE(Notice::current(&w.widget), nullptr);

    // The default is injectable as well.
    Notice::setDefaultDurationMs(20);
    QPointer<Notice> quick = Notice::post(&w.widget, QStringLiteral("Listo."));
    QCOMPARE(quick->durationMs(), 20);
    // The default is shared by all later notices, so it is put back at once. The notice already
    // posted keeps the 20 ms it took when it was created.
    Notice::setDefaultDurationMs(4000);
    QTRY_VERIFY(quick.isNull());
}

void TestWidgetsIdioms::newNoticeReplacesTheOld()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    QPointer<Notice> first = Notice::post(&w.widget, QStringLiteral("Uno"));
    Notice *second = Notice::post(w.field, QStringLiteral("Dos"));
    // A window shows one notice at a time: the old one stops showing as soon as the new one is
    // posted, and its deletion follows later.
    QVERIFY(!first->isShowing());
    QCOMPARE(Notice::current(&w.widget), second);
    QTRY_VERIFY(first.isNull());
    // Bottom centre, 16 units from the edges, at most 560 wide.
    QCOMPARE(second->width(), 560);
    QCOMPARE(second->x(), (800 - 560) / 2);
    QCOMPARE(second->geometry().bottom(), 600 - 16 - 1);
    w.widget.resize(400, 300);
    QTRY_COMPARE(second->width(), 400 - 32);
    QCOMPARE(second->geometry().bottom(), 300 - 16 - 1);
    second->dismiss();
}

// The enums travel as ints, a type the data columns already know, and are cast back in the test.
void TestWidgetsIdioms::noticeKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("text");
    QTest::newRow("info") << int(NoticeKind::Info) << int(ColorRole::NoticeFill) << int(ColorRole::NoticeText);
    QTest::newRow("error") << int(NoticeKind::Error) << int(ColorRole::Error) << int(ColorRole::OnError);
    QTest::newRow("success") << int(NoticeKind::Success) << int(ColorRole::Success) << int(ColorRole::OnSuccess);
}

void TestWidgetsIdioms::noticeKinds()
{
    QFETCH(int, kind);
    QFETCH(int, fill);
    QFETCH(int, text);
    Window w;
    Notice *n = Notice::post(&w.widget, QStringLiteral("Hola"), NoticeKind(kind));
    QCOMPARE(n->fillColor(), color(ColorRole(fill)));
    QCOMPARE(n->textColor(), color(ColorRole(text)));
    const QImage img = n->grab().toImage();
    // Sampled 8 pixels from the right edge at mid height, where a short text with no action leaves
    // only the fill.
    QCOMPARE(QColor(img.pixel(n->width() - 8, n->height() / 2)).rgb(), color(ColorRole(fill)).rgb());
    n->dismiss();
}

void TestWidgetsIdioms::noticeActionAndPlainText()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    // The text looks like markup on purpose. File names can contain such characters, so a notice
    // must show them literally and not as italics.
    QPointer<Notice> n = Notice::post(&w.widget, QStringLiteral("<i>archivo</i>.txt no se pudo mover"));
    QCOMPARE(n->text(), QStringLiteral("<i>archivo</i>.txt no se pudo mover"));
    const auto labels = n->findChildren<StyledLabel *>();
    QCOMPARE(labels.size(), 1);
    // The label may have wrapped the text, so its lines are joined with spaces before comparing.
    QCOMPARE(labels.first()->displayedLines().join(QLatin1Char(' ')), QStringLiteral("<i>archivo</i>.txt no se pudo mover"));
    int retries = 0;
    n->setAction(QStringLiteral("Reintentar"), [&] { ++retries; });
    QCOMPARE(n->actionLabel(), QStringLiteral("Reintentar"));
    auto *action = n->findChild<QAbstractButton *>();
    QVERIFY(action && action->isVisible());
    // The click must run the callback and also close the notice, without the callback having to
    // dismiss it.
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(retries, 1);
    QVERIFY(!n->isShowing());  // acting closes the notice
}

void TestWidgetsIdioms::refreshShowsBusyUntilDone()
{
    QWidget page;
    auto *refresh = new RefreshAction(&page);
    // Without a callback refresh() returns false and the action does not become busy.
    QVERIFY(!refresh->refresh());  // nothing to call yet
    int calls = 0;
    RefreshAction::Done pending;
    // The callback keeps done instead of calling it, which holds the action busy for as long as
    // the test wants, as a real load would.
    refresh->setOnRefresh([&](RefreshAction::Done done) {
        ++calls;
        pending = std::move(done);
    });
    QSignalSpy started(refresh, &RefreshAction::refreshStarted);
    QSignalSpy finished(refresh, &RefreshAction::refreshFinished);

    QTest::mouseClick(refresh->button(), Qt::LeftButton);
    QCOMPARE(calls, 1);
    QVERIFY(refresh->busy());
    // isHidden() is checked instead of isVisible(), because the page is never shown and its
    // children would count as not visible either way.
    QVERIFY(refresh->button()->isHidden());  // the spinner shows instead
    QVERIFY(!refresh->refresh());           // ignored while busy
    QCOMPARE(calls, 1);

    QTimer::singleShot(0, &page, [&] { pending(); });  // completes on a later turn
    QTRY_VERIFY(!refresh->busy());
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!refresh->button()->isHidden());
    pending();  // a second done() changes nothing
    QCOMPARE(finished.count(), 1);

    // A late done() of an old refresh does not end the next one.
    auto stale = pending;
    QVERIFY(refresh->refresh());
    stale();
    QVERIFY(refresh->busy());
    pending();
    QVERIFY(!refresh->busy());
}

void TestWidgetsIdioms::refreshByShortcut()
{
    Window w;
    auto *refresh = new RefreshAction(&w.widget);
    int calls = 0;
    // Calls done before the callback returns. The action must already be busy when the callback
    // starts and must not set busy again afterwards, or it would never end.
    refresh->setOnRefresh([&](RefreshAction::Done done) {
        ++calls;
        done();
    });
    QCOMPARE(refresh->shortcuts().first()->key(), QKeySequence(Qt::Key_F5));
    w.widget.activateWindow();
    // A shortcut fires only in an active window, so the key press would be lost without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&w.widget));
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    // The key goes to the line edit, which shows that the shortcut works while the user is in a
    // text field.
    QTest::keyClick(w.field, Qt::Key_F5);
    QCOMPARE(calls, 1);
    QVERIFY(!refresh->busy());
}

void TestWidgetsIdioms::refreshDoneAfterDestructionIsHarmless()
{
    RefreshAction::Done pending;
    QPointer<QWidget> scope = new QWidget;
    {
        // With no parent the action has to be deleted by hand, while its shortcuts belong to
        // scope.
        auto *refresh = new RefreshAction(nullptr, scope);
        refresh->setOnRefresh([&](RefreshAction::Done done) { pending = std::move(done); });
        QVERIFY(refresh->refresh());
        // This deletes the shortcuts while the action is still alive, so its destructor must not
        // rely on them. QPointer becomes null by itself.
        delete scope;  // the shortcuts' owner goes first
        delete refresh;
    }
    // pending outlives the action it came from, as happens when a reply arrives after a page was
    // closed, so it has to notice that its target is gone.
    pending();  // nothing to finish, nothing crashes
    QVERIFY(scope.isNull());
}

// An exception from the callback must not escape refresh() or leave the spinner running. It goes
// to the observer as its what() text and the refresh ends, although done was never called.
// refresh() still returns true because the callback was started.
void TestWidgetsIdioms::refreshCallbackThatThrows()
{
    QStringList reported;
    const auto previous = setUnhandledObserver([&](const QString &e) { reported << e; });
    RefreshAction refresh;
    refresh.setOnRefresh([](RefreshAction::Done) { throw std::runtime_error("sin red"); });
    QVERIFY(refresh.refresh());
    // Put back before the checks, because the observer refers to the local list and must not
    // outlive it, even if a comparison below fails.
    setUnhandledObserver(previous);
    QCOMPARE(reported, QStringList{QStringLiteral("sin red")});
    QVERIFY(!refresh.busy());
}

QTEST_MAIN(TestWidgetsIdioms)
#include "test_widgets_idioms.moc"
