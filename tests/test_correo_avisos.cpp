/*
 * Checks how mail alerts are read from JSON and how the controller fetches, marks, cancels and
 * edits them, against a fake service that gives canned answers and records the requests it gets.
 * The first tests call fromJson directly. The later ones work through a paired controller, mostly
 * with the two alerts of kAvisos already loaded and the request record cleared, so that counts
 * start at the action under test. The controller reports the end of a call through a callback, and
 * the tests wait for it before they judge the recorded requests.
 */
#include "models/correo.h"
#include "services/controller/tavik_controller.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <optional>

using tavik::CorreoAviso;
using tavik::CorreoLlegado;
using tavik::Json;
using tavik::testing::CannedAnswer;
using tavik::testing::LogCapture;
using tavik::testing::Outcome;
using tavik::testing::answerFor;
using tavik::testing::changeOutcomeRows;
using tavik::testing::pairedController;
using tavik::testing::sentOnce;

namespace {

// Two alerts; the mail 7 arrived for both, unseen.
const Json kAvisos = {
    {"avisos",
     Json::array({{{"id", 1},
                   {"tipo", "remitente"},
                   {"valor", "ana@x.co"},
                   {"activo", true},
                   {"llegados", Json::array({{{"id", 7}, {"visto", false}, {"de", "Ana"}},
                                             {{"id", 8}, {"visto", false}, {"de", "Ana"}}})}},
                  {{"id", 2},
                   {"tipo", "cualquiera"},
                   {"llegados", Json::array({{{"id", 7}, {"visto", false}}, {{"id", 9}}})}}})}};

// The seen flags of every arrived mail, alert by alert ("7:0 8:1|7:1 9:1").
QString marks(const QList<CorreoAviso> &avisos)
{
    // With mail 7 seen in both alerts and mail 8 not seen, kAvisos gives "7:1 8:0|7:1 9:1". An
    // alert without mails still adds an empty part, so the bars keep the alerts apart.
    QStringList out;
    for (const auto &a : avisos) {
        QStringList mails;
        for (const auto &c : a.llegados)
            mails.append(QStringLiteral("%1:%2").arg(c.id).arg(c.visto ? 1 : 0));
        out.append(mails.join(QLatin1Char(' ')));
    }
    return out.join(QLatin1Char('|'));
}

// Gives a controller that already holds the two alerts of kAvisos, or null when pairing fails or
// the fetch does not end in time. Callers check the pointer with QVERIFY before they use it.
std::unique_ptr<tavik::testing::ControllerFixture> withAlerts()
{
    auto f = pairedController();
    if (!f)
        return nullptr;
    f->service.setJson("GET", QStringLiteral("/correo/avisos"), kAvisos);
    bool done = false;
    f->ctl().fetchCorreoAvisos(nullptr, [&]() { done = true; });
    // The fetch is asynchronous: qWaitFor runs the event loop until the callback sets the flag,
    // and gives up after its default time limit.
    if (!QTest::qWaitFor([&]() { return done; }))
        return nullptr;
    // Forgets the GET made here. marcarTodos expects one request in total, and cancelar and editar
    // count the GETs made after their POST, so a leftover one would upset those counts.
    f->service.clearRequests();
    return f;
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test: it
// fills the table for the slot it is named after, which then runs once per row. The class holds no
// state, so marks and canned answers of one test do not reach the next.
class TestCorreoAvisos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readingLlegado();
    void readingAviso();
    void isoTimes_data();
    void isoTimes();
    void wrongTypeFails_data();
    void wrongTypeFails();

    void fetchReplacesAndClearsError();
    void fetchFailureKeepsList_data();
    void fetchFailureKeepsList();
    void marcarTodos();
    void marcarUno();
    void marcarDropped();
    void cancelar_data();
    void cancelar();
    void editar_data();
    void editar();
    void withoutDeviceId();
};

void TestCorreoAvisos::readingLlegado()
{
    // Missing fields are no error, they get defaults. The seen flag defaults to true, so a mail
    // that comes without one is not counted as new.
    const CorreoLlegado empty = CorreoLlegado::fromJson(Json::object());
    QCOMPARE(empty.id, qint64(0));
    QVERIFY(empty.visto);  // missing counts as seen
    QVERIFY(empty.de.isEmpty() && empty.asunto.isEmpty() && empty.url.isEmpty());
    QVERIFY(!empty.llego.has_value());

    // An id may come as a number with a fraction: 12.7 is cut to 12, not rounded to 13.
    const CorreoLlegado full = CorreoLlegado::fromJson(
        {{"id", 12.7}, {"visto", false}, {"de", "Ana"}, {"asunto", "Hola"}, {"url", "https://mail/x"},
         {"llego", "2024-05-01T10:00:00Z"}});
    QCOMPARE(full.id, qint64(12));
    QVERIFY(!full.visto);
    QCOMPARE(full.de, QStringLiteral("Ana"));
    QCOMPARE(full.asunto, QStringLiteral("Hola"));
    QCOMPARE(full.url, QStringLiteral("https://mail/x"));
    QVERIFY(full.llego.has_value());

    // A null under visto counts like a missing flag, so the mail reads as seen.
    QVERIFY(CorreoLlegado::fromJson({{"visto", nullptr}}).visto);
    // copyWith changes what is named in its argument and keeps the rest, here the sender.
    QCOMPARE(full.copyWith({.visto = true}).visto, true);
    QCOMPARE(full.copyWith({.visto = true}).de, full.de);
}

void TestCorreoAvisos::readingAviso()
{
    // An alert without data has modo "uno" and is not active. That is the opposite of a mail's
    // visto, whose default is true.
    const CorreoAviso empty = CorreoAviso::fromJson(Json::object());
    QCOMPARE(empty.id, qint64(0));
    QCOMPARE(empty.tipo, QString());
    QCOMPARE(empty.modo, QStringLiteral("uno"));
    QVERIFY(!empty.activo);
    QVERIFY(!empty.vence && !empty.creado);
    QVERIFY(empty.llegados.isEmpty());

    // Of the five entries under llegados only the two objects are kept; 5, "x" and null are
    // skipped without an error. Mail 1 has no seen flag and so counts as seen, which leaves mail 2
    // as the one that nuevos() counts.
    const CorreoAviso a = CorreoAviso::fromJson({{"id", 3},
                                                 {"tipo", "asunto"},
                                                 {"valor", "Factura"},
                                                 {"modo", "todos"},
                                                 {"vence", "2024-06-01T00:00:00"},
                                                 {"creado", "no es fecha"},
                                                 {"activo", 1},
                                                 {"llegados", Json::array({{{"id", 1}}, 5, "x", nullptr,
                                                                           {{"id", 2}, {"visto", false}}})}});
    QCOMPARE(a.id, qint64(3));
    QCOMPARE(a.tipo, QStringLiteral("asunto"));
    QCOMPARE(a.valor, QStringLiteral("Factura"));
    QCOMPARE(a.modo, QStringLiteral("todos"));
    QVERIFY(a.vence.has_value());
    QVERIFY(!a.creado.has_value());  // not a date
    // A number under activo reads as false and does not throw, while the same number under a
    // mail's visto is refused (see wrongTypeFails).
    QVERIFY(!a.activo);              // 1 is not true
    QCOMPARE(a.llegados.size(), 2);
    QCOMPARE(a.nuevos(), qsizetype(1));
    QVERIFY(CorreoAviso::fromJson({{"activo", true}}).activo);
}

void TestCorreoAvisos::isoTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");  // invalid: none
    // The expected instants are built in UTC and then turned to local time, so the rows hold in
    // whatever zone the test runs.
    const QDateTime utc10(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    QTest::newRow("zulu") << QStringLiteral("2024-05-01T10:00:00Z") << utc10.toLocalTime();
    // 12:00 at two hours ahead of UTC is 10:00 UTC, the same instant as the row above.
    QTest::newRow("offset") << QStringLiteral("2024-05-01T12:00:00+02:00") << utc10.toLocalTime();
    QTest::newRow("fraction") << QStringLiteral("2024-05-01T10:00:00.250Z") << utc10.addMSecs(250).toLocalTime();
    // Text without a zone is read as wall clock time where the program runs, so this expected
    // value is built as local time and not from utc10.
    QTest::newRow("no zone is local") << QStringLiteral("2024-05-01T10:00:00")
                                      << QDateTime(QDate(2024, 5, 1), QTime(10, 0));
    QTest::newRow("empty") << QString() << QDateTime();
    QTest::newRow("garbage") << QStringLiteral("ayer") << QDateTime();
    // The text has the right shape but month 13 and day 45 do not exist. It gives no time at all,
    // not a date rolled over into the next year.
    QTest::newRow("impossible date") << QStringLiteral("2024-13-45T10:00:00Z") << QDateTime();
}

void TestCorreoAvisos::isoTimes()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const CorreoLlegado c = CorreoLlegado::fromJson({{"llego", tavik::json::toStd(text)}});
    QCOMPARE(c.llego.has_value(), expected.isValid());
    if (expected.isValid()) {
        // Comparing milliseconds checks the instant and ignores how it is expressed. The check
        // after it is needed because an equal instant could still be held in UTC.
        QCOMPARE(c.llego->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        QCOMPARE(c.llego->timeSpec(), Qt::LocalTime);
    }
}

void TestCorreoAvisos::wrongTypeFails_data()
{
    // Each row holds one value of the wrong type and leaves the other fields out. Since missing
    // fields are accepted, the error can come from that value alone.
    QTest::addColumn<Json>("aviso");
    QTest::newRow("text under id") << Json{{"id", "1"}};
    QTest::newRow("number under valor") << Json{{"valor", 2}};
    QTest::newRow("number under vence") << Json{{"vence", 1700000000}};
    // The inner braces build an object with the key "id", not a list holding one mail.
    QTest::newRow("llegados not a list") << Json{{"llegados", {{"id", 1}}}};
    // An entry that is no object is skipped, as readingAviso shows, but an object with a field of
    // the wrong type makes the whole alert fail.
    QTest::newRow("number under de") << Json{{"llegados", Json::array({{{"de", 5}}})}};
    QTest::newRow("number under visto") << Json{{"llegados", Json::array({{{"visto", 1}}})}};
    QTest::newRow("text under mail id") << Json{{"llegados", Json::array({{{"id", "7"}}})}};
    QTest::newRow("number under llego") << Json{{"llegados", Json::array({{{"llego", 5}}})}};
}

void TestCorreoAvisos::wrongTypeFails()
{
    QFETCH(Json, aviso);
    QVERIFY_THROWS_EXCEPTION(tavik::ReadError, CorreoAviso::fromJson(aviso));
}

void TestCorreoAvisos::fetchReplacesAndClearsError()
{
    // Starts without alerts, unlike the tests that use withAlerts, because the first fetch here
    // has to fail.
    auto f = pairedController();
    QVERIFY(f);
    // First a failure, so that the success visibly clears the error.
    f->service.setJson("GET", QStringLiteral("/correo/avisos"), Json::object(), 503);
    bool done = false;
    f->ctl().fetchCorreoAvisos(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(f->ctl().avisosErr());

    f->service.setJson("GET", QStringLiteral("/correo/avisos"), kAvisos);
    // Notes the loading flag at every changed signal. The connection is made after the failed
    // fetch has ended, so the signals of that one are not in the list.
    QList<bool> loadingSeen;
    QObject::connect(f->controller.get(), &tavik::TavikController::changed, f->controller.get(),
                     [&]() { loadingSeen.append(f->ctl().loadingAvisos()); });
    // The flag is shared by the three fetches. Without this reset the next wait would end at once
    // on the value left by the fetch before.
    done = false;
    f->ctl().fetchCorreoAvisos(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->requests("GET", QStringLiteral("/correo/avisos")).last().rawQuery, QByteArray("device=tavik-0a1b2c"));
    // A fetch gives two signals, one when loading starts and one when it ends. The new list has no
    // signal of its own.
    QCOMPARE(loadingSeen, (QList<bool>{true, false}));
    QVERIFY(!f->ctl().avisosErr());
    QCOMPARE(f->ctl().correoAvisos().size(), 2);
    QCOMPARE(marks(f->ctl().correoAvisos()), QStringLiteral("7:0 8:0|7:0 9:1"));

    // Neither entry is an object, so both are skipped. The answer still counts as a good one: an
    // empty list replaces the two alerts and no error is set.
    f->service.setJson("GET", QStringLiteral("/correo/avisos"), {{"avisos", Json::array({1, "x"})}});
    done = false;
    f->ctl().fetchCorreoAvisos(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(f->ctl().correoAvisos().isEmpty());
    QVERIFY(!f->ctl().avisosErr());
}

void TestCorreoAvisos::fetchFailureKeepsList_data()
{
    // The second column tells whether the failure leaves a line in the log. An error status does
    // not; a dropped connection or a body that can't be read does.
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<bool>("logged");
    // The body is a readable list, so it is the status alone that makes this a failure.
    QTest::newRow("500") << CannedAnswer::json(kAvisos, 500) << false;
    QTest::newRow("dropped") << CannedAnswer::dropped() << true;
    // The first alert is fine and the second is not. The whole answer is refused, so the list is
    // not replaced in part.
    QTest::newRow("text under an id")
        << CannedAnswer::json({{"avisos", Json::array({{{"id", 1}}, {{"id", "2"}}})}}) << true;
    QTest::newRow("number under visto deep inside")
        << CannedAnswer::json({{"avisos", Json::array({{{"llegados", Json::array({{{"visto", 0}}})}}})}}) << true;
}

void TestCorreoAvisos::fetchFailureKeepsList()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(bool, logged);
    auto f = withAlerts();
    QVERIFY(f);
    const QList<CorreoAviso> before = f->ctl().correoAvisos();
    QVERIFY(!f->ctl().avisosErr());

    LogCapture log;
    f->service.setAnswer("GET", QStringLiteral("/correo/avisos"), answer);
    // Made after withAlerts has loaded the list, so the two signals expected below are the start
    // and the end of this fetch.
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    bool done = false;
    f->ctl().fetchCorreoAvisos(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->ctl().correoAvisos(), before);
    QVERIFY(f->ctl().avisosErr());
    QVERIFY(!f->ctl().loadingAvisos());
    QCOMPARE(spy.size(), 2);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: error fetching avisos de correo ")).size(),
             logged ? 1 : 0);
}

void TestCorreoAvisos::marcarTodos()
{
    auto f = withAlerts();
    QVERIFY(f);
    f->service.setJson("POST", QStringLiteral("/correo/avisos/visto"), Json::object());
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    bool done = false;
    f->ctl().marcarCorreoVisto(0, nullptr, [&]() { done = true; });
    // Marked at once, before the service answers.
    QCOMPARE(spy.size(), 1);
    // The test has not waited for anything since the call, so this is the list as the call itself
    // left it.
    QCOMPARE(marks(f->ctl().correoAvisos()), QStringLiteral("7:1 8:1|7:1 9:1"));
    QTRY_VERIFY(done);

    const auto posts = f->requests("POST", QStringLiteral("/correo/avisos/visto"));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].rawQuery, QByteArray("device=tavik-0a1b2c&todos=1"));
    QVERIFY(posts[0].body.isEmpty());
    QVERIFY(!posts[0].hasHeader("Content-Type"));
    QCOMPARE(f->service.requests().size(), 1);  // nothing fetched again
    // Still the one signal from marking: the answer to the POST does not cause another.
    QCOMPARE(spy.size(), 1);
}

