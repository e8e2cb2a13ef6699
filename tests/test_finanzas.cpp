/*
 * Checks the finance records against JSON and the controller's finance calls against a test
 * service with prepared answers. The record tests read a document, compare the fields and write it
 * back, covering which odd values become defaults and which raise ReadError. The controller tests
 * pair a new controller, register an answer, make the call and wait for its callback; then they
 * compare the request sent, the result, what the controller keeps, the changed signals and the
 * log. Answers must be registered before the call they serve, and signal spies and log captures
 * are created just before the part they count.
 */
#include "models/finanzas.h"
#include "services/controller/tavik_controller.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"
#include "utils/json.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <optional>

using tavik::FinConfig;
using tavik::FinMesHist;
using tavik::FinPeriodo;
using tavik::FinResumen;
using tavik::FinTotales;
using tavik::Json;
using tavik::Movimiento;
using tavik::testing::CannedAnswer;
using tavik::testing::LogCapture;
using tavik::testing::Outcome;
using tavik::testing::answerFor;
using tavik::testing::pairedController;
using tavik::testing::sentOnce;

namespace {

// Carries the oddities a summary must survive: a fraction that is cut (2000000.9 reads as
// 2000000), a number among the categories that is skipped, a null category that becomes "otros"
// and an unknown key that is ignored. Two categories remain.
const Json kResumen = {{"mes", {{"gastos", 150000}, {"ingresos", 2000000.9}, {"n", 12}}},
                       {"cats_mes", Json::array({{{"categoria", "comida"}}, 4, {{"categoria", nullptr}}})},
                       {"otra_cosa", "ignorada"}};

// The fractions in tope_dia and topes_cat are cut on reading, to 80000 and 120000. The three
// gastado fields are read but are not written back by toJson.
const Json kConfig = {{"configurado", true},
                      {"sueldo", 3000000},
                      {"presupuesto", 2000000},
                      {"tope_dia", 80000.5},
                      {"topes_cat", {{"comida", 120000.7}, {"transporte", 50000}}},
                      {"cats_gasto", Json::array({"comida", "transporte"})},
                      {"cats_ingreso", Json::array({"sueldo"})},
                      {"gastado_cat", {{"comida", 30000}}},
                      {"gastado_mes", 90000},
                      {"gastado_hoy", 1000}};

// Takes the expected values in the order expenses, income, count. It folds three comparisons into
// one bool, so a failure does not tell which value differed.
bool same(const FinTotales &t, qint64 gastos, qint64 ingresos, qint64 n)
{
    return t.gastos == gastos && t.ingresos == ingresos && t.n == n;
}

}  // namespace

// The first group of slots needs no service. In the second, each test pairs its own controller, so
// neither the kept state nor the list of requests carries over from one row to the next.
class TestFinanzas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void movimiento();
    void totales_data();
    void totales();
    void periodo();
    void resumenAndHistory();
    void config();
    void configToJson();
    void wrongTypeFails_data();
    void wrongTypeFails();
    void catEtiqueta_data();
    void catEtiqueta();

    void fetchFinanzas();
    void fetchFinanzasFailure_data();
    void fetchFinanzasFailure();
    void fetchFinPeriodo_data();
    void fetchFinPeriodo();
    void fetchFinHistorico_data();
    void fetchFinHistorico();
    void fetchFinConfig_data();
    void fetchFinConfig();
    void changes_data();
    void changes();
    void saveFinConfig_data();
    void saveFinConfig();
    void withoutDeviceId();
};

void TestFinanzas::movimiento()
{
    // An empty object is valid and gives a complete record: an expense of 0 in "otros", entered by
    // voice.
    const Movimiento empty = Movimiento::fromJson(Json::object());
    QCOMPARE(empty.id, QString());
    QCOMPARE(empty.tipo, QStringLiteral("gasto"));
    QVERIFY(!empty.esIngreso());
    QCOMPARE(empty.monto, qint64(0));
    QCOMPARE(empty.categoria, QStringLiteral("otros"));
    QCOMPARE(empty.fuente, QStringLiteral("voz"));

    const Movimiento m = Movimiento::fromJson({{"id", 77}, {"tipo", "ingreso"}, {"monto", 2500000.99},
                                               {"categoria", "sueldo"}, {"descripcion", "Pago"},
                                               {"ts", 1700000000.5}, {"fuente", "app"}});
    // A numeric id becomes text, so ids can be compared whichever form the service sends.
    QCOMPARE(m.id, QStringLiteral("77"));
    QVERIFY(m.esIngreso());
    // Amounts lose their fraction and are not rounded: 2500000.99 stays 2500000.
    QCOMPARE(m.monto, qint64(2500000));
    QCOMPARE(m.ts, qint64(1700000000));
    QCOMPARE(m.fecha(), QDateTime::fromSecsSinceEpoch(1700000000));
    QCOMPARE(m.fuente, QStringLiteral("app"));

    // copyWith changes the fields named in the braces and keeps the others, here id and tipo.
    const Movimiento edited = m.copyWith({.monto = 10, .descripcion = QStringLiteral("Otro")});
    QCOMPARE(edited.monto, qint64(10));
    QCOMPARE(edited.descripcion, QStringLiteral("Otro"));
    QCOMPARE(edited.id, m.id);
    QCOMPARE(edited.tipo, m.tipo);
}

