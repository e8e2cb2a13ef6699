/*
 * Checks how calendar events and recommendations get from the service's JSON into the controller.
 * The first tests call CalendarEvent::listFromAgenda directly, on parsed values and on raw text,
 * and pin down defaults, order, dropped entries, made-up ids and the errors thrown. The later ones
 * set an answer on the fake service, call a fetch of the paired controller and spin the event loop
 * until its callback sets `done`; only then do they look at the lists, the `changed` signals, the
 * requests sent and the log.
 */
#include "models/calendar_event.h"
#include "services/controller/tavik_controller.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"
#include "utils/clock.h"
#include "utils/json.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <optional>

using tavik::CalendarEvent;
using tavik::CalSource;
using tavik::Json;
using tavik::testing::CannedAnswer;
using tavik::testing::LogCapture;
using tavik::testing::pairedController;

namespace {

// Wraps the events in the object the service answers with. `nowMicros` stands in for the clock and
// matters only to events without an id, so most tests leave the default.
QList<CalendarEvent> agenda(const Json &events, qint64 nowMicros = 1000)
{
    return CalendarEvent::listFromAgenda(Json{{"events", events}}, nowMicros);
}

QStringList idsOf(const QList<CalendarEvent> &events)
{
    QStringList out;
    for (const auto &e : events)
        out.append(e.id);
    return out;
}

// A whole second, so the small offsets the tests add (+1, +2.9, +5) stay visible in the results.
const qint64 kStart = 1700000000000;  // epoch ms

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in `_data` is not a test of its own: it
// fills the table for the slot of the same name, which then runs once per row.
class TestAgenda : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sourceText();
    void readingEvents();
    void ownEventsDropped();
    void idsFromServiceOrClock();
    void madeUpIdsNeverEqualAGivenOne();
    void wrongTypeFails_data();
    void wrongTypeFails();
    void textReadsAsValues_data();
    void textReadsAsValues();

    void fetchReplacesSorted();
    void equalAnswerKeepsTheHeldList_data();
    void equalAnswerKeepsTheHeldList();
    void fetchFailureKeepsEvents_data();
    void fetchFailureKeepsEvents();
    void fetchRecos();
    void fetchRecosFailure_data();
    void fetchRecosFailure();
    void withoutDeviceId();
};

void TestAgenda::sourceText()
{
    QCOMPARE(tavik::toString(CalSource::google), QStringLiteral("CalSource.google"));
    QCOMPARE(tavik::toString(CalSource::apple), QStringLiteral("CalSource.apple"));
    QCOMPARE(tavik::toString(CalSource::phone), QStringLiteral("CalSource.phone"));
    QCOMPARE(tavik::toString(CalSource::local), QStringLiteral("CalSource.local"));
    QCOMPARE(tavik::toString(CalSource::outlook), QStringLiteral("CalSource.outlook"));
}

