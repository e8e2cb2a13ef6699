/*
 * Checks how reminders are parsed from JSON and how the controller fetches, creates, deletes and
 * toggles them and sets their lead time, against a scripted service and device. The first tests
 * turn JSON text or bare fields into values and need no controller. The later ones each build
 * their own paired fixture, script the service's answer, start a request with a callback and let
 * the event loop run until the callback has been called. Only then do they compare the
 * controller's state, the recorded requests, the change signals and the log lines. The answer has
 * to be scripted before the request it serves, and spies are placed just before the step whose
 * signals they count.
 */
#include "models/reminder.h"
#include "services/controller/tavik_controller.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <functional>
#include <optional>
#include <string>

using tavik::Json;
using tavik::Reminder;
using tavik::RemCat;
using tavik::testing::CannedAnswer;
using tavik::testing::ControllerFixture;
using tavik::testing::LogCapture;
using tavik::testing::Outcome;
using tavik::testing::answerFor;
using tavik::testing::changeOutcomeRows;
using tavik::testing::sentOnce;

namespace {

// Goes through the same two steps for every caller, text to JSON object and object to Reminder, so
// an exception from either one reaches the test. wrongTypeFails counts on that.
Reminder read(const char *text)
{
    return Reminder::fromJson(tavik::json::parseObject(QByteArray(text)));
}

// Listed against its sorted order on purpose: "a" has the later at_s (3000) but its next_s of 1000
// puts it ahead of "b" at 2000. A sorted list therefore starts with "a", and a size of 2 shows
// that this answer was the one kept.
const Json kTwoReminders = {{"reminders",
                             Json::array({{{"id", "b"}, {"titulo", "Después"}, {"at_s", 2000}},
                                          {{"id", "a"}, {"titulo", "Antes"}, {"at_s", 3000}, {"next_s", 1000}}})}};

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the slot of the same name, which then runs once per row. The two names have to change
// together, or the test loses its rows.
class TestReminders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reading_data();
    void reading();
    void wrongTypeFails_data();
    void wrongTypeFails();
    void derivedTimes();
    void listaDias_data();
    void listaDias();
    void listaHoras_data();
    void listaHoras();
    void categories();

    // From this slot on the tests drive a controller through the event loop; the slots above work
    // on values alone.
    void fetchReadsSortsAndSkips();
    void largeAnswerReadAside_data();
    void largeAnswerReadAside();
    void equalAnswerKeepsTheHeldList_data();
    void equalAnswerKeepsTheHeldList();
    void sameBytesAreNotReadAgain_data();
    void sameBytesAreNotReadAgain();
    void fetchFailureKeepsList_data();
    void fetchFailureKeepsList();
    void fetchWithoutDeviceSendsNothing();
    void deviceIdIsEncoded();
    void createReminder_data();
    void createReminder();
    void createReminderOptions();
    void deleteReminder_data();
    void deleteReminder();
    void toggleReminder_data();
    void toggleReminder();
    void fetchAviso_data();
    void fetchAviso();
    void setAviso_data();
    void setAviso();
    void setAvisoOverlapping_data();
    void setAvisoOverlapping();
    void setAvisoAndReadOverlapping_data();
    void setAvisoAndReadOverlapping();
    void withoutDeviceId();
};

// Each row names just the keys it is about, so the other columns check that the defaults stay in
// place beside them. The values streamed into a row must match the columns in order and exact
// type, which is why zeros are written qint64(0) and texts as QString: Qt Test stops on a plain
// int or a literal in those columns.
void TestReminders::reading_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<qint64>("atS");
    QTest::addColumn<QString>("cat");
    QTest::addColumn<bool>("diaCompleto");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<qint64>("nextS");

    // Fixes the defaults the other rows lean on: tipo "recordatorio", cat "general", enabled on,
    // both times 0.
    QTest::newRow("empty object: defaults") << QByteArray("{}") << QString() << QStringLiteral("recordatorio")
                                            << qint64(0) << QStringLiteral("general") << false << true << qint64(0);
    // A null is read like a missing key and does not count as a wrong type; compare
    // wrongTypeFails_data, where other mismatches throw.
    QTest::newRow("nulls: defaults")
        << QByteArray(R"({"id":null,"tipo":null,"at_s":null,"cat":null,"dia_completo":null,"enabled":null})")
        << QString() << QStringLiteral("recordatorio") << qint64(0) << QStringLiteral("general") << false << true
        << qint64(0);
    QTest::newRow("numeric id as text") << QByteArray(R"({"id":42})") << QStringLiteral("42")
                                        << QStringLiteral("recordatorio") << qint64(0) << QStringLiteral("general")
                                        << false << true << qint64(0);
    // An id that arrives as 42.0 has to give the same text as 42, or the two forms would name
    // different reminders.
    QTest::newRow("whole float id without fraction") << QByteArray(R"({"id":42.0})") << QStringLiteral("42")
                                                     << QStringLiteral("recordatorio") << qint64(0)
                                                     << QStringLiteral("general") << false << true << qint64(0);
    // Truncation goes toward zero: 12.9 gives 12 and -3.7 gives -3, where rounding down would give
    // -4.
    QTest::newRow("fraction truncated") << QByteArray(R"({"at_s":12.9,"next_s":-3.7})") << QString()
                                        << QStringLiteral("recordatorio") << qint64(12) << QStringLiteral("general")
                                        << false << true << qint64(-3);
    QTest::newRow("empty cat is general") << QByteArray(R"({"cat":""})") << QString()
                                          << QStringLiteral("recordatorio") << qint64(0) << QStringLiteral("general")
                                          << false << true << qint64(0);
    // The parser keeps a category it does not know. The fallback to "general" belongs to
    // RemCat::de, which categories() checks with this same key.
    QTest::newRow("unknown cat stays") << QByteArray(R"({"cat":"viaje","tipo":"alarma"})") << QString()
                                       << QStringLiteral("alarma") << qint64(0) << QStringLiteral("viaje") << false
                                       << true << qint64(0);
    QTest::newRow("dia_completo true") << QByteArray(R"({"dia_completo":true})") << QString()
                                       << QStringLiteral("recordatorio") << qint64(0) << QStringLiteral("general")
                                       << true << true << qint64(0);
    // The number 1 does not stand for true here, so a reminder becomes an all-day one through the
    // JSON value true and not through a truthy number.
    QTest::newRow("dia_completo 1 is false") << QByteArray(R"({"dia_completo":1})") << QString()
                                             << QStringLiteral("recordatorio") << qint64(0)
                                             << QStringLiteral("general") << false << true << qint64(0);
    QTest::newRow("enabled false") << QByteArray(R"({"enabled":false})") << QString()
                                   << QStringLiteral("recordatorio") << qint64(0) << QStringLiteral("general")
                                   << false << false << qint64(0);
    // The flag leans the other way from dia_completo: JSON false turns a reminder off, while 0,
    // null or a text such as "no" leaves it on.
    QTest::newRow("enabled 0 is on") << QByteArray(R"({"enabled":0})") << QString() << QStringLiteral("recordatorio")
                                     << qint64(0) << QStringLiteral("general") << false << true << qint64(0);
    QTest::newRow("enabled text is on") << QByteArray(R"({"enabled":"no"})") << QString()
                                        << QStringLiteral("recordatorio") << qint64(0) << QStringLiteral("general")
                                        << false << true << qint64(0);
}

