// The text field with a floating label and an error line, and the floating action button:
// input rules, label and border states, submitting, locking, anchoring and activation.

#include "theme/tavik_theme.h"
#include "widgets/floating_action_button.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tavik;

// Each test builds its own widgets, so the tests do not depend on one another; what they share is
// the theme, which Qt Test applies first through initTestCase. Expected theme colours come from
// color() by role instead of being written out, so a changed palette does not break the
// comparisons.
class TestFieldAndFab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here makes Qt Test skip the tests that follow, so none of them runs without the
    // theme.
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }
    void digitsOnly_data();
    void digitsOnly();
    void labelFloatsWithFocusOrText();
    void borderTurnsGoldWithFocus();
    void errorLineTakesRoomOnlyWhenSet();
    void submitsOnReturn();
    void lockedFieldTakesNoInput();
    void obscuredShowsNoText();
    void fabRunsItsActionByMouseAndKeys();
    void fabStaysAtTheCorner();
    void fabExtendedAndDisabled();
};

void TestFieldAndFab::digitsOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digits") << QStringLiteral("123456") << QStringLiteral("123456");
    // The limit cuts at the end: of eight digits typed against a limit of 6, the first six stay.
    QTest::newRow("too many") << QStringLiteral("12345678") << QStringLiteral("123456");
    // Refused characters must not use up the limit: these 11 characters hold six digits, and all
    // six are kept.
    QTest::newRow("letters and signs") << QStringLiteral("1a2-3 4.5e6") << QStringLiteral("123456");
    QTest::newRow("short") << QStringLiteral("12") << QStringLiteral("12");
}

void TestFieldAndFab::digitsOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    TavikTextField field(QStringLiteral("PIN"));
    field.setDigitsOnly(6);
    field.show();
    // Typing key by key sends the text through the line edit's own input handling, where a refused
    // key has to be dropped.
    QTest::keyClicks(field.lineEdit(), typed);
    QCOMPARE(field.text(), kept);
}

void TestFieldAndFab::labelFloatsWithFocusOrText()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new TavikTextField(QStringLiteral("Correo"));
    field->setHint(QStringLiteral("tu@correo.com"));
    // The second field is there to take the focus, so that the first can be checked both with and
    // without it.
    auto *other = new TavikTextField(QStringLiteral("Otro"));
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    // Keyboard focus takes effect in an active window; without this wait the setFocus calls below
    // might change nothing.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(field->lineEdit()->accessibleName(), QStringLiteral("Correo"));
    other->lineEdit()->setFocus();
    QVERIFY(!field->labelFloating());
    QCOMPARE(field->lineEdit()->placeholderText(), QString());  // the label stands in the middle
    field->lineEdit()->setFocus();
    QTRY_VERIFY(field->labelFloating());
    QCOMPARE(field->lineEdit()->placeholderText(), QStringLiteral("tu@correo.com"));
    other->lineEdit()->setFocus();
    QTRY_VERIFY(!field->labelFloating());
    // The other field holds the focus here, so the text alone has to float the label, and at once:
    // this check does not poll.
    field->setText(QStringLiteral("ana@correo.co"));
    QVERIFY(field->labelFloating());
    // Without a label, the hint is the placeholder and the accessible name.
    TavikTextField bare;
    bare.setHint(QStringLiteral("Ej: D9B4"));
    QCOMPARE(bare.lineEdit()->placeholderText(), QStringLiteral("Ej: D9B4"));
    QCOMPARE(bare.lineEdit()->accessibleName(), QStringLiteral("Ej: D9B4"));
    QVERIFY(!bare.labelFloating());
}

void TestFieldAndFab::borderTurnsGoldWithFocus()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new TavikTextField(QStringLiteral("PIN"));
    auto *borderless = new TavikTextField;
    // A field without a border reports transparent even while focused, so the gold of the focused
    // state must not reach it.
    borderless->setBordered(false);
    layout->addWidget(field);
    layout->addWidget(borderless);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    borderless->lineEdit()->setFocus();
    QTRY_VERIFY(borderless->hasFocusedInput());
    QCOMPARE(borderless->borderColor(), QColor(Qt::transparent));
    QCOMPARE(field->borderColor(), color(ColorRole::TextPrimary, 0.12));
    field->lineEdit()->setFocus();
    QTRY_COMPARE(field->borderColor(), color(ColorRole::Gold));
}

void TestFieldAndFab::errorLineTakesRoomOnlyWhenSet()
{
    QWidget window;
    window.resize(320, 300);
    auto *layout = new QVBoxLayout(&window);
    auto *field = new TavikTextField(QStringLiteral("Código"));
    layout->addWidget(field);
    // The stretch takes the spare height of the 300-pixel window. Without it the field itself
    // could be given that height, and the check for growth would prove nothing.
    layout->addStretch(1);
    window.show();
    // Measured before any error is set; both the growth and the return to the old size are judged
    // against it.
    const int plain = field->sizeHint().height();
    field->setErrorText(QStringLiteral("El código lleva 6 números."));
    QCOMPARE(field->errorText(), QStringLiteral("El código lleva 6 números."));
    // Found by type, so this relies on the error line being the first StyledLabel under the field.
    // isVisibleTo(field) leaves the state of the window out of the answer.
    auto *error = field->findChild<StyledLabel *>();
    QVERIFY(error && error->isVisibleTo(field));
    QCOMPARE(error->color(), color(ColorRole::Error));
    // The layout hands out the new height in a later event, hence the polling.
    QTRY_VERIFY(field->height() > plain);
    field->setErrorText(QString());
    QVERIFY(!error->isVisibleTo(field));
    QCOMPARE(field->sizeHint().height(), plain);
}