void TestFinanzas::totales_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<qint64>("gastos");
    QTest::addColumn<qint64>("ingresos");
    QTest::addColumn<qint64>("n");
    QTest::newRow("object") << Json{{"gastos", 10}, {"ingresos", 20.8}, {"n", 3}} << qint64(10) << qint64(20)
                            << qint64(3);
    // The fraction is cut toward zero: -10.8 gives -10, where rounding down would give -11.
    QTest::newRow("negative fraction toward zero") << Json{{"gastos", -10.8}} << qint64(-10) << qint64(0) << qint64(0);
    // A value that is not an object reads as zeros without an error, in this row and the three
    // after it. Inside an object the rule is stricter: text under gastos raises ReadError, as
    // wrongTypeFails shows.
    QTest::newRow("null") << Json() << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("number") << Json(5) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("text") << Json("x") << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("list") << Json::array({1}) << qint64(0) << qint64(0) << qint64(0);
}

void TestFinanzas::totales()
{
    QFETCH(Json, value);
    const FinTotales t = FinTotales::fromJson(value);
    // QTEST compares with the column of the given name, so the expected numbers need no QFETCH.
    QTEST(t.gastos, "gastos");
    QTEST(t.ingresos, "ingresos");
    QTEST(t.n, "n");
}

void TestFinanzas::periodo()
{
    // Without data the period is the month "mes", not in progress, with zero totals. The largest
    // movement is absent, which differs from a movement made of defaults.
    const FinPeriodo empty = FinPeriodo::fromJson(Json::object());
    QCOMPARE(empty.p, QStringLiteral("mes"));
    QVERIFY(!empty.enCurso);
    QVERIFY(same(empty.totales, 0, 0, 0));
    QVERIFY(!empty.mayor.has_value());
    QVERIFY(empty.movs.isEmpty() && empty.serie.isEmpty() && empty.catsGasto.isEmpty());

    // One document mixes good values with tolerated ones: a number in place of an object, null in
    // place of a list, and list entries that are not objects. None of them may spoil the fields
    // around it.
    const FinPeriodo p = FinPeriodo::fromJson(
        {{"p", "semana"},
         {"off", -2},
         {"etiqueta", "Semana 3"},
         {"en_curso", true},
         {"totales", {{"gastos", 5}, {"ingresos", 6}, {"n", 2}}},
         {"anterior", 9},
         {"anterior_a_la_fecha", {{"gastos", 1}}},
         {"cats_gasto", Json::array({{{"categoria", "comida"}, {"monto", 5.5}, {"n", 1}}, "x", Json::object()})},
         {"cats_ingreso", nullptr},
         {"serie", Json::array({{{"etiqueta", "L"}, {"gastos", 3}, {"futuro", true}}, 2})},
         {"promedio_dia", 1.9},
         {"dias", 7},
         {"presupuesto", 100},
         {"proyeccion", 200},
         {"mayor", {{"id", "m1"}, {"monto", 5}}},
         {"movs", Json::array({{{"id", "m1"}}, nullptr, {{"id", 2}}})}});
    QCOMPARE(p.p, QStringLiteral("semana"));
    QCOMPARE(p.off, qint64(-2));
    QCOMPARE(p.etiqueta, QStringLiteral("Semana 3"));
    QVERIFY(p.enCurso);
    QVERIFY(same(p.totales, 5, 6, 2));
    QVERIFY(same(p.anterior, 0, 0, 0));  // a number reads as zeros
    QVERIFY(same(p.anteriorALaFecha, 1, 0, 0));
    QCOMPARE(p.catsGasto.size(), 2);  // "{}" is an object: a category with defaults
    // The category's amount is cut like the others, 5.5 to 5. The text "x" after it was skipped,
    // so the entry at index 1 comes from the empty object.
    QCOMPARE(p.catsGasto[0].monto, qint64(5));
    QCOMPARE(p.catsGasto[1].categoria, QStringLiteral("otros"));
    // null in place of a list reads as an empty list.
    QVERIFY(p.catsIngreso.isEmpty());
    QCOMPARE(p.serie.size(), 1);
    QVERIFY(p.serie[0].futuro);
    QCOMPARE(p.promedioDia, qint64(1));
    QCOMPARE(p.dias, qint64(7));
    QVERIFY(p.mayor.has_value());
    QCOMPARE(p.mayor->id, QStringLiteral("m1"));
    // The null between the two movements is dropped and the order of the others is kept, so index
    // 1 holds the one with id 2.
    QCOMPARE(p.movs.size(), 2);
    QCOMPARE(p.movs[1].id, QStringLiteral("2"));

    // A largest movement that is not an object counts as absent, be it a number, a list or text.
    // If it is an object with a wrong type inside, reading fails instead.
    QVERIFY(!FinPeriodo::fromJson({{"mayor", 5}}).mayor.has_value());
    QVERIFY(!FinPeriodo::fromJson({{"mayor", Json::array({1})}}).mayor.has_value());
    QVERIFY(!FinPeriodo::fromJson({{"mayor", "grande"}}).mayor.has_value());
}