void TestReminders::reading()
{
    QFETCH(QByteArray, object);
    const Reminder r = read(object.constData());
    // QTEST compares the value with the named column of the current row, so these names must match
    // those given to addColumn.
    QTEST(r.id, "id");
    QTEST(r.tipo, "tipo");
    QTEST(r.atS, "atS");
    QTEST(r.cat, "cat");
    QTEST(r.diaCompleto, "diaCompleto");
    QTEST(r.enabled, "enabled");
    QTEST(r.nextS, "nextS");
}

// Types that are refused rather than defaulted. A number under titulo fails although a number
// under id is accepted, and at_s does not convert the text "100" even though it looks like a
// number.
void TestReminders::wrongTypeFails_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::newRow("number under titulo") << QByteArray(R"({"titulo":5})");
    QTest::newRow("text under at_s") << QByteArray(R"({"at_s":"100"})");
    QTest::newRow("text under next_s") << QByteArray(R"({"next_s":"1"})");
    QTest::newRow("flag under tipo") << QByteArray(R"({"tipo":true})");
    QTest::newRow("number under cat") << QByteArray(R"({"cat":3})");
    // horas travels as one comma-separated text, which listaHoras() splits later, so a JSON list
    // is refused even when its pieces are valid times.
    QTest::newRow("list under horas") << QByteArray(R"({"horas":["08:00"]})");
}

void TestReminders::wrongTypeFails()
{
    QFETCH(QByteArray, object);
    // The exception type matters: a parser error of another kind fails the row, since these
    // objects are all valid JSON and just hold a wrong type.
    QVERIFY_THROWS_EXCEPTION(tavik::ReadError, read(object.constData()));
}

// Compares a one-off reminder with a repeating one. Without next_s, proximo() falls back to at();
// with it, next_s wins, here 1700086400, which is 86400 seconds or one day after at_s.
void TestReminders::derivedTimes()
{
    const Reminder once = read(R"({"at_s":1700000000})");
    QCOMPARE(once.at(), QDateTime::fromSecsSinceEpoch(1700000000));
    // Checked apart from the line above because QDateTime equality compares the instant: a UTC
    // value for the same second would pass there.
    QCOMPARE(once.at().timeSpec(), Qt::LocalTime);
    QCOMPARE(once.proximo(), once.at());
    QVERIFY(!once.esRutina());

    const Reminder routine = read(R"({"at_s":1700000000,"next_s":1700086400,"recurrencia":"diaria"})");
    QCOMPARE(routine.proximo(), QDateTime::fromSecsSinceEpoch(1700086400));
    QVERIFY(routine.esRutina());

    // The comparison follows proximo() and has the usual sign: the routine's next time is a day
    // later than the one-off's, so it is positive this way round, negative the other way, and 0
    // for a reminder against itself.
    QVERIFY(tavik::compararPorProximo(routine, once) > 0);
    QVERIFY(tavik::compararPorProximo(once, routine) < 0);
    QCOMPARE(tavik::compararPorProximo(once, once), 0);
    QVERIFY(tavik::compararHoras(QTime(7, 5), QTime(8, 30)) < 0);
    // Times are compared by hour and minute; the 59 seconds are ignored, so 8:30:59 and 8:30 rank
    // as equal.
    QCOMPARE(tavik::compararHoras(QTime(8, 30, 59), QTime(8, 30)), 0);
}

void TestReminders::listaDias_data()
{
    QTest::addColumn<QString>("dias");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("empty") << QString() << QList<int>{};
    QTest::newRow("sorted") << QStringLiteral("5,1,3") << QList<int>{1, 3, 5};
    // Traced by piece: "1" stays, " 3" is trimmed to 3, "7" lies past the last day, "a" is no
    // number, and the second "3" is kept as a repeat. The result is {1, 3, 3}, so the list may
    // hold duplicates.
    QTest::newRow("blanks, out of range, words, repeats") << QStringLiteral("1, 3,7,a,3") << QList<int>{1, 3, 3};
    // Both ends of the valid range, 0 and 6, are kept, and the result is sorted by number, which
    // puts Sunday first.
    QTest::newRow("sunday and saturday") << QStringLiteral("6,0") << QList<int>{0, 6};
    QTest::newRow("negative and empty pieces") << QStringLiteral("-1,,2") << QList<int>{2};
}

// Sets the text field directly, so that only the splitting is under test and not the JSON reading.
void TestReminders::listaDias()
{
    QFETCH(QString, dias);
    QFETCH(QList<int>, expected);
    Reminder r;
    r.dias = dias;
    QCOMPARE(r.listaDias(), expected);
}

void TestReminders::listaHoras_data()
{
    QTest::addColumn<QString>("horas");
    QTest::addColumn<QList<QTime>>("expected");
    // Single digits are accepted, so "7:5" is 07:05, and blanks around a piece do no harm. Hour 25
    // and "x" are dropped without affecting their neighbours.
    QTest::newRow("valid and invalid pieces") << QStringLiteral("7:5, 25:00 ,08:30,x")
                                              << QList<QTime>{QTime(7, 5), QTime(8, 30)};
    // A piece with seconds is dropped as a whole; it is not cut down to 8:30.
    QTest::newRow("three parts skipped") << QStringLiteral("8:30:00,9:00") << QList<QTime>{QTime(9, 0)};
    QTest::newRow("sorted by minutes") << QStringLiteral("21:15,06:00,12:45")
                                       << QList<QTime>{QTime(6, 0), QTime(12, 45), QTime(21, 15)};
    // 59 is the last valid minute. 10:60 does not roll over to 11:00, and the empty piece between
    // the commas is ignored.
    QTest::newRow("minute 60 skipped") << QStringLiteral("10:60,,10:59") << QList<QTime>{QTime(10, 59)};
}

void TestReminders::listaHoras()
{
    QFETCH(QString, horas);
    QFETCH(QList<QTime>, expected);
    Reminder r;
    r.horas = horas;
    QCOMPARE(r.listaHoras(), expected);
}

