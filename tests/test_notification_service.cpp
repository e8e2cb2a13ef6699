// The catalogue of phone applications and the owner's choice of which may notify: the strict
// reader, the stored choice across runs, and the one catalogue request to the fake service.

#include "models/notification_catalog.h"
#include "services/http/tavik_http.h"
#include "services/notifications/notification_service.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_tokens.h"
#include "tests/support/temp_preferences.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;
using tavik::AppNotificationItem;
using tavik::Json;
using tavik::NotificationCatalog;
using tavik::NotificationService;
using tavik::NotificationServiceTiming;
using tavik::ReadError;
using tavik::ServiceConfig;
using tavik::TavikHttp;
using tavik::testing::CannedAnswer;
using tavik::testing::FakeService;
using tavik::testing::FakeTokens;
using tavik::testing::LogCapture;
using tavik::testing::TempPreferences;

namespace {

// Checks the catalogue reader and the stored list of enabled ids against built-in data,
// hand-written JSON and a fake HTTP service. The reader tests call NotificationCatalog directly.
// The choice tests give NotificationService a null client and temporary preferences, then read the
// result back through a reopened store. The request tests start the fake service and set its
// answer before they construct NotificationService, because construction alone starts the fetch.
// Tests that use preferences or a fake service build their own, so no choice carries over from one
// to the next.
const QString kKey = QStringLiteral("notif_enabled_apps");
const QString kCatalog = QStringLiteral("/api/v1/notifications/catalog");
// The order counts, because QStringList equality compares position by position. The same list
// serves as what the built-in catalogue marks as on and as what a first run must store.
const QStringList kDefaults{QStringLiteral("whatsapp"), QStringLiteral("phone"), QStringLiteral("sms")};

// A published catalogue of one category with one application that is on by default.
const Json kPublished = {{"version", 2},
                         {"categories",
                          Json::array({{{"id", "nuevas"},
                                        {"name", "Nuevas"},
                                        {"apps", Json::array({{{"id", "threads"},
                                                               {"name", "Threads"},
                                                               {"default", true}}})}}})}};

// What the next run of the app reads under the key (nothing when the key is missing).
std::optional<QStringList> storedAfterReopen(TempPreferences &prefs)
{
    // Reading through a second preferences object shows what was really stored, not just what the
    // service holds in memory. An empty optional and an optional holding an empty list compare
    // unequal, so the tests can tell "never stored" from "stored as nothing".
    auto next = prefs.reopen();
    return next->stringList(kKey);
}

}  // namespace

// A slot ending in _data fills a table, and Qt Test then runs the slot of the same name once per
// row.
class TestNotificationService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builtInCatalogue();
    void reader_data();
    void reader();
    void readerRejects_data();
    void readerRejects();

    void firstRunStoresDefaults();
    void storedEmptyListStaysEmpty();
    void storedListKeepsOrderWithoutRepeats();
    void setAllStoresEveryIdInOrder();
    void foreignIdSurvivesToggleButNotSetAll_data();
    void foreignIdSurvivesToggleButNotSetAll();

    void rejectedCatalogueKeepsBuiltIn_data();
    void rejectedCatalogueKeepsBuiltIn();
    void servedCatalogueReplacesListKeepsChoice();
    void requestCarriesNoTokenAndNoDevice();

private:
    // The caller owns the client while NotificationService gets only a raw pointer. Tests
    // therefore declare the client before the service, so that it is destroyed after it.
    std::unique_ptr<TavikHttp> httpFor(const FakeService &service)
    {
        return std::make_unique<TavikHttp>(ServiceConfig{service.baseUrl(), QStringLiteral("srv.tavik.test")});
    }
};

