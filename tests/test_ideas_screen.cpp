// The ideas screen on the fake service, in Madrid's time zone on the morning after the spring
// clock change: the day runs and their labels, the loading body, saving a new idea through the
// sheet, the refused save's notice, and deleting through the confirmation. Also renders the
// screen's states for review.

#include "app_context.h"
#include "screens/ideas/borrar_idea_dialog.h"
#include "screens/ideas/ideas_format.h"
#include "screens/ideas/ideas_screen.h"
#include "screens/ideas/nueva_idea_sheet.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/bottom_sheet.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/icon_view.h"
#include "widgets/lazy_rows.h"
#include "widgets/notice.h"
#include "widgets/pill.h"
#include "widgets/refresh_action.h"
#include "widgets/section_header.h"
#include "widgets/spinner.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "widgets/text_button.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"
#include "tests/support/test_env.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;

using namespace tavik;
using tavik::testing::CannedAnswer;
using tavik::testing::ControllerFixture;
using tavik::testing::pairedController;

namespace {

// Comes back in the query of the fetches and in the bodies of the saves and deletes.
const QString kDevice = QStringLiteral("D9B4");

// Epoch seconds of a local wall-clock time. A QDateTime built without a zone is local, so the
// result depends on the zone main() sets: 09:05 on 31 March is 07:05 UTC, while 07:30 on 15
// January is 06:30 UTC.
qint64 at(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toSecsSinceEpoch();
}

// Today 09:05 (dictated, theme "casa"), yesterday (the 23-hour day of the clock change), today
// again, and 7 March two years ago.
Json fourNotes()
{
    // The notes differ in what the cards must cope with: a number as id, an empty theme, a missing
    // theme and an empty source. Their order is not by time, and the day of the first note comes
    // back with the third.
    return {{"notas", Json::array({
                          {{"id", 1}, {"texto", "Comprar bombillas"}, {"tema", "casa"}, {"fuente", "voz"},
                           {"created_s", at(2025, 3, 31, 9, 5)}},
                          {{"id", "2"}, {"texto", "Regalo para Marta"}, {"tema", ""}, {"fuente", "app"},
                           {"created_s", at(2025, 3, 30, 0, 30)}},
                          {{"id", "3"}, {"texto", "Llamar al fontanero"}, {"fuente", ""},
                           {"created_s", at(2025, 3, 31, 8, 0)}},
                          {{"id", "4"},
                           {"texto", "Una idea larga que ocupa varias líneas en la tarjeta para ver cómo se parte el "
                                     "texto cuando la ventana es estrecha y el texto no cabe en una sola línea"},
                           {"tema", "trabajo"}, {"fuente", "voz"}, {"created_s", at(2023, 3, 7, 18, 40)}},
                      })}};
}

// Eight of today's notes, "Idea 1" at 9:50 down to "Idea 8" at 9:15, without those of `without`,
// with the texts of `texts` changed, the themes of `temas`, and with a new note ("Idea nueva")
// before `extraBefore`.
Json todayNotes(const QSet<int> &without = {}, const QHash<int, QString> &texts = {},
                const QHash<int, QString> &temas = {}, int extraBefore = 0)
{
    Json list = Json::array();
    for (int i = 1; i <= 8; ++i) {
        // Comes before the `without` check, so the new note is added even where note `extraBefore`
        // itself is left out. With 6 its time is 9:27, between "Idea 5" at 9:30 and "Idea 6" at
        // 9:25, which keeps the list newest first.
        if (i == extraBefore)
            list.push_back({{"id", "nueva"}, {"texto", "Idea nueva"}, {"fuente", "app"},
                            {"created_s", at(2025, 3, 31, 9, 57 - 5 * i)}});
        if (without.contains(i))
            continue;
        // A number missing from `texts` keeps its usual text; one missing from `temas` gets an
        // empty theme, which the screen shows as none.
        const QString texto = texts.value(i, u"Idea %1"_s.arg(i));
        list.push_back({{"id", QString::number(i).toStdString()}, {"texto", texto.toStdString()},
                        {"tema", temas.value(i).toStdString()}, {"fuente", "voz"},
                        {"created_s", at(2025, 3, 31, 9, 55 - 5 * i)}});
    }
    return {{"notas", list}};
}

// `count` notes, five a day from today back, newest first, with accents in their texts.
Json manyNotes(int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        // The integer division puts five notes on each day and the remainder sets the minute: note
        // 7 is one day back, at 9:48.
        const QDate day = QDate(2025, 3, 31).addDays(-(i / 5));
        const QDateTime created(day, QTime(9, 50).addSecs(-60 * (i % 5)));
        // Themes go to the multiples of 3 and "voz" to the even numbers, so note 0 has a theme and
        // the microphone, and note 1 has neither.
        list.push_back({{"id", std::to_string(i)},
                        {"texto", u"Idea %1: la canción del niño"_s.arg(i).toStdString()},
                        {"tema", i % 3 == 0 ? "casa" : ""},
                        {"fuente", i % 2 == 0 ? "voz" : "app"},
                        {"created_s", created.toSecsSinceEpoch()}});
    }
    return {{"notas", list}};
}

// The day header over the `i`-th of manyNotes().
QString dayOf(int i)
{
    // Must divide as manyNotes() does: note 12 is two days back, "29 de marzo".
    const int back = i / 5;
    if (back == 0)
        return u"Hoy"_s;
    if (back == 1)
        return u"Ayer"_s;
    // From two days back the expected label comes from the formatter itself; dia() checks the
    // formatter against fixed texts.
    return IdeasFormat::dia(QDateTime(QDate(2025, 3, 31).addDays(-back), QTime(9, 0)), QDate(2025, 3, 31));
}

// What a built row says: a header's title, or a card's text.
QString saysOf(QWidget *row)
{
    // The "# " keeps a header apart from a card with the same text. A row that is neither gives an
    // empty string, so it shows up as a mismatch instead of being passed over.
    if (auto *h = qobject_cast<SectionHeader *>(row))
        return u"# "_s + h->title();
    if (auto *t = row->findChild<StyledLabel *>(u"ideaTexto"_s))
        return t->text();
    return {};
}

// Sets only the id and the time; the other fields keep the defaults of Nota.
Nota nota(const QString &id, qint64 createdS)
{
    Nota n;
    n.id = id;
    n.createdS = createdS;
    return n;
}