void TestFinanzas::resumenAndHistory()
{
    const FinResumen r = FinResumen::fromJson(kResumen);
    QVERIFY(same(r.mes, 150000, 2000000, 12));
    QCOMPARE(r.catsMes.size(), 2);
    QCOMPARE(r.catsMes[0].categoria, QStringLiteral("comida"));
    QCOMPARE(r.catsMes[1].categoria, QStringLiteral("otros"));
    QVERIFY(same(FinResumen::fromJson(Json::object()).mes, 0, 0, 0));

    // A month of the history has its totals beside off and etiqueta in the same object, not in one
    // of their own. The missing income reads as 0.
    const FinMesHist h = FinMesHist::fromJson({{"off", -1}, {"etiqueta", "Abril"}, {"gastos", 7}, {"n", 1}});
    QCOMPARE(h.off, qint64(-1));
    QCOMPARE(h.etiqueta, QStringLiteral("Abril"));
    QVERIFY(same(h.totales, 7, 0, 1));
}

void TestFinanzas::config()
{
    const FinConfig c = FinConfig::fromJson(kConfig);
    QVERIFY(c.configurado);
    QCOMPARE(c.sueldo, qint64(3000000));
    QCOMPARE(c.topeDia, qint64(80000));
    QCOMPARE(c.topesCat.value(QStringLiteral("comida")), qint64(120000));
    QCOMPARE(c.topesCat.keys(), (QStringList{QStringLiteral("comida"), QStringLiteral("transporte")}));
    QCOMPARE(c.catsGasto, (QStringList{QStringLiteral("comida"), QStringLiteral("transporte")}));
    QCOMPARE(c.catsIngreso, QStringList{QStringLiteral("sueldo")});
    QCOMPARE(c.gastadoCat.value(QStringLiteral("comida")), qint64(30000));
    // The default of -1 tells a category with nothing recorded from one with 0 spent.
    QCOMPARE(c.gastadoCat.value(QStringLiteral("ocio"), -1), qint64(-1));
    QCOMPARE(c.gastadoMes, qint64(90000));
    QCOMPARE(c.gastadoHoy, qint64(1000));

    // null for a whole section reads as empty. A null inside a section, such as one category's
    // cap, is an error.
    const FinConfig empty = FinConfig::fromJson({{"topes_cat", nullptr}, {"cats_gasto", nullptr}});
    QVERIFY(!empty.configurado);
    QVERIFY(empty.topesCat.isEmpty());
    QVERIFY(empty.catsGasto.isEmpty());
}

void TestFinanzas::configToJson()
{
    FinConfig c = FinConfig::fromJson(kConfig);
    // The exact bytes are compared, which fixes the order of the keys, the cut fractions and the
    // absence of the spent amounts.
    QCOMPARE(tavik::json::dump(c.toJson()),
             QByteArray(R"({"configurado":true,"sueldo":3000000,"presupuesto":2000000,"tope_dia":80000,)"
                        R"("topes_cat":{"comida":120000,"transporte":50000},"cats_gasto":["comida","transporte"],)"
                        R"("cats_ingreso":["sueldo"]})"));
    tavik::MontosPorCategoria topes = c.topesCat;
    // Setting a category that exists changes its amount and keeps its place; a new one goes to the
    // end. That is why ocio comes after transporte in the text below, which alphabetical order
    // would not give.
    topes.set(QStringLiteral("comida"), 1);
    topes.set(QStringLiteral("ocio"), 2);
    // The empty list for catsIngreso is a value to set, unlike a field left out of the braces: the
    // result must have no income categories, not the old ones. The salary is too large for 32 bits
    // and must come out whole.
    const FinConfig edited = c.copyWith({.sueldo = 1234567890123, .topesCat = topes, .catsIngreso = QStringList{}});
    QCOMPARE(tavik::json::dump(edited.toJson()),
             QByteArray(R"({"configurado":true,"sueldo":1234567890123,"presupuesto":2000000,"tope_dia":80000,)"
                        R"("topes_cat":{"comida":1,"transporte":50000,"ocio":2},"cats_gasto":["comida","transporte"],)"
                        R"("cats_ingreso":[]})"));
    // A default configuration writes empty containers as {} and [], not as null.
    QCOMPARE(tavik::json::dump(FinConfig{}.toJson()),
             QByteArray(R"({"configurado":false,"sueldo":0,"presupuesto":0,"tope_dia":0,"topes_cat":{},)"
                        R"("cats_gasto":[],"cats_ingreso":[]})"));
}