// Pins the category table, where the order of rows counts as much as their content: the checks by
// index below, and the position of "general" as the last row, hold only while that order stays.
void TestReminders::categories()
{
    const QList<RemCat> &rows = RemCat::todas();
    QCOMPARE(rows.size(), 14);
    QStringList keys;
    for (const RemCat &row : rows)
        keys.append(row.key);
    // One comparison of the joined keys covers presence and order together, and a failure prints
    // the whole sequence.
    QCOMPARE(keys.join(QLatin1Char(',')),
             QStringLiteral("despertar,medicina,comida,ejercicio,mascota,casa,trabajo,reunion,cita_medica,clase,"
                            "examen,presentacion,cumpleanos,general"));
    QCOMPARE(rows[7].label, QStringLiteral("Reunión"));
    QCOMPARE(rows[8].label, QStringLiteral("Cita médica"));
    QCOMPARE(rows[8].icon, QStringLiteral("local_hospital"));
    QCOMPARE(rows[12].label, QStringLiteral("Cumpleaños"));
    QCOMPARE(rows[0].color, QRgb(0xFFF5A623));
    QCOMPARE(rows[13].icon, QStringLiteral("push_pin"));

    QCOMPARE(RemCat::de(QStringLiteral("medicina")).label, QStringLiteral("Medicina"));
    // A key outside the table and an empty one both give the "general" row, so de() has an answer
    // for them and a caller gets a label and an icon.
    QCOMPARE(RemCat::de(QStringLiteral("viaje")).key, QStringLiteral("general"));
    QCOMPARE(RemCat::de(QString()).key, QStringLiteral("general"));
    // A reminder with an unknown category keeps its key; the table answers "general" for it.
    QCOMPARE(RemCat::de(read(R"({"cat":"viaje"})").cat).key, QStringLiteral("general"));

    // With false the whole table comes back, event-only rows included; with true the rows marked
    // soloEvento are left out, 14 less 3 giving 11.
    QCOMPARE(RemCat::para(false), rows);
    const QList<RemCat> rutina = RemCat::para(true);
    QCOMPARE(rutina.size(), 11);
    for (const RemCat &row : rutina)
        QVERIFY(!row.soloEvento);
    // "clase" is still at index 9, as in the full table, and "general" comes right after it. With
    // the order kept, the three rows left out are the ones between them: examen, presentacion and
    // cumpleanos.
    QCOMPARE(rutina.last().key, QStringLiteral("general"));
    QCOMPARE(rutina[9].key, QStringLiteral("clase"));
}

// One answer mixes three objects with a number, a text and a null. The items that are not objects
// are skipped without failing the fetch, unlike an object with a wrong field type, which fails it
// as a whole in fetchFailureKeepsList.
void TestReminders::fetchReadsSortsAndSkips()
{
    auto f = tavik::testing::pairedController();
    // QVERIFY leaves the function when it fails, so the lines below never use an empty fixture.
    // The other controller tests open the same way.
    QVERIFY(f);
    // Sent in the order 1, x, y with next times 5000, 100 and 3000, so the sorted list must be x,
    // y, 1. The numeric id 1 also has to come out as text.
    f->service.setJson("GET", QStringLiteral("/reminders"),
                       {{"reminders", Json::array({{{"id", 1}, {"titulo", "Tarde"}, {"at_s", 5000}},
                                                   7,
                                                   "texto",
                                                   {{"id", "x"}, {"titulo", "Pronto"}, {"at_s", 9000}, {"next_s", 100}},
                                                   nullptr,
                                                   {{"id", "y"}, {"titulo", "Medio"}, {"at_s", 3000.9}}})}});
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    QList<bool> loadingSeen;
    // Samples the loading flag at each signal. The expected {true, false} means exactly two
    // notifications, one when loading starts and one when it is over, with the flag already
    // updated when listeners run.
    QObject::connect(f->controller.get(), &tavik::TavikController::changed, f->controller.get(),
                     [&]() { loadingSeen.append(f->ctl().loadingReminders()); });
    bool done = false;
    f->ctl().fetchReminders(nullptr, [&]() { done = true; });
    // The flag is up before the event loop has turned once, so a view drawn right after the call
    // already shows the loading state.
    QVERIFY(f->ctl().loadingReminders());
    QTRY_VERIFY(done);

    const QList<tavik::testing::RecordedRequest> sent = f->requests("GET", QStringLiteral("/reminders"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].rawQuery, QByteArray("device=tavik-0a1b2c"));
    QCOMPARE(loadingSeen, (QList<bool>{true, false}));
    QVERIFY(!f->ctl().loadingReminders());
    const QList<Reminder> &list = f->ctl().reminders();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].id, QStringLiteral("x"));  // next_s 100
    QCOMPARE(list[1].id, QStringLiteral("y"));  // 3000.9 truncated
    QCOMPARE(list[1].atS, qint64(3000));
    QCOMPARE(list[2].id, QStringLiteral("1"));

    // An answer without the list empties it.
    f->service.setJson("GET", QStringLiteral("/reminders"), Json::object());
    done = false;
    f->ctl().fetchReminders(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(f->ctl().reminders().isEmpty());
}

// An answer past the size limit is read away from the event loop. Its result is kept, unless an
// answer that arrived after it has been kept by the time its read ends: the answer that arrived
// last wins, as when every answer was read at once.
void TestReminders::largeAnswerReadAside_data()
{
    QTest::addColumn<bool>("held");         // the test runs the read when it chooses
    QTest::addColumn<bool>("newerAnswer");  // a later fetch is answered and kept meanwhile
    QTest::addColumn<int>("expected");      // reminders kept in the end
    QTest::newRow("on the thread pool") << false << false << 1000;
    QTest::newRow("held, nothing newer: kept") << true << false << 1000;
    // The first answer brings 1000 reminders, but 2 newer ones are kept before its read ends, so 2
    // must remain.
    QTest::newRow("held, a newer answer kept first: dropped") << true << true << 2;
}

// Swaps the controller's way of launching reads. In the held rows the launcher just stores the job
// and the test runs it later on its own thread, which fixes an order that the thread pool would
// leave to chance.
void TestReminders::largeAnswerReadAside()
{
    QFETCH(bool, held);
    QFETCH(bool, newerAnswer);
    QFETCH(int, expected);
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    // The launcher refers to this list, so it has to live as long as the controller may still
    // launch a read.
    QList<std::function<void()>> reads;
    if (held)
        f->ctl().setLanzarLectura([&reads](std::function<void()> read) { reads.append(std::move(read)); });
    else
        f->ctl().setLanzarLectura([](std::function<void()> read) { QThreadPool::globalInstance()->start(std::move(read)); });
    // Times fall as i grows: r0 is at 100000 and r999 at 99001. The answer is thus in exactly the
    // reverse of sorted order, and the first and last ids at the end prove that the sort took
    // place.
    Json many = Json::array();
    for (int i = 0; i < 1000; ++i)
        many.push_back({{"id", "r" + std::to_string(i)}, {"titulo", "Recordatorio con un título largo " + std::to_string(i)},
                        {"at_s", 100000 - i}});
    const Json answer = {{"reminders", many}};
    // Guards the test's own premise. Were the body shorter than the limit, it would be read on the
    // spot, no job would reach the launcher and the held rows would wait in vain.
    QVERIFY(qsizetype(answer.dump().size()) >= tavik::TavikController::kLecturaAparteBytes);
    f->service.setJson("GET", QStringLiteral("/reminders"), answer);

    bool firstDone = false;
    f->ctl().fetchReminders(nullptr, [&]() { firstDone = true; });
    if (held) {
        QTRY_COMPARE(reads.size(), 1);  // answered; its read waits
        // The answer is in but its read has not run: the list is untouched and the callback has
        // not been called, so the callback marks the end of the read and not the arrival of the
        // answer.
        QVERIFY(f->ctl().reminders().isEmpty());
        QVERIFY(!firstDone);
        if (newerAnswer) {
            // This answer is short and is read at once without the launcher, so its fetch can
            // finish while the first job still waits in the list.
            f->service.setJson("GET", QStringLiteral("/reminders"), kTwoReminders);
            bool secondDone = false;
            f->ctl().fetchReminders(nullptr, [&]() { secondDone = true; });
            QTRY_VERIFY(secondDone);
            QCOMPARE(f->ctl().reminders().size(), 2);
        }
        // The read ends, after the newer answer was kept.
        reads.takeFirst()();
    }
    // The first fetch calls back even when its result was dropped; a caller waiting on it is not
    // left hanging.
    QTRY_VERIFY(firstDone);
    QCOMPARE(f->ctl().reminders().size(), expected);
    // The loading flag must also come down when a result is dropped, and must not stay up because
    // two fetches overlapped.
    QVERIFY(!f->ctl().loadingReminders());
    if (expected == 1000) {
        // Sorted by next time, as a short answer is.
        QCOMPARE(f->ctl().reminders().first().id, QStringLiteral("r999"));
        QCOMPARE(f->ctl().reminders().last().id, QStringLiteral("r0"));
    }
}