QString galleryDir()
{
    // Without the variable the pictures go below the system's temporary directory. mkpath()
    // creates missing parents and accepts a directory that is already there.
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(QStringLiteral("gallery/ideas"));
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

// Drives the real screen, with its controller, against the fake service. init() gives each test a
// new environment and sets the clock to 31 March 2025 at 10:00. The screen tests then build their
// window with open(), change the service's answers where needed and wait with the QTRY_ macros,
// since fetches and layout go on in the event loop.
class TestIdeasScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dia_data();
    void dia();
    void hora_data();
    void hora();
    void porDiaRuns();
    void textoNuevaIdea_data();
    void textoNuevaIdea();

    void listsNotesUnderDayHeaders();
    void pendingAnswerShowsOnlySpinner();
    void leftBeforeFirstFrameFetchesNothing();
    void refreshOverListedNotesKeepsThem();
    void statusChangeKeepsTheCards();
    void refreshChangesCardsInPlace_data();
    void refreshChangesCardsInPlace();
    void notesWithoutIdKeepCardsOfTheirOwn();
    void savesTrimmedText();
    void spacesSaveNothing();
    void refusedSaveNoticeOnce();
    void sheetLimitsLength();
    void deleteNeedsBorrar_data();
    void deleteNeedsBorrar();
    void longListBuildsFewCards_data();
    void longListBuildsFewCards();
    void tabGoesThroughLongList();
    void failedLoadIsTold_data();
    void failedLoadIsTold();

    void gallery();

private:
    // The screen in a window over a controller paired with "D9B4".
    struct Setup {
        // Fields are destroyed from last to first: the window with its screen, then the context,
        // then the fixture. The screen is built on the context and the context points to the
        // fixture's controller, so changing the order of the fields would destroy something still
        // in use.
        std::unique_ptr<ControllerFixture> f;
        std::unique_ptr<AppContext> context;
        std::unique_ptr<QWidget> window;
        // Owned by the window as its child; null when the pairing failed.
        IdeasScreen *screen = nullptr;
    };
    // Check `f` first: when it is null, the other fields are null too.
    Setup open(const Json &notes, QSize size = QSize(900, 720));
    // The cards that are not hidden, in the order of the widget tree, which after a refresh need
    // not be the order of the list.
    static QList<TavikCard *> cards(IdeasScreen *screen);

    // Clock holds a pointer to this during a test, so cleanup() takes it away again.
    ManualClock m_clock{QDateTime(QDate(2025, 3, 31), QTime(10, 0))};
    std::unique_ptr<tavik::testing::TestEnv> m_env;
};

void TestIdeasScreen::initTestCase()
{
    QVERIFY(applyTavikTheme(*qApp));
    // Stops the run at the start if the time zone didn't take effect; the day labels and hours
    // below would otherwise fail for no visible reason.
    QCOMPARE(QDateTime(QDate(2025, 3, 31), QTime(10, 0)).offsetFromUtc(), 2 * 3600);  // Madrid, summer time
    // One minute, so that a notice is still there when a slow run gets round to looking at it.
    Notice::setDefaultDurationMs(60000);
}

void TestIdeasScreen::cleanupTestCase()
{
    Clock::setCurrent(nullptr);
}

void TestIdeasScreen::init()
{
    m_env = std::make_unique<tavik::testing::TestEnv>();
    // Set again for each test, so that a test which moves the clock doesn't affect the next.
    m_clock.set(QDateTime(QDate(2025, 3, 31), QTime(10, 0)));
    Clock::setCurrent(&m_clock);
}

void TestIdeasScreen::cleanup()
{
    // QtTest runs this after a failed test as well, so the next one starts without the old clock
    // and environment.
    Clock::setCurrent(nullptr);
    m_env.reset();
}

// Returns without running the event loop, so the first fetch has not started yet. Callers use this
// to replace the answer, or even delete the screen, before anything is requested.
TestIdeasScreen::Setup TestIdeasScreen::open(const Json &notes, QSize size)
{
    Setup s;
    s.f = pairedController(kDevice);
    // QVERIFY can't be used in a function that returns a value, so a failed pairing is passed on
    // as a null `f` for the caller to check.
    if (!s.f)
        return s;
    s.f->service.setJson("GET", QStringLiteral("/notas"), notes);
    s.context = std::make_unique<AppContext>();
    s.context->controller = s.f->controller.get();
    s.window = std::make_unique<QWidget>();
    s.window->resize(size);
    auto *layout = new QVBoxLayout(s.window.get());
    // Without margins the screen fills the window, so `size` is also the size of the screen.
    layout->setContentsMargins(0, 0, 0, 0);
    s.screen = new IdeasScreen(*s.context, s.window.get());
    layout->addWidget(s.screen);
    s.window->show();
    return s;
}

QList<TavikCard *> TestIdeasScreen::cards(IdeasScreen *screen)
{
    // isHidden() is true for a card that was hidden or has not been shown yet, but not for one
    // that is just scrolled out of view.
    QList<TavikCard *> out;
    for (auto *card : screen->bodyWidget()->findChildren<TavikCard *>(QStringLiteral("ideaCard")))
        if (!card->isHidden())
            out << card;
    return out;
}

void TestIdeasScreen::dia_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<QString>("label");
    const QDateTime morning(QDate(2025, 3, 31), QTime(10, 0));
    QTest::newRow("today") << morning << QDateTime(QDate(2025, 3, 31), QTime(9, 5)) << u"Hoy"_s;
    QTest::newRow("today, just after midnight") << morning << QDateTime(QDate(2025, 3, 31), QTime(0, 0)) << u"Hoy"_s;
    // From midnight to midnight this day has 82,800 seconds; dividing by 86,400 would give zero
    // days and "Hoy". The label has to come from calendar dates.
    QTest::newRow("yesterday, the 23-hour day") << morning << QDateTime(QDate(2025, 3, 30), QTime(0, 30)) << u"Ayer"_s;
    QTest::newRow("yesterday, late") << morning << QDateTime(QDate(2025, 3, 30), QTime(23, 59)) << u"Ayer"_s;
    QTest::newRow("two days ago") << morning << QDateTime(QDate(2025, 3, 29), QTime(12, 0)) << u"29 de marzo"_s;
    // The label leaves out the year and pads nothing: the 7th is "7", not "07".
    QTest::newRow("7 March, another year") << morning << QDateTime(QDate(2023, 3, 7), QTime(18, 40)) << u"7 de marzo"_s;
    // A day after today gets its plain date, like an old one.
    QTest::newRow("tomorrow") << morning << QDateTime(QDate(2025, 4, 1), QTime(8, 0)) << u"1 de abril"_s;
    // The opposite case: 26 October 2025 lasted 25 hours, and its first minute still counts as
    // yesterday half an hour after the next midnight.
    QTest::newRow("after the 25-hour day") << QDateTime(QDate(2025, 10, 27), QTime(0, 30))
                                           << QDateTime(QDate(2025, 10, 26), QTime(0, 0)) << u"Ayer"_s;
    QTest::newRow("december") << morning << QDateTime(QDate(2024, 12, 25), QTime(8, 0)) << u"25 de diciembre"_s;
    // The same moment held in UTC, where 23:30 in Madrid is 21:30.
    QTest::newRow("from UTC seconds") << morning << QDateTime::fromSecsSinceEpoch(at(2025, 3, 30, 23, 30), QTimeZone::utc())
                                      << u"Ayer"_s;
}

