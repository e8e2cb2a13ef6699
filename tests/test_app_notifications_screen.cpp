// The phone notifications page over a NotificationService on a temporary preferences file: the
// search over application names, the switches, the bulk buttons, and a catalogue that arrives
// while the page is open. Also renders the page for review.

#include "app_context.h"
#include "screens/notifications/app_notifications_filter.h"
#include "screens/notifications/app_notifications_screen.h"
#include "services/notifications/notification_service.h"
#include "theme/tavik_theme.h"
#include "widgets/divider.h"
#include "widgets/page_header.h"
#include "widgets/page_stack.h"
#include "widgets/icon_button.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_switch.h"
#include "services/http/tavik_http.h"
#include "tests/support/fake_service.h"
#include "tests/support/temp_preferences.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include <functional>
#include <memory>

using namespace tavik;
using namespace Qt::StringLiterals;
using tavik::testing::CannedAnswer;
using tavik::testing::FakeService;
using tavik::testing::TempPreferences;

namespace {

// Preference key the tests read back through prefs.reopen(), so a check on it covers what was
// written to the file and not only what the service holds in memory.
const QString kKey = u"notif_enabled_apps"_s;

// The names the rows show, in the list's order (each row built as it is asked for).
QStringList namesOf(const AppNotificationsScreen &screen)
{
    QStringList out;
    for (int i = 0; i < screen.rowCount(); ++i)
        out << screen.row(i)->app().name;
    return out;
}

// A catalogue of `apps` applications spread evenly over `categories` categories, with accented
// names.
Json bigCatalogue(int apps, int categories)
{
    // An explicit array, because a default-constructed Json is null and would be served as null
    // rather than as an empty list.
    Json list = Json::array();
    // Rounded up so no application is left over: 10000 over 40 gives 250 each, while 10 over 4
    // gives 3, 3, 3 and 1. When the division is uneven the last categories can come out short or
    // even empty.
    const int per = (apps + categories - 1) / categories;
    // The counter a runs on across categories, so ids and names are unique in the whole catalogue
    // and equal the position in the unfiltered list. Tests rely on this to work out the expected
    // name from a row index.
    for (int c = 0, a = 0; c < categories; ++c) {
        Json entries = Json::array();
        // The id is padded to five digits and the name is not: application 30 is "app00030" but
        // "Aplicación ñú 30". Every third entry is marked default, which lets the tests see that a
        // default flag in a newly arrived catalogue switches nothing on.
        for (int k = 0; k < per && a < apps; ++k, ++a)
            entries.push_back({{"id", QStringLiteral("app%1").arg(a, 5, 10, QChar(u'0')).toStdString()},
                               {"name", QStringLiteral("Aplicación ñú %1").arg(a).toStdString()},
                               {"default", a % 3 == 0}});
        list.push_back({{"id", QStringLiteral("cat%1").arg(c).toStdString()},
                        {"name", QStringLiteral("Categoría %1").arg(c).toStdString()},
                        {"apps", entries}});
    }
    return {{"version", 7}, {"categories", list}};
}

// Lets pending layouts, shows and deletions run (a fixed number of turns: no clock involved).
void settle()
{
    // One turn can post work for the next, such as a layout that moves rows and so triggers
    // another layout, hence several turns rather than one.
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The widgets of type T in `screen` that are not on their way out.
template <typename T>
QList<T *> livingChildren(QWidget *screen)
{
    // A widget passed to deleteLater() stays a child until its DeferredDelete event is delivered,
    // and would still be counted. Asking for that event type by name delivers it now. Row pointers
    // taken before this call may therefore be gone after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return screen->findChildren<T *>();
}

// The rows whose middle lies in the scroll area's viewport, top to bottom.
QList<AppRow *> rowsInSight(AppNotificationsScreen *screen)
{
    auto *area = screen->findChild<QScrollArea *>();
    QList<AppRow *> out;
    // findChildren returns object-tree order, which need not match the order on screen, so the
    // result is sorted by vertical position below. A row cut by the viewport's edge counts only if
    // its centre is inside.
    for (AppRow *row : screen->findChildren<AppRow *>()) {
        const QPoint middle = row->mapTo(area->viewport(), row->rect().center());
        if (row->isVisibleTo(screen) && area->viewport()->rect().contains(middle))
            out << row;
    }
    std::sort(out.begin(), out.end(), [area](AppRow *a, AppRow *b) {
        return a->mapTo(area->viewport(), QPoint()).y() < b->mapTo(area->viewport(), QPoint()).y();
    });
    return out;
}

// Images go under the build directory when the variable is set, otherwise under the system's
// temporary directory. mkpath also succeeds when the directory is already there; a directory that
// could not be made shows up when the first image fails to save.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(u"gallery/notifications"_s);
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

// Each test builds its own page, through open() for the built-in catalogue, openServed() for one
// fetched over HTTP, or by hand where it needs other timing or a page stack. The class has no data
// members, so the tests share only the application and its theme. Slots ending in _data supply the
// rows for the slot of the same name.
class TestAppNotificationsScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void filter_data();
    void filter();
    void tileLetter_data();
    void tileLetter();

    void searchShowsMatchingRows_data();
    void searchShowsMatchingRows();
    void activarTodasWhileSearching();
    void switchStoresAndSurvivesReopening();
    void catalogueChangeRebuildsList();
    void backPopsThePage();
    void everyControlIsNamed();
    void longListBuildsOnlyRowsInSight_data();
    void longListBuildsOnlyRowsInSight();
    void longListShowsTheFirstRowsInOrder();
    void tabWalksTheRowsAndScrollsThemIn();
    void gallery();

private:
    // Members are destroyed in reverse order, and that order matters: the window goes first and
    // takes the page with it, then the context, the service and the preferences the service points
    // to. Keep each object declared after what it uses. screen is a plain pointer owned by window.
    struct Setup {
        TempPreferences prefs;
        std::unique_ptr<NotificationService> service;
        std::unique_ptr<AppContext> context;
        std::unique_ptr<QWidget> window;
        AppNotificationsScreen *screen = nullptr;
    };
    // The window size decides how many rows fit in sight, so tests that depend on scrolling or
    // layout pass their own.
    static std::unique_ptr<Setup> open(QSize size = QSize(900, 900));

    // The page over a service whose catalogue comes from the fake service.
    struct Served {
        // Declared first so the server outlives the HTTP client and the service that talk to it;
        // the rest follows the same rule as Setup, with the window last.
        FakeService fake;
        std::unique_ptr<TavikHttp> http;
        TempPreferences prefs;
        std::unique_ptr<NotificationService> service;
        AppContext context;
        std::unique_ptr<QWidget> window;
        AppNotificationsScreen *screen = nullptr;
    };
    static std::unique_ptr<Served> openServed(const Json &catalogue, QSize size = QSize(900, 900));
};

// Returns null when the fake server cannot start, so callers check the pointer before using it. It
// also returns before the catalogue has arrived: callers must wait until rowCount() reaches the
// served size.
std::unique_ptr<TestAppNotificationsScreen::Served> TestAppNotificationsScreen::openServed(const Json &catalogue,
                                                                                           QSize size)
{
    auto s = std::make_unique<Served>();
    if (!s->fake.start())
        return nullptr;
    // Set before the service exists, so the answer is ready however early the catalogue is
    // requested.
    s->fake.setAnswer("GET", u"/api/v1/notifications/catalog"_s, CannedAnswer::json(catalogue));
    s->http = std::make_unique<TavikHttp>(ServiceConfig{s->fake.baseUrl(), u"srv.tavik.test"_s});
    s->service = std::make_unique<NotificationService>(s->http.get(), &s->prefs.prefs());
    // The context has to carry the service before the page is constructed from it.
    s->context.notifications = s->service.get();
    s->window = std::make_unique<QWidget>();
    s->window->resize(size);
    // Without margins the page fills the window exactly, so the size given to the window is the
    // size the page gets.
    auto *layout = new QVBoxLayout(s->window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    s->screen = new AppNotificationsScreen(s->context, s->window.get());
    layout->addWidget(s->screen);
    s->window->show();
    return s;
}

// With no HTTP client the service stays on the built-in catalogue, whose 27 applications the tests
// count on, and the page is ready as soon as this returns.
std::unique_ptr<TestAppNotificationsScreen::Setup> TestAppNotificationsScreen::open(QSize size)
{
    auto s = std::make_unique<Setup>();
    s->service = std::make_unique<NotificationService>(nullptr, &s->prefs.prefs());
    s->context = std::make_unique<AppContext>();
    s->context->notifications = s->service.get();
    s->window = std::make_unique<QWidget>();
    s->window->resize(size);
    auto *layout = new QVBoxLayout(s->window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    s->screen = new AppNotificationsScreen(*s->context, s->window.get());
    layout->addWidget(s->screen);
    s->window->show();
    return s;
}

void TestAppNotificationsScreen::initTestCase()
{
    // The theme is applied to the whole application once, before any test creates a widget, so
    // sizes and rendered images are those of the themed page.
    QVERIFY(applyTavikTheme(*qApp));
}

void TestAppNotificationsScreen::filter_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("apps");
    // The applications column is left empty here because filter() checks only their number, 27,
    // when nothing is searched.
    QTest::newRow("empty") << QString() << QStringList{u"comunicacion"_s, u"mail"_s, u"trabajo"_s, u"social"_s,
                                                       u"utilidades"_s, u"gaming"_s}
                           << QStringList();
    QTest::newRow("capitals") << u"WHATS"_s << QStringList{u"comunicacion"_s} << QStringList{u"whatsapp"_s};
    // Ids and category names are not searched: "apple_mail" is an id in the catalogue and "gaming"
    // a category, yet both give nothing.
    QTest::newRow("id only") << u"apple_mail"_s << QStringList() << QStringList();
    QTest::newRow("category name only") << u"gaming"_s << QStringList() << QStringList();
    // The text is matched as typed, without trimming, so the space before "zoom" must be found too
    // and nothing matches.
    QTest::newRow("leading space") << u" zoom"_s << QStringList() << QStringList();
    QTest::newRow("inner space") << u"x ("_s << QStringList{u"social"_s} << QStringList{u"x"_s};
    // Neither "x" nor "phone" contains "te" as an id, so these two match through their display
    // names. The mail category has no match and is left out instead of appearing empty.
    QTest::newRow("across categories")
        << u"te"_s << QStringList{u"comunicacion"_s, u"trabajo"_s, u"social"_s, u"utilidades"_s, u"gaming"_s}
        << QStringList{u"telegram"_s, u"teams"_s, u"x"_s, u"phone"_s, u"steam"_s};
}

void TestAppNotificationsScreen::filter()
{
    QFETCH(QString, search);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, apps);
    // The filter is called directly on the catalogue with no page involved, so a failure here
    // points at the matching and not at the widgets.
    const auto visible = AppNotificationsFilter::visible(NotificationCatalog::builtIn(), search);
    QStringList categoryIds;
    QStringList appIds;
    for (const auto &c : visible) {
        categoryIds << c.id;
        for (const auto &a : c.apps)
            appIds << a.id;
    }
    QCOMPARE(categoryIds, categories);
    if (search.isEmpty())
        QCOMPARE(appIds.size(), 27);
    else
        QCOMPARE(appIds, apps);
}

void TestAppNotificationsScreen::tileLetter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letter");
    QTest::newRow("plain") << u"whatsApp"_s << u"W"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("accent") << u"ñandú"_s << u"Ñ"_s;
    // This emoji lies outside the Basic Multilingual Plane and takes two QChars. Cutting the name
    // after its first QChar would leave half a surrogate pair, so the tile needs the whole code
    // point.
    QTest::newRow("emoji") << u"🎮 Juegos"_s << u"🎮"_s;
}

