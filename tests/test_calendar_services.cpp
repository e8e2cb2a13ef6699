// The calendar account services: the accounts query and its answers, unlinking with a form
// body, and the phone-calendar channel with no host (not implemented) and with a host that
// answers, as tables.

#include "engine/method_channel.h"
#include "services/calendar/gcal_link_service.h"
#include "services/calendar/phone_calendar_service.h"
#include "services/http/tavik_http.h"
#include "tests/support/fake_service.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace tavik;
using namespace Qt::StringLiterals;
using tavik::testing::CannedAnswer;
using tavik::testing::FakeService;

// Exercises the calendar account service over HTTP and the phone-calendar service over an
// in-process channel, checking both what is sent and what comes back. The HTTP tests put a canned
// answer into a fake server, make one call, spin the event loop until the callback runs, then read
// the recorded request. The phone test scripts a channel handler and compares the order of the
// methods it was asked for. Callbacks write to locals captured by reference, so a test has to wait
// for its answer before it goes on.
class TestCalendarServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void accountsQuery_data();
    void accountsQuery();
    void accountsAnswers_data();
    void accountsAnswers();
    void unlink_data();
    void unlink();

    void phoneCalls_data();
    void phoneCalls();

private:
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<TavikHttp> m_http;
};

void TestCalendarServices::init()
{
    m_service = std::make_unique<FakeService>();
    // A failed start returns from init(), and Qt Test then skips the test function instead of
    // running it against a dead server.
    QVERIFY(m_service->start());
    ServiceConfig config;
    config.baseUrl = m_service->baseUrl();
    // Both addresses name the fake, so a request lands there whichever of the two the client
    // picks.
    config.serverAddress = m_service->baseUrl();
    m_http = std::make_unique<TavikHttp>(config);
}

void TestCalendarServices::cleanup()
{
    // The client goes first, so it never outlives the server it talks to.
    m_http.reset();
    m_service.reset();
}

void TestCalendarServices::accountsQuery_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("prov");
    QTest::addColumn<QByteArray>("rawQuery");
    QTest::newRow("google") << u"tavik-0a1b2c"_s << u"google"_s << QByteArray("device=tavik-0a1b2c&prov=google");
    QTest::newRow("outlook") << u"tavik-0a1b2c"_s << u"ms"_s << QByteArray("device=tavik-0a1b2c&prov=ms");
    // A null provider leaves the parameter out altogether; an empty "prov=" would fail the byte
    // comparison.
    QTest::newRow("no provider: no prov at all") << u"tavik-0a1b2c"_s << QString() << QByteArray("device=tavik-0a1b2c");
    // Values are percent-encoded as one component: nothing can add a parameter.
    QTest::newRow("encoded") << u"a&prov=x y"_s << u"g/o?#"_s
                             << QByteArray("device=a%26prov%3Dx%20y&prov=g%2Fo%3F%23");
}

void TestCalendarServices::accountsQuery()
{
    QFETCH(QString, device);
    QFETCH(QString, prov);
    QFETCH(QByteArray, rawQuery);
    m_service->setJson("GET", u"/gcal/accounts"_s, {{"accounts", nlohmann::ordered_json::array()}});
    bool done = false;
    // The service is a temporary that dies at the end of this statement, so an answer that comes
    // later has to arrive without it.
    GCalLinkService(m_http.get()).accounts(device, prov, this, [&](const QStringList &) { done = true; });
    QTRY_VERIFY(done);
    const auto sent = m_service->requestsTo(u"/gcal/accounts"_s);
    // Exactly one request: a repeated query would fail here.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("GET"));
    // The raw text pins the encoding and the parameter order; the decoded value below shows that
    // the server reads back the device it was given.
    QCOMPARE(sent[0].rawQuery, rawQuery);
    QCOMPARE(sent[0].queryValue(u"device"_s), device);
}

