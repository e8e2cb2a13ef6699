/*
 * Checks how notes are read from JSON, and how the controller fetches, creates and deletes them
 * against a fake service. The reading tests pass JSON straight to Nota::fromJson. The others take
 * a controller from pairedController(), set the service's answers, start a call and wait for its
 * callback before they look at the list, the signals, the log and the recorded requests. The
 * callbacks write to locals captured by reference, so a test has to wait for them before it
 * returns. Creating and deleting share one table of outcomes.
 */
#include "models/nota.h"
#include "services/controller/tavik_controller.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

using tavik::Json;
using tavik::Nota;
using tavik::testing::CannedAnswer;
using tavik::testing::LogCapture;
using tavik::testing::Outcome;
using tavik::testing::answerFor;
using tavik::testing::changeOutcomeRows;
using tavik::testing::pairedController;
using tavik::testing::sentOnce;

namespace {

// One id is a number and the other a string; read back, they are "7" and "b".
const Json kDosNotas = {{"notas", Json::array({{{"id", 7}, {"texto", "Comprar pan"}},
                                               {{"id", "b"}, {"texto", "Llamar"}, {"fuente", "app"}}})}};

// Keeps the order of the list, so comparing the result checks the order as well as the ids.
QStringList idsOf(const QList<Nota> &notas)
{
    QStringList out;
    for (const auto &n : notas)
        out.append(n.id);
    return out;
}

}  // namespace

class TestIdeas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reading_data();
    void reading();
    void wrongTypeFails_data();
    void wrongTypeFails();

    void fetchKeepsServiceOrder();
    void fetchFailureKeepsList_data();
    void fetchFailureKeepsList();
    void createNota_data();
    void createNota();
    void createNotaBlank();
    void deleteNota_data();
    void deleteNota();
    void withoutDeviceId();
};

void TestIdeas::reading_data()
{
    QTest::addColumn<Json>("object");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("tema");
    QTest::addColumn<QString>("fuente");
    QTest::addColumn<qint64>("createdS");
    // Missing keys and explicit nulls read the same: empty texts, "voz" as the source and 0 as the
    // time.
    QTest::newRow("defaults") << Json::object() << QString() << QString() << QString() << QStringLiteral("voz")
                              << qint64(0);
    QTest::newRow("nulls") << Json{{"id", nullptr}, {"texto", nullptr}, {"fuente", nullptr}, {"created_s", nullptr}}
                           << QString() << QString() << QString() << QStringLiteral("voz") << qint64(0);
    QTest::newRow("full") << Json{{"id", "n1"}, {"texto", "Idea"}, {"tema", "casa"}, {"fuente", "app"},
                                  {"created_s", 1700000000}}
                          << QStringLiteral("n1") << QStringLiteral("Idea") << QStringLiteral("casa")
                          << QStringLiteral("app") << qint64(1700000000);
    // A number is accepted as an id and becomes its text, and the time is cut, not rounded: 99.99
    // gives 99.
    QTest::newRow("numeric id, truncated time") << Json{{"id", 12}, {"created_s", 99.99}} << QStringLiteral("12")
                                                << QString() << QString() << QStringLiteral("voz") << qint64(99);
    QTest::newRow("fractional id keeps its fraction") << Json{{"id", 1.5}} << QStringLiteral("1.5") << QString()
                                                      << QString() << QStringLiteral("voz") << qint64(0);
}

void TestIdeas::reading()
{
    QFETCH(Json, object);
    const Nota n = Nota::fromJson(object);
    QTEST(n.id, "id");
    QTEST(n.texto, "texto");
    QTEST(n.tema, "tema");
    QTEST(n.fuente, "fuente");
    QTEST(n.createdS, "createdS");
}

// A value of the wrong type is refused, not replaced by the default as a null is. Numbers pass as
// ids but not as texts, and the text "1" is not parsed as a time.
void TestIdeas::wrongTypeFails_data()
{
    QTest::addColumn<Json>("object");
    QTest::newRow("number under texto") << Json{{"texto", 1}};
    QTest::newRow("number under tema") << Json{{"tema", 1}};
    QTest::newRow("flag under fuente") << Json{{"fuente", false}};
    QTest::newRow("text under created_s") << Json{{"created_s", "1"}};
    QTest::newRow("not an object") << Json::array();
}