void TestNotificationService::builtInCatalogue()
{
    const NotificationCatalog c = NotificationCatalog::builtIn();
    QCOMPARE(c.version, 1);
    QCOMPARE(c.categories.size(), 6);
    // Counts applications over the six categories together, not the categories themselves.
    QCOMPARE(c.appCount(), 27);
    QStringList categoryIds;
    for (const auto &category : c.categories)
        categoryIds << category.id;
    // Category order is part of the contract here: swapping two entries fails the comparison even
    // if the set of ids is the same.
    QCOMPARE(categoryIds, (QStringList{u"comunicacion"_s, u"mail"_s, u"trabajo"_s, u"social"_s, u"utilidades"_s, u"gaming"_s}));
    QCOMPARE(c.categories[0].name, QStringLiteral("💬 Comunicación y Chat"));
    QCOMPARE(c.categories[4].name, QStringLiteral("⚙️ Utilidades y Sistema"));
    // The defaults come out in catalogue order, so this also pins where the three sit relative to
    // one another.
    QCOMPARE(c.defaultEnabledIds(), kDefaults);
    const QStringList all = c.allIds();
    QCOMPARE(all.size(), 27);
    // Checking both ends as well as the size catches a reordered list that still has 27 entries.
    QCOMPARE(all.first(), QStringLiteral("whatsapp"));
    QCOMPARE(all.last(), QStringLiteral("twitch"));
    // An empty cell of the table is the empty text.
    const AppNotificationItem appleMail = c.categories[1].apps[2];
    QCOMPARE(appleMail.id, QStringLiteral("apple_mail"));
    // QString equality treats a null and an empty text as the same, so this accepts either form.
    QCOMPARE(appleMail.android, QString());
    QCOMPARE(appleMail.ios, QStringLiteral("com.apple.mobilemail"));
    QCOMPARE(c.categories[2].apps[1].name, QStringLiteral("Jira / Atlassian"));
}

// Rows the reader must accept. The values streamed into a row must have exactly the column's type,
// hence the qint64(1) casts beside a qint64 column.
void TestNotificationService::reader_data()
{
    QTest::addColumn<Json>("document");
    QTest::addColumn<qint64>("version");
    QTest::addColumn<int>("apps");
    QTest::addColumn<QStringList>("defaults");
    // With no version given the reader answers 1, the same number the built-in catalogue carries.
    QTest::newRow("empty object") << Json::object() << qint64(1) << 0 << QStringList();
    // A null "apps" leaves its category without applications instead of being refused as a wrong
    // type.
    QTest::newRow("nulls count as missing")
        << Json{{"version", nullptr},
                {"categories", Json::array({{{"id", nullptr}, {"name", nullptr}, {"apps", nullptr}}})}}
        << qint64(1) << 0 << QStringList();
    // Both applications are counted, but only "b" says it is on, so the defaults hold one id out
    // of two.
    QTest::newRow("no default is off")
        << Json{{"version", 3},
                {"categories", Json::array({{{"apps", Json::array({{{"id", "a"}}, {{"id", "b"}, {"default", true}}})}}})}}
        << qint64(3) << 2 << QStringList{u"b"_s};
    // A fractional version is cut, not rounded: 4.9 becomes 4.
    QTest::newRow("unknown keys ignored, version truncated")
        << Json{{"version", 4.9}, {"extra", "x"}, {"categories", Json::array({{{"x", 1}, {"apps", Json::array()}}})}}
        << qint64(4) << 0 << QStringList();
    // The same id in two categories counts twice in appCount() but appears once in
    // defaultEnabledIds().
    QTest::newRow("repeated default id once")
        << Json{{"categories", Json::array({{{"apps", Json::array({{{"id", "a"}, {"default", true}}})}},
                                            {{"apps", Json::array({{{"id", "a"}, {"default", true}}})}}})}}
        << qint64(1) << 2 << QStringList{u"a"_s};
}

void TestNotificationService::reader()
{
    QFETCH(Json, document);
    QFETCH(qint64, version);
    QFETCH(int, apps);
    QFETCH(QStringList, defaults);
    const NotificationCatalog c = NotificationCatalog::fromJson(document);
    QCOMPARE(c.version, version);
    QCOMPARE(c.appCount(), apps);
    QCOMPARE(c.defaultEnabledIds(), defaults);
}