void TestAppNotificationsScreen::tileLetter()
{
    QFETCH(QString, name);
    QFETCH(QString, letter);
    QCOMPARE(AppNotificationsFilter::tileLetter(name), letter);
}

void TestAppNotificationsScreen::searchShowsMatchingRows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("categories");
    QTest::addColumn<QStringList>("rows");
    // The rows column is not compared for empty text; the test checks for all 27 rows instead.
    QTest::newRow("empty") << QString() << 6 << QStringList();
    QTest::newRow("WHATS") << u"WHATS"_s << 1 << QStringList{u"WhatsApp"_s};
    QTest::newRow("apple_mail") << u"apple_mail"_s << 0 << QStringList();
    QTest::newRow("gaming") << u"gaming"_s << 0 << QStringList();
    QTest::newRow(" zoom") << u" zoom"_s << 0 << QStringList();
}

void TestAppNotificationsScreen::searchShowsMatchingRows()
{
    QFETCH(QString, typed);
    QFETCH(int, categories);
    QFETCH(QStringList, rows);
    auto s = open();
    QCOMPARE(s->screen->rowCount(), 27);
    // Typed key by key into the real field, so the list is filtered through the same signals a
    // user sets off, including the intermediate texts "W", "WH" and so on.
    QTest::keyClicks(s->screen->searchField(), typed);
    QCOMPARE(s->screen->searchText(), typed);
    QCOMPARE(s->screen->categoryNames().size(), categories);
    if (typed.isEmpty()) {
        QCOMPARE(s->screen->rowCount(), 27);
        QCOMPARE(s->screen->categoryNames().first(), u"💬 Comunicación y Chat"_s);
    } else {
        QCOMPARE(namesOf(*s->screen), rows);
    }
    // Only the search that finds something has a heading to check: the single category left must
    // be the one that holds the match.
    if (!rows.isEmpty())
        QCOMPARE(s->screen->categoryNames(), QStringList{u"💬 Comunicación y Chat"_s});
}