// A fetch that brings the reminders already held keeps that very list (whoever shares it sees
// at once that nothing changed); one that brings others replaces it. Short answers are read on
// the spot, long ones aside.
void TestReminders::equalAnswerKeepsTheHeldList_data()
{
    QTest::addColumn<int>("count");  // reminders in the answer
    QTest::addColumn<bool>("other");  // the second answer differs in one title
    QTest::newRow("short, the same") << 2 << false;
    QTest::newRow("short, one title changed") << 2 << true;
    QTest::newRow("long, the same") << 1000 << false;
    QTest::newRow("long, one title changed") << 1000 << true;
}

// Makes two fetches and asks whether the list after the second still shares its storage with the
// one after the first. Comparing contents alone could not tell a kept list from an equal new one.
void TestReminders::equalAnswerKeepsTheHeldList()
{
    QFETCH(int, count);
    QFETCH(bool, other);
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    f->ctl().setLanzarLectura([](std::function<void()> read) { QThreadPool::globalInstance()->start(std::move(read)); });
    // Only the last reminder's title varies. It has the lowest at_s, so sorting brings it to the
    // front: with 2 reminders the times are 100000 and 99999, and r1 comes first. That is why
    // first() is checked at the end.
    const auto answer = [count](const std::string &last) {
        Json many = Json::array();
        for (int i = 0; i < count; ++i)
            many.push_back({{"id", "r" + std::to_string(i)},
                            {"titulo", i == count - 1 ? last : "Recordatorio con un título largo " + std::to_string(i)},
                            {"at_s", 100000 - i}});
        return Json{{"reminders", many}};
    };
    // Returns whether the callback came in time. The QTRY macros leave with a plain return when
    // they fail, which does not fit a lambda that returns a value, so the caller wraps this one in
    // QVERIFY.
    const auto fetch = [&] {
        bool done = false;
        f->ctl().fetchReminders(nullptr, [&]() { done = true; });
        return QTest::qWaitFor([&] { return done; });
    };
    f->service.setJson("GET", QStringLiteral("/reminders"), answer("Último"));
    QVERIFY(fetch());
    // A copy on purpose: QList copies share their storage, and holding one keeps that storage
    // alive, so a new list cannot turn up at the same address and look shared.
    const QList<Reminder> held = f->ctl().reminders();
    QCOMPARE(held.size(), count);

    f->service.setJson("GET", QStringLiteral("/reminders"), answer(other ? "Otro" : "Último"));
    QSignalSpy changed(f->controller.get(), &tavik::TavikController::changed);
    QVERIFY(fetch());
    // The signal is sent even when the reminders are the same. A listener therefore cannot take it
    // as a sign of new content and has the sharing to go by.
    QVERIFY(!changed.isEmpty());
    QCOMPARE(f->ctl().reminders().isSharedWith(held), !other);
    QCOMPARE(f->ctl().reminders().first().titulo, QString::fromStdString(other ? "Otro" : "Último"));
}

// An answer whose bytes are those the held list was read from is not read again: the held list
// stays, and a failure in between is over. Any other answer in between is read, and so is the
// first one again after it.
void TestReminders::sameBytesAreNotReadAgain_data()
{
    QTest::addColumn<QString>("answers");  // in turn: A or B (two long lists), E (a 500)
    QTest::addColumn<int>("reads");        // reads launched in all
    QTest::addColumn<QString>("last");     // the title of the held list's last reminder
    QTest::addColumn<bool>("error");       // the fetch's error flag in the end
    QTest::newRow("A A") << "AA" << 1 << "A" << false;
    QTest::newRow("A A A") << "AAA" << 1 << "A" << false;
    QTest::newRow("A, a failure, A") << "AEA" << 1 << "A" << false;
    QTest::newRow("A, a failure") << "AE" << 1 << "A" << true;
    // B replaces the bytes compared against, so from here on each change of letter costs a read.
    // In "ABBA" the reads are A, B and the last A, while the second B matches what is held: 3 in
    // all. In "ABA" the last A is read again although it was seen before.
    QTest::newRow("A B") << "AB" << 2 << "B" << false;
    QTest::newRow("A B A") << "ABA" << 3 << "A" << false;
    QTest::newRow("A B B A") << "ABBA" << 3 << "A" << false;
}

// Plays the letters one by one, each fetch finished before the next answer is set, so every answer
// is compared with the state the previous one left.
void TestReminders::sameBytesAreNotReadAgain()
{
    QFETCH(QString, answers);
    QFETCH(int, reads);
    QFETCH(QString, last);
    QFETCH(bool, error);
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    int launched = 0;
    // Counting in the launcher is enough because A and B both hold 1000 long reminders and pass
    // the size limit: reading either one has to come through here. The failure E does not.
    f->ctl().setLanzarLectura([&launched](std::function<void()> read) {
        ++launched;
        QThreadPool::globalInstance()->start(std::move(read));
    });
    const auto answer = [](const std::string &last) {
        Json many = Json::array();
        for (int i = 0; i < 1000; ++i)
            many.push_back({{"id", "r" + std::to_string(i)},
                            {"titulo", i == 999 ? last : "Recordatorio con un título largo " + std::to_string(i)},
                            {"at_s", 100000 - i}});
        return Json{{"reminders", many}};
    };
    // Keeps the list from the first A, and with it its storage, for the sharing check at the end.
    // The isEmpty() test below stops a later A from replacing it.
    QList<Reminder> firstA;
    for (const QChar c : answers) {
        if (c == QLatin1Char('E'))
            f->service.setAnswer("GET", QStringLiteral("/reminders"), CannedAnswer::json({{"error", "x"}}, 500));
        else
            f->service.setJson("GET", QStringLiteral("/reminders"), answer(QString(c).toStdString()));
        bool done = false;
        f->ctl().fetchReminders(nullptr, [&]() { done = true; });
        QTRY_VERIFY(done);
        if (c == QLatin1Char('A') && firstA.isEmpty())
            firstA = f->ctl().reminders();
    }
    QCOMPARE(launched, reads);
    // Holds for each row, also the one ending in a failure: E raises the error flag but leaves the
    // list as it was.
    QCOMPARE(f->ctl().reminders().size(), 1000);
    QCOMPARE(f->ctl().reminders().first().titulo, last);  // the lowest at_s comes first
    QCOMPARE(f->ctl().remindersErr(), error);
    QVERIFY(!f->ctl().loadingReminders());
    // Never read again since the first A: that very list.
    QCOMPARE(f->ctl().reminders().isSharedWith(firstA), !answers.contains(QLatin1Char('B')));
}