// Rows the reader must refuse. Together with the accepted rows they draw the line: a missing or
// null value falls back to a default, while a value of the wrong type rejects the whole document.
void TestNotificationService::readerRejects_data()
{
    QTest::addColumn<Json>("document");
    QTest::newRow("category is a text") << Json{{"categories", Json::array({"texto"})}};
    // The text "true" is not converted to a boolean, although its meaning would be clear to a
    // reader.
    QTest::newRow("default as text") << Json{
        {"categories", Json::array({{{"apps", Json::array({{{"id", "a"}, {"default", "true"}}})}}})}};
    // Numbers get the same treatment: the text "1" is refused where the number 4.9 is accepted.
    QTest::newRow("version as text") << Json{{"version", "1"}};
    // An empty object is refused where a list is expected, even though it has nothing in it to
    // read.
    QTest::newRow("categories an object") << Json{{"categories", Json::object()}};
    QTest::newRow("app is a number") << Json{{"categories", Json::array({{{"apps", Json::array({7})}}})}};
    QTest::newRow("name a number") << Json{
        {"categories", Json::array({{{"apps", Json::array({{{"id", "a"}, {"name", 5}}})}}})}};
    // The top level must be an object. An empty one is accepted by the other table, an empty list
    // is not.
    QTest::newRow("not an object") << Json::array();
}

void TestNotificationService::readerRejects()
{
    QFETCH(Json, document);
    // Passes only if a ReadError is thrown; a normal return or an exception of an unrelated type
    // fails the row.
    QVERIFY_THROWS_EXCEPTION(ReadError, NotificationCatalog::fromJson(document));
}

void TestNotificationService::firstRunStoresDefaults()
{
    TempPreferences prefs;
    // The null client leaves the service with the built-in catalogue and the preferences alone, so
    // the defaults seen here cannot come from a request.
    NotificationService s(nullptr, &prefs.prefs());
    QCOMPARE(s.activas(), kDefaults);
    // The defaults are written at construction, without the owner touching anything.
    QCOMPARE(storedAfterReopen(prefs), std::optional<QStringList>(kDefaults));
}

// An owner who switched everything off must not get the defaults back at the next start. That
// depends on telling a stored empty list from a missing key.
void TestNotificationService::storedEmptyListStaysEmpty()
{
    TempPreferences prefs;
    prefs->setStringList(kKey, {});
    auto reopened = prefs.reopen();  // as the next run reads it
    // Confirms that the store keeps an empty list as a present key. If it dropped the key, the
    // service would see a first run and the checks below would fail for a reason outside it.
    QVERIFY(reopened->contains(kKey));
    NotificationService s(nullptr, reopened.get());
    QCOMPARE(s.activas(), QStringList());
    QVERIFY(!s.isOn(QStringLiteral("whatsapp")));
    QCOMPARE(storedAfterReopen(prefs), std::optional<QStringList>(QStringList()));
}

void TestNotificationService::storedListKeepsOrderWithoutRepeats()
{
    TempPreferences prefs;
    prefs->setStringList(kKey, {u"sms"_s, u"telegram"_s, u"sms"_s, u"foo"_s});
    NotificationService s(nullptr, &prefs.prefs());
    // The second "sms" is dropped and the first keeps its place. "telegram" is in no default list
    // and "foo" in no catalogue, yet both stay.
    QCOMPARE(s.activas(), (QStringList{u"sms"_s, u"telegram"_s, u"foo"_s}));
    // Switching off an id that is not on changes nothing but still stores the whole set.
    QSignalSpy changed(&s, &NotificationService::changed);
    s.toggleApp(QStringLiteral("discord"), false);
    // The signal is sent even though the set did not change, so listeners cannot take it as proof
    // of a difference.
    QCOMPARE(changed.size(), 1);
    s.toggleApp(QStringLiteral("sms"), true);  // already on: stays where it was
    QCOMPARE(storedAfterReopen(prefs), std::optional<QStringList>(QStringList{u"sms"_s, u"telegram"_s, u"foo"_s}));
    s.toggleApp(QStringLiteral("sms"), false);
    s.toggleApp(QStringLiteral("whatsapp"), true);
    // Switching on appends at the end: [sms, telegram, foo] loses sms, then gains whatsapp after
    // foo.
    QCOMPARE(storedAfterReopen(prefs), std::optional<QStringList>(QStringList{u"telegram"_s, u"foo"_s, u"whatsapp"_s}));
}