void TestIdeasScreen::dia()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, created);
    QFETCH(QString, label);
    QCOMPARE(IdeasFormat::dia(created, now.date()), label);
}

void TestIdeasScreen::hora_data()
{
    QTest::addColumn<qint64>("createdS");
    QTest::addColumn<QString>("text");
    QTest::newRow("five past nine") << at(2025, 3, 31, 9, 5) << u"09:05"_s;
    QTest::newRow("midnight") << at(2025, 3, 31, 0, 0) << u"00:00"_s;
    QTest::newRow("evening") << at(2025, 3, 30, 23, 59) << u"23:59"_s;
    // The offset is that of the note's own date, not today's: 06:30 UTC in January reads 07:30,
    // one hour on, while in late March it would read 08:30.
    QTest::newRow("winter time") << at(2025, 1, 15, 7, 30) << u"07:30"_s;
}

void TestIdeasScreen::hora()
{
    QFETCH(qint64, createdS);
    QFETCH(QString, text);
    QCOMPARE(IdeasFormat::hora(QDateTime::fromSecsSinceEpoch(createdS)), text);
}

void TestIdeasScreen::porDiaRuns()
{
    const QDate today(2025, 3, 31);
    using R = IdeasRow;
    // Today, yesterday, today, today: a day that comes back gets its own header again.
    const QList<Nota> notas{nota(u"a"_s, at(2025, 3, 31, 9, 5)), nota(u"b"_s, at(2025, 3, 30, 12, 0)),
                            nota(u"c"_s, at(2025, 3, 31, 8, 0)), nota(u"d"_s, at(2025, 3, 31, 7, 0))};
    // A header and a card are each followed by a space of 8, and a further 16 stands before each
    // header except the first. The number in card() is the note's index in the list, so it runs on
    // across the headers.
    const QList<IdeasRow> expected{R::header(u"Hoy"_s), R::space(8), R::card(0), R::space(8),
                                   R::space(16),     R::header(u"Ayer"_s), R::space(8), R::card(1), R::space(8),
                                   R::space(16),     R::header(u"Hoy"_s), R::space(8), R::card(2), R::space(8),
                                   R::card(3),       R::space(8)};
    QCOMPARE(IdeasFormat::porDia(notas, today), expected);
    // No notes give no rows at all, not even a space.
    QCOMPARE(IdeasFormat::porDia({}, today), QList<IdeasRow>());
}

void TestIdeasScreen::textoNuevaIdea_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("answered");
    QTest::newRow("spaces around") << u"  hola  "_s << u"hola"_s << true;
    QTest::newRow("only spaces") << u"   "_s << u""_s << false;
    QTest::newRow("only new lines") << u"\n\t\n"_s << u""_s << false;
    // Only the ends are trimmed; a line break inside the text stays.
    QTest::newRow("inner lines kept") << u" uno\ndos "_s << u"uno\ndos"_s << true;
}

void TestIdeasScreen::textoNuevaIdea()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(bool, answered);
    const auto got = IdeasFormat::textoNuevaIdea(typed);
    // Returns from the test on a mismatch, so below the optional is only read when it holds a
    // text.
    QCOMPARE(got.has_value(), answered);
    if (answered)
        QCOMPARE(*got, answer);
}

void TestIdeasScreen::listsNotesUnderDayHeaders()
{
    Setup s = open(fourNotes());
    QVERIFY(s.f);
    // "Hoy" appears twice because the third note returns to today: the notes are not sorted or
    // gathered by day.
    QTRY_COMPARE(s.screen->headerLabels(), (QStringList{u"Hoy"_s, u"Ayer"_s, u"Hoy"_s, u"7 de marzo"_s}));
    QCOMPARE(s.screen->body(), IdeasFormat::Body::List);
    const auto sent = s.f->requests("GET", QStringLiteral("/notas"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].queryValue(QStringLiteral("device")), kDevice);

    // A card added to a shown layout is shown by a queued call: wait for it.
    QTRY_COMPARE(cards(s.screen).size(), 4);
    const QList<TavikCard *> list = cards(s.screen);
    // The parts of a card are found by object name. Renaming one in the screen makes findChild()
    // return null here, so the names have to change together.
    auto iconOf = [](TavikCard *c) { return c->findChild<IconView *>(QStringLiteral("ideaIcon"))->iconName(); };
    auto horaOf = [](TavikCard *c) { return c->findChild<StyledLabel *>(QStringLiteral("ideaHora"))->text(); };
    // Returns the widget rather than its text, because a card without a theme has no pill at all.
    auto temaOf = [](TavikCard *c) { return c->findChild<Pill *>(QStringLiteral("ideaTema")); };
    QCOMPARE(list[0]->findChild<StyledLabel *>(QStringLiteral("ideaTexto"))->text(), QStringLiteral("Comprar bombillas"));
    QCOMPARE(iconOf(list[0]), QStringLiteral("mic"));
    QCOMPARE(horaOf(list[0]), QStringLiteral("09:05"));
    QVERIFY(temaOf(list[0]));
    QCOMPARE(temaOf(list[0])->text(), QStringLiteral("casa"));
    QCOMPARE(temaOf(list[0])->color(), color(ColorRole::Lavender));
    // No theme, no label; any source but "voz" (the empty one too) is the pen.
    QCOMPARE(iconOf(list[1]), QStringLiteral("edit_note"));
    QVERIFY(!temaOf(list[1]));
    QCOMPARE(horaOf(list[1]), QStringLiteral("00:30"));
    QCOMPARE(iconOf(list[2]), QStringLiteral("edit_note"));
    QVERIFY(!temaOf(list[2]));
    QVERIFY(!s.screen->bodyWidget()->findChild<QWidget *>(QStringLiteral("ideasVacio")));
}