void TestFinanzas::wrongTypeFails_data()
{
    QTest::addColumn<int>("record");  // 0 config, 1 period, 2 summary, 3 movement
    QTest::addColumn<Json>("object");
    QTest::newRow("null cap") << 0 << Json{{"topes_cat", {{"comida", nullptr}}}};
    QTest::newRow("text cap") << 0 << Json{{"topes_cat", {{"comida", "1"}}}};
    // An empty list is not accepted for an empty object, although null is.
    QTest::newRow("caps not an object") << 0 << Json{{"topes_cat", Json::array()}};
    // Lists of names are strict: one wrong entry fails the whole configuration. Lists of objects,
    // such as cats_mes, skip entries that are not objects.
    QTest::newRow("number in the categories") << 0 << Json{{"cats_gasto", Json::array({"a", 1})}};
    QTest::newRow("null in the categories") << 0 << Json{{"cats_ingreso", Json::array({nullptr})}};
    QTest::newRow("number under configurado") << 0 << Json{{"configurado", 1}};
    QTest::newRow("text under sueldo") << 0 << Json{{"sueldo", "1"}};
    QTest::newRow("text spent per category") << 0 << Json{{"gastado_cat", {{"a", "x"}}}};
    QTest::newRow("number under etiqueta") << 1 << Json{{"etiqueta", 1}};
    QTest::newRow("number under en_curso") << 1 << Json{{"en_curso", 0}};
    QTest::newRow("text in totales") << 1 << Json{{"totales", {{"gastos", "1"}}}};
    QTest::newRow("movs not a list") << 1 << Json{{"movs", {{"id", 1}}}};
    // A wrong type deep inside one movement fails the whole period; the movement is not skipped,
    // since it is an object.
    QTest::newRow("text monto in movs") << 1 << Json{{"movs", Json::array({{{"monto", "1"}}})}};
    QTest::newRow("wrong type inside mayor") << 1 << Json{{"mayor", {{"tipo", 1}}}};
    QTest::newRow("number under futuro text") << 1 << Json{{"serie", Json::array({{{"futuro", "si"}}})}};
    QTest::newRow("cats_mes not a list") << 2 << Json{{"cats_mes", 1}};
    QTest::newRow("text month totals") << 2 << Json{{"mes", {{"n", "3"}}}};
    QTest::newRow("number under categoria") << 3 << Json{{"categoria", 5}};
    QTest::newRow("text under ts") << 3 << Json{{"ts", "hoy"}};
}

void TestFinanzas::wrongTypeFails()
{
    QFETCH(int, record);
    QFETCH(Json, object);
    switch (record) {
    case 0:
        // Passes when ReadError is thrown; a normal return or an exception of an unrelated type
        // fails the row.
        QVERIFY_THROWS_EXCEPTION(tavik::ReadError, FinConfig::fromJson(object));
        break;
    case 1:
        QVERIFY_THROWS_EXCEPTION(tavik::ReadError, FinPeriodo::fromJson(object));
        break;
    case 2:
        QVERIFY_THROWS_EXCEPTION(tavik::ReadError, FinResumen::fromJson(object));
        break;
    // Record 3, the movement, ends up here.
    default:
        QVERIFY_THROWS_EXCEPTION(tavik::ReadError, Movimiento::fromJson(object));
    }
}

void TestFinanzas::catEtiqueta_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    // The label gains an accent that the key lacks, so raising the first letter is not enough for
    // this category.
    QTest::newRow("educacion") << QStringLiteral("educacion") << QStringLiteral("Educación");
    QTest::newRow("otros") << QStringLiteral("otros") << QStringLiteral("Otros");
    QTest::newRow("empty") << QString() << QString();
    // Beyond the first letter the text stays as it is: the underscore and the inner capital are
    // kept.
    QTest::newRow("rest unchanged") << QStringLiteral("salud_Mental") << QStringLiteral("Salud_Mental");
    // The first letter may lie outside ASCII, so it must be raised as a Unicode character, not as
    // a byte.
    QTest::newRow("accented first") << QStringLiteral("éxito") << QStringLiteral("Éxito");
    QTest::newRow("already upper") << QStringLiteral("Ocio") << QStringLiteral("Ocio");
}

void TestFinanzas::catEtiqueta()
{
    QFETCH(QString, key);
    QFETCH(QString, label);
    QCOMPARE(tavik::catEtiqueta(key), label);
}