void TestAppNotificationsScreen::activarTodasWhileSearching()
{
    auto s = open();
    QTest::keyClicks(s->screen->searchField(), u"WHATS"_s);
    QCOMPARE(s->screen->rowCount(), 1);
    QTest::mouseClick(s->screen->activarTodas(), Qt::LeftButton);
    // The bulk button acts on the whole catalogue and not on the search result: one row is shown,
    // yet 27 applications become active.
    QCOMPARE(s->service->activas().size(), 27);
    QCOMPARE(s->prefs.reopen()->stringList(kKey), std::optional<QStringList>(NotificationCatalog::builtIn().allIds()));
    QVERIFY(s->screen->row(0)->toggle()->isOn());
    // Everything off, by keyboard.
    s->screen->desactivarTodas()->setFocus();
    QTest::keyClick(s->screen->desactivarTodas(), Qt::Key_Space);
    // An empty list must really be stored. It is different from a missing value, which reads back
    // as an empty optional, and it is how "everything off" is told apart from "never chosen".
    QCOMPARE(s->prefs.reopen()->stringList(kKey), std::optional<QStringList>(QStringList()));
    QVERIFY(!s->screen->row(0)->toggle()->isOn());
    QCOMPARE(s->screen->rowCount(), 1);  // the search stays
}