void TestNotificationService::setAllStoresEveryIdInOrder()
{
    TempPreferences prefs;
    NotificationService s(nullptr, &prefs.prefs());
    QSignalSpy changed(&s, &NotificationService::changed);
    s.setAll(true);
    // One signal covers the whole switch, not one for each of the 27 ids.
    QCOMPARE(changed.size(), 1);
    const QStringList all = NotificationCatalog::builtIn().allIds();
    QCOMPARE(all.size(), 27);
    QCOMPARE(s.activas(), all);
    QCOMPARE(storedAfterReopen(prefs), std::optional<QStringList>(all));
    s.setAll(false);
    QCOMPARE(s.activas(), QStringList());
    // Switching everything off stores an empty list and keeps the key, which is the state that
    // storedEmptyListStaysEmpty() starts from.
    QCOMPARE(storedAfterReopen(prefs), std::optional<QStringList>(QStringList()));
}

void TestNotificationService::foreignIdSurvivesToggleButNotSetAll_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("setAll(true)") << true;
    QTest::newRow("setAll(false)") << false;
}

// An id the catalogue does not know survives single toggles, because they edit the existing list.
// setAll() replaces that list, so the id goes in both directions.
void TestNotificationService::foreignIdSurvivesToggleButNotSetAll()
{
    QFETCH(bool, on);
    TempPreferences prefs;
    prefs->setStringList(kKey, {u"foo"_s});
    NotificationService s(nullptr, &prefs.prefs());
    s.toggleApp(QStringLiteral("telegram"), true);
    QCOMPARE(storedAfterReopen(prefs), std::optional<QStringList>(QStringList{u"foo"_s, u"telegram"_s}));
    s.setAll(on);
    QVERIFY(!s.isOn(QStringLiteral("foo")));
    const auto stored = storedAfterReopen(prefs);
    // Stops here if the key is missing, because the next lines dereference the optional.
    QVERIFY(stored);
    QVERIFY(!stored->contains(QStringLiteral("foo")));
    // With true the list is exactly the 27 built-in ids, so "foo" was replaced and not merely
    // joined by them.
    QCOMPARE(stored->size(), on ? 27 : 0);
}

// Three kinds of failure: a body the reader refuses, an error status, and a connection that gives
// no answer.
void TestNotificationService::rejectedCatalogueKeepsBuiltIn_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::newRow("category is a text") << CannedAnswer::json({{"categories", Json::array({"texto"})}});
    QTest::newRow("default as text") << CannedAnswer::json(
        {{"categories", Json::array({{{"apps", Json::array({{{"id", "a"}, {"default", "true"}}})}}})}});
    QTest::newRow("version as text") << CannedAnswer::json({{"version", "1"}});
    QTest::newRow("a list, not an object") << CannedAnswer::text("[]");
    QTest::newRow("not JSON") << CannedAnswer::text("<html>");
    // The body is a valid catalogue, so only the status can be the reason for refusing it.
    QTest::newRow("status 500") << CannedAnswer::json(kPublished, 500);
    QTest::newRow("status 404") << CannedAnswer::json(kPublished, 404);
    QTest::newRow("dropped") << CannedAnswer::dropped();
    // Nothing ever arrives in this row, so only the service's own time bound ends the request.
    QTest::newRow("silent service") << CannedAnswer::silence();
}

