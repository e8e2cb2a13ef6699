// Animations run only while their widget is on screen: the robot figure, the connecting pulse,
// the spinner, the gold button's busy spinner and the store sheets' busy button stop when their
// window is closed to the tray, minimised or the widget hidden, start again when shown, and a
// change that comes while they are off screen (a new mood, busy again) starts nothing.

#include "screens/connecting/connecting_pulse.h"
#include "screens/store/sheet_button.h"
#include "theme/tavik_theme.h"
#include "widgets/gold_button.h"
#include "widgets/on_screen_watch.h"
#include "widgets/robot_figure.h"
#include "widgets/spinner.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace tavik;

namespace {

// One animated widget: how to make it want to animate (again), and whether it animates.
struct Animated {
    QWidget *widget = nullptr;
    std::function<void()> poke;
    std::function<bool()> animating;
};

using Maker = std::function<Animated(QWidget *parent)>;

}  // namespace

Q_DECLARE_METATYPE(Maker)

class TestOnScreenWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }

    void followsItsWindow()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *child = new QWidget;
        layout->addWidget(child);
        QList<bool> seen;
        // Owned by the child, which ends up in another window.
        auto &watch = *new OnScreenWatch(child, [&seen](bool on) { seen.append(on); });
        QVERIFY(!watch.onScreen());
        window.show();
        QTRY_VERIFY(watch.onScreen());
        window.setWindowState(Qt::WindowMinimized);
        QVERIFY(!watch.onScreen());
        QVERIFY(!OnScreenWatch::isOnScreen(child));
        window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(watch.onScreen());
        child->hide();
        QVERIFY(!watch.onScreen());
        child->show();
        QTRY_VERIFY(watch.onScreen());
        window.hide();
        QVERIFY(!watch.onScreen());
        QCOMPARE(seen, (QList<bool>{true, false, true, false, true, false}));

        // Moved into another window: it follows that one.
        QWidget other;
        other.setLayout(new QVBoxLayout);
        child->setParent(&other);
        other.layout()->addWidget(child);
        other.show();
        QTRY_VERIFY(watch.onScreen());
        other.setWindowState(Qt::WindowMinimized);
        QVERIFY(!watch.onScreen());
    }

    void animationsRunOnlyOnScreen_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::newRow("robot figure") << Maker([](QWidget *parent) {
            auto *figure = new RobotFigure(120, Mood::happy, QStringLiteral("negro"), parent);
            return Animated{figure,
                            [figure] {
                                figure->setMood(Mood::neutral);
                                figure->setMood(Mood::happy);
                            },
                            [figure] { return figure->isAnimating(); }};
        });
        QTest::newRow("connecting pulse") << Maker([](QWidget *parent) {
            auto *pulse = new ConnectingPulse(true, parent);
            pulse->setActive(true);
            return Animated{pulse,
                            [pulse] {
                                pulse->setActive(false);
                                pulse->setActive(true);
                            },
                            [pulse] { return pulse->isAnimating(); }};
        });
        QTest::newRow("spinner") << Maker([](QWidget *parent) {
            auto *spinner = new Spinner(36, 4, QColor(), parent);
            return Animated{spinner, [spinner] { spinner->show(); }, [spinner] { return spinner->isSpinning(); }};
        });
        QTest::newRow("gold button, busy") << Maker([](QWidget *parent) {
            auto *button = new GoldButton(QStringLiteral("Guardar"), [] {}, parent);
            button->setBusy(true);
            auto *spinner = button->findChild<Spinner *>();
            return Animated{button,
                            [button] {
                                button->setBusy(false);
                                button->setBusy(true);
                            },
                            [spinner] { return spinner && spinner->isSpinning(); }};
        });
        QTest::newRow("store sheet button, busy") << Maker([](QWidget *parent) {
            auto *button = new SheetButton(QStringLiteral("check"), QStringLiteral("Conectar"), SheetButton::Estilo::Oro,
                                           ColorRole::Gold, parent);
            button->setBusy(true);
            return Animated{button,
                            [button] {
                                button->setBusy(false);
                                button->setBusy(true);
                            },
                            [button] { return button->spinning(); }};
        });
    }
    void animationsRunOnlyOnScreen()
    {
        QFETCH(Maker, make);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        const Animated a = make(&window);
        layout->addWidget(a.widget);
        QVERIFY(!a.animating());  // never shown yet
        window.show();
        QTRY_VERIFY(a.animating());

        window.hide();  // closed to the tray
        QVERIFY(!a.animating());
        a.poke();
        QVERIFY(!a.animating());
        window.show();
        QTRY_VERIFY(a.animating());

        window.setWindowState(Qt::WindowMinimized);
        QVERIFY(!a.animating());
        a.poke();  // a status push while minimised
        QTest::qWait(30);
        QVERIFY(!a.animating());
        window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(a.animating());

        a.widget->hide();
        QVERIFY(!a.animating());
        a.widget->show();
        QTRY_VERIFY(a.animating());
    }
};

QTEST_MAIN(TestOnScreenWatch)
#include "test_on_screen_watch.moc"