void TestFinanzas::fetchFinanzas()
{
    auto f = pairedController();
    QVERIFY(f);
    QVERIFY(!f->ctl().finResumen().has_value());
    // Registered before the call, so that the request finds its answer when it arrives.
    f->service.setJson("GET", QStringLiteral("/finanzas/resumen"), kResumen);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    bool done = false;
    f->ctl().fetchFinanzas(nullptr, [&]() { done = true; });
    QCOMPARE(spy.size(), 1);  // at the start
    QTRY_VERIFY(done);
    // The second signal comes with the end of the fetch, so a listener can show the wait and then
    // the result.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(f->requests("GET", QStringLiteral("/finanzas/resumen"))[0].rawQuery, QByteArray("device=tavik-0a1b2c"));
    QVERIFY(f->ctl().finResumen().has_value());
    QVERIFY(same(f->ctl().finResumen()->mes, 150000, 2000000, 12));
}

void TestFinanzas::fetchFinanzasFailure_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<bool>("logged");
    // An error status is an answer and leaves no log line; a dropped connection or a body that
    // cannot be read leaves one.
    QTest::newRow("500") << CannedAnswer::json(Json::object(), 500) << false;
    QTest::newRow("dropped") << CannedAnswer::dropped() << true;
    QTest::newRow("text under gastos") << CannedAnswer::json({{"mes", {{"gastos", "1"}}}}) << true;
}

void TestFinanzas::fetchFinanzasFailure()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(bool, logged);
    auto f = pairedController();
    QVERIFY(f);
    // A good summary is loaded first, so that the failing fetch has something it could wrongly
    // overwrite.
    f->service.setJson("GET", QStringLiteral("/finanzas/resumen"), kResumen);
    bool done = false;
    f->ctl().fetchFinanzas(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    // This is a copy, so it keeps the old values even if the controller's summary changes.
    const FinResumen before = *f->ctl().finResumen();

    // Created after the first fetch, so the counts below belong to the failing one alone; the same
    // holds for the spy.
    LogCapture log;
    f->service.setAnswer("GET", QStringLiteral("/finanzas/resumen"), answer);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    done = false;
    f->ctl().fetchFinanzas(nullptr, [&]() { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(*f->ctl().finResumen(), before);
    // A failure also signals twice, at the start and at the end. Without the second signal, a view
    // that shows the fetch as running would not learn that it is over.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: error fetching finanzas ")).size(), logged ? 1 : 0);
}

void TestFinanzas::fetchFinPeriodo_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("logged");
    QTest::newRow("200") << CannedAnswer::json({{"p", "dia"}, {"etiqueta", "Hoy"}, {"totales", {{"n", 4}}}}) << true
                         << false;
    QTest::newRow("500") << CannedAnswer::json(Json::object(), 500) << false << false;
    QTest::newRow("dropped") << CannedAnswer::dropped() << false << true;
    QTest::newRow("wrong type") << CannedAnswer::json({{"dias", "7"}}) << false << true;
    QTest::newRow("not an object") << CannedAnswer::json(Json::array()) << false << true;
    // Thousands of movements: read on a reading thread, answered when that read ends.
    Json movs = Json::array();
    // With 2000 movements the body is long enough for the controller to hand its reading to the
    // launcher set in the test; the short rows are read without it.
    for (int i = 0; i < 2000; ++i)
        movs.push_back({{"id", i}, {"descripcion", "Compra en el mercado número " + std::to_string(i)}, {"monto", 1250}});
    QTest::newRow("long, read aside")
        << CannedAnswer::json({{"p", "dia"}, {"etiqueta", "Hoy"}, {"totales", {{"n", 4}}}, {"movs", movs}}) << true
        << false;
    // The wrong type is met on the reading thread. The error must still reach the caller as an
    // empty result with one log line, just as for a short body.
    QTest::newRow("long, wrong type, read aside")
        << CannedAnswer::json({{"p", "dia"}, {"dias", "7"}, {"movs", movs}}) << false << true;
}

void TestFinanzas::fetchFinPeriodo()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(bool, answered);
    QFETCH(bool, logged);
    // The row's name decides which path is expected, so a new row with a long body has to start
    // with "long".
    const bool largo = QByteArray(QTest::currentDataTag()).startsWith("long");
    auto f = pairedController();
    QVERIFY(f);
    QList<std::function<void()>> reads;
    // Takes the place of the controller's way of starting a read: the work is stored instead of
    // run, so the test can look at the state between the answer's arrival and the end of its
    // reading.
    f->ctl().setLanzarLectura([&reads](std::function<void()> read) { reads.append(std::move(read)); });
    LogCapture log;
    f->service.setAnswer("GET", QStringLiteral("/finanzas/periodo"), answer);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    bool done = false;
    std::optional<FinPeriodo> result;
    f->ctl().fetchFinPeriodo(QStringLiteral("dia"), -3, nullptr, [&](const std::optional<FinPeriodo> &p) {
        result = p;
        done = true;
    });
    if (largo) {
        QTRY_COMPARE(reads.size(), 1);  // answered; its read waits
        QVERIFY(!done);
        // Runs the held read on a pool thread, as reading aside requires; the callback is then
        // awaited through the event loop. takeFirst also empties the list for the check below.
        QThreadPool::globalInstance()->start(reads.takeFirst());
    }
    QTRY_VERIFY(done);
    // A short answer must not have used the launcher, and a long one must have used it once.
    QVERIFY(reads.isEmpty());
    QCOMPARE(f->requests("GET", QStringLiteral("/finanzas/periodo"))[0].rawQuery,
             QByteArray("device=tavik-0a1b2c&p=dia&off=-3"));
    QCOMPARE(result.has_value(), answered);
    if (answered) {
        QCOMPARE(result->etiqueta, QStringLiteral("Hoy"));
        QCOMPARE(result->totales.n, qint64(4));
        // The short answered row has no movs, so its list is empty.
        QCOMPARE(result->movs.size(), largo ? 2000 : 0);
        if (largo)
            QCOMPARE(result->movs.last().descripcion, QStringLiteral("Compra en el mercado número 1999"));
    }
    QCOMPARE(spy.size(), 0);  // not kept
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: finanzas periodo ")).size(), logged ? 1 : 0);
}

