// The time picker drawn in the window: one answer per opening (accept, Enter, cancel, Esc, a
// click outside), the keyboard (typing, arrows, paging, Home/End, moving between fields, Tab
// kept inside), the arrow buttons, the wheel, the locale's time text, and the focus handed
// back. The date picker shares its overlay: it still answers, hands the focus back and keeps Tab
// inside. Also renders both pickers in a roomy and in a small window for review.

#include "theme/tavik_theme.h"
#include "widgets/date_picker.h"
#include "widgets/icon_button.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"
#include "widgets/time_picker.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace tavik;

// Opens the pickers over a real window, plays mouse and keyboard events at them and compares what
// the callback receives with a fixed value. The window is rebuilt around each test: init gives its
// line edit the focus, so a closing picker has somewhere to return it, and cleanup destroys the
// lot. Tests that only need the final time go through keys(), which opens a picker, plays a
// lambda, confirms with Enter and returns the answer. The gallery saves pictures and checks the
// date panel's geometry at two window sizes.
class TestTimePicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void answersOnce_data();
    void answersOnce();
    void typing_data();
    void typing();
    void keysAndArrows();
    void tabStaysInside();
    void datePickerSharesTheOverlay();
    void datePickerTabStaysInside();
    void gallery();

private:
    QTime keys(const QTime &initial, const std::function<void(TimePicker *)> &play);

    std::unique_ptr<QWidget> m_window;
    // Owned by m_window once the layout takes it, so it is valid only from init() to cleanup().
    QLineEdit *m_before = nullptr;
};

void TestTimePicker::initTestCase()
{
    QVERIFY(applyTavikTheme(*qApp));
}

void TestTimePicker::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(600, 600);
    auto *col = new QVBoxLayout(m_window.get());
    m_before = new QLineEdit;
    col->addWidget(m_before);
    m_window->show();
    m_window->activateWindow();
    // QApplication::focusWidget() stays null until the window system activates a window, and the
    // focus checks in the tests rely on it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_before->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_before));
}

void TestTimePicker::cleanup()
{
    m_window.reset();
}

// An invalid QTime stands for giving up, so a cancel can be told from midnight, which is the valid
// QTime(0, 0).
void TestTimePicker::answersOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QTime>("answer");
    QTest::newRow("Aceptar") << u"accept"_s << QTime(7, 45);
    QTest::newRow("Enter") << u"enter"_s << QTime(7, 45);
    QTest::newRow("Cancelar") << u"cancel"_s << QTime();
    QTest::newRow("Esc") << u"esc"_s << QTime();
    QTest::newRow("click outside") << u"outside"_s << QTime();
}

void TestTimePicker::answersOnce()
{
    QFETCH(QString, how);
    QFETCH(QTime, answer);
    // A list rather than a single value, so that a second call of the callback would show up as an
    // extra entry.
    QList<QTime> answers;
    TimePicker *p = TimePicker::open(m_window.get(), QTime(7, 45, 30), [&](const QTime &t) { answers << t; });
    QVERIFY(p);
    QCOMPARE(TimePicker::current(m_before), p);
    QCOMPARE(p->selected(), QTime(7, 45));  // seconds dropped
    QCOMPARE(p->headlineLabel()->text(), TimePicker::text(QTime(7, 45)));
    // Hours and minutes only, whatever the locale's short form holds.
    QCOMPARE(TimePicker::text(QTime(7, 45, 30)), TimePicker::text(QTime(7, 45)));
    QVERIFY(!TimePicker::text(QTime(7, 45)).contains(u"00"_s));
    QCOMPARE(p->accessibleName(), u"Elegir hora"_s);
    QCOMPARE(p->hourField()->accessibleName(), u"Hora: 07"_s);
    QCOMPARE(p->minuteField()->accessibleName(), u"Minutos: 45"_s);
    QTRY_COMPARE(QApplication::focusWidget(), p->hourField());
    // Esc is sent to the minute field though the hours hold the focus, so it must work there too.
    // The last branch clicks the overlay at (3, 3), a corner the centred panel leaves free.
    if (how == u"accept")
        QTest::mouseClick(p->acceptButton(), Qt::LeftButton);
    else if (how == u"enter")
        QTest::keyClick(p->hourField(), Qt::Key_Return);
    else if (how == u"cancel")
        QTest::mouseClick(p->cancelButton(), Qt::LeftButton);
    else if (how == u"esc")
        QTest::keyClick(p->minuteField(), Qt::Key_Escape);
    else
        QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(answers, QList<QTime>{answer});
    QVERIFY(!p->isOpen());
    QVERIFY(!TimePicker::current(m_window.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_before));
    // Closed: nothing answers again.
    p->accept();
    QCOMPARE(answers.size(), 1);
    // Without a parent there is nothing to draw over: open() returns null and the callback stays
    // silent.
    QVERIFY(!TimePicker::open(nullptr, QTime(1, 0), [&](const QTime &t) { answers << t; }));
    QCOMPARE(answers.size(), 1);
}