void TestCorreoAvisos::marcarUno()
{
    auto f = withAlerts();
    QVERIFY(f);
    // Even a refusal leaves the local marks: the answer is not read.
    f->service.setJson("POST", QStringLiteral("/correo/avisos/visto"), Json::object(), 500);
    LogCapture log;
    bool done = false;
    f->ctl().marcarCorreoVisto(7, nullptr, [&]() { done = true; });
    // Marking goes by mail id across the alerts, so 7 changes in both of them while 8 stays as it
    // was.
    QCOMPARE(marks(f->ctl().correoAvisos()), QStringLiteral("7:1 8:0|7:1 9:1"));  // both copies of 7
    QTRY_VERIFY(done);
    const auto posts = f->requests("POST", QStringLiteral("/correo/avisos/visto"));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].rawQuery, QByteArray("device=tavik-0a1b2c&id=7"));
    QVERIFY(posts[0].body.isEmpty());
    QVERIFY(!posts[0].hasHeader("Content-Type"));
    QCOMPARE(marks(f->ctl().correoAvisos()), QStringLiteral("7:1 8:0|7:1 9:1"));
    // A refusal by status leaves no log line here, while a dropped connection does, as
    // marcarDropped shows.
    QVERIFY(log.startingWith(QStringLiteral("tavik_controller:")).isEmpty());
    // The service still answers the very bytes the marks were made on: they are read again, and
    // what the service holds is shown.
    bool fetched = false;
    f->ctl().fetchCorreoAvisos(nullptr, [&]() { fetched = true; });
    QTRY_VERIFY(fetched);
    QCOMPARE(marks(f->ctl().correoAvisos()), QStringLiteral("7:0 8:0|7:0 9:1"));
}

