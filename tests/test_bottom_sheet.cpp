// How the modal bottom sheet sizes its content: a content with wrapped text gets its height for
// the panel's width (every line, nothing clipped), the sheet follows the content as it changes
// and the window as it resizes, and only what is taller than the maximum height scrolls. And its
// answer may close the window it sits in. And how it holds the keyboard while it is open.

#include "theme/tavik_theme.h"
#include "widgets/bottom_sheet.h"
#include "widgets/in_window_dialog.h"
#include "widgets/styled_label.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QSet>
#include <QVBoxLayout>

#include <memory>

using namespace tavik;
using namespace Qt::StringLiterals;

namespace {

const QString kLong = u"Tavik lee tu calendario de Outlook y te avisa antes de cada reunión, igual que con "
                      u"Google. Se pueden tener los dos a la vez, y cada cuenta se puede quitar cuando "
                      u"quieras desde esta misma hoja sin perder nada de lo demás."_s;

// A form the way screens build them: margins, a wrapped paragraph and a wrapped note nested one
// level down, and a fixed row under them.
struct Form
{
    QWidget *root = new QWidget;
    StyledLabel *paragraph;
    StyledLabel *note;
    QWidget *footer;

    explicit Form(const QString &text)
    {
        auto *col = new QVBoxLayout(root);
        col->setContentsMargins(24, 8, 24, 24);
        col->setSpacing(14);
        paragraph = new StyledLabel(text, TextRole::BodyMedium, root);
        paragraph->setWrap(true);
        col->addWidget(paragraph);
        auto *box = new QWidget(root);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(16, 16, 16, 16);
        note = new StyledLabel(text, TextRole::BodySmall, box);
        note->setWrap(true);
        boxLayout->addWidget(note);
        col->addWidget(box);
        footer = new QWidget(root);
        footer->setFixedHeight(46);
        col->addWidget(footer);
    }
};

struct Window
{
    QWidget widget;
    explicit Window(QSize size)
    {
        widget.resize(size);
        widget.show();
    }
};

// An active window whose page holds what a screen behind a sheet would: a toggle that has the
// focus (the planner's "Planner / Agenda"), a field and a button.
struct Page
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton *toggle = new QPushButton(QStringLiteral("Agenda"));
    QLineEdit *field = new QLineEdit;
    QPushButton *button = new QPushButton(QStringLiteral("Nuevo"));

    Page()
    {
        toggle->setCheckable(true);
        auto *l = new QVBoxLayout(window.get());
        l->addWidget(toggle);
        l->addWidget(field);
        l->addWidget(button);
        l->addStretch(1);
        window->resize(700, 600);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        toggle->setFocus(Qt::OtherFocusReason);
    }
};

// A sheet's form: a field, a checkable chip and a button; or, with `controls` false, text only.
QWidget *sheetForm(bool controls)
{
    auto *root = new QWidget;
    auto *col = new QVBoxLayout(root);
    col->addWidget(new StyledLabel(QStringLiteral("Nuevo recordatorio"), TextRole::TitleLarge, root));
    if (controls) {
        col->addWidget(new QLineEdit(root));
        auto *chip = new QPushButton(QStringLiteral("Todo el día"), root);
        chip->setCheckable(true);
        col->addWidget(chip);
        col->addWidget(new QPushButton(QStringLiteral("Guardar"), root));
    }
    return root;
}

bool inside(BottomSheet *sheet, QWidget *w)
{
    return w && (w == sheet || sheet->isAncestorOf(w));
}

QScrollArea *scrollOf(BottomSheet *sheet)
{
    return sheet->findChild<QScrollArea *>();
}

// Every wrapped label shows all its lines: it is as tall as its text needs at its width.
void verifyNothingClipped(const Form &form)
{
    for (StyledLabel *label : {form.paragraph, form.note}) {
        QVERIFY(label->width() > 0);
        QCOMPARE(label->height(), label->heightForWidth(label->width()));
        QVERIFY(!label->isElided());
    }
}

}  // namespace

class TestBottomSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }

    void wrappedTextGetsItsFullHeight_data();
    void wrappedTextGetsItsFullHeight();
    void followsTheContentAsItChanges();
    void followsTheWindowWidth();
    void scrollsOnlyPastTheMaximum();
    void answerMayCloseTheWindow();
    void holdsTheKeyboard_data();
    void holdsTheKeyboard();
    void aDialogOverTheSheetTakesTheFocus();
};

