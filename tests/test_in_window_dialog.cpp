// The in-window dialog: how it answers (buttons, Esc, a click outside, Enter), that it answers
// once and deletes itself, where the focus goes while it is open and after, how the panel sits in
// windows of different sizes, and a rendering of it for review.

#include "theme/tavik_theme.h"
#include "widgets/in_window_dialog.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tavik;

namespace {

// A shown window whose page holds a focused field, as a screen behind the dialog would.
struct Window
{
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QLineEdit *behind;

    explicit Window(const QSize &size = QSize(900, 640))
    {
        auto *l = new QVBoxLayout(widget.get());
        behind = new QLineEdit(widget.get());
        l->addWidget(behind);
        l->addStretch(1);
        widget->resize(size);
        widget->show();
        widget->activateWindow();
        (void)QTest::qWaitForWindowActive(widget.get());
        behind->setFocus();
    }
};

// A dialog with a field in its body and "Cancelar" / "Aceptar": Aceptar answers the text.
struct Dialog
{
    InWindowDialog *dialog;
    QLineEdit *field = new QLineEdit(QStringLiteral("uno"));
    TextButton *cancel = new TextButton(QStringLiteral("Cancelar"));
    TextButton *ok = new TextButton(QStringLiteral("Aceptar"));

    explicit Dialog(QWidget *anchor, const InWindowDialogOptions &options = {})
        : dialog(new InWindowDialog(anchor, QStringLiteral("Probar"), options))
    {
        auto *text = new StyledLabel(QStringLiteral("Un texto que explica."), TextRole::BodyMedium);
        text->setWrap(true);
        dialog->body()->addWidget(text);
        dialog->body()->addSpacing(12);
        dialog->body()->addWidget(field);
        dialog->addButton(cancel);
        dialog->addButton(ok);
        QObject::connect(cancel, &QAbstractButton::clicked, dialog, [d = dialog] { d->dismiss(); });
        QObject::connect(ok, &QAbstractButton::clicked, dialog, [this] { dialog->finish(field->text()); });
        dialog->start(field);
    }
};

// Records the keys that reach the widget it watches.
struct KeyRecorder : QObject
{
    QList<int> keys;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.append(static_cast<QKeyEvent *>(event)->key());
        return false;
    }
};

}  // namespace

class TestInWindowDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void answersOnceAndDeletesItself();
    void answerMayCloseTheWindow();
    void focusStaysInsideAndComesBack();
    void panelPlacement_data();
    void panelPlacement();
    void panelFollowsTheWindowAndItsContent();
    void panelMayKeepItsHeight();
    void titleRow();
    void nullAnchorNeverShows();
    void gallery();
};

void TestInWindowDialog::answers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("withEnterAction");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QVariant>("answer");
    QTest::newRow("accept button") << "ok" << false << true << QVariant(QStringLiteral("uno"));
    QTest::newRow("cancel button") << "cancel" << false << true << QVariant();
    QTest::newRow("escape on a child") << "escape" << false << true << QVariant();
    QTest::newRow("click outside the panel") << "outside" << false << true << QVariant();
    QTest::newRow("click on the panel") << "inside" << false << false << QVariant();
    QTest::newRow("enter, with an action") << "enter" << true << true << QVariant(QStringLiteral("enter"));
    QTest::newRow("enter, without one") << "enter" << false << false << QVariant();
}

void TestInWindowDialog::answers()
{
    QFETCH(QString, how);
    QFETCH(bool, withEnterAction);
    QFETCH(bool, closes);
    QFETCH(QVariant, answer);
    Window w;
    Dialog d(w.behind);
    QCOMPARE(d.dialog->parentWidget(), w.widget.get());
    QVERIFY(d.dialog->isVisible());
    QCOMPARE(d.dialog->geometry(), w.widget->rect());
    if (withEnterAction)
        d.dialog->setOnEnter([&d] { d.dialog->finish(QStringLiteral("enter")); });
    QSignalSpy closed(d.dialog, &InWindowDialog::closed);
    KeyRecorder windowKeys;
    w.widget->installEventFilter(&windowKeys);

    if (how == QLatin1String("ok"))
        QTest::mouseClick(d.ok, Qt::LeftButton);
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(d.cancel, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(d.ok, Qt::Key_Escape);
    else if (how == QLatin1String("outside"))
        QTest::mouseClick(d.dialog, Qt::LeftButton, {}, QPoint(3, 3));
    else if (how == QLatin1String("inside"))
        QTest::mouseClick(d.dialog, Qt::LeftButton, {}, d.dialog->panelGeometry().topLeft() + QPoint(6, 30));
    else
        QTest::keyClick(d.dialog, Qt::Key_Return);

    QCOMPARE(d.dialog->isOpen(), !closes);
    QCOMPARE(d.dialog->isVisible(), !closes);
    QCOMPARE(closed.size(), closes ? 1 : 0);
    if (closes)
        QCOMPARE(closed[0][0], answer);
    else
        d.dialog->dismiss();
    // An Enter the dialog does not use goes on to the window; one it uses stops there.
    QCOMPARE(windowKeys.keys.contains(Qt::Key_Return), how == QLatin1String("enter") && !withEnterAction);
}

void TestInWindowDialog::answersOnceAndDeletesItself()
{
    Window w;
    Dialog d(w.widget.get());
    QPointer<InWindowDialog> alive = d.dialog;
    QSignalSpy closed(d.dialog, &InWindowDialog::closed);
    d.dialog->finish(7);
    d.dialog->finish(8);
    QTest::keyClick(d.dialog, Qt::Key_Escape);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0], QVariant(7));
    QTRY_VERIFY(!alive);
}