// The logged column separates two kinds of failure: a 500 is an answer from the service and leaves
// no log line, while a broken connection or a body that cannot be read leaves one.
void TestReminders::fetchFailureKeepsList_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<bool>("logged");
    QTest::newRow("500") << CannedAnswer::json({{"error", "x"}}, 500) << false;
    QTest::newRow("dropped connection") << CannedAnswer::dropped() << true;
    // The first object is valid and the second is not. The whole answer is refused, so "n" must
    // not slip into the list as a partial result.
    QTest::newRow("number under titulo") << CannedAnswer::json(
        {{"reminders", Json::array({{{"id", "n"}, {"at_s", 1}}, {{"id", "m"}, {"titulo", 5}}})}}) << true;
    // A "reminders" key of the wrong type is a failure and keeps the list, whereas a missing key
    // is a valid answer that empties it, as fetchReadsSortsAndSkips shows.
    QTest::newRow("reminders not a list") << CannedAnswer::json({{"reminders", {{"id", "n"}}}}) << true;
    QTest::newRow("body not an object") << CannedAnswer::json(Json::array({1, 2})) << true;
    QTest::newRow("body not JSON") << CannedAnswer::text("<html>") << true;
}

// Fetches a good list first, since keeping an empty one would prove nothing, then repeats the
// fetch with the row's failure and expects the same list.
void TestReminders::fetchFailureKeepsList()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(bool, logged);
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    f->service.setJson("GET", QStringLiteral("/reminders"), kTwoReminders);
    bool done = false;
    f->ctl().fetchReminders(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    const QList<Reminder> before = f->ctl().reminders();
    QCOMPARE(before.size(), 2);
    QCOMPARE(before[0].id, QStringLiteral("a"));

    // The log capture and the spy are created after the good fetch, so the counts below belong to
    // the failing one alone.
    LogCapture log;
    f->service.setAnswer("GET", QStringLiteral("/reminders"), answer);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    done = false;
    f->ctl().fetchReminders(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->ctl().reminders(), before);
    QVERIFY(!f->ctl().loadingReminders());
    QCOMPARE(spy.size(), 2);  // set and cleared
    const QStringList lines = log.startingWith(QStringLiteral("tavik_controller: error fetching reminders "));
    QCOMPARE(lines.size(), logged ? 1 : 0);
    // A bare prefix would satisfy the count above, so the line must also carry some detail after
    // it. The count has been checked by now, which is what makes lines[0] valid.
    if (logged)
        QVERIFY(lines[0].size() > QStringLiteral("tavik_controller: error fetching reminders ").size());
}

// With no device id there is nothing to ask for, yet the callback still has to come. It comes from
// the event loop and not from inside the call, so callers see the same order of events as with a
// real request.
void TestReminders::fetchWithoutDeviceSendsNothing()
{
    auto f = tavik::testing::pairedController(QString());
    QVERIFY(f);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    bool done = false;
    f->ctl().fetchReminders(nullptr, [&]() { done = true; });
    QVERIFY(!done);  // answers on a later turn
    QTRY_VERIFY(done);
    QVERIFY(!f->ctl().loadingReminders());
    // No signal at all: the loading flag is never raised, so listeners are not made to redraw for
    // a request that was not sent.
    QCOMPARE(spy.size(), 0);
    QVERIFY(f->service.requests().isEmpty());
}

void TestReminders::deviceIdIsEncoded()
{
    // An id from the robot is one query value, whatever it holds.
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    f->service.setJson("GET", QStringLiteral("/reminders"), kTwoReminders);
    tavik::DeviceStatus s;
    // Unencoded, the & would end the device value and x=1 would arrive as a second parameter.
    // Encoded, & becomes %26 and = becomes %3D, and decoding gives back the full id.
    s.deviceId = QStringLiteral("tavik-0a1b2c&x=1");
    f->device.emitStatus(s);
    // The id reaches the controller through the device's status. Fetching before it has been taken
    // over would send the fixture's earlier id.
    QTRY_COMPARE(f->ctl().status().deviceId, s.deviceId);
    bool done = false;
    f->ctl().fetchReminders(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    const auto sent = f->requests("GET", QStringLiteral("/reminders"));
    // The loop below passes trivially when it has nothing to go through, so there must be at least
    // one request.
    QVERIFY(!sent.isEmpty());
    for (const auto &r : sent) {
        QCOMPARE(r.rawQuery, QByteArray("device=tavik-0a1b2c%26x%3D1"));
        QCOMPARE(r.queryValue(QStringLiteral("device")), s.deviceId);
    }
}

// The rows, with their outcome and expected columns, come from the shared helper.
// deleteReminder_data and setAviso_data call this function in turn, so a row added to it reaches
// all three tests.
void TestReminders::createReminder_data()
{
    changeOutcomeRows();
}

// Follows the whole chain of a successful creation: POST, refetch of the list, a sync_now command
// to the device and the callback with true. On failure the chain stops after the POST, and the
// callback gets false.
void TestReminders::createReminder()
{
    QFETCH(Outcome, outcome);
    QFETCH(bool, expected);
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("POST", QStringLiteral("/reminders"), answerFor(outcome));
    f->service.setJson("GET", QStringLiteral("/reminders"), kTwoReminders);
    std::optional<bool> result;
    // Filled inside the callback, because only there can it be seen whether the refetched list was
    // already in place; after the wait below, the order would be lost.
    bool listAtAnswer = false;
    f->ctl().createReminder(1700000000, QStringLiteral("alarma"), QStringLiteral("Pastilla \"azul\""), nullptr,
                            [&](bool ok) {
                                result = ok;
                                listAtAnswer = f->ctl().reminders().size() == 2;
                            });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, expected);

    const auto posts = f->requests("POST", QStringLiteral("/reminders"));
    QVERIFY(sentOnce(posts, outcome));
    QCOMPARE(posts[0].header("Content-Type"), QByteArray("application/json"));
    // Compared byte for byte, so the order of the keys and the defaults sent without options are
    // both fixed: empty texts, cat "general" and dia_completo false. The quotes in the title check
    // the escaping.
    QCOMPARE(posts[0].body,
             QByteArray("{\"device\":\"tavik-0a1b2c\",\"tipo\":\"alarma\",\"titulo\":\"Pastilla \\\"azul\\\"\","
                        "\"at_s\":1700000000,\"recurrencia\":\"\",\"dias\":\"\",\"leads\":\"\",\"cat\":\"general\","
                        "\"horas\":\"\",\"dia_completo\":false}"));
    QCOMPARE(f->requests("GET", QStringLiteral("/reminders")).size(), expected ? 1 : 0);
    QCOMPARE(listAtAnswer, expected);  // the refetch ended before the answer
    QCOMPARE(f->device.commandsNamed("sync_now").size(), expected ? 1 : 0);
    // As with the fetch, a refusal by the service is not logged; only the dropped connection is.
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: create reminder ")).size(),
             outcome == Outcome::dropped ? 1 : 0);
}