void TestAgenda::readingEvents()
{
    // The starts ascend by about a millisecond, so the sorted result keeps this order and can be
    // checked by index. Each entry tests other defaults: a numeric id, a missing or null title, an
    // end that is missing, equal to the start or before it.
    const QList<CalendarEvent> list = agenda(Json::array({
        {{"id", "full"}, {"title", "Reunión"}, {"startMs", kStart}, {"endMs", kStart + 3600000}, {"allDay", true},
         {"prov", "ms"}},
        {{"id", 42}, {"startMs", kStart + 1}, {"endMs", kStart + 1}},                  // end = start
        {{"id", "noend"}, {"startMs", kStart + 2.9}, {"allDay", 1}, {"prov", "google"}},  // truncated, 1 is not true
        {{"id", "back"}, {"title", nullptr}, {"startMs", kStart + 3}, {"endMs", kStart}, {"prov", "apple"}},
    }));
    QCOMPARE(list.size(), 4);

    const CalendarEvent &full = list[0];
    QCOMPARE(full.id, QStringLiteral("full"));
    QCOMPARE(full.title, QStringLiteral("Reunión"));
    QCOMPARE(full.start, QDateTime::fromMSecsSinceEpoch(kStart));
    // QDateTime equality compares instants only, so the local time spec needs a check of its own.
    QCOMPARE(full.start.timeSpec(), Qt::LocalTime);
    QVERIFY(full.end.has_value());
    QCOMPARE(*full.end, QDateTime::fromMSecsSinceEpoch(kStart + 3600000));
    QVERIFY(full.allDay);
    QCOMPARE(tavik::toString(full.source), tavik::toString(CalSource::outlook));

    QCOMPARE(list[1].id, QStringLiteral("42"));
    QCOMPARE(list[1].title, QStringLiteral("Evento"));
    // An end counts only when it is later than the start: the equal end here and the earlier one
    // of "back" both read as no end, and neither is an error.
    QVERIFY(!list[1].end.has_value());
    QCOMPARE(tavik::toString(list[1].source), tavik::toString(CalSource::google));

    // Fractions of a millisecond are cut off, not rounded: kStart + 2.9 becomes kStart + 2.
    QCOMPARE(list[2].start.toMSecsSinceEpoch(), kStart + 2);
    QVERIFY(!list[2].end.has_value());
    QVERIFY(!list[2].allDay);
    QCOMPARE(tavik::toString(list[2].source), tavik::toString(CalSource::google));

    QCOMPARE(list[3].title, QStringLiteral("Evento"));
    QVERIFY(!list[3].end.has_value());
    QCOMPARE(tavik::toString(list[3].source), tavik::toString(CalSource::google));  // only "ms" is outlook

    // Missing start reads as the epoch; sorted first.
    const QList<CalendarEvent> epoch = agenda(Json::array({{{"id", "x"}, {"startMs", kStart}}, {{"id", "e"}}}));
    // "e" has no startMs and reads as 0, so it comes before "x" although it was sent after it.
    QCOMPARE(idsOf(epoch), (QStringList{QStringLiteral("e"), QStringLiteral("x")}));
    QCOMPARE(epoch[0].start.toMSecsSinceEpoch(), qint64(0));
}

void TestAgenda::ownEventsDropped()
{
    // Two kinds of entry are skipped without failing the list: objects whose prov is "tavik", and
    // whatever is not an object (number, text, null, array). Of the six entries only "linked" is
    // left.
    const QList<CalendarEvent> list = agenda(Json::array({
        {{"id", "own"}, {"prov", "tavik"}, {"startMs", kStart}},
        7,
        "texto",
        nullptr,
        Json::array(),
        {{"id", "linked"}, {"prov", "ms"}, {"startMs", kStart}},
    }));
    QCOMPARE(idsOf(list), QStringList{QStringLiteral("linked")});
    QCOMPARE(tavik::toString(list[0].source), tavik::toString(CalSource::outlook));
}

void TestAgenda::idsFromServiceOrClock()
{
    // The service's ids are kept as sent, repeated ones too; events without one get the time in
    // microseconds, then the following numbers.
    const QList<CalendarEvent> list = agenda(Json::array({
                                                 {{"id", "a"}, {"startMs", 1}},
                                                 {{"startMs", 2}},
                                                 {{"id", "a"}, {"startMs", 3}},
                                                 {{"id", nullptr}, {"startMs", 4}},
                                                 {{"id", 7.5}, {"startMs", 5}},
                                             }),
                                             5000000);
    // The clock says 5000000, so the second event gets that number and the fourth, whose id is
    // null, the next one. A null id counts as missing, while the number 7.5 is a given id and
    // becomes its text.
    QCOMPARE(idsOf(list), (QStringList{QStringLiteral("a"), QStringLiteral("5000000"), QStringLiteral("a"),
                                       QStringLiteral("5000001"), QStringLiteral("7.5")}));
}