void TestFinanzas::fetchFinHistorico_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<int>("months");
    QTest::addColumn<bool>("logged");
    // Three entries, one of them a bare 3: the number is skipped and two months remain, in the
    // order sent.
    QTest::newRow("200") << CannedAnswer::json({{"meses", Json::array({{{"off", 0}, {"gastos", 5}}, 3,
                                                                        {{"off", -1}, {"etiqueta", "Abril"}}})}})
                         << 2 << false;
    QTest::newRow("200 without meses") << CannedAnswer::json(Json::object()) << 0 << false;
    // The body holds a readable month, but the status decides first: the result is empty and
    // nothing is logged.
    QTest::newRow("500") << CannedAnswer::json({{"meses", Json::array({Json::object()})}}, 500) << 0 << false;
    QTest::newRow("dropped") << CannedAnswer::dropped() << 0 << true;
    // One month with text under off fails the whole list: the answer is 0 months, not the one that
    // was fine.
    QTest::newRow("wrong type in one month")
        << CannedAnswer::json({{"meses", Json::array({{{"off", 0}}, {{"off", "1"}}})}}) << 0 << true;
}

void TestFinanzas::fetchFinHistorico()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(int, months);
    QFETCH(bool, logged);
    auto f = pairedController();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("GET", QStringLiteral("/finanzas/historico"), answer);
    // Optional, because an empty list is a proper answer here: has_value tells "answered with
    // nothing" from "not answered yet".
    std::optional<QList<FinMesHist>> result;
    f->ctl().fetchFinHistorico(nullptr, [&](const QList<FinMesHist> &list) { result = list; });
    QTRY_VERIFY(result.has_value());
    // The caller passes no number of months; the controller itself asks for 12.
    QCOMPARE(f->requests("GET", QStringLiteral("/finanzas/historico"))[0].rawQuery,
             QByteArray("device=tavik-0a1b2c&meses=12"));
    QCOMPARE(result->size(), months);
    if (months == 2)
        QCOMPARE(result->at(1).etiqueta, QStringLiteral("Abril"));
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: finanzas historico ")).size(), logged ? 1 : 0);
}

void TestFinanzas::fetchFinConfig_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("logged");
    QTest::newRow("200") << CannedAnswer::json(kConfig) << true << false;
    // A complete configuration under an error status must not be taken, although it could be read.
    QTest::newRow("500") << CannedAnswer::json(kConfig, 500) << false << false;
    QTest::newRow("dropped") << CannedAnswer::dropped() << false << true;
    QTest::newRow("null cap") << CannedAnswer::json({{"topes_cat", {{"comida", nullptr}}}}) << false << true;
}

void TestFinanzas::fetchFinConfig()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(bool, answered);
    QFETCH(bool, logged);
    auto f = pairedController();
    QVERIFY(f);
    // A first configuration is kept; a failing read leaves it.
    f->service.setJson("GET", QStringLiteral("/finanzas/config"), {{"sueldo", 1}});
    bool done = false;
    f->ctl().fetchFinConfig(nullptr, [&](const std::optional<FinConfig> &) { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f->ctl().finConfig()->sueldo, qint64(1));

    LogCapture log;
    f->service.setAnswer("GET", QStringLiteral("/finanzas/config"), answer);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    done = false;
    std::optional<FinConfig> result;
    f->ctl().fetchFinConfig(nullptr, [&](const std::optional<FinConfig> &c) {
        result = c;
        done = true;
    });
    QTRY_VERIFY(done);
    // The first fetch left a request too, so the last one is the one to check.
    QCOMPARE(f->requests("GET", QStringLiteral("/finanzas/config")).last().rawQuery, QByteArray("device=tavik-0a1b2c"));
    QCOMPARE(result.has_value(), answered);
    // A failure gives the caller no value, yet the controller still holds the earlier
    // configuration.
    QCOMPARE(f->ctl().finConfig()->sueldo, answered ? qint64(3000000) : qint64(1));
    if (answered)
        QCOMPARE(*result, *f->ctl().finConfig());
    // Fetching the settings does not emit changed, even when new ones are kept; the caller learns
    // of them through its callback.
    QCOMPARE(spy.size(), 0);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: finanzas config ")).size(), logged ? 1 : 0);
}