void TestCalendarServices::accountsAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("expected");
    // The order is the one in the answer, not alphabetical: b stays ahead of a.
    QTest::newRow("two, in order") << QByteArray(R"({"accounts":["b@x.com","a@x.com"]})") << 200
                                   << QStringList{u"b@x.com"_s, u"a@x.com"_s};
    // Entries are judged one by one: 5 and null are dropped and the text beside them survives.
    QTest::newRow("text, number, null") << QByteArray(R"({"accounts":["a@x.com",5,null]})") << 200
                                        << QStringList{u"a@x.com"_s};
    QTest::newRow("no accounts key") << QByteArray(R"({"ok":true})") << 200 << QStringList{};
    // The body would be good with a 200, so the status alone empties the list.
    QTest::newRow("401") << QByteArray(R"({"accounts":["a@x.com"]})") << 401 << QStringList{};
    // A bare text is not taken as a list of one.
    QTest::newRow("accounts not a list") << QByteArray(R"({"accounts":"a@x.com"})") << 200 << QStringList{};
    QTest::newRow("not JSON") << QByteArray("<html>") << 200 << QStringList{};
    QTest::newRow("a list, not an object") << QByteArray(R"(["a@x.com"])") << 200 << QStringList{};
}

void TestCalendarServices::accountsAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QStringList, expected);
    m_service->setAnswer("GET", u"/gcal/accounts"_s, CannedAnswer::text(body, status));
    // An empty list is a valid answer, so the optional is what tells "answered with nothing" from
    // "not answered yet".
    std::optional<QStringList> got;
    GCalLinkService(m_http.get()).accounts(u"tavik-0a1b2c"_s, u"google"_s, this,
                                           [&](const QStringList &l) { got = l; });
    QTRY_VERIFY(got.has_value());
    QCOMPARE(*got, expected);
}

void TestCalendarServices::unlink_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<bool>("expected");
    QTest::newRow("200") << 200 << false << true;
    // Success means 200 here, not the whole 2xx range: 204 counts as a failure.
    QTest::newRow("204") << 204 << false << false;
    QTest::newRow("500") << 500 << false << false;
    // The 0 is a filler; with dropped set, the status is never used.
    QTest::newRow("dropped") << 0 << true << false;
}

void TestCalendarServices::unlink()
{
    QFETCH(int, status);
    QFETCH(bool, dropped);
    QFETCH(bool, expected);
    // The body is not JSON, so the 200 row passes on its status and not on what the text says.
    m_service->setAnswer("POST", u"/gcal/unlink"_s,
                         dropped ? CannedAnswer::dropped() : CannedAnswer::text("ignored", status));
    std::optional<bool> got;
    GCalLinkService(m_http.get()).unlinkAccount(u"tavik-0a1b2c"_s, u"a+b@x.com"_s, this,
                                                [&](bool ok) { got = ok; });
    QTRY_VERIFY(got.has_value());
    QCOMPARE(*got, expected);
    const auto sent = m_service->requestsTo(u"/gcal/unlink"_s);
    // Guards sent[0]. The number of requests is left open here, unlike in accountsQuery.
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent[0].method, QByteArray("POST"));
    // A prefix match, so a charset after the type is accepted.
    QVERIFY(sent[0].header("content-type").startsWith("application/x-www-form-urlencoded"));
    // "+" travels encoded, so the service reads the address intact.
    QCOMPARE(sent[0].body, QByteArray("device=tavik-0a1b2c&email=a%2Bb%40x.com"));
}