void TestAppNotificationsScreen::switchStoresAndSurvivesReopening()
{
    auto s = open();
    // The pointers are kept so that the test can show later that switching did not replace the
    // rows.
    const QList<AppRow *> rows{s->screen->row(0), s->screen->row(1)};
    QCOMPARE(rows[0]->app().id, u"whatsapp"_s);
    QVERIFY(rows[0]->toggle()->isOn());   // a default
    QVERIFY(!rows[1]->toggle()->isOn());  // telegram
    QCOMPARE(rows[1]->toggle()->accessibleName(), u"Telegram"_s);
    QTest::mouseClick(rows[1]->toggle(), Qt::LeftButton);
    QVERIFY(rows[1]->toggle()->isOn());
    QTest::mouseClick(rows[0]->toggle(), Qt::LeftButton);
    QVERIFY(!rows[0]->toggle()->isOn());
    // Only the switches moved: the rows are the same widgets.
    QCOMPARE(s->screen->row(0), rows[0]);
    QCOMPARE(s->screen->row(1), rows[1]);
    // The defaults are whatsapp, phone and sms; removing whatsapp and adding telegram leaves these
    // three. The comparison is exact, so the stored order counts, and it differs from the
    // catalogue order the reopened page shows.
    const QStringList expected{u"phone"_s, u"sms"_s, u"telegram"_s};
    QCOMPARE(s->prefs.reopen()->stringList(kKey), std::optional<QStringList>(expected));

    // The page opened again (and the service of the next run) shows the same switches.
    auto next = s->prefs.reopen();
    // A second service over freshly read preferences stands for the next run; it shares no memory
    // with the first, so what it knows can only come from the file. next must outlive it.
    NotificationService again(nullptr, next.get());
    AppContext context;
    context.notifications = &again;
    AppNotificationsScreen page(context);
    QStringList on;
    for (int i = 0; i < page.rowCount(); ++i)
        if (page.row(i)->toggle()->isOn())
            on << page.row(i)->app().id;
    QCOMPARE(on, (QStringList{u"telegram"_s, u"phone"_s, u"sms"_s}));  // catalogue order
    QCOMPARE(page.searchText(), QString());
}