// Opens at `initial`, lets `play` act, then presses Enter on whatever holds the focus, so Enter is
// tried from the hour or the minute field depending on where `play` ended.
QTime TestTimePicker::keys(const QTime &initial, const std::function<void(TimePicker *)> &play)
{
    std::optional<QTime> answer;
    TimePicker *p = TimePicker::open(m_window.get(), initial, [&](const QTime &t) { answer = t; });
    play(p);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    // 23:59:59 stands for no answer. The picker drops seconds, so this cannot be mistaken for a
    // real one, not even for 23:59.
    return answer.value_or(QTime(23, 59, 59));
}

void TestTimePicker::typing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QTime>("answer");
    QTest::newRow("2000") << u"2000"_s << QTime(20, 0);
    QTest::newRow("0630") << u"0630"_s << QTime(6, 30);
    // 7 cannot begin a two-digit hour, so the field is complete and the 5 lands in the minutes as
    // 05.
    QTest::newRow("7 moves on at once, then 5") << u"75"_s << QTime(7, 5);
    QTest::newRow("9 then 45") << u"945"_s << QTime(9, 45);
    // 2 could still become 20 to 23, so the field waits. 25 is past 23, so the 5 begins anew as
    // hour 05 and the minutes keep their 10.
    QTest::newRow("25: the 5 starts again") << u"25"_s << QTime(5, 10);
    QTest::newRow("1:7") << u"1:7"_s << QTime(1, 7);
    QTest::newRow("2359") << u"2359"_s << QTime(23, 59);
    // 12 fills the hours and 34 the minutes; the 5 has no field to move on to and replaces 34 with
    // 05.
    QTest::newRow("two digits then more: the last one restarts") << u"12345"_s << QTime(12, 5);
    QTest::newRow("letters are ignored") << u"ab"_s << QTime(11, 10);
}

void TestTimePicker::typing()
{
    QFETCH(QString, typed);
    QFETCH(QTime, answer);
    const QTime got = keys(QTime(11, 10), [&](TimePicker *p) {
        QTRY_COMPARE(QApplication::focusWidget(), p->hourField());
        // The focused widget is looked up again for each character, because a completed hour moves
        // the focus to the minutes halfway through.
        for (const QChar c : typed)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    });
    QCOMPARE(got, answer);
}

void TestTimePicker::keysAndArrows()
{
    // Up past 23 wraps to 0; Down past 0 minutes wraps to 59.
    QCOMPARE(keys(QTime(23, 0), [](TimePicker *p) {
                 // From 23:00, Up gives hour 0 and Down takes the minutes from 0 to 59 without
                 // borrowing from the hour, so the result is 0:59.
                 QTest::keyClick(p->hourField(), Qt::Key_Up);
                 QTest::keyClick(p->hourField(), Qt::Key_Right);
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
             }),
             QTime(0, 59));
    // Paging by ten, Home and End, Left back to the hours.
    QCOMPARE(keys(QTime(8, 20), [](TimePicker *p) {
                 QTest::keyClick(p->hourField(), Qt::Key_PageUp);   // 18
                 QTest::keyClick(p->hourField(), Qt::Key_PageUp);   // 4
                 p->minuteField()->setFocus();
                 QTest::keyClick(p->minuteField(), Qt::Key_End);    // 59
                 QTest::keyClick(p->minuteField(), Qt::Key_PageDown);  // 49
                 QTest::keyClick(p->minuteField(), Qt::Key_Left);
                 QCOMPARE(QApplication::focusWidget(), p->hourField());
             }),
             QTime(4, 49));
    QCOMPARE(keys(QTime(15, 30), [](TimePicker *p) {
                 QTest::keyClick(p->hourField(), Qt::Key_Home);
                 p->minuteField()->setFocus();
                 QTest::keyClick(p->minuteField(), Qt::Key_Home);
             }),
             QTime(0, 0));
    // The arrow buttons and the wheel.
    QCOMPARE(keys(QTime(10, 0), [](TimePicker *p) {
                 QCOMPARE(p->hourUpButton()->accessibleName(), u"Una hora más"_s);
                 // A button that took the focus on a click would pull it off the fields, and the
                 // Enter sent by keys() would then go to the button.
                 QCOMPARE(p->hourUpButton()->focusPolicy(), Qt::NoFocus);
                 // Hours go 10, 11, 12, 11; minutes go 0, 59, 0, 1 with no carry into the hour,
                 // which gives 11:01.
                 QTest::mouseClick(p->hourUpButton(), Qt::LeftButton);
                 QTest::mouseClick(p->hourUpButton(), Qt::LeftButton);
                 QTest::mouseClick(p->hourDownButton(), Qt::LeftButton);
                 QTest::mouseClick(p->minuteDownButton(), Qt::LeftButton);
                 QTest::mouseClick(p->minuteUpButton(), Qt::LeftButton);
                 QTest::mouseClick(p->minuteUpButton(), Qt::LeftButton);
                 QCOMPARE(p->headlineLabel()->text(), TimePicker::text(QTime(11, 1)));
                 const QPointF at(10, 10);
                 // An angle delta of -120 is one wheel notch towards the user, which lowers the
                 // minutes from 1 to 0. sendEvent() delivers it synchronously, so the field can be
                 // checked straight after.
                 QWheelEvent down(at, p->minuteField()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                 QApplication::sendEvent(p->minuteField(), &down);
                 QCOMPARE(p->minuteField()->accessibleName(), u"Minutos: 00"_s);
             }),
             QTime(11, 0));
}

void TestTimePicker::tabStaysInside()
{
    TimePicker *p = TimePicker::open(m_window.get(), QTime(9, 0), {});
    QTRY_COMPARE(QApplication::focusWidget(), p->hourField());
    // The walk starts on the hour field and ends on it, so the fourth Tab proves the wrap. The
    // arrow buttons are not stops.
    const QList<QWidget *> order{p->minuteField(), p->cancelButton(), p->acceptButton(), p->hourField()};
    for (QWidget *w : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(p->acceptButton()));
    QCOMPARE(p->cancelButton()->label(), u"Cancelar"_s);
    QCOMPARE(p->acceptButton()->label(), u"Aceptar"_s);
    // The panel sits in the middle of the window, inside it.
    QVERIFY(m_window->rect().contains(p->panelGeometry()));
    // One pixel of slack, as QRect::center() rounds to whole pixels.
    QVERIFY(qAbs(p->panelGeometry().center().x() - m_window->rect().center().x()) <= 1);
    p->cancel();
}

void TestTimePicker::datePickerSharesTheOverlay()
{
    QList<QDate> answers;
    DatePickerOptions o;
    o.today = QDate(2025, 3, 5);
    o.initial = QDate(2025, 3, 5);
    DatePicker *d = DatePicker::open(m_window.get(), o, [&](const QDate &day) { answers << day; });
    QVERIFY(!TimePicker::current(m_window.get()));
    QCOMPARE(DatePicker::current(m_window.get()), d);
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(answers, QList<QDate>{QDate()});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_before));
    // A second opening on the same window shows that the first one left nothing in the way; Right
    // then moves from the 5th to the 6th.
    d = DatePicker::open(m_window.get(), o, [&](const QDate &day) { answers << day; });
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->dayButton(QDate(2025, 3, 5))));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(answers, (QList<QDate>{QDate(), QDate(2025, 3, 6)}));
}