void TestBottomSheet::wrappedTextGetsItsFullHeight_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("narrow") << QSize(360, 900);
    QTest::newRow("wide (panel capped at its maximum width)") << QSize(1200, 900);
}

void TestBottomSheet::wrappedTextGetsItsFullHeight()
{
    QFETCH(QSize, window);
    Window w(window);
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    Form form(kLong);
    BottomSheet *sheet = BottomSheet::open(&w.widget, form.root);
    QCoreApplication::processEvents();
    const QRect panel = sheet->panelGeometry();
    QCOMPARE(panel.width(), std::min(window.width(), ThemeMetrics::sheetMaxWidth));
    // The content is as wide as the panel and exactly as tall as it needs at that width.
    QCOMPARE(form.root->width(), panel.width());
    QCOMPARE(form.root->height(), form.root->heightForWidth(panel.width()));
    QCOMPARE(panel.height(), 24 + form.root->height());
    QVERIFY(form.paragraph->height() > 2 * form.paragraph->heightForWidth(10000) - 1);  // several lines
    verifyNothingClipped(form);
    // The footer under the text is inside the panel, not cut off below it.
    const QRect footer(form.footer->mapTo(sheet, QPoint(0, 0)), form.footer->size());
    QVERIFY(panel.contains(footer));
    QVERIFY(!scrollOf(sheet)->verticalScrollBar()->isVisible());
    sheet->dismiss();
}