void TestIdeasScreen::pendingAnswerShowsOnlySpinner()
{
    Setup s = open(Json::object());
    QVERIFY(s.f);
    // Set before the first fetch goes out. The request then stays unanswered, so the loading state
    // lasts for the checks below.
    s.f->service.setAnswer("GET", QStringLiteral("/notas"), CannedAnswer::silence());
    QTRY_COMPARE(s.screen->body(), IdeasFormat::Body::Loading);
    auto *loading = s.screen->bodyWidget()->findChild<QWidget *>(QStringLiteral("ideasLoading"));
    QVERIFY(loading);
    // The widget can exist a moment before it is shown, hence the wait.
    QTRY_VERIFY(loading->isVisible());
    QVERIFY(loading->findChild<Spinner *>()->isSpinning());
    QVERIFY(!s.screen->bodyWidget()->findChild<QWidget *>(QStringLiteral("ideasVacio")));
    QVERIFY(cards(s.screen).isEmpty());
    QVERIFY(s.screen->headerLabels().isEmpty());
    // A new idea can be written while the list is still loading.
    QVERIFY(s.screen->addButton()->isVisible());
}

void TestIdeasScreen::leftBeforeFirstFrameFetchesNothing()
{
    Setup s = open(fourNotes());
    QVERIFY(s.f);
    // Deleting a child also takes it out of its parent, so the window won't delete it a second
    // time. From here on s.screen must not be used.
    delete s.screen;  // left at once
    // The turn where the first fetch would start (it sets the loading flag at once).
    QCoreApplication::processEvents();
    // Checked together with the requests: the flag would show a fetch that had begun but not yet
    // reached the service.
    QVERIFY(!s.f->ctl().loadingNotas());
    QVERIFY(s.f->requests("GET", QStringLiteral("/notas")).isEmpty());
}

void TestIdeasScreen::refreshOverListedNotesKeepsThem()
{
    Setup s = open(fourNotes());
    QVERIFY(s.f);
    QTRY_COMPARE(cards(s.screen).size(), 4);
    // Leaves the second fetch hanging, so the state in the middle of a refresh can be looked at.
    s.f->service.setAnswer("GET", QStringLiteral("/notas"), CannedAnswer::silence());
    QSignalSpy started(s.screen->refreshAction(), &RefreshAction::refreshStarted);
    QVERIFY(s.screen->refreshAction()->refresh());
    QTRY_VERIFY(s.f->ctl().loadingNotas());
    // The loading body is for a list with nothing to show yet; with notes on screen only the
    // refresh action tells that it is busy.
    QCOMPARE(s.screen->body(), IdeasFormat::Body::List);
    QCOMPARE(cards(s.screen).size(), 4);
    QVERIFY(s.screen->refreshAction()->busy());
}

void TestIdeasScreen::statusChangeKeepsTheCards()
{
    Setup s = open(fourNotes());
    QVERIFY(s.f);
    QTRY_COMPARE(cards(s.screen).size(), 4);
    const QList<TavikCard *> before = cards(s.screen);
    // The signal says only that something changed, and here the notes did not. The widgets must be
    // the very same ones, not equal copies built again.
    Q_EMIT s.f->ctl().changed();  // e.g. a pushed robot status
    QCOMPARE(cards(s.screen), before);
}

void TestIdeasScreen::refreshChangesCardsInPlace_data()
{
    QTest::addColumn<int>("focused");     // the note whose cross has the focus
    QTest::addColumn<bool>("focusStays"); // else it goes to "Escribir una idea"
    // Note 3 is in the refetched list, so its cross survives the refresh and must keep the focus.
    QTest::newRow("on a note that stays") << 3 << true;
    // Note 7 is missing from the refetched list, so its focused cross disappears and the focus has
    // to go somewhere else.
    QTest::newRow("on the note that goes") << 7 << false;
}

// A refetch that adds a note, removes one and changes another changes only those cards: the
// others are the same widgets, so the focus on a cross and the scroll position stay.
void TestIdeasScreen::refreshChangesCardsInPlace()
{
    QFETCH(int, focused);
    QFETCH(bool, focusStays);
    // "Idea 4" starts with a theme so that the refresh can take it away. The window is too low for
    // eight cards, which makes the list scroll.
    Setup s = open(todayNotes({}, {}, {{4, u"casa"_s}}), QSize(420, 520));
    QVERIFY(s.f);
    QTRY_COMPARE(cards(s.screen).size(), 8);
    // Keyboard focus needs a window that is exposed and active.
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    s.window->activateWindow();
    // The keys are the cards' accessible names, which are the notes' texts. A QPointer turns null
    // when its card is destroyed, so later it tells a kept card from a removed one.
    QMap<QString, QPointer<TavikCard>> before;
    for (TavikCard *card : cards(s.screen))
        before.insert(card->accessibleName(), card);
    QVERIFY(before.value(u"Idea %1"_s.arg(focused)));
    auto *cross = before.value(u"Idea %1"_s.arg(focused))->findChild<IconButton *>(u"ideaBorrar"_s);
    cross->setFocus();
    QTRY_VERIFY(cross->hasFocus());
    QScrollBar *bar = s.screen->scrollArea()->verticalScrollBar();
    // Waits until the cards are laid out; before that the range is too small to scroll to a
    // middle.
    QTRY_VERIFY(bar->maximum() > 200);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    QVERIFY(scrolled > 0);

    // A new note before "Idea 6", "Idea 6" reworded and given a theme, "Idea 4" without its
    // theme, "Idea 7" deleted.
    s.f->service.setJson("GET", u"/notas"_s,
                         todayNotes({7}, {{6, u"Idea 6, con otras palabras"_s}}, {{6, u"trabajo"_s}}, 6));
    QVERIFY(s.screen->refreshAction()->refresh());
    // The first load and this refresh. The number of cards can't tell when the refresh has
    // arrived: one note goes and one comes, so it is 8 before and after.
    QTRY_COMPARE(s.f->finishedCount(u"/notas"_s), 2);
    QTRY_COMPARE(cards(s.screen).size(), 8);
    QCoreApplication::processEvents();
    // processEvents() doesn't carry out deleteLater() here, so the deferred deletions are sent by
    // hand; otherwise the card of "Idea 7" could still exist below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The cards in the list's order.
    QList<TavikCard *> listed;
    // builtRows() is in list order, while cards() follows the widget tree, where a card made later
    // can come after its neighbours.
    for (QWidget *row : s.screen->list()->builtRows())
        if (auto *card = qobject_cast<TavikCard *>(row); card && card->isVisible())
            listed << card;
    QCOMPARE(listed.size(), 8);
    QStringList shown;
    for (TavikCard *card : listed)
        shown << card->findChild<StyledLabel *>(u"ideaTexto"_s)->text();
    QCOMPARE(shown, (QStringList{u"Idea 1"_s, u"Idea 2"_s, u"Idea 3"_s, u"Idea 4"_s, u"Idea 5"_s, u"Idea nueva"_s,
                                 u"Idea 6, con otras palabras"_s, u"Idea 8"_s}));
    QCOMPARE(s.screen->headerLabels(), QStringList{u"Hoy"_s});
    auto temaOf = [](TavikCard *card) {
        auto *pill = card->findChild<Pill *>(u"ideaTema"_s);
        return pill ? pill->text() : QString();
    };
    // Index 3 is "Idea 4"; index 6 is the reworded "Idea 6", moved one place down by the new note.
    QCOMPARE(temaOf(listed.at(3)), QString());
    QCOMPARE(temaOf(listed.at(6)), u"trabajo"_s);
    // The notes that didn't change must have kept their widgets. Ideas 1 to 5 sit at their number
    // less one; "Idea 8" is still at index 7, since one note was added before it and one removed.
    for (int i : {1, 2, 3, 5, 8}) {
        const QString texto = u"Idea %1"_s.arg(i);
        QVERIFY2(before.value(texto), qPrintable(texto));
        QCOMPARE(listed.at(i <= 5 ? i - 1 : 7), before.value(texto).data());
    }
    QVERIFY(!before.value(u"Idea 7"_s));
    QWidget *focus = QApplication::focusWidget();
    // `cross` is compared only where its note stayed; in the other row it belonged to the deleted
    // card.
    if (focusStays)
        QCOMPARE(focus, cross);
    else
        QCOMPARE(focus, s.screen->addButton());
    // The refresh must not move the list under the reader.
    QCOMPARE(bar->value(), scrolled);

    // Updated in place, the list is the list a new screen draws from the same notes.
    focus->clearFocus();
    QWidget window;
    window.resize(s.window->size());
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Shares the context, and so the controller, but makes a fetch of its own: the third to
    // finish.
    auto *fresh = new IdeasScreen(*s.context, &window);
    layout->addWidget(fresh);
    window.show();
    QTRY_COMPARE(s.f->finishedCount(u"/notas"_s), 3);
    QTRY_COMPARE(cards(fresh).size(), 8);
    QScrollBar *freshBar = fresh->scrollArea()->verticalScrollBar();
    // Both lists must have reached the same height before their pictures can be compared.
    QTRY_COMPARE(freshBar->maximum(), bar->maximum());
    // Top and bottom together take in the changed cards and the spaces between them.
    for (int to : {0, bar->maximum()}) {
        bar->setValue(to);
        freshBar->setValue(to);
        QCoreApplication::processEvents();
        QCOMPARE(s.screen->scrollArea()->viewport()->grab().toImage(), fresh->scrollArea()->viewport()->grab().toImage());
    }
}