void TestAppNotificationsScreen::catalogueChangeRebuildsList()
{
    FakeService fake;
    QVERIFY(fake.start());
    // The new catalogue shares no application with the built-in one, and its only entry is marked
    // as default, so both the rebuild and the treatment of defaults can be seen.
    const Json published = {{"version", 2},
                            {"categories", Json::array({{{"id", "nuevas"},
                                                         {"name", "Nuevas"},
                                                         {"apps", Json::array({{{"id", "threads"},
                                                                                {"name", "Threads"},
                                                                                {"default", true}}})}}})}};
    CannedAnswer late = CannedAnswer::json(published);
    // The delay leaves time to type and switch on the built-in list first; the catalogue then
    // replaces it under a page already in use.
    late.delayMs = 100;
    fake.setAnswer("GET", u"/api/v1/notifications/catalog"_s, late);
    TavikHttp http(ServiceConfig{fake.baseUrl(), u"srv.tavik.test"_s});
    TempPreferences prefs;
    NotificationService service(&http, &prefs.prefs());
    AppContext context;
    context.notifications = &service;
    AppNotificationsScreen page(context);
    QTest::keyClicks(page.searchField(), u"a"_s);
    QVERIFY(page.rowCount() > 1);
    QTest::mouseClick(page.row(1)->toggle(), Qt::LeftButton);  // on before the catalogue comes
    // "Threads" contains the "a" typed earlier, so it passes the search that is still in force. A
    // name without that letter would leave the list empty.
    QTRY_COMPARE(namesOf(page), QStringList{u"Threads"_s});
    QCOMPARE(page.categoryNames(), QStringList{u"Nuevas"_s});
    QCOMPARE(page.searchText(), u"a"_s);
    QVERIFY(!page.row(0)->toggle()->isOn());  // a new application starts off
    // The three defaults plus the one switched on above. None of the four is in the new catalogue,
    // so the service must keep ids it can no longer show.
    QCOMPARE(service.activas().size(), 4);        // the choice is as the owner left it
}