void TestIdeas::wrongTypeFails()
{
    QFETCH(Json, object);
    QVERIFY_THROWS_EXCEPTION(tavik::ReadError, Nota::fromJson(object));
}

// Neither the ids (z, a, m) nor the times (5, 9, 1) are sorted in either direction, so sorting by
// one of them would change the result.
void TestIdeas::fetchKeepsServiceOrder()
{
    auto f = pairedController();
    QVERIFY(f);
    // The entries 3 and "x" are not objects: they are skipped, and the notes around them are still
    // read.
    f->service.setJson("GET", QStringLiteral("/notas"),
                       {{"notas", Json::array({{{"id", "z"}, {"created_s", 5}}, 3, {{"id", "a"}, {"created_s", 9}},
                                               "x", {{"id", "m"}, {"created_s", 1}}})}});
    QList<bool> loadingSeen;
    // Samples the flag at each signal, which shows that changed() comes once with loading on and
    // once with it off.
    QObject::connect(f->controller.get(), &tavik::TavikController::changed, f->controller.get(),
                     [&]() { loadingSeen.append(f->ctl().loadingNotas()); });
    bool done = false;
    f->ctl().fetchNotas(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->requests("GET", QStringLiteral("/notas"))[0].rawQuery, QByteArray("device=tavik-0a1b2c"));
    QCOMPARE(loadingSeen, (QList<bool>{true, false}));
    QCOMPARE(idsOf(f->ctl().notas()), (QStringList{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("m")}));

    // An answer without "notas" is a valid empty list and replaces the three notes, unlike the
    // failures in the next test.
    f->service.setJson("GET", QStringLiteral("/notas"), Json::object());
    done = false;
    f->ctl().fetchNotas(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(f->ctl().notas().isEmpty());
}

void TestIdeas::fetchFailureKeepsList_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<bool>("logged");
    // An error status is not logged; a dropped answer or a body that can't be read is.
    QTest::newRow("500") << CannedAnswer::json(kDosNotas, 500) << false;
    QTest::newRow("dropped") << CannedAnswer::dropped() << true;
    // The first note is fine, but the bad second one fails the whole answer: no partly read list
    // is taken over.
    QTest::newRow("number under texto")
        << CannedAnswer::json({{"notas", Json::array({{{"id", 1}}, {{"id", 2}, {"texto", 5}}})}}) << true;
    QTest::newRow("notas not a list") << CannedAnswer::json({{"notas", "x"}}) << true;
}

void TestIdeas::fetchFailureKeepsList()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(bool, logged);
    auto f = pairedController();
    QVERIFY(f);
    // A good fetch fills the list first, so there is something for the failing fetch to keep.
    f->service.setJson("GET", QStringLiteral("/notas"), kDosNotas);
    bool done = false;
    f->ctl().fetchNotas(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    const QList<Nota> before = f->ctl().notas();
    QCOMPARE(idsOf(before), (QStringList{QStringLiteral("7"), QStringLiteral("b")}));

    // The log capture and the spy start after the first fetch, so they count only what the failing
    // one does.
    LogCapture log;
    f->service.setAnswer("GET", QStringLiteral("/notas"), answer);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    done = false;
    f->ctl().fetchNotas(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->ctl().notas(), before);
    QVERIFY(!f->ctl().loadingNotas());
    // Loading on and loading off: a failed fetch signals twice too, or the screen would go on
    // showing it as loading.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: error fetching notas ")).size(), logged ? 1 : 0);
}

void TestIdeas::createNota_data()
{
    // Supplies the columns "outcome" and "expected" that both createNota() and deleteNota() fetch.
    changeOutcomeRows();
}