// Notes that share an id (here none at all) still get one card each, kept in their order.
void TestIdeasScreen::notesWithoutIdKeepCardsOfTheirOwn()
{
    // Without the key each note reads back with an empty id, so they all share one.
    auto sinId = [](const QStringList &texts) {
        Json list = Json::array();
        for (const QString &t : texts)
            list.push_back({{"texto", t.toStdString()}, {"created_s", at(2025, 3, 31, 9, 0)}});
        return Json{{"notas", list}};
    };
    Setup s = open(sinId({u"Uno"_s, u"Dos"_s}));
    QVERIFY(s.f);
    QTRY_COMPARE(cards(s.screen).size(), 2);
    const QList<TavikCard *> before = cards(s.screen);
    // The second text is changed and a third note added, with nothing but the order to tell the
    // notes apart.
    s.f->service.setJson("GET", u"/notas"_s, sinId({u"Uno"_s, u"Dos, otra vez"_s, u"Tres"_s}));
    QVERIFY(s.screen->refreshAction()->refresh());
    QTRY_COMPARE(cards(s.screen).size(), 3);
    QStringList shown;
    for (TavikCard *card : cards(s.screen))
        shown << card->findChild<StyledLabel *>(u"ideaTexto"_s)->text();
    QCOMPARE(shown, (QStringList{u"Uno"_s, u"Dos, otra vez"_s, u"Tres"_s}));
    // The first two cards are still the same widgets, although the second now shows another text:
    // among equal ids the order decides which card belongs to which note.
    QCOMPARE(cards(s.screen).mid(0, 2), before);
}

void TestIdeasScreen::savesTrimmedText()
{
    // An answer without "notas" is a successful, empty list, so the screen shows its empty body
    // and not the failure.
    Setup s = open(Json::object());
    QVERIFY(s.f);
    QTRY_COMPARE(s.screen->body(), IdeasFormat::Body::Empty);
    // Has to be set before the click that saves.
    s.f->service.setJson("POST", QStringLiteral("/notas"), Json{{"ok", true}});
    QTest::mouseClick(s.screen->addButton(), Qt::LeftButton);
    BottomSheet *sheet = BottomSheet::current(s.window.get());
    QVERIFY(sheet);
    auto *content = qobject_cast<NuevaIdeaSheet *>(sheet->content());
    QVERIFY(content);
    // The sheet puts the cursor in the field by itself, so the user can type at once.
    QTRY_VERIFY(content->field()->hasFocus());
    QTest::keyClicks(content->field(), QStringLiteral("  hola  "));
    QTest::mouseClick(content->saveButton(), Qt::LeftButton);
    // Not waited for: the sheet closes with the click, before the service has answered.
    QVERIFY(!BottomSheet::current(s.window.get()));
    QTRY_COMPARE(s.f->requests("POST", QStringLiteral("/notas")).size(), 1);
    const auto sent = s.f->requests("POST", QStringLiteral("/notas"));
    QCOMPARE(sent[0].body, QByteArray(R"({"device":"D9B4","texto":"hola"})"));
    // Saved: the controller fetches the notes again.
    QTRY_COMPARE(s.f->requests("GET", QStringLiteral("/notas")).size(), 2);
    // A notice is for a refused save; a successful one just shows up in the list.
    QVERIFY(!Notice::current(s.window.get()));
}

void TestIdeasScreen::spacesSaveNothing()
{
    Setup s = open(Json::object());
    QVERIFY(s.f);
    // Lets the first fetch finish, so that it doesn't mix with what the sheet does.
    QTRY_COMPARE(s.f->finishedCount(QStringLiteral("/notas")), 1);
    s.screen->agregar();
    auto *content = qobject_cast<NuevaIdeaSheet *>(BottomSheet::current(s.window.get())->content());
    QTest::keyClicks(content->field(), QStringLiteral("    "));
    // Neither the button nor the Return key accepts blank text, and the sheet stays open so that
    // nothing is lost.
    QTest::mouseClick(content->saveButton(), Qt::LeftButton);
    QTest::keyClick(content->field(), Qt::Key_Return);
    QVERIFY(BottomSheet::current(s.window.get()));
    // Dismissed without saving.
    QTest::keyClick(BottomSheet::current(s.window.get()), Qt::Key_Escape);
    QVERIFY(!BottomSheet::current(s.window.get()));
    // Gives a save sent by mistake the chance to go out before the requests are looked at.
    QCoreApplication::processEvents();
    QVERIFY(s.f->requests("POST", QStringLiteral("/notas")).isEmpty());
}