void TestAppNotificationsScreen::backPopsThePage()
{
    TempPreferences prefs;
    NotificationService service(nullptr, &prefs.prefs());
    AppContext context;
    context.notifications = &service;
    PageStack stack;
    // A page underneath gives the stack something to return to: two pages before the click, one
    // after it.
    stack.push(new QWidget);
    auto *page = new AppNotificationsScreen(context);
    stack.push(page);
    QSignalSpy back(page, &AppNotificationsScreen::backRequested);
    QVERIFY(page->header()->backButton());
    QTest::mouseClick(page->header()->backButton(), Qt::LeftButton);
    QCOMPARE(back.size(), 1);
    // The test only listens to the signal and never pops the page itself, so the drop in depth
    // proves that the page and the stack are connected.
    QCOMPARE(stack.depth(), 1);
}

void TestAppNotificationsScreen::everyControlIsNamed()
{
    // What a screen reader can land on or press has a name; a glyph that does nothing is no
    // control at all.
    auto s = open();
    QStringList sinNombre;
    int campos = 0;
    // A std::function, because the lambda has to call itself through a named object. The null
    // check at its start covers both a missing root and children that offer no interface.
    std::function<void(QAccessibleInterface *)> recorrer = [&](QAccessibleInterface *i) {
        if (!i)
            return;
        const QAccessible::Role role = i->role();
        if (role == QAccessible::EditableText)
            ++campos;
        // Only these roles must have a name. Invisible controls are skipped, and a name made only
        // of spaces counts as missing.
        const bool control = role == QAccessible::Button || role == QAccessible::PushButton
            || role == QAccessible::CheckBox || role == QAccessible::EditableText;
        if (control && !i->state().invisible && i->text(QAccessible::Name).trimmed().isEmpty())
            sinNombre << QString::fromLatin1(i->object() ? i->object()->metaObject()->className() : "?")
                    + u" role "_s + QString::number(int(role));
        for (int k = 0; k < i->childCount(); ++k)
            recorrer(i->child(k));
    };
    recorrer(QAccessible::queryAccessibleInterface(s->screen));
    // Exactly one text field must be met. This also guards against an empty walk, which would find
    // no unnamed control and otherwise pass.
    QCOMPARE(campos, 1);
    QVERIFY2(sinNombre.isEmpty(), qPrintable(sinNombre.join(u", "_s)));
    QVERIFY(s->screen->searchField()->findChildren<QAbstractButton *>().isEmpty());
}

void TestAppNotificationsScreen::longListBuildsOnlyRowsInSight_data()
{
    QTest::addColumn<int>("apps");
    QTest::addColumn<int>("categories");
    // The bound on built rows is the same for 1000 and 10000 applications, which is what shows
    // that the number of widgets does not grow with the list.
    QTest::newRow("1 000 in one category") << 1000 << 1;
    QTest::newRow("10 000 in one category") << 10000 << 1;
    QTest::newRow("10 000 in 40 categories") << 10000 << 40;
}

void TestAppNotificationsScreen::longListBuildsOnlyRowsInSight()
{
    QFETCH(int, apps);
    QFETCH(int, categories);
    auto s = openServed(bigCatalogue(apps, categories));
    QVERIFY(s);
    // rowCount() counts the applications in the list, not the widgets. It moves from the built-in
    // 27 to the served size when the catalogue arrives. Calling row() over the whole list here
    // would build the very rows the test says are not built.
    QTRY_COMPARE_WITH_TIMEOUT(s->screen->rowCount(), apps, 30000);
    settle();
    // A window's worth of rows and the margin around it, whatever the length of the list.
    constexpr int kBound = 100;
    QVERIFY2(livingChildren<AppRow>(s->screen).size() <= kBound,
             qPrintable(QString::number(livingChildren<AppRow>(s->screen).size())));
    QVERIFY(livingChildren<Divider>(s->screen).size() <= kBound);
    QVERIFY(!rowsInSight(s->screen).isEmpty());

    // The scroll bar spans the whole list: at its end the last application is in sight, and
    // still only the rows near it are built.
    auto *bar = s->screen->findChild<QScrollArea *>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    // Building the rows near the end can change the height of the content and so the bar's
    // maximum. The second jump uses the updated maximum, so the view really ends at the last row.
    bar->setValue(bar->maximum());
    settle();
    const QList<AppRow *> shown = rowsInSight(s->screen);
    QVERIFY(!shown.isEmpty());
    // appAt() gives the expected application without asking for its row, so the check does not
    // itself create what it looks for.
    QCOMPARE(shown.last()->app().id, s->screen->appAt(apps - 1).id);
    QVERIFY(livingChildren<AppRow>(s->screen).size() <= kBound);
    QVERIFY(livingChildren<Divider>(s->screen).size() <= kBound);
}