void TestCorreoAvisos::marcarDropped()
{
    auto f = withAlerts();
    QVERIFY(f);
    f->service.setAnswer("POST", QStringLiteral("/correo/avisos/visto"), CannedAnswer::dropped());
    LogCapture log;
    bool done = false;
    f->ctl().marcarCorreoVisto(8, nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    // The mark stays although the service may not have heard of it. Mail 8 is in the first alert
    // only, so one place changes.
    QCOMPARE(marks(f->ctl().correoAvisos()), QStringLiteral("7:0 8:1|7:0 9:1"));
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: error marcando correo visto ")).size(), 1);
}

void TestCorreoAvisos::cancelar_data()
{
    changeOutcomeRows();
}

void TestCorreoAvisos::cancelar()
{
    QFETCH(Outcome, outcome);
    QFETCH(bool, expected);
    auto f = withAlerts();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("POST", QStringLiteral("/correo/avisos/cancelar"), answerFor(outcome));
    // One alert where the controller holds two, so the size of the list tells whether it was
    // fetched again: 1 after a success, 2 otherwise.
    f->service.setJson("GET", QStringLiteral("/correo/avisos"), {{"avisos", Json::array({{{"id", 2}}})}});
    std::optional<bool> result;
    // The list can't have a size of -1, so the later check can't pass on the starting value.
    qsizetype countAtAnswer = -1;
    f->ctl().cancelarCorreoAviso(1, nullptr, [&](bool ok) {
        result = ok;
        countAtAnswer = f->ctl().correoAvisos().size();
    });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, expected);
    const auto posts = f->requests("POST", QStringLiteral("/correo/avisos/cancelar"));
    QVERIFY(sentOnce(posts, outcome));
    QCOMPARE(posts[0].rawQuery, QByteArray("device=tavik-0a1b2c&id=1"));
    QVERIFY(posts[0].body.isEmpty());
    QVERIFY(!posts[0].hasHeader("Content-Type"));
    QCOMPARE(f->requests("GET", QStringLiteral("/correo/avisos")).size(), expected ? 1 : 0);
    QCOMPARE(countAtAnswer, expected ? 1 : 2);  // refetched before the answer
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: error cancelando aviso ")).size(),
             outcome == Outcome::dropped ? 1 : 0);
}

