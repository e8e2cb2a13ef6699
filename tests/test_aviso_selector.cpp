// The lead-time card over the fake service, robot "D9B4": the six chips and the one that
// follows the controller (none for a value outside them), a tap posting the exact body and
// lighting at once, a refusal bringing the confirmed chip back, an earlier refusal arriving
// after a later success changing nothing, the note for 0, the 200 ms fill, no robot id, and
// its place in the settings view. Renders the card and the settings view for review.

#include "app_context.h"
#include "screens/settings/settings_view.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "widgets/aviso_selector.h"
#include "widgets/styled_label.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tavik;
using tavik::testing::CannedAnswer;
using tavik::testing::ControllerFixture;
using tavik::testing::pairedController;

namespace {

// Both the read (GET) and the choice (POST) use this path, and finishedCount(kAviso) counts them
// together. Tests that count posts therefore take a base count first.
const QString kAviso = u"/reminders/aviso"_s;

// Images go under the directory named by TAVIK_TEST_BUILD_DIR, or under the temporary directory
// when the variable is unset or empty. mkpath creates missing parents and accepts a directory that
// is already there.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(u"gallery/aviso_selector"_s);
    QDir().mkpath(dir);
    return dir;
}

// QVERIFY2 returns from this helper only: a failed write marks the test as failed, but the calling
// test carries on with its next line.
void save(QWidget *w, const QString &name)
{
    // Lets pending show, resize and layout events run, so that the image has the settled layout.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QString path = QDir(galleryDir()).filePath(name + u".png"_s);
    QVERIFY2(w->grab().toImage().save(path, "PNG"), qPrintable(path));
}

// The minutes of the selected chips.
QList<int> lit(const AvisoSelector &s)
{
    // A list and not a single value, so a comparison catches both no chip lit and two lit at once.
    // Going from 10 to 15 must give {15}; {10, 15} would mean the old chip stayed on.
    QList<int> out;
    for (AvisoChip *c : s.chips())
        if (c->seleccionado())
            out << c->minutos();
    return out;
}

}  // namespace

// Qt Test runs initTestCase once, then init and cleanup around every test and data row. A slot
// ending in _data supplies the rows of the test with the same name.
class TestAvisoSelector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void chipsAndTexts();
    void followsTheController_data();
    void followsTheController();
    void tapPostsAndLightsAtOnce();
    void refusalRestoresTheChip_data();
    void refusalRestoresTheChip();
    void earlierRefusalAfterLaterSuccess();
    void noteOnlyForZero();
    void fillChangesOver200ms();
    void withoutRobotId();
    void placedInSettings();

    void gallery();

private:
    // Members are destroyed in reverse order, so the window, and the card inside it, goes before
    // the fixture whose controller the card is bound to. `selector` is not owned here: the
    // window's layout makes it a child of the window. It stays null when open() gives up early.
    struct Setup {
        std::unique_ptr<ControllerFixture> f;
        std::unique_ptr<QWidget> window;
        AvisoSelector *selector = nullptr;
    };
    // The card in a window over a controller paired with "D9B4"; the service's lead time read
    // first when `leido` is at least 0.
    std::unique_ptr<Setup> open(int leido = -1, const QString &robot = u"D9B4"_s, int width = 640);

    // Renewed for every test and row, so nothing kept in it passes from one to the next.
    std::unique_ptr<tavik::testing::TestEnv> m_env;
};

void TestAvisoSelector::initTestCase()
{
    QVERIFY(applyTavikTheme(*qApp));
}

void TestAvisoSelector::init()
{
    m_env = std::make_unique<tavik::testing::TestEnv>();
}

// Runs after the test function has returned, when its local fixture and windows are already gone.
void TestAvisoSelector::cleanup()
{
    m_env.reset();
}