void TestFinanzas::changes_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Outcome>("outcome");

    // The bodies are compared byte by byte, with device first. The amount exceeds 32 bits, so one
    // narrowed on the way would show.
    const QByteArray add = R"({"device":"tavik-0a1b2c","tipo":"gasto","monto":1234567890123,"categoria":"comida",)"
                           R"("descripcion":"Almuerzo","ts":1700000000})";
    // The id is sent as text although it was read as the number 77, and fuente is not sent at all.
    const QByteArray edit = R"({"device":"tavik-0a1b2c","id":"77","tipo":"ingreso","monto":-5000,)"
                            R"("categoria":"sueldo","descripcion":"Ajuste","ts":1700000001})";
    const QByteArray del = R"({"device":"tavik-0a1b2c","id":"m-9"})";
    const QByteArray budget = R"({"device":"tavik-0a1b2c","monto":2000000})";
    const struct {
        int op;
        const char *name;
        QString path;
        QByteArray body;
    } rows[] = {{0, "add", QStringLiteral("/finanzas"), add},
                {1, "edit", QStringLiteral("/finanzas/editar"), edit},
                {2, "delete", QStringLiteral("/finanzas/delete"), del},
                {3, "budget", QStringLiteral("/finanzas/presupuesto"), budget}};
    // Each operation meets the three outcomes, which makes 12 rows, named like "edit 500".
    for (const auto &row : rows) {
        QTest::addRow("%s 200", row.name) << row.op << row.path << row.body << Outcome::ok;
        QTest::addRow("%s 500", row.name) << row.op << row.path << row.body << Outcome::serverError;
        QTest::addRow("%s dropped", row.name) << row.op << row.path << row.body << Outcome::dropped;
    }
}

void TestFinanzas::changes()
{
    QFETCH(int, operation);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(Outcome, outcome);
    auto f = pairedController();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("POST", path, answerFor(outcome));
    f->service.setJson("GET", QStringLiteral("/finanzas/resumen"), kResumen);
    std::optional<bool> result;
    bool summaryAtAnswer = false;
    // Looks at the controller from within the callback, because the order matters: checked after
    // the wait, a summary that arrived later than the answer would pass unnoticed.
    auto done = [&](bool ok) {
        result = ok;
        summaryAtAnswer = f->ctl().finResumen().has_value();
    };
    switch (operation) {
    case 0:
        // The 900 milliseconds must be cut, not rounded: the body has ts 1700000000, not
        // 1700000001.
        f->ctl().addMovimiento(QStringLiteral("gasto"), 1234567890123, QStringLiteral("comida"),
                               QStringLiteral("Almuerzo"), QDateTime::fromSecsSinceEpoch(1700000000).addMSecs(900),
                               nullptr, done);
        break;
    case 1: {
        // Built from JSON first so that the record has an id and a source; copyWith then replaces
        // everything the edit changes.
        const Movimiento m = Movimiento::fromJson({{"id", 77}, {"tipo", "gasto"}, {"fuente", "voz"}});
        f->ctl().editMovimiento(m.copyWith({.tipo = QStringLiteral("ingreso"),
                                            .monto = -5000,
                                            .categoria = QStringLiteral("sueldo"),
                                            .descripcion = QStringLiteral("Ajuste"),
                                            .ts = 1700000001}),
                                nullptr, done);
        break;
    }
    case 2:
        f->ctl().deleteMovimiento(QStringLiteral("m-9"), nullptr, done);
        break;
    // Operation 3, the budget.
    default:
        f->ctl().setPresupuesto(2000000, nullptr, done);
    }
    QTRY_VERIFY(result.has_value());
    const bool expected = outcome == Outcome::ok;
    QCOMPARE(*result, expected);
    const auto posts = f->requests("POST", path);
    QVERIFY(sentOnce(posts, outcome));
    QCOMPARE(posts[0].body, body);
    QCOMPARE(posts[0].header("Content-Type"), QByteArray("application/json"));
    // A successful change asks for the summary once, since its totals are out of date; a failed
    // one asks for nothing.
    QCOMPARE(f->requests("GET", QStringLiteral("/finanzas/resumen")).size(), expected ? 1 : 0);
    QCOMPARE(summaryAtAnswer, expected);  // the summary was fetched again before the answer
    // The space after the path keeps the count exact: without it, /finanzas would also match lines
    // about /finanzas/editar. An error status is not logged, as in the fetches.
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: finanzas ") + path + QLatin1Char(' ')).size(),
             outcome == Outcome::dropped ? 1 : 0);
}

void TestFinanzas::saveFinConfig_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("200") << Outcome::ok;
    QTest::newRow("500") << Outcome::serverError;
    QTest::newRow("dropped") << Outcome::dropped;
}