void TestIdeasScreen::refusedSaveNoticeOnce()
{
    Setup s = open(Json::object());
    QVERIFY(s.f);
    QTRY_COMPARE(s.f->finishedCount(QStringLiteral("/notas")), 1);
    s.f->service.setAnswer("POST", QStringLiteral("/notas"), CannedAnswer::json({{"error", "boom"}}, 500));
    s.screen->agregar();
    auto *content = qobject_cast<NuevaIdeaSheet *>(BottomSheet::current(s.window.get())->content());
    QTest::keyClicks(content->field(), QStringLiteral("Pintar la valla"));
    QTest::keyClick(content->field(), Qt::Key_Return);  // submitting the field saves too
    // finishedCount() goes by path, not by method: one is the first GET, the other this refused
    // POST.
    QTRY_COMPARE(s.f->finishedCount(QStringLiteral("/notas")), 2);
    Notice *notice = Notice::current(s.window.get());
    QVERIFY(notice);
    QCOMPARE(notice->text(), QStringLiteral("No se pudo guardar."));
    // One refusal gives exactly one notice, and below, one request: the save is not tried again.
    QCOMPARE(s.window->findChildren<Notice *>().size(), 1);
    QCOMPARE(s.f->requests("POST", QStringLiteral("/notas")).size(), 1);
    QCOMPARE(s.f->requests("GET", QStringLiteral("/notas")).size(), 1);  // nothing refetched
    QCOMPARE(s.screen->body(), IdeasFormat::Body::Empty);
}

void TestIdeasScreen::sheetLimitsLength()
{
    // Needs no screen, window or controller: the limit belongs to the sheet itself.
    NuevaIdeaSheet sheet;
    sheet.field()->setPlainText(QString(398, QLatin1Char('a')));
    // setPlainText() leaves the cursor at the start, and the typed letters have to go to the end.
    sheet.field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(sheet.field(), QStringLiteral("bcdef"));
    // 398 letters and 5 more would be 403. Only "b" and "c" fit, so the text ends in the last "a"
    // followed by "bc", and "def" is dropped.
    QCOMPARE(sheet.field()->toPlainText().size(), 400);
    QVERIFY(sheet.field()->toPlainText().endsWith(QStringLiteral("abc")));
    QCOMPARE(sheet.counter()->text(), QStringLiteral("400/400"));
}

void TestIdeasScreen::deleteNeedsBorrar_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("tap outside") << u"outside"_s << false;
    QTest::newRow("Esc") << u"escape"_s << false;
    QTest::newRow("Cancelar") << u"cancel"_s << false;
    // The one way out of the dialog that may delete; the other three must leave both the service
    // and the list alone.
    QTest::newRow("Borrar") << u"borrar"_s << true;
}

void TestIdeasScreen::deleteNeedsBorrar()
{
    QFETCH(QString, how);
    QFETCH(bool, deletes);
    Setup s = open(fourNotes());
    QVERIFY(s.f);
    QTRY_COMPARE(cards(s.screen).size(), 4);
    s.f->service.setJson("POST", QStringLiteral("/notas/delete"), Json{{"ok", true}});
    // What the service lists once the note is gone.
    Json rest = fourNotes();
    // Set up before the deletion, because the controller refetches on its own as soon as the
    // service accepts it.
    rest["notas"].erase(0);
    s.f->service.setJson("GET", QStringLiteral("/notas"), rest);
    auto *cross = cards(s.screen)[0]->findChild<IconButton *>(QStringLiteral("ideaBorrar"));
    QCOMPARE(cross->accessibleName(), QStringLiteral("Borrar idea"));
    QTest::mouseClick(cross, Qt::LeftButton);
    auto *dialog = s.window->findChild<BorrarIdeaDialog *>();
    // The dialog is in the window now; clicking the cross alone must not send anything yet.
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->contentLabel()->text(), QStringLiteral("\"Comprar bombillas\""));
    // The click goes to the dialog widget itself, near its top left corner, where it counts as
    // outside the panel with the buttons.
    if (how == QLatin1String("outside"))
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    else if (how == QLatin1String("escape"))
        QTest::keyClick(dialog->cancelButton(), Qt::Key_Escape);
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    // Closes at once whichever way was chosen, without waiting for the service.
    QVERIFY(!dialog->isOpen());
    if (!deletes) {
        // A delete sent by mistake would need the event loop to get out, so it is given a turn
        // before the check.
        QCoreApplication::processEvents();
        QVERIFY(s.f->requests("POST", QStringLiteral("/notas/delete")).isEmpty());
        QCOMPARE(cards(s.screen).size(), 4);
        return;
    }
    QTRY_COMPARE(s.f->requests("POST", QStringLiteral("/notas/delete")).size(), 1);
    // The id travels as the text "1", although the service listed it as a number.
    QCOMPARE(s.f->requests("POST", QStringLiteral("/notas/delete"))[0].body,
             QByteArray(R"({"device":"D9B4","id":"1"})"));
    // The refetched list no longer holds the note.
    QTRY_COMPARE(s.f->requests("GET", QStringLiteral("/notas")).size(), 2);
    QTRY_COMPARE(cards(s.screen).size(), 3);
}

// Both sizes are held to the same limit of cards below, so the number built must not grow with the
// number of notes.
void TestIdeasScreen::longListBuildsFewCards_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("1 000") << 1000;
    QTest::newRow("10 000") << 10000;
}