// The returned pointer is never null, but `f` is null when pairing failed and `selector` is null
// when the first read did not finish. That is why each caller checks both before going on.
std::unique_ptr<TestAvisoSelector::Setup> TestAvisoSelector::open(int leido, const QString &robot, int width)
{
    auto s = std::make_unique<Setup>();
    s->f = pairedController(robot);
    if (!s->f)
        return s;
    // 0 is a real lead time, so only a negative value means "no read". Without the read the
    // controller keeps its initial 10.
    if (leido >= 0) {
        s->f->service.setJson("GET", kAviso, {{"aviso_min", leido}});
        bool done = false;
        s->f->ctl().fetchAviso(nullptr, [&] { done = true; });
        if (!QTest::qWaitFor([&] { return done; }))
            return s;
        // Drops the read from the recorded requests, so requests() holds only what the test
        // causes. finishedCount still includes it, as the tests' base counts show.
        s->f->service.clearRequests();
    }
    // Choices succeed unless a test replaces this answer after open() returns.
    s->f->service.setJson("POST", kAviso, {{"ok", true}});
    s->window = std::make_unique<QWidget>();
    s->window->setAutoFillBackground(true);
    auto *col = new QVBoxLayout(s->window.get());
    col->setContentsMargins(24, 24, 24, 24);
    s->selector = new AvisoSelector;
    // Binding comes after the read, so with `leido` at 30 the card starts on 30 and needs no later
    // notification.
    enlazarAvisoSelector(*s->selector, s->f->controller.get());
    col->addWidget(s->selector);
    col->addStretch(1);
    s->window->resize(width, 360);
    s->window->show();
    return s;
}

void TestAvisoSelector::chipsAndTexts()
{
    auto s = open();
    QVERIFY(s->f && s->selector);
    QStringList labels;
    for (AvisoChip *c : s->selector->chips())
        labels << c->text();
    // The order matters too: chips() must run from 0 up to 60 minutes.
    QCOMPARE(labels, (QStringList{u"A la hora"_s, u"5 min antes"_s, u"10 min antes"_s, u"15 min antes"_s,
                                  u"30 min antes"_s, u"1 hora antes"_s}));
    QCOMPARE(s->selector->chip(60)->accessibleName(), u"1 hora antes"_s);
    QCOMPARE(s->selector->findChild<StyledLabel *>(u"avisoTitulo"_s)->text(), u"Avisarme con anticipación"_s);
    QCOMPARE(s->selector->findChild<StyledLabel *>(u"avisoTexto"_s)->text(),
             u"Cuánto antes de un evento quieres que Tavik te avise. Cada recordatorio puede tener el suyo; esto es "
             "lo que usa cuando no lo tiene."_s);
    QCOMPARE(s->selector->nota()->text(), u"Sin aviso previo: Tavik habla justo a la hora del evento."_s);
    QCOMPARE(s->selector->padding(), QMargins(16, 16, 16, 16));
    // Before any read: the controller's 10.
    QCOMPARE(lit(*s->selector), QList<int>{10});
}

// `nota` is whether the note for 0 shows. The row for 20 expects an empty list: a value between
// chips must not light the nearest one.
void TestAvisoSelector::followsTheController_data()
{
    QTest::addColumn<int>("leido");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("nota");
    QTest::newRow("20: none of the six") << 20 << QList<int>{} << false;
    QTest::newRow("0") << 0 << QList<int>{0} << true;
    QTest::newRow("60") << 60 << QList<int>{60} << false;
    QTest::newRow("5") << 5 << QList<int>{5} << false;
}