void TestInWindowDialog::answerMayCloseTheWindow()
{
    // Whoever takes the answer may delete the window, and with it the dialog.
    Window w;
    Dialog d(w.widget.get());
    QPointer<InWindowDialog> alive = d.dialog;
    QObject::connect(d.dialog, &InWindowDialog::closed, w.widget.get(), [&w] { w.widget.reset(); });
    d.ok->click();
    QVERIFY(!w.widget);
    QVERIFY(!alive);
    QCoreApplication::processEvents();
}

void TestInWindowDialog::focusStaysInsideAndComesBack()
{
    Window w;
    Dialog d(w.widget.get());
    QTRY_COMPARE(QApplication::focusWidget(), d.field);

    // Tab goes round the field and the two buttons, never to the page behind.
    const QList<QWidget *> forward{d.cancel, d.ok, d.field, d.cancel};
    for (QWidget *expected : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    const QList<QWidget *> back{d.field, d.ok, d.cancel};
    for (QWidget *expected : back) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    // What cannot take the focus is passed over.
    d.ok->setEnabled(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), d.field);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), d.cancel);

    // A control that hides while it has the focus hands it to the next one of the panel.
    d.ok->setEnabled(true);
    d.cancel->setFocus();
    d.cancel->hide();
    QCOMPARE(QApplication::focusWidget(), d.ok);

    // The page behind that takes the focus (a screen rebuilding its rows) does not keep it, and
    // no key typed then reaches it.
    w.behind->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), d.ok);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(w.behind->text(), QString());

    QTest::keyClick(d.ok, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), w.behind);
}

void TestInWindowDialog::panelPlacement_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QRect>("expected");  // a height of -1: the content's
    QTest::newRow("wide window") << QSize(900, 640) << 420 << 0 << 24 << QRect(240, -1, 420, -1);
    QTest::newRow("narrow window shrinks it") << QSize(400, 640) << 420 << 0 << 24 << QRect(24, -1, 352, -1);
    QTest::newRow("other margin") << QSize(400, 640) << 420 << 0 << 16 << QRect(16, -1, 368, -1);
    QTest::newRow("fixed height") << QSize(900, 640) << 760 << 560 << 24 << QRect(70, 40, 760, 560);
    QTest::newRow("fixed height, low window") << QSize(900, 400) << 760 << 560 << 24 << QRect(70, 24, 760, 352);
    QTest::newRow("small window") << QSize(200, 150) << 420 << 560 << 24 << QRect(24, 24, 152, 102);
}

void TestInWindowDialog::panelPlacement()
{
    QFETCH(QSize, window);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, margin);
    QFETCH(QRect, expected);
    Window w(window);
    InWindowDialogOptions o;
    o.width = width;
    o.height = height;
    o.margin = margin;
    Dialog d(w.widget.get(), o);
    const QRect panel = d.dialog->panelGeometry();
    QCOMPARE(d.dialog->panel()->geometry(), panel);
    QCOMPARE(panel.x(), expected.x());
    QCOMPARE(panel.width(), expected.width());
    if (expected.height() >= 0) {
        QCOMPARE(panel.y(), expected.y());
        QCOMPARE(panel.height(), expected.height());
    } else {
        // As tall as the content needs at that width, centred.
        QCOMPARE(panel.height(), d.dialog->panel()->layout()->totalHeightForWidth(panel.width()));
        QCOMPARE(panel.y(), (window.height() - panel.height()) / 2);
        QVERIFY(panel.height() > 100);
    }
}