void TestReminders::createReminderOptions()
{
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    f->service.setJson("POST", QStringLiteral("/reminders"), Json::object());
    std::optional<bool> result;
    // Designated initializers must follow the order in which the struct declares its fields, which
    // is not the order of the keys in the body. dia_completo is left out here and must arrive as
    // false, and the negative time has to pass through unchanged.
    f->ctl().createReminder(-5, QStringLiteral("recordatorio"), QStringLiteral("Gimnasio"),
                            {.cat = QStringLiteral("ejercicio"),
                             .dias = QStringLiteral("1,3"),
                             .horas = QStringLiteral("07:00"),
                             .leads = QStringLiteral("15"),
                             .recurrencia = QStringLiteral("semanal")},
                            nullptr, [&](bool ok) { result = ok; });
    QTRY_VERIFY(result.has_value());
    QVERIFY(*result);
    QCOMPARE(f->requests("POST", QStringLiteral("/reminders"))[0].body,
             QByteArray(R"({"device":"tavik-0a1b2c","tipo":"recordatorio","titulo":"Gimnasio","at_s":-5,)"
                        R"("recurrencia":"semanal","dias":"1,3","leads":"15","cat":"ejercicio","horas":"07:00",)"
                        R"("dia_completo":false})"));
}

void TestReminders::deleteReminder_data()
{
    createReminder_data();
}

// Follows the same chain as createReminder, with the id sent as JSON text even though it looks
// like a number.
void TestReminders::deleteReminder()
{
    QFETCH(Outcome, outcome);
    QFETCH(bool, expected);
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("POST", QStringLiteral("/reminders/delete"), answerFor(outcome));
    f->service.setJson("GET", QStringLiteral("/reminders"), kTwoReminders);
    std::optional<bool> result;
    f->ctl().deleteReminder(QStringLiteral("42"), nullptr, [&](bool ok) { result = ok; });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, expected);
    const auto posts = f->requests("POST", QStringLiteral("/reminders/delete"));
    QVERIFY(sentOnce(posts, outcome));
    QCOMPARE(posts[0].body, QByteArray(R"({"device":"tavik-0a1b2c","id":"42"})"));
    QCOMPARE(posts[0].header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(f->requests("GET", QStringLiteral("/reminders")).size(), expected ? 1 : 0);
    // No fetch was made before the deletion, so the list starts empty and a size of 2 can only
    // come from the refetch.
    QCOMPARE(f->ctl().reminders().size(), expected ? 2 : 0);
    QCOMPARE(f->device.commandsNamed("sync_now").size(), expected ? 1 : 0);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: delete reminder ")).size(),
             outcome == Outcome::dropped ? 1 : 0);
}

// Unlike creating or deleting, a toggle refetches on a 500 too, so the list goes back to what the
// service holds. Only a dropped connection skips it.
void TestReminders::toggleReminder_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("refetches");
    QTest::newRow("200") << Outcome::ok << 1;
    QTest::newRow("500 still refetches") << Outcome::serverError << 1;
    QTest::newRow("dropped: no refetch") << Outcome::dropped << 0;
}

void TestReminders::toggleReminder()
{
    QFETCH(Outcome, outcome);
    QFETCH(int, refetches);
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("POST", QStringLiteral("/reminders/toggle"), answerFor(outcome));
    f->service.setJson("GET", QStringLiteral("/reminders"), kTwoReminders);
    bool done = false;
    // The callback takes no result, so a caller learns the outcome from the refetched list and not
    // from an argument.
    f->ctl().toggleReminder(QStringLiteral("r1"), false, nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    const auto posts = f->requests("POST", QStringLiteral("/reminders/toggle"));
    QVERIFY(sentOnce(posts, outcome));
    QCOMPARE(posts[0].body, QByteArray(R"({"device":"tavik-0a1b2c","id":"r1","enabled":false})"));
    QCOMPARE(f->requests("GET", QStringLiteral("/reminders")).size(), refetches);
    // A toggle sends no sync_now in any of the rows, where creating and deleting send one on
    // success.
    QCOMPARE(f->device.commandsNamed("sync_now").size(), 0);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: toggle reminder ")).size(),
             outcome == Outcome::dropped ? 1 : 0);
}

// An expected 5 means that the value set beforehand was left alone. The default is 10, so "missing
// is 10" can be told apart from a failure, which would not be possible starting from 10. Successes
// notify once; failures do not notify.
void TestReminders::fetchAviso_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<int>("notifications");
    QTest::addColumn<bool>("logged");
    QTest::newRow("value") << CannedAnswer::json({{"aviso_min", 30}}) << qint64(30) << 1 << false;
    QTest::newRow("fraction truncated") << CannedAnswer::json({{"aviso_min", 15.8}}) << qint64(15) << 1 << false;
    QTest::newRow("missing is 10") << CannedAnswer::json({{"otro", 1}}) << qint64(10) << 1 << false;
    QTest::newRow("null is 10") << CannedAnswer::json({{"aviso_min", nullptr}}) << qint64(10) << 1 << false;
    // The text "30" is not converted: it counts as an unreadable answer, keeps the 5 and is
    // logged, while the 500 below keeps it without a log line.
    QTest::newRow("text fails") << CannedAnswer::json({{"aviso_min", "30"}}) << qint64(5) << 0 << true;
    QTest::newRow("500") << CannedAnswer::json(Json::object(), 500) << qint64(5) << 0 << false;
    QTest::newRow("dropped") << CannedAnswer::dropped() << qint64(5) << 0 << true;
}

void TestReminders::fetchAviso()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(qint64, expected);
    QFETCH(int, notifications);
    QFETCH(bool, logged);
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    QCOMPARE(f->ctl().avisoMin(), qint64(10));
    // Start from 5 so that every outcome is visible.
    f->service.setJson("POST", QStringLiteral("/reminders/aviso"), Json::object());
    std::optional<bool> set;
    f->ctl().setAviso(5, nullptr, [&](bool ok) { set = ok; });
    // The choice has to be settled before the read starts; the two would otherwise overlap, a case
    // with its own test further down.
    QTRY_VERIFY(set.has_value());

    LogCapture log;
    f->service.setAnswer("GET", QStringLiteral("/reminders/aviso"), answer);
    // Created after setAviso has finished, so the signal for the 5 is not counted.
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    bool done = false;
    f->ctl().fetchAviso(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->requests("GET", QStringLiteral("/reminders/aviso"))[0].rawQuery, QByteArray("device=tavik-0a1b2c"));
    QCOMPARE(f->ctl().avisoMin(), expected);
    QCOMPARE(spy.size(), notifications);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: fetch aviso ")).size(), logged ? 1 : 0);
}