void TestTimePicker::datePickerTabStaysInside()
{
    DatePickerOptions o;
    o.today = QDate(2025, 3, 5);
    o.last = o.today;  // no month after this one: "Mes siguiente" is off and Tab passes it by
    o.initial = QDate(2025, 3, 3);
    DatePicker *d = DatePicker::open(m_window.get(), o, {});
    QWidget *day = d->dayButton(QDate(2025, 3, 3));
    QTRY_COMPARE(QApplication::focusWidget(), day);
    QVERIFY(!d->nextButton()->isEnabled());
    // The day grid counts as a single stop: one Tab leaves it, and it comes round again only after
    // the accept button.
    const QList<QWidget *> order{d->previousButton(), d->cancelButton(), d->acceptButton(), day};
    for (QWidget *w : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->acceptButton()));
    QVERIFY(m_window->rect().contains(d->panelGeometry()));
    d->cancel();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_before));
}

void TestTimePicker::gallery()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QDir dir(QDir(buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir))
                       .filePath(u"gallery/pickers"_s));
    QVERIFY(QDir().mkpath(dir.path()));
    // Pending events run first, so the resize and layout are done before the window is grabbed. A
    // failed check returns from the lambda only, so later pictures are still attempted.
    auto save = [&](const QString &name) {
        QCoreApplication::processEvents();
        const QString path = dir.filePath(name + u".png"_s);
        QVERIFY2(m_window->grab().toImage().save(path, "PNG"), qPrintable(path));
    };
    DatePickerOptions o;
    o.first = QDate(2020, 1, 1);
    o.today = QDate(2025, 3, 5);
    o.last = o.today;
    o.initial = QDate(2025, 3, 3);
    // Roomy, then narrower and shorter than the panels.
    for (const QSize size : {QSize(600, 600), QSize(300, 380)}) {
        m_window->resize(size);
        const QString suffix = size.width() > 400 ? u"_roomy"_s : u"_small"_s;
        TimePicker *t = TimePicker::open(m_window.get(), QTime(7, 45), {});
        save(u"time_picker"_s + suffix);
        t->cancel();
        DatePicker *d = DatePicker::open(m_window.get(), o, {});
        // A low window cuts the panel at its bottom edge rather than squeeze the month grid.
        QCOMPARE(d->panelGeometry().height(), d->panel()->sizeHint().height());
        // Centred, but at least 16 px from the top. A 400 px panel would sit at y 100 in the 600
        // px window; in the 380 px one, -10 gives way to 16 and the bottom runs out of view.
        QCOMPARE(d->panelGeometry().y(), qMax(16, (size.height() - d->panelGeometry().height()) / 2));
        save(u"date_picker"_s + suffix);
        d->cancel();
    }
}

QTEST_MAIN(TestTimePicker)
#include "test_time_picker.moc"