void TestAppNotificationsScreen::longListShowsTheFirstRowsInOrder()
{
    auto s = openServed(bigCatalogue(10000, 40));
    QVERIFY(s);
    QTRY_COMPARE_WITH_TIMEOUT(s->screen->rowCount(), 10000, 30000);
    settle();
    QCOMPARE(s->screen->categoryNames().size(), 40);
    QCOMPARE(s->screen->categoryNames().first(), u"Categoría 0"_s);
    // New applications start off; the owner switches two on.
    s->service->toggleApp(u"app00001"_s, true);
    s->service->toggleApp(u"app00003"_s, true);
    settle();

    // What the page shows first: the first category's applications in the catalogue's order,
    // each row under the previous one with a divider between them, its switch named after the
    // application and checked as the owner's choice says.
    const QList<AppRow *> shown = rowsInSight(s->screen);
    // Guards the loop below, which would pass without checking anything if no row were in sight.
    QVERIFY(shown.size() >= 3);
    auto *viewport = s->screen->findChild<QScrollArea *>()->viewport();
    int previousBottom = -1;
    for (int i = 0; i < shown.size(); ++i) {
        AppRow *row = shown[i];
        // The visible position equals the catalogue number because the list is at its top and the
        // first category alone holds 250 applications, numbers 0 to 249.
        const QString name = u"Aplicación ñú %1"_s.arg(i);
        QCOMPARE(row->app().name, name);
        QCOMPARE(row->findChild<StyledLabel *>(u"appName"_s)->text(), name);
        // The row found by its position on screen must be the one the page returns for that index,
        // not a second widget for the same application.
        QCOMPARE(s->screen->row(i), row);
        // Rows must not be stretched to fill spare space, or their positions would no longer
        // follow from their number.
        QCOMPARE(row->height(), row->minimumHeight());
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(row->toggle());
        QVERIFY(a11y);
        QCOMPARE(a11y->text(QAccessible::Name), name);
        QVERIFY(a11y->state().checkable);
        // The state flag is a bit-field, which cannot be bound to the references QCOMPARE takes;
        // the cast makes a plain bool of it.
        QCOMPARE(bool(a11y->state().checked), i == 1 || i == 3);
        const int top = row->mapTo(viewport, QPoint()).y();
        if (i > 0)
            QCOMPARE(top, previousBottom + 1);  // the divider's line
        previousBottom = top + row->height();
    }
}