// Thousands of notes build cards only for the part shown (and a margin around it); the list
// starts with the same headers and cards, in the same order, as a list built in full, and the
// scroll bar spans all of it.
void TestIdeasScreen::longListBuildsFewCards()
{
    QFETCH(int, count);
    Setup s = open(manyNotes(count), QSize(900, 720));
    QVERIFY(s.f);
    QTRY_COMPARE(s.screen->body(), IdeasFormat::Body::List);
    QTRY_VERIFY(cards(s.screen).size() > 3);

    QStringList expected;
    // A day takes six entries, one header and five cards, so the loop stops after note 9 with
    // exactly two days.
    for (int i = 0; expected.size() < 12; ++i) {
        if (i % 5 == 0)
            expected << u"# "_s + dayOf(i);
        expected << u"Idea %1: la canción del niño"_s.arg(i);
    }
    const auto firstShown = [&] {
        QStringList shown;
        // Stops at the number of expected entries; how many rows are built below them depends on
        // the heights and is not compared.
        for (QWidget *row : s.screen->list()->builtRows())
            if (shown.size() < expected.size())
                shown << saysOf(row);
        return shown;
    };
    // The rows below the shown part come a moment later.
    QTRY_COMPARE(firstShown(), expected.mid(0, 12));
    QCoreApplication::processEvents();
    // Cards given up while the list was being measured may still wait for deletion; they would
    // count as built.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Unlike cards(), this counts hidden cards too, so spare widgets kept out of sight also fall
    // under the limit.
    auto built = [&] { return s.screen->bodyWidget()->findChildren<TavikCard *>(u"ideaCard"_s).size(); };
    QVERIFY2(built() < 60, qPrintable(QString::number(built())));
    QTRY_COMPARE(firstShown(), expected.mid(0, 12));
    // The labels cover the whole list, not just the built part: 200 for 1,000 notes and 2,000 for
    // 10,000.
    QCOMPARE(s.screen->headerLabels().size(), count / 5);
    const QList<TavikCard *> first = cards(s.screen);
    auto temaOf = [](TavikCard *c) { return c->findChild<Pill *>(u"ideaTema"_s); };
    QVERIFY(temaOf(first[0]));
    QVERIFY(!temaOf(first[1]));
    QCOMPARE(first[0]->findChild<IconView *>(u"ideaIcon"_s)->iconName(), u"mic"_s);
    QCOMPARE(first[1]->findChild<IconView *>(u"ideaIcon"_s)->iconName(), u"edit_note"_s);

    // The scroll bar spans every card; at its end are the last notes, and still few cards.
    QScrollBar *bar = s.screen->scrollArea()->verticalScrollBar();
    // Allows at least 50 pixels a note, so more than 50,000 for 1,000 notes. A bar that spanned
    // only the built cards would stay far below that.
    QTRY_VERIFY(bar->maximum() > count * 50);
    for (int i = 0; i < 3; ++i) {  // the cards measured on the way may move the end
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(built() < 60, qPrintable(QString::number(built())));
    // The last row built is the last note's card, so the end of the bar really is the end of the
    // list.
    QCOMPARE(saysOf(s.screen->list()->builtRows().last()), u"Idea %1: la canción del niño"_s.arg(count - 1));
    QVERIFY(s.screen->addButton()->isVisible());
    QVERIFY(!s.screen->addButton()->visibleRegion().isEmpty());
}

// Tab goes from cross to cross down the cards, each scrolled into view as it comes; Shift+Tab
// goes back; from the add button Shift+Tab reaches the last card's cross.
void TestIdeasScreen::tabGoesThroughLongList()
{
    const int count = 10000;
    // Narrow and low, so the 20 steps below go well past the first view and reach cards that must
    // be scrolled to.
    Setup s = open(manyNotes(count), QSize(420, 600));
    QVERIFY(s.f);
    QTRY_VERIFY(cards(s.screen).size() > 3);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    s.window->activateWindow();
    QWidget *viewport = s.screen->scrollArea()->viewport();
    // True only when the whole widget lies inside the visible area; a cross cut off at the edge
    // doesn't count.
    auto inView = [&](QWidget *w) {
        return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
    };
    // Climbs from a cross to the card that holds it, and ends with null when there is none.
    auto cardOf = [](QWidget *w) {
        while (w && w->objectName() != u"ideaCard"_s)
            w = w->parentWidget();
        return w;
    };
    auto *cross = cards(s.screen)[0]->findChild<IconButton *>(u"ideaBorrar"_s);
    cross->setFocus();
    QTRY_VERIFY(cross->hasFocus());
    // The cross is the only stop in a card, so step i lands on note i, and day headers are passed
    // over.
    for (int i = 1; i <= 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget *focus = QApplication::focusWidget();
        QCOMPARE(focus->objectName(), u"ideaBorrar"_s);
        QWidget *card = cardOf(focus);
        QVERIFY(card);
        QCOMPARE(card->accessibleName(), u"Idea %1: la canción del niño"_s.arg(i));
        QVERIFY2(inView(focus), qPrintable(QString::number(i)));
        // Moving the focus must also work for a screen reader: the cross is a button with a name,
        // though it shows just an icon.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(focus);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), u"Borrar idea"_s);
    }
    // Starts from note 20, where the loop above ended, so the first step back is note 19.
    for (int i = 19; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCoreApplication::processEvents();
        QCOMPARE(cardOf(QApplication::focusWidget())->accessibleName(), u"Idea %1: la canción del niño"_s.arg(i));
        QVERIFY(inView(QApplication::focusWidget()));
    }
    s.screen->addButton()->setFocus();
    QTRY_VERIFY(s.screen->addButton()->hasFocus());
    // The focus jumps from the button to note 9999 while the list is near its top, so that card
    // has to be built and scrolled to within the one step.
    QTest::keyClick(s.screen->addButton(), Qt::Key_Backtab);
    QCoreApplication::processEvents();
    QWidget *last = QApplication::focusWidget();
    QCOMPARE(last->objectName(), u"ideaBorrar"_s);
    QCOMPARE(cardOf(last)->accessibleName(), u"Idea %1: la canción del niño"_s.arg(count - 1));
    QVERIFY(inView(last));
    // The way back: after the last card, Tab leaves the list for the button.
    QTest::keyClick(last, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s.screen->addButton());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The walk and the jump to the end must not leave their cards behind.
    QVERIFY(s.screen->bodyWidget()->findChildren<TavikCard *>(u"ideaCard"_s).size() < 60);
}

void TestIdeasScreen::failedLoadIsTold_data()
{
    QTest::addColumn<QString>("first");  // the first fetch's answer
    QTest::addColumn<int>("bodyAfterFirst");
    QTest::addColumn<int>("bodyAfterFailure");  // after a second fetch that fails
    using B = IdeasFormat::Body;
    QTest::newRow("first fetch fails") << u"error"_s << int(B::Error) << int(B::Error);
    // The status is 200 but the body is not JSON, which counts as a failed load and not as an
    // empty list.
    QTest::newRow("first fetch answers no notes") << u"bad"_s << int(B::Error) << int(B::Error);
    QTest::newRow("notes, then a failure") << u"notes"_s << int(B::List) << int(B::List);
    // An empty list that was read counts as loaded, so a later failure doesn't turn it into the
    // failure line.
    QTest::newRow("none, then a failure") << u"none"_s << int(B::Empty) << int(B::Empty);
}

// A first fetch that fails shows a failure line with "Actualizar", not "no ideas yet"; a
// failure after notes were read keeps what is shown.
void TestIdeasScreen::failedLoadIsTold()
{
    QFETCH(QString, first);
    QFETCH(int, bodyAfterFirst);
    QFETCH(int, bodyAfterFailure);
    const CannedAnswer error = CannedAnswer::json({{"error", "boom"}}, 500);
    // For "error" and "bad" this answer is replaced below before the first fetch goes out; only
    // "notes" and "none" receive it.
    Setup s = open(first == u"notes"_s ? fourNotes() : Json{{"notas", Json::array()}});
    QVERIFY(s.f);
    if (first == u"error"_s)
        s.f->service.setAnswer("GET", u"/notas"_s, error);
    else if (first == u"bad"_s)
        s.f->service.setAnswer("GET", u"/notas"_s, CannedAnswer::text("<html>", 200));
    QTRY_COMPARE(s.f->finishedCount(u"/notas"_s), 1);
    QCOMPARE(int(s.screen->body()), bodyAfterFirst);
    // A widget that doesn't exist and one that is hidden both count as not shown, so the screen
    // may remove or hide its other bodies.
    auto shown = [&](const QString &name) {
        QWidget *w = s.screen->bodyWidget()->findChild<QWidget *>(name);
        return w && w->isVisibleTo(s.window.get());
    };
    QCOMPARE(shown(u"ideasError"_s), bodyAfterFirst == int(IdeasFormat::Body::Error));
    QCOMPARE(shown(u"ideasVacio"_s), bodyAfterFirst == int(IdeasFormat::Body::Empty));
    // Empty except in the "notes" row, where the same four widgets must survive the failure.
    const QList<TavikCard *> before = cards(s.screen);

    s.f->service.setAnswer("GET", u"/notas"_s, error);
    // The second fetch is started the way the user would: with the button in the failure line if
    // it is there, otherwise by refreshing.
    if (bodyAfterFirst == int(IdeasFormat::Body::Error)) {
        auto *title = s.screen->bodyWidget()->findChild<StyledLabel *>(u"ideasErrorTitulo"_s);
        QCOMPARE(title->text(), u"No se pudieron leer las ideas."_s);
        auto *again = s.screen->bodyWidget()->findChild<TextButton *>(u"ideasErrorActualizar"_s);
        QCOMPARE(again->label(), u"Actualizar"_s);
        QTest::mouseClick(again, Qt::LeftButton);
    } else {
        QVERIFY(s.screen->refreshAction()->refresh());
    }
    QTRY_COMPARE(s.f->finishedCount(u"/notas"_s), 2);
    QCOMPARE(int(s.screen->body()), bodyAfterFailure);
    QCOMPARE(shown(u"ideasError"_s), bodyAfterFailure == int(IdeasFormat::Body::Error));
    QCOMPARE(cards(s.screen), before);

    // A fetch that reads the notes shows them.
    s.f->service.setJson("GET", u"/notas"_s, fourNotes());
    QVERIFY(s.screen->refreshAction()->refresh());
    QTRY_COMPARE(s.f->finishedCount(u"/notas"_s), 3);
    QCOMPARE(s.screen->body(), IdeasFormat::Body::List);
    QTRY_COMPARE(cards(s.screen).size(), 4);
    // Once notes are read, the failure line must not stay beside them.
    QVERIFY(!shown(u"ideasError"_s));
}

// Checks only that each state can be reached and its picture written; the pictures are not
// compared with anything.
void TestIdeasScreen::gallery()
{
    const QString dir = galleryDir();
    // The check inside the lambda returns only from the lambda, so a picture that can't be written
    // fails the test while the following ones are still made.
    auto save = [&](QWidget *w, const QString &name) {
        QCoreApplication::processEvents();
        const QImage image = w->grab().toImage();
        QVERIFY2(image.save(QDir(dir).filePath(name + QStringLiteral(".png"))), qPrintable(name));
    };
    {
        Setup s = open(Json::object());
        QVERIFY(s.f);
        s.f->service.setAnswer("GET", QStringLiteral("/notas"), CannedAnswer::silence());
        QTRY_COMPARE(s.screen->body(), IdeasFormat::Body::Loading);
        save(s.window.get(), QStringLiteral("ideas_loading"));
    }
    {
        Setup s = open(Json::object());
        QVERIFY(s.f);
        s.f->service.setAnswer("GET", QStringLiteral("/notas"), CannedAnswer::json({{"error", "boom"}}, 500));
        QTRY_COMPARE(s.screen->body(), IdeasFormat::Body::Error);
        save(s.window.get(), QStringLiteral("ideas_error"));
    }
    {
        Setup s = open(Json::object());
        QVERIFY(s.f);
        QTRY_COMPARE(s.f->finishedCount(QStringLiteral("/notas")), 1);
        save(s.window.get(), QStringLiteral("ideas_empty"));
        s.screen->agregar();
        auto *content = qobject_cast<NuevaIdeaSheet *>(BottomSheet::current(s.window.get())->content());
        QTest::keyClicks(content->field(), QStringLiteral("Probar la receta de la abuela"));
        save(s.window.get(), QStringLiteral("ideas_sheet"));
        // Set while the sheet is open, so the save fails and the next picture shows the notice.
        s.f->service.setAnswer("POST", QStringLiteral("/notas"), CannedAnswer::json({{"error", "boom"}}, 500));
        content->guardar();
        QTRY_VERIFY(Notice::current(s.window.get()));
        save(s.window.get(), QStringLiteral("ideas_save_error"));
    }
    // One width on each side of 600, which here only picks the file name and whether the dialog is
    // drawn too.
    for (const QSize size : {QSize(1000, 760), QSize(420, 760)}) {
        Setup s = open(fourNotes(), size);
        QVERIFY(s.f);
        QTRY_COMPARE(cards(s.screen).size(), 4);
        save(s.window.get(), size.width() > 600 ? QStringLiteral("ideas_list_wide") : QStringLiteral("ideas_list_narrow"));
        if (size.width() > 600) {
            // Opened directly, without clicking a cross, since only its look matters here.
            BorrarIdeaDialog::open(s.screen, QStringLiteral("Comprar bombillas"));
            save(s.window.get(), QStringLiteral("ideas_delete_dialog"));
        }
    }
}

// Written out in place of a QTEST_ macro because the time zone has to be set before the
// application and the test object, whose clock holds a local time, are made.
int main(int argc, char **argv)
{
    // The screen reads local time: Madrid, where 30 March 2025 lasted 23 hours.
    qputenv("TZ", "Europe/Madrid");
    // Makes the C library read TZ again after the change.
    tzset();
    QApplication app(argc, argv);
    TestIdeasScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_ideas_screen.moc"