void TestCorreoAvisos::editar_data()
{
    // Editing is tried with the same outcomes as cancelling, so both tests share the columns
    // outcome and expected.
    cancelar_data();
}

void TestCorreoAvisos::editar()
{
    QFETCH(Outcome, outcome);
    QFETCH(bool, expected);
    auto f = withAlerts();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("POST", QStringLiteral("/correo/avisos/editar"), answerFor(outcome));
    std::optional<bool> result;
    f->ctl().editarCorreoAviso(2, QStringLiteral("asunto"), QStringLiteral("  Factura de luz  "), nullptr,
                               [&](bool ok) { result = ok; });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, expected);
    const auto posts = f->requests("POST", QStringLiteral("/correo/avisos/editar"));
    QVERIFY(sentOnce(posts, outcome));
    QCOMPARE(posts[0].rawQuery, QByteArray("device=tavik-0a1b2c&id=2"));
    QCOMPARE(posts[0].header("Content-Type"), QByteArray("application/json"));
    // The blanks around the text are cut and those between the words kept. The comparison is byte
    // by byte, so it also fixes the order of the keys and the absence of spaces.
    QCOMPARE(posts[0].body, QByteArray(R"({"tipo":"asunto","valor":"Factura de luz"})"));
    QCOMPARE(f->requests("GET", QStringLiteral("/correo/avisos")).size(), expected ? 1 : 0);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: error editando aviso ")).size(),
             outcome == Outcome::dropped ? 1 : 0);

    // A value of blanks only is sent empty.
    if (outcome == Outcome::ok) {
        // Without the reset the wait below would end on the result of the first edit. The first
        // POST stays recorded, which is why the body is taken from the last one.
        result.reset();
        f->ctl().editarCorreoAviso(2, QStringLiteral("cualquiera"), QStringLiteral("   "), nullptr,
                                   [&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(f->requests("POST", QStringLiteral("/correo/avisos/editar")).last().body,
                 QByteArray(R"({"tipo":"cualquiera","valor":""})"));
    }
}

void TestCorreoAvisos::withoutDeviceId()
{
    auto f = pairedController(QString());
    QVERIFY(f);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    int voids = 0;
    std::optional<bool> cancelled, edited;
    f->ctl().fetchCorreoAvisos(nullptr, [&]() { ++voids; });
    f->ctl().marcarCorreoVisto(0, nullptr, [&]() { ++voids; });
    f->ctl().cancelarCorreoAviso(1, nullptr, [&](bool ok) { cancelled = ok; });
    f->ctl().editarCorreoAviso(1, QStringLiteral("asunto"), QStringLiteral("x"), nullptr,
                               [&](bool ok) { edited = ok; });
    // The four calls must still run their callbacks, or a caller waiting for one would hang. The
    // two that report a result give false, and no request, signal or error follows.
    QTRY_VERIFY(voids == 2 && cancelled && edited);
    QVERIFY(!*cancelled);
    QVERIFY(!*edited);
    QVERIFY(!f->ctl().avisosErr());
    QCOMPARE(spy.size(), 0);
    QVERIFY(f->service.requests().isEmpty());
}

// The controller and the fake service need an event loop but no windows, so this main makes a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestCorreoAvisos)
#include "test_correo_avisos.moc"