void TestReminders::setAviso_data()
{
    createReminder_data();
}

// The chosen value is shown before the service answers and is taken back on failure. A success
// adds no second notification, so listeners see {30}, or {30, 10} when the value returns to the
// default.
void TestReminders::setAviso()
{
    QFETCH(Outcome, outcome);
    QFETCH(bool, expected);
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("POST", QStringLiteral("/reminders/aviso"), answerFor(outcome));
    QList<qint64> seen;
    // Connected before the call, so the first notification is recorded, and it notes the value
    // listeners would read at that moment.
    QObject::connect(f->controller.get(), &tavik::TavikController::changed, f->controller.get(),
                     [&]() { seen.append(f->ctl().avisoMin()); });
    std::optional<bool> result;
    f->ctl().setAviso(30, nullptr, [&](bool ok) { result = ok; });
    QCOMPARE(f->ctl().avisoMin(), qint64(30));  // at once
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, expected);
    QCOMPARE(f->requests("POST", QStringLiteral("/reminders/aviso"))[0].body,
             QByteArray(R"({"device":"tavik-0a1b2c","aviso_min":30})"));
    QCOMPARE(seen, expected ? QList<qint64>({30}) : QList<qint64>({30, 10}));
    QCOMPARE(f->ctl().avisoMin(), expected ? qint64(30) : qint64(10));
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: set aviso ")).size(),
             outcome == Outcome::dropped ? 1 : 0);
}

void TestReminders::setAvisoOverlapping_data()
{
    // Two taps, 15 then 30, over every order of their answers and every outcome. "read" is the
    // value the service gave before them (-1: none, the default 10). The service takes each
    // choice when it arrives and may answer late. Once the last answer is in, the value shown is
    // what the service holds: the latest success in the order the taps were sent, else the
    // value read; while the latest tap is under way it shows that tap.
    QTest::addColumn<int>("read");
    // The delays are in milliseconds and hold back the answer alone. A first delay of 0 also makes
    // the test wait for the first answer before it sends the second tap.
    QTest::addColumn<int>("firstStatus");
    QTest::addColumn<int>("firstDelay");
    QTest::addColumn<int>("secondStatus");
    QTest::addColumn<int>("secondDelay");
    QTest::addColumn<qint64>("final");
    QTest::addColumn<QList<qint64>>("seen");
    // The first answer comes before the second tap.
    QTest::newRow("15 taken, then 30 taken") << -1 << 200 << 0 << 200 << 0 << qint64(30) << QList<qint64>{15, 30};
    QTest::newRow("15 taken, then 30 refused: back to 15") << -1 << 200 << 0 << 500 << 150 << qint64(15)
                                                           << QList<qint64>{15, 30, 15};
    QTest::newRow("15 refused, then 30 taken") << -1 << 500 << 0 << 200 << 0 << qint64(30)
                                               << QList<qint64>{15, 10, 30};
    // With 20 read beforehand each refusal returns to 20, giving 15, 20, 30, 20. Rows without a
    // read return to the default 10 instead.
    QTest::newRow("15 refused, then 30 refused: the read value") << 20 << 500 << 0 << 500 << 0 << qint64(20)
                                                                  << QList<qint64>{15, 20, 30, 20};
    // Both under way; the first answers first.
    QTest::newRow("both taken in order") << -1 << 200 << 100 << 200 << 400 << qint64(30) << QList<qint64>{15, 30};
    // The success of 15 arrives while 30 is on screen and causes no signal, but it has to be
    // remembered: when 30 is refused, the value returns to 15 and not to 10.
    QTest::newRow("15 taken while 30 runs, 30 refused: 15") << -1 << 200 << 100 << 500 << 400 << qint64(15)
                                                            << QList<qint64>{15, 30, 15};
    QTest::newRow("15 refused while 30 runs, 30 taken") << -1 << 500 << 100 << 200 << 400 << qint64(30)
                                                        << QList<qint64>{15, 30};
    QTest::newRow("both refused in order: the read value") << 20 << 500 << 100 << 500 << 400 << qint64(20)
                                                           << QList<qint64>{15, 30, 20};
    // Both under way; the second answers first.
    QTest::newRow("30 taken, then 15 taken late: 30 stays") << -1 << 200 << 400 << 200 << 0 << qint64(30)
                                                            << QList<qint64>{15, 30};
    // When 30 is refused, 15 has no answer yet and cannot be counted on, so the value drops to 10.
    // The late success of 15 then brings it up, which makes this the one row with four
    // notifications and no read.
    QTest::newRow("30 refused, then 15 taken late: 15") << -1 << 200 << 400 << 500 << 0 << qint64(15)
                                                        << QList<qint64>{15, 30, 10, 15};
    QTest::newRow("15 refused after 30 taken: 30 stays") << -1 << 500 << 400 << 200 << 0 << qint64(30)
                                                         << QList<qint64>{15, 30};
    // The refusal of 30 already brings back 20. The later refusal of 15 changes nothing, so it
    // must not add a signal.
    QTest::newRow("both refused, the earlier last: the read value") << 20 << 500 << 400 << 500 << 0 << qint64(20)
                                                                     << QList<qint64>{15, 30, 20};
}

// Runs a small model of the service next to the controller: the handler updates held as requests
// arrive, and at the end both the row and the controller are measured against it.
void TestReminders::setAvisoOverlapping()
{
    QFETCH(int, read);
    QFETCH(int, firstStatus);
    QFETCH(int, firstDelay);
    QFETCH(int, secondStatus);
    QFETCH(int, secondDelay);
    QFETCH(qint64, final);
    QFETCH(QList<qint64>, seen);
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    // With -1 the read is skipped, which leaves the controller on its default of 10; held starts
    // from the same 10.
    if (read >= 0) {
        f->service.setJson("GET", QStringLiteral("/reminders/aviso"), {{"aviso_min", read}});
        bool done = false;
        f->ctl().fetchAviso(nullptr, [&]() { done = true; });
        QTRY_VERIFY(done);
    }
    // What the service holds: each choice it takes, when it takes it.
    qint64 held = read >= 0 ? read : 10;
    f->service.setHandler("POST", QStringLiteral("/reminders/aviso"), [&](const tavik::testing::RecordedRequest &r) {
        // The handler tells the two taps apart by the value in the body, since they share path and
        // method.
        const bool first = r.body.contains("\"aviso_min\":15");
        const int status = first ? firstStatus : secondStatus;
        if (status == 200)
            held = first ? 15 : 30;
        CannedAnswer a = CannedAnswer::json(Json::object(), status);
        a.delayMs = first ? firstDelay : secondDelay;
        return a;
    });
    QList<qint64> notified;
    QObject::connect(f->controller.get(), &tavik::TavikController::changed, f->controller.get(),
                     [&]() { notified.append(f->ctl().avisoMin()); });
    QList<qint64> answered;
    // Builds a callback that notes which tap was answered. minutos is captured by copy because the
    // parameter is gone by the time the answer arrives; the rest is captured by reference and
    // lives as long as the test.
    auto answer = [&](qint64 minutos) { return [&, minutos](bool) { answered << minutos; }; };
    f->ctl().setAviso(15, nullptr, answer(15));
    // The service has the first tap before the second is sent; its answer arrives before the
    // second tap when it is not delayed.
    QTRY_COMPARE(f->requests("POST", QStringLiteral("/reminders/aviso")).size(), 1);
    if (firstDelay == 0)
        QTRY_COMPARE(answered.size(), 1);
    f->ctl().setAviso(30, nullptr, answer(30));
    QCOMPARE(f->ctl().avisoMin(), qint64(30));
    QTRY_COMPARE(answered.size(), 2);
    // Confirms that the answers really came in the order the row describes: delays of 400 and 0
    // give {30, 15}, and 100 and 400 give {15, 30}. Without this, a slow run could pass for the
    // wrong reason.
    QCOMPARE(answered, firstDelay > secondDelay ? (QList<qint64>{30, 15}) : (QList<qint64>{15, 30}));
    // Checks the row itself against the model first, so that a mistake in the table is not blamed
    // on the controller.
    QCOMPARE(held, final);
    QCOMPARE(f->ctl().avisoMin(), final);
    QCOMPARE(notified, seen);
}