void TestNotificationService::rejectedCatalogueKeepsBuiltIn()
{
    QFETCH(CannedAnswer, answer);
    FakeService service;
    QVERIFY(service.start());
    service.setAnswer("GET", kCatalog, answer);
    auto http = httpFor(service);
    TempPreferences prefs;
    LogCapture log;
    // The spy has to be attached before the service is constructed, since the request starts
    // there.
    QSignalSpy ended(http->network(), &QNetworkAccessManager::finished);
    // A bound of 150 ms keeps the silent row short and well inside the five seconds waited below.
    NotificationService s(http.get(), &prefs.prefs(), NotificationServiceTiming{150ms});
    QSignalSpy changed(&s, &NotificationService::changed);
    // The reply has ended (answered, failed or cut at the bound) and the service has handled it.
    QVERIFY(ended.wait(5000));
    // A failed fetch is invisible to listeners: no signal, the same catalogue, the same choice
    // and, as checked last, no log line.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(s.catalogo(), NotificationCatalog::builtIn());
    QCOMPARE(s.activas(), kDefaults);
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join(u'\n')));
}

void TestNotificationService::servedCatalogueReplacesListKeepsChoice()
{
    FakeService service;
    QVERIFY(service.start());
    CannedAnswer late = CannedAnswer::json(kPublished);
    // The delay holds the answer back so that the toggle below clearly falls between the request
    // and its reply.
    late.delayMs = 150;
    service.setAnswer("GET", kCatalog, late);
    auto http = httpFor(service);
    TempPreferences prefs;
    NotificationService s(http.get(), &prefs.prefs());
    QSignalSpy changed(&s, &NotificationService::changed);
    // The owner switches one on before the catalogue arrives.
    s.toggleApp(QStringLiteral("telegram"), true);
    QTRY_COMPARE(s.catalogo().version, 2);
    // One signal for the toggle and one for the new catalogue.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(s.catalogo().categories.size(), 1);
    QCOMPARE(s.catalogo().allIds(), QStringList{u"threads"_s});
    // Ids the new catalogue lacks stay on; its own default does not switch "threads" on.
    const QStringList expected{u"whatsapp"_s, u"phone"_s, u"sms"_s, u"telegram"_s};
    QCOMPARE(s.activas(), expected);
    QVERIFY(!s.isOn(QStringLiteral("threads")));
    QCOMPARE(storedAfterReopen(prefs), std::optional<QStringList>(expected));
    // From now on "all" means the published catalogue's applications.
    s.setAll(true);
    // The four ids kept until now are gone, as setAll() builds its list from the current catalogue
    // only.
    QCOMPARE(s.activas(), QStringList{u"threads"_s});
}

void TestNotificationService::requestCarriesNoTokenAndNoDevice()
{
    FakeService service;
    QVERIFY(service.start());
    service.setJson("GET", kCatalog, kPublished);
    auto http = httpFor(service);
    FakeTokens tokens(QStringLiteral("tok-robot"));
    http->setTokenSource(&tokens);
    // Without this check a missing Authorization header would prove nothing, as there might have
    // been no token to send.
    QVERIFY(!http->conLlave(http->endpoint(kCatalog)).isEmpty());  // a token is stored
    TempPreferences prefs;
    // Stored for the same reason as the token: a device id is available, so its absence from the
    // request means something.
    prefs->setString(QStringLiteral("robotDeviceId"), QStringLiteral("D9B4"));
    NotificationService s(http.get(), &prefs.prefs());
    QTRY_COMPARE(s.catalogo().version, 2);
    const auto sent = service.requestsTo(kCatalog);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("GET"));
    QVERIFY(!sent[0].hasHeader("Authorization"));
    QCOMPARE(sent[0].rawQuery, QByteArray());
    QVERIFY(sent[0].body.isEmpty());
    // Counts requests to every path, so a second call elsewhere would fail here too.
    QCOMPARE(service.requests().size(), 1);
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestNotificationService)
#include "test_notification_service.moc"