void TestAvisoSelector::followsTheController()
{
    QFETCH(int, leido);
    QFETCH(QList<int>, selected);
    QFETCH(bool, nota);
    // No read yet, so the card starts on 10 and has to move when the fetch below completes.
    auto s = open();
    QVERIFY(s->f && s->selector);
    // Read while the card is shown: it follows the notification.
    s->f->service.setJson("GET", kAviso, {{"aviso_min", leido}});
    bool done = false;
    s->f->ctl().fetchAviso(nullptr, [&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(lit(*s->selector), selected);
    QCOMPARE(s->selector->nota()->isVisible(), nota);
    // And a card made afterwards starts there.
    AvisoSelector later;
    // This card hears no notification after it is bound, so its chip must come from the value the
    // controller already holds.
    enlazarAvisoSelector(later, s->f->controller.get());
    QCOMPARE(lit(later), selected);
    // `later` is never shown, so isVisible() would be false in every row. isHidden() tells whether
    // the note itself was hidden, whatever its parent's state.
    QCOMPARE(later.nota()->isHidden(), !nota);
}

void TestAvisoSelector::tapPostsAndLightsAtOnce()
{
    // Starting from 20 leaves all chips off, so the chip lit below can only come from the tap.
    auto s = open(20);
    QVERIFY(s->f && s->selector);
    QCOMPARE(lit(*s->selector), QList<int>{});
    CannedAnswer tarde = CannedAnswer::json({{"ok", true}});
    // The delay keeps the post unanswered while the chip is checked; an instant answer would not
    // separate lighting at the tap from lighting at the answer.
    tarde.delayMs = 100;
    s->f->service.setAnswer("POST", kAviso, tarde);
    const int base = s->f->finishedCount(kAviso);  // the read
    QTest::mouseClick(s->selector->chip(15), Qt::LeftButton);
    // Lit before the service answered.
    QCOMPARE(lit(*s->selector), QList<int>{15});
    QCOMPARE(s->f->finishedCount(kAviso), base);
    QTRY_COMPARE(s->f->finishedCount(kAviso), base + 1);
    const auto sent = s->f->requests("POST", kAviso);
    QCOMPARE(sent.size(), 1);
    // Compared byte for byte, so key order and the lack of spaces count as well as the values.
    QCOMPARE(sent[0].body, QByteArray(R"({"device":"D9B4","aviso_min":15})"));
    QCOMPARE(lit(*s->selector), QList<int>{15});
    // The chip already selected posts again; Enter on a focused chip taps it.
    s->selector->chip(15)->setFocus();
    QTest::keyClick(s->selector->chip(15), Qt::Key_Return);
    QTRY_COMPARE(s->f->finishedCount(kAviso), base + 2);
    QCOMPARE(s->f->requests("POST", kAviso)[1].body, QByteArray(R"({"device":"D9B4","aviso_min":15})"));
    QCOMPARE(lit(*s->selector), QList<int>{15});
}

// Two ways to fail: an HTTP error with a body, and a connection that ends with no answer.
void TestAvisoSelector::refusalRestoresTheChip_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::newRow("500") << CannedAnswer::json({{"error", "boom"}}, 500);
    QTest::newRow("dropped") << CannedAnswer::dropped();
}

void TestAvisoSelector::refusalRestoresTheChip()
{
    QFETCH(CannedAnswer, answer);
    auto s = open(30);
    QVERIFY(s->f && s->selector);
    s->f->service.setAnswer("POST", kAviso, answer);
    QTest::mouseClick(s->selector->chip(0), Qt::LeftButton);
    QCOMPARE(lit(*s->selector), QList<int>{0});
    // The note follows the tapped chip at once, before the service has agreed, and has to go again
    // with the refusal.
    QVERIFY(s->selector->nota()->isVisible());
    QTRY_VERIFY(s->f->finishedCount(kAviso) >= 2);  // the read, then the choice
    QTRY_COMPARE(lit(*s->selector), QList<int>{30});
    QVERIFY(!s->selector->nota()->isVisible());
    // The controller's own value must be back at 30 as well as the chip. The qint64 is there
    // because QCOMPARE wants the same type on both sides.
    QCOMPARE(s->f->ctl().avisoMin(), qint64(30));
}

// With 10 confirmed, 15 and 30 are tapped in turn; 30 is accepted first and the refusal of 15
// comes about 150 ms later. Undoing to the value before the refused tap would bring back 10, so
// the result must stay 30.
void TestAvisoSelector::earlierRefusalAfterLaterSuccess()
{
    auto s = open(10);
    QVERIFY(s->f && s->selector);
    // 15 is refused, late; 30 is taken at once.
    s->f->service.setHandler("POST", kAviso, [](const tavik::testing::RecordedRequest &r) {
        if (r.body.contains("\"aviso_min\":15")) {
            CannedAnswer a = CannedAnswer::json({{"error", "boom"}}, 500);
            a.delayMs = 150;
            return a;
        }
        return CannedAnswer::json({{"ok", true}});
    });
    const int base = s->f->finishedCount(kAviso);  // the read
    QTest::mouseClick(s->selector->chip(15), Qt::LeftButton);
    QTest::mouseClick(s->selector->chip(30), Qt::LeftButton);
    QCOMPARE(lit(*s->selector), QList<int>{30});
    // Waits for both answers, the late refusal included; checking sooner would pass before the
    // refusal had a chance to change anything.
    QTRY_COMPARE(s->f->finishedCount(kAviso), base + 2);
    QCOMPARE(lit(*s->selector), QList<int>{30});
    QCOMPARE(s->f->ctl().avisoMin(), qint64(30));
    const auto sent = s->f->requests("POST", kAviso);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].body, QByteArray(R"({"device":"D9B4","aviso_min":15})"));
    QCOMPARE(sent[1].body, QByteArray(R"({"device":"D9B4","aviso_min":30})"));
    // A later refusal puts back what the service last took: 30.
    s->f->service.setAnswer("POST", kAviso, CannedAnswer::json({{"error", "boom"}}, 500));
    // 60 lights at the tap and then falls back to 30, not to the 10 read when the card was opened.
    QTest::mouseClick(s->selector->chip(60), Qt::LeftButton);
    QCOMPARE(lit(*s->selector), QList<int>{60});
    QTRY_COMPARE(s->f->finishedCount(kAviso), base + 3);
    QCOMPARE(lit(*s->selector), QList<int>{30});
}