void TestAgenda::madeUpIdsNeverEqualAGivenOne()
{
    // The service's ids may be the very numbers the clock would give: a made-up id skips them,
    // whether they come as text or as numbers, before or after the event without one.
    const QList<CalendarEvent> list = agenda(Json::array({
                                                 {{"startMs", 1}},
                                                 {{"id", "5000000"}, {"startMs", 2}},
                                                 {{"id", 5000001}, {"startMs", 3}},
                                                 {{"startMs", 4}},
                                                 {{"id", "5000003"}, {"startMs", 5}},
                                             }),
                                             5000000);
    // The given ids have to be known before the first one is made up: the event that needs a
    // number comes first, and the ids it must avoid come after it.
    const QStringList ids = idsOf(list);
    // Traced from 5000000: that number and 5000001 are taken, so the first event gets 5000002. The
    // fourth would get 5000003, which the last event holds, so it gets 5000004.
    QCOMPARE(ids, (QStringList{QStringLiteral("5000002"), QStringLiteral("5000000"), QStringLiteral("5000001"),
                               QStringLiteral("5000004"), QStringLiteral("5000003")}));
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
}

void TestAgenda::wrongTypeFails_data()
{
    // Each row holds one value of the wrong JSON type. Unlike an entry that is no object, which is
    // skipped, a wrong type inside an event fails the whole reading; the first row shows that a
    // good event beside it does not save the list.
    QTest::addColumn<Json>("answer");
    QTest::newRow("number under title") << Json{{"events", Json::array({{{"id", "ok"}}, {{"title", 5}}})}};
    QTest::newRow("text under startMs") << Json{{"events", Json::array({{{"startMs", "1"}}})}};
    QTest::newRow("text under endMs") << Json{{"events", Json::array({{{"endMs", "1"}}})}};
    QTest::newRow("number under prov") << Json{{"events", Json::array({{{"prov", 1}}})}};
    QTest::newRow("events not a list") << Json{{"events", {{"id", "x"}}}};
}

void TestAgenda::wrongTypeFails()
{
    QFETCH(Json, answer);
    QVERIFY_THROWS_EXCEPTION(tavik::ReadError, CalendarEvent::listFromAgenda(answer, 1));
    // The same answer goes through the overload that reads text, which must refuse exactly what
    // the overload for values refuses.
    const QByteArray text = tavik::json::dump(answer);
    QVERIFY_THROWS_EXCEPTION(tavik::ReadError, CalendarEvent::listFromAgenda(tavik::json::Text{text}, 1));
}

void TestAgenda::textReadsAsValues_data()
{
    QTest::addColumn<QByteArray>("text");
    // With the clock at 5000000 the two events without an id need 5000000 and then 5000003, since
    // 5000001 and 5000002 are given, one as text and one as a number. Three events share start 3,
    // so both ways of reading must also order equal starts alike.
    QTest::newRow("ids given, missing, null; own events; not objects; equal starts")
        << tavik::json::dump(Json{{"events", Json::array({{{"id", "a"}, {"startMs", 5}},
                                                          {{"title", "Sin id"}, {"startMs", 3}},
                                                          {{"id", "own"}, {"prov", "tavik"}, {"startMs", 1}},
                                                          7,
                                                          {{"id", nullptr}, {"startMs", 3}, {"allDay", true}},
                                                          {{"id", "5000001"}, {"startMs", 9}, {"endMs", 10}, {"prov", "ms"}},
                                                          {{"id", 5000002}, {"startMs", 3}}})}});
    // Written as raw text because a Json object cannot hold the same key twice. A reader that
    // works while parsing must forget "old" when the second list arrives, and must still see that
    // "5000000" is taken when it makes up an id for the event before it.
    QTest::newRow("events given twice: the last counts")
        << QByteArray(R"({"events":[{"id":"old"}],"more":1,"events":[{"startMs":2},{"id":"5000000"}]})");
    QTest::newRow("no events") << QByteArray(R"({"other":[{"id":"x"}]})");
    QTest::newRow("events null") << QByteArray(R"({"events":null})");
}