void TestReminders::setAvisoAndReadOverlapping_data()
{
    // A read of the lead time (as the settings view makes when it opens) and a tap on 15, the
    // service holding 20 before. Either is sent first; the answers come in either order. At the
    // end the value shown is what the service holds; while the tap is under way it shows 15.
    QTest::addColumn<bool>("readFirst");
    QTest::addColumn<int>("readDelay");
    QTest::addColumn<int>("tapStatus");
    QTest::addColumn<int>("tapDelay");
    // The read carries 20, the value at its arrival, but is delivered after 15 was taken. The
    // stale 20 must not replace the 15.
    QTest::newRow("read sent first, answered after the tap taken") << true << 400 << 200 << 0;
    QTest::newRow("read sent first, answered after the tap refused") << true << 400 << 500 << 0;
    QTest::newRow("read sent first, answered first, tap taken") << true << 0 << 200 << 400;
    QTest::newRow("tap sent first and taken, the read answered first") << false << 0 << 200 << 400;
    // The read brings 20 while the tap still shows 15. That 20 is not shown yet, but it is the
    // value to return to once the tap is refused.
    QTest::newRow("tap sent first and refused, the read answered first") << false << 0 << 500 << 400;
    QTest::newRow("tap sent first and taken, the read answered last") << false << 400 << 200 << 0;
}

void TestReminders::setAvisoAndReadOverlapping()
{
    QFETCH(bool, readFirst);
    QFETCH(int, readDelay);
    QFETCH(int, tapStatus);
    QFETCH(int, tapDelay);
    auto f = tavik::testing::pairedController();
    QVERIFY(f);
    const QString path = QStringLiteral("/reminders/aviso");
    // What the service holds: the choice taken when it arrives; a read gives it as it is then.
    qint64 held = 20;
    f->service.setHandler("POST", path, [&](const tavik::testing::RecordedRequest &) {
        if (tapStatus == 200)
            held = 15;
        CannedAnswer a = CannedAnswer::json(Json::object(), tapStatus);
        a.delayMs = tapDelay;
        return a;
    });
    // The body is built when the request arrives and only its delivery is delayed, so a slow read
    // brings the value held then and not the current one.
    f->service.setHandler("GET", path, [&](const tavik::testing::RecordedRequest &) {
        CannedAnswer a = CannedAnswer::json({{"aviso_min", held}});
        a.delayMs = readDelay;
        return a;
    });
    bool tapSent = false;
    bool tapAnswered = false;
    bool readAnswered = false;
    std::optional<qint64> shownAfterRead;  // when the read answered while the tap was under way
    // Both actions are std::function because the conditional expressions below need operands of
    // one type, and two capturing lambdas have different ones.
    const std::function<void()> tap = [&] {
        tapSent = true;
        f->ctl().setAviso(15, nullptr, [&](bool) { tapAnswered = true; });
    };
    // Hides the helper read() inside this test. The value shown is noted only if the read is
    // answered between the sending of the tap and its answer.
    const std::function<void()> read = [&] {
        f->ctl().fetchAviso(nullptr, [&] {
            readAnswered = true;
            if (tapSent && !tapAnswered)
                shownAfterRead = f->ctl().avisoMin();
        });
    };
    // Each reaches the service before the other is sent.
    (readFirst ? read : tap)();
    // requestsTo counts both methods on the path, so this wait works whichever action went first
    // and makes sure the service saw them in that order.
    QTRY_COMPARE(f->service.requestsTo(path).size(), 1);
    (readFirst ? tap : read)();
    QTRY_VERIFY(tapAnswered && readAnswered);
    QCOMPARE(f->service.requestsTo(path).size(), 2);
    QCOMPARE(f->ctl().avisoMin(), held);
    // Empty when the read was not answered while the tap was under way, as in the rows where the
    // tap is answered at once and the read 400 ms later. Those rows rest on the final value alone.
    if (shownAfterRead)
        QCOMPARE(*shownAfterRead, qint64(15));
}

// Runs the remaining calls with no device id: each one calls back, with false where it reports a
// result, and neither sends a request nor signals a change.
void TestReminders::withoutDeviceId()
{
    auto f = tavik::testing::pairedController(QString());
    QVERIFY(f);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    std::optional<bool> created, deleted, set;
    bool toggled = false;
    bool aviso = false;
    f->ctl().createReminder(1, QStringLiteral("alarma"), QStringLiteral("x"), nullptr,
                            [&](bool ok) { created = ok; });
    f->ctl().deleteReminder(QStringLiteral("1"), nullptr, [&](bool ok) { deleted = ok; });
    f->ctl().toggleReminder(QStringLiteral("1"), true, nullptr, [&]() { toggled = true; });
    f->ctl().fetchAviso(nullptr, [&]() { aviso = true; });
    f->ctl().setAviso(60, nullptr, [&](bool ok) { set = ok; });
    // An optional in a condition tells whether it holds a value, not whether that value is true,
    // so the wait ends on results of false too; the values are compared below.
    QTRY_VERIFY(created && deleted && set && toggled && aviso);
    QCOMPARE(*created, false);
    QCOMPARE(*deleted, false);
    QCOMPARE(*set, false);
    // Without a device the 60 is not left showing, and the zero signals below mean that listeners
    // were not told of it even for a moment.
    QCOMPARE(f->ctl().avisoMin(), qint64(10));
    QCOMPARE(spy.size(), 0);
    QVERIFY(f->service.requests().isEmpty());
}

// Starts the tests with a QCoreApplication, which supplies the event loop that the QTRY waits need
// and asks for no display. The moc output is included after it because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestReminders)
#include "test_reminders.moc"