void TestBottomSheet::followsTheContentAsItChanges()
{
    Window w(QSize(420, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    Form form(u"Corto."_s);
    BottomSheet *sheet = BottomSheet::open(&w.widget, form.root);
    QCoreApplication::processEvents();
    const int before = sheet->panelGeometry().height();
    // An answer arrives after the sheet opened and fills the note with several lines.
    form.note->setText(kLong);
    QTRY_VERIFY(sheet->panelGeometry().height() > before);
    QCOMPARE(sheet->panelGeometry().height(), 24 + form.root->heightForWidth(sheet->panelGeometry().width()));
    QCOMPARE(sheet->panelGeometry().bottom(), 899);
    verifyNothingClipped(form);
    // And shrinks back when the text goes.
    form.note->setText(u"Listo."_s);
    QTRY_COMPARE(sheet->panelGeometry().height(), before);
    sheet->dismiss();
}

void TestBottomSheet::followsTheWindowWidth()
{
    Window w(QSize(640, 900));
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    Form form(kLong);
    BottomSheet *sheet = BottomSheet::open(&w.widget, form.root);
    QCoreApplication::processEvents();
    const int wide = sheet->panelGeometry().height();
    w.widget.resize(340, 900);
    QTRY_COMPARE(sheet->panelGeometry().width(), 340);
    QVERIFY(sheet->panelGeometry().height() > wide);  // narrower: more lines
    QCOMPARE(form.root->width(), 340);
    QCOMPARE(sheet->panelGeometry().height(), 24 + form.root->heightForWidth(340));
    verifyNothingClipped(form);
    sheet->dismiss();
}

void TestBottomSheet::scrollsOnlyPastTheMaximum()
{
    Window w(QSize(360, 500));
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    Form form(kLong + u" "_s + kLong + u" "_s + kLong);
    BottomSheet *sheet = BottomSheet::open(&w.widget, form.root);
    QCoreApplication::processEvents();
    // Capped at 90 % of the window; the rest scrolls, with the bar beside the content.
    QCOMPARE(sheet->panelGeometry().height(), 450);
    QScrollArea *scroll = scrollOf(sheet);
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QCOMPARE(form.root->width(), scroll->viewport()->width());
    QCOMPARE(form.root->height(), form.root->heightForWidth(form.root->width()));
    verifyNothingClipped(form);
    // Taller window: the whole content fits and the bar goes.
    w.widget.resize(360, 2400);
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
    QCOMPARE(form.root->width(), 360);
    QCOMPARE(sheet->panelGeometry().height(), 24 + form.root->heightForWidth(360));
    verifyNothingClipped(form);
    sheet->dismiss();
}

void TestBottomSheet::answerMayCloseTheWindow()
{
    // Whoever takes the answer may delete the window, and with it the sheet (the sanitizers watch).
    auto window = std::make_unique<QWidget>();
    window->resize(360, 500);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Form form(kLong);
    BottomSheet *sheet = BottomSheet::open(window.get(), form.root);
    QPointer<BottomSheet> alive = sheet;
    QList<QVariant> answers;
    QObject::connect(sheet, &BottomSheet::closed, window.get(), [&](const QVariant &answer) {
        answers.append(answer);
        window.reset();
    });
    sheet->finish(QVariant(7));
    QCOMPARE(answers, QList<QVariant>{QVariant(7)});
    QVERIFY(!window);
    QVERIFY(!alive);
    QCoreApplication::processEvents();
}

void TestBottomSheet::holdsTheKeyboard_data()
{
    QTest::addColumn<bool>("controls");
    QTest::addColumn<int>("key");
    QTest::newRow("form, Tab") << true << int(Qt::Key_Tab);
    QTest::newRow("form, Shift+Tab") << true << int(Qt::Key_Backtab);
    QTest::newRow("text only, Tab") << false << int(Qt::Key_Tab);
    QTest::newRow("text only, Shift+Tab") << false << int(Qt::Key_Backtab);
}

void TestBottomSheet::holdsTheKeyboard()
{
    QFETCH(bool, controls);
    QFETCH(int, key);
    Page page;
    QTRY_COMPARE(QApplication::focusWidget(), page.toggle);
    BottomSheet *sheet = BottomSheet::open(page.toggle, sheetForm(controls));
    QSignalSpy closed(sheet, &BottomSheet::closed);
    QVERIFY(inside(sheet, QApplication::focusWidget()));

    // Tab (or Shift+Tab) and then Space, again and again: the focus never leaves the sheet and
    // nothing behind is worked.
    QSet<QWidget *> reached;
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(inside(sheet, focus), qPrintable(QStringLiteral("press %1: %2").arg(i).arg(
                                          focus ? QString::fromLatin1(focus->metaObject()->className()) : QString())));
        reached.insert(focus);
        QTest::keyClick(focus, Qt::Key_Space);
        QVERIFY(inside(sheet, QApplication::focusWidget()));
    }
    QStringList names;
    for (QWidget *w : reached)
        names << QString::fromLatin1(w->metaObject()->className()) + u':' + w->objectName();
    QVERIFY2(reached.size() == (controls ? 3 : 1), qPrintable(names.join(u", ")));
    QVERIFY(!page.toggle->isChecked());
    QVERIFY(page.field->text().isEmpty());

    // Something behind that takes the focus (a screen rebuilding its rows) does not keep it.
    page.button->setFocus(Qt::OtherFocusReason);
    QVERIFY(inside(sheet, QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(!page.toggle->isChecked());

    // Esc closes it, wherever inside the focus is, and the focus goes back to where it was.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!sheet->isOpen());
    QCOMPARE(QApplication::focusWidget(), page.toggle);
    QTest::keyClick(page.toggle, Qt::Key_Space);
    QVERIFY(page.toggle->isChecked());  // the page has its keyboard again
}

void TestBottomSheet::aDialogOverTheSheetTakesTheFocus()
{
    // A dialog opened from the sheet (a date picker, a confirmation) sits above it: it holds the
    // focus, and gives it back to the sheet's control when it closes.
    Page page;
    QTRY_COMPARE(QApplication::focusWidget(), page.toggle);
    BottomSheet *sheet = BottomSheet::open(page.toggle, sheetForm(true));
    auto *field = sheet->content()->findChild<QLineEdit *>();
    field->setFocus(Qt::OtherFocusReason);
    auto *dialog = new InWindowDialog(field, QStringLiteral("Borrar gasto"));
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"));
    auto *ok = new QPushButton(QStringLiteral("Borrar"));
    dialog->addButton(cancel);
    dialog->addButton(ok);
    dialog->start(cancel);
    QCOMPARE(QApplication::focusWidget(), cancel);
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!dialog->isOpen());
    QVERIFY(sheet->isOpen());
    QCOMPARE(QApplication::focusWidget(), field);
    sheet->dismiss();
    QCOMPARE(QApplication::focusWidget(), page.toggle);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestBottomSheet test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_bottom_sheet.moc"