void TestIdeas::createNota()
{
    QFETCH(Outcome, outcome);
    QFETCH(bool, expected);
    auto f = pairedController();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("POST", QStringLiteral("/notas"), answerFor(outcome));
    // Answers the refetch that follows a successful save.
    f->service.setJson("GET", QStringLiteral("/notas"), kDosNotas);
    std::optional<bool> result;
    bool listAtAnswer = false;
    f->ctl().createNota(QStringLiteral("  \tComprar café \n"), nullptr, [&](bool ok) {
        result = ok;
        // Read inside the callback: on success the refetch is already done when the caller hears
        // of it, so the list holds both notes.
        listAtAnswer = f->ctl().notas().size() == 2;
    });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, expected);
    const auto posts = f->requests("POST", QStringLiteral("/notas"));
    QVERIFY(sentOnce(posts, outcome));
    QCOMPARE(posts[0].header("Content-Type"), QByteArray("application/json"));
    // Compared byte for byte: outer blanks gone, the inner space kept, and é sent as the UTF-8
    // bytes C3 A9, not as an escape.
    QCOMPARE(posts[0].body, QByteArray("{\"device\":\"tavik-0a1b2c\",\"texto\":\"Comprar caf\xc3\xa9\"}"));
    // Only a successful save fetches the list again.
    QCOMPARE(f->requests("GET", QStringLiteral("/notas")).size(), expected ? 1 : 0);
    QCOMPARE(listAtAnswer, expected);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: create nota ")).size(),
             outcome == Outcome::dropped ? 1 : 0);
}

// Text that is blank after trimming sends nothing, yet the callback still runs, with false, so a
// waiting caller is not left hanging.
void TestIdeas::createNotaBlank()
{
    auto f = pairedController();
    QVERIFY(f);
    std::optional<bool> result;
    f->ctl().createNota(QStringLiteral(" \t\n "), nullptr, [&](bool ok) { result = ok; });
    QTRY_VERIFY(result.has_value());
    QVERIFY(!*result);
    QVERIFY(f->service.requests().isEmpty());
}

void TestIdeas::deleteNota_data()
{
    createNota_data();
}

void TestIdeas::deleteNota()
{
    QFETCH(Outcome, outcome);
    QFETCH(bool, expected);
    auto f = pairedController();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("POST", QStringLiteral("/notas/delete"), answerFor(outcome));
    f->service.setJson("GET", QStringLiteral("/notas"), kDosNotas);
    std::optional<bool> result;
    f->ctl().deleteNota(QStringLiteral("7"), nullptr, [&](bool ok) { result = ok; });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, expected);
    const auto posts = f->requests("POST", QStringLiteral("/notas/delete"));
    QVERIFY(sentOnce(posts, outcome));
    // The id goes out as a string, although kDosNotas lists it as the number 7.
    QCOMPARE(posts[0].body, QByteArray(R"({"device":"tavik-0a1b2c","id":"7"})"));
    QCOMPARE(f->requests("GET", QStringLiteral("/notas")).size(), expected ? 1 : 0);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: delete nota ")).size(),
             outcome == Outcome::dropped ? 1 : 0);
}

// With an empty device id the three calls send nothing and signal nothing, but each still runs its
// callback. The fetch's callback has no result to pass, so it runs just as after a real fetch.
void TestIdeas::withoutDeviceId()
{
    auto f = pairedController(QString());
    QVERIFY(f);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    std::optional<bool> created, deleted;
    bool fetched = false;
    f->ctl().fetchNotas(nullptr, [&]() { fetched = true; });
    f->ctl().createNota(QStringLiteral("Idea"), nullptr, [&](bool ok) { created = ok; });
    f->ctl().deleteNota(QStringLiteral("1"), nullptr, [&](bool ok) { deleted = ok; });
    // For the optionals this asks whether a value has arrived, not whether it is true; the values
    // are checked below.
    QTRY_VERIFY(fetched && created && deleted);
    QVERIFY(!*created);
    QVERIFY(!*deleted);
    QCOMPARE(spy.size(), 0);
    QVERIFY(f->service.requests().isEmpty());
}

// Runs on a QCoreApplication, which is enough here because no widgets are used.
QTEST_GUILESS_MAIN(TestIdeas)
#include "test_ideas.moc"