void TestAvisoSelector::noteOnlyForZero()
{
    auto s = open(15);
    QVERIFY(s->f && s->selector);
    QVERIFY(!s->selector->nota()->isVisible());
    const int base = s->f->finishedCount(kAviso);  // the read
    // Height with the note hidden. The layout may grow the card only on a later event, hence the
    // waiting comparison after the tap.
    const int sinNota = s->selector->height();
    QTest::mouseClick(s->selector->chip(0), Qt::LeftButton);
    QVERIFY(s->selector->nota()->isVisible());
    QTRY_VERIFY(s->selector->height() > sinNota);  // the card makes room for it
    for (int m : {5, 10, 15, 30, 60}) {
        QTest::mouseClick(s->selector->chip(m), Qt::LeftButton);
        QVERIFY(!s->selector->nota()->isVisible());
        QTest::mouseClick(s->selector->chip(0), Qt::LeftButton);
        QVERIFY(s->selector->nota()->isVisible());
    }
    // One tap before the loop and two in each of its five rounds: 1 + 5 * 2 = 11 posts. Repeated
    // taps must neither be merged nor lost.
    QTRY_COMPARE(s->f->finishedCount(kAviso), base + 11);
}

void TestAvisoSelector::fillChangesOver200ms()
{
    auto s = open(10);
    QVERIFY(s->f && s->selector);
    AvisoChip *diez = s->selector->chip(10);
    AvisoChip *cinco = s->selector->chip(5);
    // At rest: gold with dark text; faint white with light grey text.
    QCOMPARE(diez->rellenoColor(), color(ColorRole::Gold));
    QCOMPARE(diez->textoColor(), color(ColorRole::InkOnGold));
    QCOMPARE(cinco->rellenoColor(), color(ColorRole::TextPrimary, 0.06));
    QCOMPARE(cinco->textoColor(), color(ColorRole::TextSecondary));
    // Two chips change with one tap: 5 fills with gold while 10 fades back to faint white, so both
    // animations must be running.
    QTest::mouseClick(cinco, Qt::LeftButton);
    QVERIFY(cinco->seleccionado());
    QCOMPARE(cinco->animacion().duration(), 200);
    QCOMPARE(cinco->animacion().state(), QAbstractAnimation::Running);
    QCOMPARE(diez->animacion().state(), QAbstractAnimation::Running);
    QCOMPARE(cinco->rellenoDestino(), color(ColorRole::Gold));
    // No event loop turn has passed since the tap, so the fill cannot have reached its target yet.
    QVERIFY(cinco->rellenoColor() != color(ColorRole::Gold));  // on its way
    QTRY_COMPARE(cinco->rellenoColor(), color(ColorRole::Gold));
    QTRY_COMPARE(diez->rellenoColor(), color(ColorRole::TextPrimary, 0.06));
    QCOMPARE(cinco->textoColor(), color(ColorRole::InkOnGold));
}