void TestFinanzas::saveFinConfig()
{
    QFETCH(Outcome, outcome);
    auto f = pairedController();
    QVERIFY(f);
    LogCapture log;
    f->service.setAnswer("POST", QStringLiteral("/finanzas/config"), answerFor(outcome));
    f->service.setJson("GET", QStringLiteral("/finanzas/resumen"), kResumen);
    f->service.setJson("GET", QStringLiteral("/finanzas/config"), kConfig);
    // Differs from what the service returns for the settings, configured and with a budget of
    // 2000000, so the body below can have come from this argument alone.
    const FinConfig config = FinConfig::fromJson(kConfig).copyWith({.configurado = false, .presupuesto = 5});
    std::optional<bool> result;
    bool configAtAnswer = false;
    f->ctl().saveFinConfig(config, nullptr, [&](bool ok) {
        result = ok;
        // Read inside the callback, to prove that the settings are back before the caller is told
        // of the success.
        configAtAnswer = f->ctl().finConfig().has_value();
    });
    QTRY_VERIFY(result.has_value());
    const bool expected = outcome == Outcome::ok;
    QCOMPARE(*result, expected);
    const auto posts = f->requests("POST", QStringLiteral("/finanzas/config"));
    QVERIFY(sentOnce(posts, outcome));
    QCOMPARE(posts[0].body,
             QByteArray(R"({"device":"tavik-0a1b2c","configurado":false,"sueldo":3000000,"presupuesto":5,)"
                        R"("tope_dia":80000,"topes_cat":{"comida":120000,"transporte":50000},)"
                        R"("cats_gasto":["comida","transporte"],"cats_ingreso":["sueldo"]})"));
    // On success the summary and then the settings are read again; a failure asks nothing more.
    QCOMPARE(f->service.requests().size(), posts.size() + (expected ? 2 : 0));
    if (expected) {
        // Index 0 is the POST itself. The settings are read last, and the callback waits for them.
        QCOMPARE(f->service.requests()[1].path, QStringLiteral("/finanzas/resumen"));
        QCOMPARE(f->service.requests()[2].path, QStringLiteral("/finanzas/config"));
    }
    // The configuration passed in is not kept when saving fails: the controller had none before
    // and has none after.
    QCOMPARE(configAtAnswer, expected);
    QCOMPARE(log.startingWith(QStringLiteral("tavik_controller: finanzas /finanzas/config ")).size(),
             outcome == Outcome::dropped ? 1 : 0);
}

void TestFinanzas::withoutDeviceId()
{
    // The empty device id takes away what each request needs to name its device, so the nine calls
    // below must answer on their own.
    auto f = pairedController(QString());
    QVERIFY(f);
    QSignalSpy spy(f->controller.get(), &tavik::TavikController::changed);
    int answers = 0;
    QList<bool> flags;
    // Shared by the five calls that change something; it collects their results and counts them
    // with the others.
    auto flag = [&](bool ok) {
        flags.append(ok);
        ++answers;
    };
    f->ctl().fetchFinanzas(nullptr, [&]() { ++answers; });
    f->ctl().fetchFinPeriodo(QStringLiteral("mes"), 0, nullptr, [&](const std::optional<FinPeriodo> &p) {
        // Inside a lambda a failing QVERIFY returns from the lambda alone, so the count then falls
        // short as well and the wait below fails.
        QVERIFY(!p);
        ++answers;
    });
    f->ctl().fetchFinHistorico(nullptr, [&](const QList<FinMesHist> &l) {
        QVERIFY(l.isEmpty());
        ++answers;
    });
    f->ctl().fetchFinConfig(nullptr, [&](const std::optional<FinConfig> &c) {
        QVERIFY(!c);
        ++answers;
    });
    f->ctl().addMovimiento(QStringLiteral("gasto"), 1, QStringLiteral("otros"), QString(), QDateTime::currentDateTime(),
                           nullptr, flag);
    f->ctl().editMovimiento(Movimiento{}, nullptr, flag);
    f->ctl().deleteMovimiento(QStringLiteral("1"), nullptr, flag);
    f->ctl().setPresupuesto(1, nullptr, flag);
    f->ctl().saveFinConfig(FinConfig{}, nullptr, flag);
    // Four fetches and five changes. Even without a device each callback has to run, or a caller
    // waiting for it would hang.
    QTRY_COMPARE(answers, 9);
    QCOMPARE(flags, QList<bool>(5, false));
    // Not even fetchFinanzas signals here, although it normally does so at its start: the missing
    // device is noticed before that.
    QCOMPARE(spy.size(), 0);
    QVERIFY(!f->ctl().finResumen() && !f->ctl().finConfig());
    QVERIFY(f->service.requests().isEmpty());
}

// Without a graphical application, since nothing here draws: the core event loop is enough for the
// service, the callbacks and the polling.
QTEST_GUILESS_MAIN(TestFinanzas)
#include "test_finanzas.moc"