void TestAppNotificationsScreen::tabWalksTheRowsAndScrollsThemIn()
{
    // Short categories, so the walk crosses from one card into the next.
    auto s = openServed(bigCatalogue(1000, 50), QSize(700, 700));
    QVERIFY(s);
    QTRY_COMPARE_WITH_TIMEOUT(s->screen->rowCount(), 1000, 30000);
    // Without an active window focusWidget() can be null and the key presses below would have no
    // target.
    QVERIFY(QTest::qWaitForWindowActive(s->window.get()));
    settle();  // the new cards are shown and laid out
    auto *viewport = s->screen->findChild<QScrollArea *>()->viewport();
    // One switch in the first category and one in the second are turned on, so the walk also shows
    // that rows built along the way take their state from the service.
    s->service->toggleApp(u"app00002"_s, true);
    s->service->toggleApp(u"app00030"_s, true);
    s->screen->searchField()->setFocus(Qt::TabFocusReason);
    constexpr int kSteps = 45;
    // A failed check inside the lambda returns only from the lambda, so each caller must test
    // currentTestFailed() and stop, or the walk would go on from a wrong focus.
    auto checkFocus = [&](int i) {
        auto *focus = qobject_cast<TavikSwitch *>(QApplication::focusWidget());
        QVERIFY2(focus, qPrintable(u"step %1: %2"_s.arg(i).arg(QString::fromLatin1(
                                      QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                                  : "none"))));
        const QString name = u"Aplicación ñú %1"_s.arg(i);
        QCOMPARE(focus->accessibleName(), name);
        QCOMPARE(focus->isOn(), i == 2 || i == 30);
        // The whole switch must lie inside the viewport, so a row that has focus but is still
        // partly scrolled out fails.
        const QRect inView(focus->mapTo(viewport, QPoint()), focus->size());
        QVERIFY2(viewport->rect().contains(inView), qPrintable(name));
    };
    // The scroll area is a stop of its own (it scrolls by keys), then come the switches.
    auto *area = s->screen->findChild<QScrollArea *>();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), area);
    for (int i = 0; i < kSteps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        checkFocus(i);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(area->verticalScrollBar()->value() > 0);
    // After the walk down the focus is on switch 44, so the first step back lands on 43, which is
    // kSteps - 2.
    for (int i = kSteps - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        checkFocus(i);
        if (QTest::currentTestFailed())
            return;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), area);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), s->screen->searchField());
    // Walking down and back up must not pile up rows: those left behind have to be released.
    QVERIFY(livingChildren<AppRow>(s->screen).size() <= 100);
}

void TestAppNotificationsScreen::gallery()
{
    const QString dir = galleryDir();
    // Pending events run first so the image shows the latest change. A failed save marks the test
    // as failed but leaves only this lambda.
    auto save = [&](QWidget *w, const QString &name) {
        QCoreApplication::processEvents();
        QVERIFY2(w->grab().toImage().save(QDir(dir).filePath(name + u".png"_s)), qPrintable(name));
    };
    {
        auto s = open(QSize(1000, 1100));
        s->service->toggleApp(u"slack"_s, true);
        // Let the switch that moved finish sliding.
        AppRow *slack = nullptr;
        // The index is looked up with appAt(), so row() is asked for slack alone.
        for (int i = 0; i < s->screen->rowCount(); ++i)
            if (s->screen->appAt(i).id == u"slack"_s)
                slack = s->screen->row(i);
        QVERIFY(slack && slack->toggle()->isOn());
        // The switch slides to its new place over time; 1.0 is the end where it is on. Waiting for
        // it keeps a half-moved thumb out of the image.
        QTRY_COMPARE(slack->toggle()->thumbPosition(), 1.0);
        save(s->window.get(), u"notifications_wide"_s);
        QTest::keyClicks(s->screen->searchField(), u"WHATS"_s);
        save(s->window.get(), u"notifications_search"_s);
        // Key clicks add to the text already there, so without clearing the field the search would
        // become "WHATSgaming".
        s->screen->searchField()->clear();
        QTest::keyClicks(s->screen->searchField(), u"gaming"_s);
        save(s->window.get(), u"notifications_search_empty"_s);
    }
    {
        auto s = open(QSize(420, 900));
        save(s->window.get(), u"notifications_narrow"_s);
    }
}

// This test creates widgets and needs the QApplication that QTEST_MAIN sets up; a guiless main
// would not do.
QTEST_MAIN(TestAppNotificationsScreen)
#include "test_app_notifications_screen.moc"