// Read from the answer's text as it is parsed, the agenda is the one read from its values.
void TestAgenda::textReadsAsValues()
{
    QFETCH(QByteArray, text);
    // Both readings get the same clock value; otherwise the made-up ids would differ and the lists
    // could not be equal.
    const QList<CalendarEvent> fromValues = CalendarEvent::listFromAgenda(tavik::json::parseObject(text), 5000000);
    const QList<CalendarEvent> fromText = CalendarEvent::listFromAgenda(tavik::json::Text{text}, 5000000);
    // The ids are compared first because a mismatch is then reported with the two values; the full
    // comparison below only says that something differs.
    QCOMPARE(idsOf(fromText), idsOf(fromValues));
    QVERIFY(fromText == fromValues);
}

void TestAgenda::fetchReplacesSorted()
{
    auto f = pairedController();
    QVERIFY(f);
    // A fixed clock makes the made-up id predictable: 1700000000123 ms is 1700000000123000 in
    // microseconds, the id expected below for "Sin id".
    tavik::ManualClock clock(QDateTime::fromMSecsSinceEpoch(1700000000123));
    tavik::Clock::setCurrent(&clock);
    // Sent out of order on purpose: +10, +5, an own event without a start, then +0. The list
    // should come out as early, the one without an id, late.
    f->service.setJson("GET", QStringLiteral("/gcal/agenda"),
                       {{"events", Json::array({{{"id", "late"}, {"startMs", kStart + 10}},
                                                {{"title", "Sin id"}, {"startMs", kStart + 5}},
                                                {{"id", "own"}, {"prov", "tavik"}},
                                                {{"id", "early"}, {"startMs", kStart}}})}});
    // Notes the loading flag at the moment of each `changed`, since the flag has already gone back
    // to false by the time the fetch is done.
    QList<bool> loadingSeen;
    QObject::connect(f->controller.get(), &tavik::TavikController::changed, f->controller.get(),
                     [&]() { loadingSeen.append(f->ctl().loadingGcal()); });
    bool done = false;
    f->ctl().fetchGCalEvents(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    tavik::Clock::setCurrent(nullptr);

    const auto sent = f->requests("GET", QStringLiteral("/gcal/agenda"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].rawQuery, QByteArray("device=tavik-0a1b2c"));
    // Two signals: one when loading begins and one when it has ended. A view that redraws on
    // `changed` can thus show and remove its loading mark.
    QCOMPARE(loadingSeen, (QList<bool>{true, false}));
    QCOMPARE(idsOf(f->ctl().gcalEvents()),
             (QStringList{QStringLiteral("early"), QStringLiteral("1700000000123000"), QStringLiteral("late")}));
    // The fetched calendar events stay in their own list and do not turn up in the local agenda.
    QVERIFY(f->ctl().agendaLocal().isEmpty());

    // An answer without "events" empties the list.
    f->service.setJson("GET", QStringLiteral("/gcal/agenda"), Json::object());
    done = false;
    f->ctl().fetchGCalEvents(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(f->ctl().gcalEvents().isEmpty());
}

// A fetch that brings the events already held keeps that very list; one that brings others
// replaces it (short answers read on the spot, long ones aside).
void TestAgenda::equalAnswerKeepsTheHeldList_data()
{
    // Each row fetches twice. `count` picks the way of reading: 3 events make a short answer, 1000
    // a long one.
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("other");  // the second answer moves one event by a minute
    QTest::addColumn<bool>("ids");    // the events carry ids (else the ids are made up)
    QTest::newRow("short, the same") << 3 << false << true;
    QTest::newRow("short, one moved") << 3 << true << true;
    QTest::newRow("long, the same") << 1000 << false << true;
    QTest::newRow("long, one moved") << 1000 << true << true;
    // The same bytes are not read again: the ids made up for them stay.
    QTest::newRow("short, the same, no ids") << 3 << false << false;
    QTest::newRow("long, the same, no ids") << 1000 << false << false;
}

void TestAgenda::equalAnswerKeepsTheHeldList()
{
    QFETCH(int, count);
    QFETCH(bool, other);
    QFETCH(bool, ids);
    auto f = pairedController();
    QVERIFY(f);
    // Hands the controller a function that runs a reading on the global thread pool. The result
    // then arrives later, so the test must wait for the callback even though the fake service has
    // answered.
    f->ctl().setLanzarLectura([](std::function<void()> read) { QThreadPool::globalInstance()->start(std::move(read)); });
    // Builds the same bytes for the same arguments, which the rows without ids rely on. `shift`
    // moves only the first event; a minute leaves it well before the second, an hour later, so the
    // order stays and just one value differs.
    const auto answer = [count, ids](qint64 shift) {
        Json events = Json::array();
        for (int i = 0; i < count; ++i) {
            Json e = {{"title", "Evento con un título largo " + std::to_string(i)},
                      {"startMs", kStart + qint64(i) * 3600000 + (i == 0 ? shift : 0)},
                      {"endMs", kStart + qint64(i) * 3600000 + 1800000}};
            if (ids)
                e["id"] = "e" + std::to_string(i);
            events.push_back(e);
        }
        return Json{{"events", events}};
    };
    // Runs one fetch to its end and returns false if the callback does not come before the wait
    // runs out, so callers must check it.
    const auto fetch = [&] {
        bool done = false;
        f->ctl().fetchGCalEvents(nullptr, [&]() { done = true; });
        return QTest::qWaitFor([&] { return done; });
    };
    f->service.setJson("GET", QStringLiteral("/gcal/agenda"), answer(0));
    QVERIFY(fetch());
    // This copy shares its storage with the controller's list. Holding it also keeps that storage
    // alive, so a new list cannot land at the same address and pass for the old one.
    const QList<CalendarEvent> held = f->ctl().gcalEvents();
    QCOMPARE(held.size(), count);

    f->service.setJson("GET", QStringLiteral("/gcal/agenda"), answer(other ? 60000 : 0));
    QVERIFY(fetch());
    // Equal contents would not be enough here: the storage must be the same when nothing changed,
    // and another when one event moved.
    QCOMPARE(f->ctl().gcalEvents().isSharedWith(held), !other);
    QCOMPARE(f->ctl().gcalEvents().first().start.toMSecsSinceEpoch(), kStart + (other ? 60000 : 0));
    // For the rows without ids this shows that the made-up ids survive a second fetch, even though
    // the clock has moved on since the first.
    QCOMPARE(f->ctl().gcalEvents().last().id, held.last().id);
}

void TestAgenda::fetchFailureKeepsEvents_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<bool>("logged");
    // `logged` separates the two kinds of failure: an error status is taken quietly, while a
    // dropped connection or an answer that cannot be read leaves a line in the log.
    QTest::newRow("500") << CannedAnswer::json(Json::object(), 500) << false;
    QTest::newRow("dropped") << CannedAnswer::dropped() << true;
    // The first event is fine and only the second is wrong; still, nothing of this answer may
    // reach the list.
    QTest::newRow("wrong type in one event")
        << CannedAnswer::json({{"events", Json::array({{{"id", "n"}}, {{"id", "m"}, {"startMs", "x"}}})}}) << true;
    QTest::newRow("events not a list") << CannedAnswer::json({{"events", 3}}) << true;
    QTest::newRow("not JSON") << CannedAnswer::text("nope") << true;
}

void TestAgenda::fetchFailureKeepsEvents()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(bool, logged);
    auto f = pairedController();
    QVERIFY(f);
    f->service.setJson("GET", QStringLiteral("/gcal/agenda"),
                       {{"events", Json::array({{{"id", "x"}, {"startMs", kStart}}})}});
    bool done = false;
    f->ctl().fetchGCalEvents(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    // A successful fetch comes first, because an empty list could not show whether a failure keeps
    // the events.
    const QList<CalendarEvent> before = f->ctl().gcalEvents();
    QCOMPARE(before.size(), 1);

    LogCapture log;
    f->service.setAnswer("GET", QStringLiteral("/gcal/agenda"), answer);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    done = false;
    f->ctl().fetchGCalEvents(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->ctl().gcalEvents(), before);
    QVERIFY(!f->ctl().loadingGcal());
    // A failed fetch also signals twice, for the start and the end of loading, so a loading mark
    // does not stay on after an error.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: error fetching GCal events ")).size(), logged ? 1 : 0);
}

void TestAgenda::fetchRecos()
{
    auto f = pairedController();
    QVERIFY(f);
    // Carries fields of several types and a nested object, to show that a recommendation is stored
    // whole and not cut down to known fields.
    const Json choque = {{"id", 1}, {"tipo", "choque"}, {"etiqueta", "Choque"}, {"texto", "Dos cosas a la vez"},
                         {"vence_s", 1700000000}, {"extra", {{"a", 1}}}};
    const Json libre = {{"tipo", "libre"}};
    // The three entries that are not objects are skipped, and the two around them keep their
    // order.
    f->service.setJson("GET", QStringLiteral("/agenda/recomendaciones"),
                       {{"recos", Json::array({choque, 5, "x", nullptr, libre})}});
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    bool done = false;
    f->ctl().fetchRecos(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->requests("GET", QStringLiteral("/agenda/recomendaciones"))[0].rawQuery,
             QByteArray("device=tavik-0a1b2c"));
    // One signal only, where fetching events gives two: this fetch announces its result but no
    // loading state.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(f->ctl().recos().size(), 2);
    QCOMPARE(tavik::json::dump(f->ctl().recos()[0]), tavik::json::dump(choque));  // kept as sent
    QCOMPARE(tavik::json::dump(f->ctl().recos()[1]), tavik::json::dump(libre));

    // An answer without "recos" is a valid empty answer, not a failure, so it clears the list.
    f->service.setJson("GET", QStringLiteral("/agenda/recomendaciones"), Json::object());
    done = false;
    f->ctl().fetchRecos(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(f->ctl().recos().isEmpty());
}

void TestAgenda::fetchRecosFailure_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<bool>("logged");
    // The body is a readable empty list, so the row fails if the controller uses the body of an
    // error answer: the recommendation held would be lost.
    QTest::newRow("500") << CannedAnswer::json({{"recos", Json::array()}}, 500) << false;
    QTest::newRow("dropped") << CannedAnswer::dropped() << true;
    QTest::newRow("recos not a list") << CannedAnswer::json({{"recos", "x"}}) << true;
}

void TestAgenda::fetchRecosFailure()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(bool, logged);
    auto f = pairedController();
    QVERIFY(f);
    f->service.setJson("GET", QStringLiteral("/agenda/recomendaciones"), {{"recos", Json::array({{{"tipo", "libre"}}})}});
    bool done = false;
    f->ctl().fetchRecos(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);

    LogCapture log;
    f->service.setAnswer("GET", QStringLiteral("/agenda/recomendaciones"), answer);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    done = false;
    f->ctl().fetchRecos(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->ctl().recos().size(), 1);
    // Nothing changed and this fetch has no loading state to end, so a failure gives no signal at
    // all.
    QCOMPARE(spy.size(), 0);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: recomendaciones ")).size(), logged ? 1 : 0);
}

void TestAgenda::withoutDeviceId()
{
    // Paired but with an empty device id, which both requests would need for their `device` query.
    auto f = pairedController(QString());
    QVERIFY(f);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    int done = 0;
    f->ctl().fetchGCalEvents(nullptr, [&]() { ++done; });
    f->ctl().fetchRecos(nullptr, [&]() { ++done; });
    // Both callbacks must still come although no request goes out; a caller waiting for one would
    // otherwise wait for good.
    QTRY_COMPARE(done, 2);
    QCOMPARE(spy.size(), 0);
    QVERIFY(!f->ctl().loadingGcal());
    // Checks that nothing was sent at all, not even a request with an empty `device`.
    QVERIFY(f->service.requests().isEmpty());
}

// No GUI is needed: a core application supplies the event loop the fetches and waits run on.
QTEST_GUILESS_MAIN(TestAgenda)
#include "test_agenda.moc"