void TestInWindowDialog::panelFollowsTheWindowAndItsContent()
{
    Window w;
    InWindowDialogOptions o;
    o.width = 0;  // as wide as the content asks
    Dialog d(w.widget.get(), o);
    const QRect before = d.dialog->panelGeometry();
    QCOMPARE(before.width(), d.dialog->panel()->sizeHint().width());
    QCOMPARE(before.center().x(), w.widget->rect().center().x());

    w.widget->resize(1200, 900);
    QCOMPARE(d.dialog->geometry(), w.widget->rect());
    QCOMPARE(d.dialog->panelGeometry().size(), before.size());
    QCOMPARE(d.dialog->panelGeometry().center().x(), w.widget->rect().center().x());

    // Content that comes and goes: relayout() fits the panel to it.
    d.field->hide();
    d.dialog->relayout();
    QCOMPARE(d.dialog->panelGeometry().height(), before.height() - d.field->sizeHint().height());
    d.field->show();
    d.dialog->relayout();
    QCOMPARE(d.dialog->panelGeometry().size(), before.size());
    d.dialog->dismiss();
}

void TestInWindowDialog::panelMayKeepItsHeight()
{
    // A window lower than the panel: by default the panel fits inside it; without fitHeight it
    // keeps the height its content needs, from the top margin down.
    Window w(QSize(600, 120));
    Dialog fits(w.widget.get());
    QCOMPARE(fits.dialog->panelGeometry(), QRect(90, 24, 420, 72));
    fits.dialog->dismiss();
    InWindowDialogOptions o;
    o.fitHeight = false;
    Dialog keeps(w.widget.get(), o);
    const QRect panel = keeps.dialog->panelGeometry();
    QCOMPARE(panel.topLeft(), QPoint(90, 24));
    QCOMPARE(panel.height(), keeps.dialog->panel()->layout()->totalHeightForWidth(420));
    QVERIFY(panel.height() > 120);
    QCOMPARE(keeps.dialog->panel()->geometry(), panel);
    keeps.dialog->dismiss();
}

void TestInWindowDialog::titleRow()
{
    Window w;
    InWindowDialogOptions withIcon;
    withIcon.icon = QStringLiteral("mail");
    Dialog a(w.widget.get(), withIcon);
    QCOMPARE(a.dialog->accessibleName(), QStringLiteral("Probar"));
    QCOMPARE(a.dialog->panel()->accessibleName(), QStringLiteral("Probar"));
    QVERIFY(a.dialog->titleLabel());
    QCOMPARE(a.dialog->titleLabel()->text(), QStringLiteral("Probar"));
    // The title sits at the padding's corner, after the glyph when there is one.
    const QRect t = a.dialog->titleLabel()->geometry();
    QCOMPARE(t.y(), withIcon.padding.top());
    QCOMPARE(t.x(), withIcon.padding.left() + withIcon.iconSize + 10);
    a.dialog->dismiss();

    InWindowDialogOptions bare;
    bare.showTitle = false;
    Dialog b(w.widget.get(), bare);
    QVERIFY(!b.dialog->titleLabel());
    QCOMPARE(b.dialog->accessibleName(), QStringLiteral("Probar"));
    const QWidget *first = b.dialog->panel()->childAt(bare.padding.left() + 2, bare.padding.top() + 2);
    QVERIFY(first);
    QVERIFY(qobject_cast<const StyledLabel *>(first));
    QCOMPARE(static_cast<const StyledLabel *>(first)->text(), QStringLiteral("Un texto que explica."));
    b.dialog->dismiss();
}

void TestInWindowDialog::nullAnchorNeverShows()
{
    QPointer<InWindowDialog> d = new InWindowDialog(nullptr, QStringLiteral("Nada"));
    QPointer<TextButton> button = new TextButton(QStringLiteral("Aceptar"));
    d->addButton(button);
    d->start(button);
    QVERIFY(!d->isVisible());
    QVERIFY(d->isOpen());
    d->finish(true);
    QTRY_VERIFY(!d);
    QVERIFY(!button);  // it went with the dialog
}

void TestInWindowDialog::gallery()
{
    const QString base = qEnvironmentVariable("TAVIK_TEST_BUILD_DIR");
    QTemporaryDir tmp;
    const QString dir = (base.isEmpty() ? tmp.path() : base) + QStringLiteral("/gallery/widgets");
    QVERIFY(QDir().mkpath(dir));
    for (const QSize size : {QSize(900, 640), QSize(360, 480)}) {
        Window w(size);
        w.widget->setAutoFillBackground(true);
        QPalette pal = w.widget->palette();
        pal.setColor(QPalette::Window, color(ColorRole::PageBackground));
        w.widget->setPalette(pal);
        InWindowDialogOptions o;
        o.icon = QStringLiteral("edit_note");
        Dialog d(w.widget.get(), o);
        const QString file = dir + QStringLiteral("/in_window_dialog_%1x%2.png").arg(size.width()).arg(size.height());
        QVERIFY(w.widget->grab().save(file));
        d.dialog->dismiss();
    }
}

QTEST_MAIN(TestInWindowDialog)
#include "test_in_window_dialog.moc"