void TestFieldAndFab::submitsOnReturn()
{
    TavikTextField field;
    field.show();
    QSignalSpy submitted(&field, &TavikTextField::submitted);
    QTest::keyClicks(field.lineEdit(), QStringLiteral("d9b4"));
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    QCOMPARE(submitted.size(), 1);
    // The signal carries the text as typed: d9b4 stays in lower case.
    QCOMPARE(submitted[0][0].toString(), QStringLiteral("d9b4"));
}

void TestFieldAndFab::lockedFieldTakesNoInput()
{
    TavikTextField field(QStringLiteral("PIN"));
    field.setText(QStringLiteral("12"));
    field.show();
    field.setLocked(true);
    // These keys are sent straight to the line edit, so refusing focus is not enough to stop them:
    // the locked field must also turn the input down.
    QTest::keyClicks(field.lineEdit(), QStringLiteral("34"));
    QCOMPARE(field.text(), QStringLiteral("12"));
    QCOMPARE(field.lineEdit()->focusPolicy(), Qt::NoFocus);
    field.setLocked(false);
    QTest::keyClicks(field.lineEdit(), QStringLiteral("34"));
    QCOMPARE(field.text(), QStringLiteral("1234"));
}

void TestFieldAndFab::obscuredShowsNoText()
{
    TavikTextField field(QStringLiteral("PIN"));
    field.setObscured(true);
    field.setText(QStringLiteral("482915"));
    field.show();
    QVERIFY(field.isObscured());
    QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Password);
    const QString shown = field.lineEdit()->displayText();
    QCOMPARE(shown.size(), 6);
    // Six equal characters prove that the mask hides every digit. The test for 4, a digit of the
    // PIN, rules out a mask drawn with one of its own characters.
    QVERIFY2(!shown.contains(QLatin1Char('4')) && shown.count(shown.at(0)) == 6, qPrintable(shown));
}

void TestFieldAndFab::fabRunsItsActionByMouseAndKeys()
{
    QWidget page;
    page.resize(400, 300);
    // An empty label gives the round form, which shows the icon alone; the accessible name is
    // therefore set by hand below.
    auto *fab = new FloatingActionButton(QStringLiteral("add"), QString(), &page);
    fab->setAccessibleName(QStringLiteral("Nueva idea"));
    int taps = 0;
    fab->setOnTap([&taps] { ++taps; });
    page.show();
    QCOMPARE(fab->size(), QSize(FloatingActionButton::kRoundSize, FloatingActionButton::kRoundSize));
    QTest::mouseClick(fab, Qt::LeftButton);
    fab->setFocus();
    QTest::keyClick(fab, Qt::Key_Return);
    QTest::keyClick(fab, Qt::Key_Space);
    // One mouse click, one Return and one Space make three taps; a key that fired twice or not at
    // all would show here.
    QCOMPARE(taps, 3);
    QCOMPARE(fab->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(fab->accessibleName(), QStringLiteral("Nueva idea"));
}

void TestFieldAndFab::fabStaysAtTheCorner()
{
    QWidget page;
    page.resize(400, 300);
    auto *fab = new FloatingActionButton(QStringLiteral("add"), QString(), &page);
    fab->setAnchored(true);
    page.show();
    // QRect::bottomRight is left + width - 1, hence the extra 1: a margin of 24 in a 400 x 300
    // page puts the corner at (375, 275).
    QCOMPARE(fab->geometry().bottomRight(), QPoint(400 - 24 - 1, 300 - 24 - 1));
    page.resize(700, 500);
    QTRY_COMPARE(fab->geometry().bottomRight(), QPoint(700 - 24 - 1, 500 - 24 - 1));
    // Content added later stays under it.
    auto *late = new QWidget(&page);
    late->setGeometry(page.rect());
    late->show();
    // Gives the button the chance to react to the new sibling before the stacking is checked.
    QCoreApplication::processEvents();
    // childAt returns the topmost child at a point. The late widget covers the whole page, so it
    // would be the answer here if it lay above the button.
    QCOMPARE(page.childAt(fab->geometry().center()), fab);
}

void TestFieldAndFab::fabExtendedAndDisabled()
{
    FloatingActionButton fab(QStringLiteral("edit"), QStringLiteral("Nueva idea"));
    QVERIFY(fab.isExtended());
    QCOMPARE(fab.height(), FloatingActionButton::kExtendedHeight);
    QVERIFY(fab.width() > FloatingActionButton::kExtendedHeight);
    // No accessible name was set on this button, so the label must serve as one.
    QCOMPARE(fab.accessibleName(), QStringLiteral("Nueva idea"));
    QCOMPARE(fab.fillColor(), color(ColorRole::Gold));
    QCOMPARE(fab.contentColor(), color(ColorRole::InkOnGold));
    int taps = 0;
    fab.setOnTap([&taps] { ++taps; });
    fab.setEnabled(false);
    fab.show();
    QTest::mouseClick(&fab, Qt::LeftButton);
    QCOMPARE(taps, 0);
    QCOMPARE(fab.fillColor(), color(ColorRole::DisabledFill));
}

// The macro creates the QApplication that initTestCase reaches through qApp.
QTEST_MAIN(TestFieldAndFab)
#include "test_field_and_fab.moc"