// The phone host: what each method answers ("absent" = no handler; "error"; "true"; "false";
// or "list" for the calendars). "calls" is the methods called, in order.
void TestCalendarServices::phoneCalls_data()
{
    QTest::addColumn<bool>("served");
    QTest::addColumn<QVariant>("has");
    QTest::addColumn<QVariant>("request");
    QTest::addColumn<QVariant>("calendars");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("calls");

    // Four entries, three of them maps. The 7 is dropped, while the map without a name is kept and
    // shows up as "?" in the expected names.
    const QVariantList three{QVariantMap{{u"name"_s, u"Casa"_s}}, QVariantMap{{u"id"_s, 2}}, 7,
                             QVariantMap{{u"name"_s, u"Trabajo"_s}}};
    // The two calls made by one refused attempt. Refused rows expect the pair twice, once from
    // ensurePermissions and once from listCalendars, which checks permission again by itself.
    const QStringList noHost{u"hasPermissions"_s, u"requestPermissions"_s};
    QTest::newRow("desktop: nobody serves the channel") << false << QVariant() << QVariant() << QVariant() << false
                                                        << QStringList{} << QStringList{};
    // A true from hasPermissions skips the request. The first call belongs to ensurePermissions,
    // the other two to listCalendars.
    QTest::newRow("already allowed") << true << QVariant(true) << QVariant() << QVariant(three) << true
                                     << QStringList{u"Casa"_s, u"?"_s, u"Trabajo"_s}
                                     << QStringList{u"hasPermissions"_s, u"hasPermissions"_s, u"retrieveCalendars"_s};
    // The handler keeps no state, so hasPermissions still says false after the grant and
    // listCalendars asks again. The calendars value is unset, which reads as an empty list.
    QTest::newRow("asked and allowed") << true << QVariant(false) << QVariant(true) << QVariant() << true
                                       << QStringList{}
                                       << QStringList{u"hasPermissions"_s, u"requestPermissions"_s,
                                                      u"hasPermissions"_s, u"requestPermissions"_s,
                                                      u"retrieveCalendars"_s};
    // The host has calendars to give, so the empty result comes from the refusal and not from a
    // lack of data.
    QTest::newRow("asked and refused: never retrieves") << true << QVariant(false) << QVariant(false) << QVariant(three)
                                                       << false << QStringList{} << (noHost + noHost);
    // An error from hasPermissions counts as "not allowed yet" and still leads to the request.
    QTest::newRow("has answers an error") << true << QVariant(u"error"_s) << QVariant(false) << QVariant() << false
                                          << QStringList{} << (noHost + noHost);
    // QVariant would convert both texts to true, so this row fails if the service uses toBool()
    // without checking the type.
    QTest::newRow("has answers a text, not a bool") << true << QVariant(u"true"_s) << QVariant(u"yes"_s)
                                                    << QVariant() << false << QStringList{} << (noHost + noHost);
    // The permission stands although the list comes back empty: a failed retrieval does not undo
    // the grant.
    QTest::newRow("retrieve fails") << true << QVariant(true) << QVariant() << QVariant(u"error"_s) << true
                                    << QStringList{}
                                    << QStringList{u"hasPermissions"_s, u"hasPermissions"_s, u"retrieveCalendars"_s};
}

void TestCalendarServices::phoneCalls()
{
    QFETCH(bool, served);
    QFETCH(QVariant, has);
    QFETCH(QVariant, request);
    QFETCH(QVariant, calendars);
    QFETCH(bool, granted);
    QFETCH(QStringList, names);
    QFETCH(QStringList, calls);

    engine::ChannelRegistry registry;
    QStringList called;
    if (served) {
        registry.setHandler(u"tavik.calendar"_s, [&](const QString &method, const QVariant &args,
                                                      engine::ReplyCallback reply) {
            called.append(method);
            // Inside the lambda a failure returns without replying, so the wait further down would
            // time out as well.
            QVERIFY(!args.isValid() || args.isNull());
            // Other method names fall through to the calendars value; the comparison of calls at
            // the end is what catches a wrong name.
            const QVariant v = method == QLatin1String("hasPermissions")       ? has
                               : method == QLatin1String("requestPermissions") ? request
                                                                               : calendars;
            // The text "error" is a marker for an error reply, so a row cannot use it as a plain
            // value.
            if (v == QVariant(u"error"_s))
                reply(engine::MethodReply::error(u"E"_s, u"boom"_s));
            else
                reply(engine::MethodReply::success(v));
        });
    }
    PhoneCalendarService service(&registry);
    std::optional<bool> ok;
    service.ensurePermissions(this, [&](bool g) { ok = g; });
    // The first answer is awaited before listing starts; overlapping calls could interleave in the
    // recorded order.
    QTRY_VERIFY(ok.has_value());
    QCOMPARE(*ok, granted);
    std::optional<QList<QVariantMap>> list;
    service.listCalendars(this, [&](const QList<QVariantMap> &l) { list = l; });
    QTRY_VERIFY(list.has_value());
    QStringList got;
    for (const QVariantMap &m : *list)
        got.append(m.value(u"name"_s, u"?"_s).toString());
    QCOMPARE(got, names);
    QCOMPARE(called, calls);
    // Holds for the whole table: calendars are never retrieved unless permission was granted.
    QVERIFY(!called.contains(u"retrieveCalendars"_s) || granted);

    // Without any registry: no permission and no calendars, on a later turn.
    PhoneCalendarService none(nullptr);
    std::optional<bool> noneOk;
    none.ensurePermissions(this, [&](bool g) { noneOk = g; });
    // Checked before the event loop turns, so a callback run from inside the call fails here.
    QVERIFY(!noneOk.has_value());
    QTRY_VERIFY(noneOk.has_value());
    QCOMPARE(*noneOk, false);
}

QTEST_GUILESS_MAIN(TestCalendarServices)
#include "test_calendar_services.moc"