void TestAvisoSelector::withoutRobotId()
{
    // Paired with an empty robot id, and with no read, so the controller is still at 10.
    auto s = open(-1, QString());
    QVERIFY(s->f && s->selector);
    QTest::mouseClick(s->selector->chip(30), Qt::LeftButton);
    QCOMPARE(lit(*s->selector), QList<int>{10});
    // Gives anything queued by the tap a turn before checking that no request went out.
    QCoreApplication::processEvents();
    QVERIFY(s->f->service.requests().isEmpty());
    // Without a controller at all: nothing selected, taps do nothing.
    AvisoSelector sinControl;
    // With a null controller there is no value to follow, so not even the initial 10 is lit.
    enlazarAvisoSelector(sinControl, nullptr);
    QTest::mouseClick(sinControl.chip(0), Qt::LeftButton);
    QCOMPARE(lit(sinControl), QList<int>{});
}

void TestAvisoSelector::placedInSettings()
{
    tavik::testing::ScreenFixture sf;
    // The id and the service's answer are in place before start(). The test never calls
    // fetchAviso, so the 0 must arrive through the application's own start or the view.
    sf.f.prefs->setString(u"robotDeviceId"_s, u"D9B4"_s);
    sf.f.service.setJson("GET", kAviso, {{"aviso_min", 0}});
    QVERIFY(sf.start());
    SettingsView view(sf.ctx);
    auto *selector = view.avisoSelectorSlot()->findChild<AvisoSelector *>();
    QVERIFY(selector);
    QTRY_COMPARE(lit(*selector), QList<int>{0});
    // The view is never shown here, so isHidden() is checked instead of isVisible().
    QVERIFY(!selector->nota()->isHidden());
}

void TestAvisoSelector::gallery()
{
    // The card is drawn at two widths, each with 15 lit and then with 0 lit and its note.
    for (const int width : {640, 340}) {
        const QString suffix = width > 400 ? u"_wide"_s : u"_narrow"_s;
        auto s = open(15, u"D9B4"_s, width);
        QVERIFY(s->f && s->selector);
        save(s->window.get(), u"aviso_selector"_s + suffix);
        s->f->service.setJson("POST", kAviso, {{"ok", true}});
        const int base = s->f->finishedCount(kAviso);
        QTest::mouseClick(s->selector->chip(0), Qt::LeftButton);
        QTRY_COMPARE(s->f->finishedCount(kAviso), base + 1);
        // The post can finish while the fill is still moving; waiting for full gold keeps a
        // half-blended colour out of the image.
        QTRY_COMPARE(s->selector->chip(0)->rellenoColor(), color(ColorRole::Gold));
        save(s->window.get(), u"aviso_selector_zero"_s + suffix);
    }
    for (const QSize size : {QSize(1100, 1300), QSize(520, 1500)}) {
        tavik::testing::ScreenFixture sf;
        sf.f.prefs->setString(u"robotDeviceId"_s, u"D9B4"_s);
        sf.f.service.setJson("GET", kAviso, {{"aviso_min", 30}});
        QVERIFY(sf.start());
        SettingsView view(sf.ctx);
        view.resize(size);
        view.show();
        auto *selector = view.avisoSelectorSlot()->findChild<AvisoSelector *>();
        QTRY_COMPARE(lit(*selector), QList<int>{30});
        QTRY_COMPARE(selector->chip(30)->rellenoColor(), color(ColorRole::Gold));
        save(&view, size.width() > 600 ? u"settings_wide"_s : u"settings_narrow"_s);
    }
}

// Makes a full QApplication, which the widgets need.
QTEST_MAIN(TestAvisoSelector)
#include "test_aviso_selector.moc"
