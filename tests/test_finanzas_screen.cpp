// The finance screen over the fake service: the three fetches at start, the setup wizard once,
// changing period, overlapping loads, the failed load and its retry, the budget dialog; the
// summary texts, category shares and chart arithmetic as tables; the week chart's tap. Also
// renders the screen's states for review.

#include "app_context.h"
#include "screens/finance/finanzas_categorias.h"
#include "screens/finance/finanzas_chart.h"
#include "screens/finance/finanzas_resumen.h"
#include "screens/finance/finanzas_screen.h"
#include "services/controller/tavik_controller.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/notice.h"
#include "widgets/page_stack.h"
#include "widgets/refresh_action.h"
#include "widgets/section_header.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tavik;
using tavik::testing::CannedAnswer;
using tavik::testing::ControllerFixture;
using tavik::testing::pairedController;

// ColorRole has to be a known metatype because the data tables below use it as a column type:
// addColumn stores the value in a QVariant and QFETCH reads it back by type.
Q_DECLARE_METATYPE(tavik::ColorRole)

namespace {

// The device id that pairedController is set up with. The tests look for this same id in the query
// of the GETs and in the body of the budget POST.
const QString kDevice = QStringLiteral("D9B4");
const QString kPeriodo = QStringLiteral("/finanzas/periodo");
const QString kHistorico = QStringLiteral("/finanzas/historico");
const QString kConfig = QStringLiteral("/finanzas/config");
const QString kPresupuesto = QStringLiteral("/finanzas/presupuesto");

// Builds a report for a week in progress whose figures agree with each other. The daily spending
// adds up to 12,000 + 30,000 + 50,000 + 8,000 = 100,000, the same as the total and as the three
// spending categories. The average is 100,000 / 5 days = 20,000 and the projection is 7 × 20,000 =
// 140,000. Keep the sums in step when changing a figure.
Json semana(const QString &etiqueta = u"8 – 14 dic"_s)
{
    Json serie = Json::array();
    const char *dias[] = {"L", "M", "X", "J", "V", "S", "D"};
    const qint64 gastos[] = {12000, 0, 30000, 50000, 8000, 0, 0};
    // Only index 4 ("V") has income, so one day carries both kinds of bar and the rest do not.
    // Indexes 5 and 6 are future days with no money on them.
    for (int i = 0; i < 7; ++i)
        serie.push_back({{"etiqueta", dias[i]}, {"gastos", gastos[i]}, {"ingresos", i == 4 ? 200000 : 0},
                         {"futuro", i >= 5}});
    return {{"p", "semana"}, {"off", 0}, {"etiqueta", etiqueta.toStdString()}, {"en_curso", true},
            {"totales", {{"gastos", 100000}, {"ingresos", 200000}, {"n", 6}}},
            {"anterior", {{"gastos", 90000}, {"ingresos", 0}, {"n", 4}}},
            {"anterior_a_la_fecha", {{"gastos", 80000}, {"ingresos", 0}, {"n", 3}}},
            {"cats_gasto", Json::array({{{"categoria", "comida"}, {"monto", 60000}, {"n", 3}},
                                        {{"categoria", "transporte"}, {"monto", 30000}, {"n", 2}},
                                        {{"categoria", "ocio"}, {"monto", 10000}, {"n", 1}}})},
            {"cats_ingreso", Json::array({{{"categoria", "sueldo"}, {"monto", 200000}, {"n", 1}}})},
            {"serie", serie}, {"promedio_dia", 20000}, {"dias", 5}, {"presupuesto", 0}, {"proyeccion", 140000}};
}

// Builds the report for a month, and with another p also for a year or a day. The categories add
// up to the totals, but the series does not: its spending for the current month comes to 73 ×
// 9,000 + 180,000 = 837,000 against a total of 1,200,000. Tests may compare the totals or the
// points, not one with the other.
Json mes(qint64 off = 0, const QString &p = u"mes"_s)
{
    Json serie = Json::array();
    // A year gets 12 points and other kinds get 31. A day's points are built here too, but are
    // dropped further down for an empty array.
    const int puntos = p == u"anio"_s ? 12 : 31;
    for (int i = 0; i < puntos; ++i) {
        // Day 17 onwards is future in the current month. A past offset has no future points, and
        // neither has a year, because its indexes stop at 11.
        const bool futuro = off == 0 && i >= 16;
        // The spending is a fixed pattern, so two calls with the same arguments give equal
        // reports, which the reload test depends on. For example, i = 3 gives 111 % 11 = 1, so
        // 9,000 + 180,000 = 189,000, the high bar of the month.
        serie.push_back({{"etiqueta", std::to_string(i + 1)},
                         {"gastos", futuro ? 0 : (i * 37 % 11) * 9000 + (i == 3 ? 180000 : 0)},
                         {"ingresos", i == 0 ? 2500000 : (i == 14 ? 300000 : 0)},
                         {"futuro", futuro}});
    }
    // The label follows off and not p, so a year is also called "Diciembre 2026". Any offset other
    // than 0 gives the November label, and that difference is what makes the chart drop its
    // selection.
    const std::string etiqueta = off == 0 ? "Diciembre 2026" : "Noviembre 2026";
    return {{"p", p.toStdString()}, {"off", off}, {"etiqueta", p == u"dia"_s ? "Miércoles 16 dic" : etiqueta},
            {"en_curso", off == 0},
            {"totales", {{"gastos", 1200000}, {"ingresos", 2800000}, {"n", 42}}},
            {"anterior", {{"gastos", 1400000}, {"ingresos", 2500000}, {"n", 50}}},
            {"anterior_a_la_fecha", {{"gastos", 1000000}, {"ingresos", 2500000}, {"n", 30}}},
            {"cats_gasto", Json::array({{{"categoria", "mercado"}, {"monto", 520000}, {"n", 12}},
                                        {{"categoria", "comida"}, {"monto", 310000}, {"n", 14}},
                                        {{"categoria", "transporte"}, {"monto", 180000}, {"n", 9}},
                                        {{"categoria", "servicios"}, {"monto", 150000}, {"n", 3}},
                                        {{"categoria", "educacion"}, {"monto", 40000}, {"n", 1}},
                                        {{"categoria", "viajes"}, {"monto", 0}, {"n", 0}}})},
            {"cats_ingreso", Json::array({{{"categoria", "sueldo"}, {"monto", 2500000}, {"n", 1}},
                                          {{"categoria", "ventas"}, {"monto", 300000}, {"n", 2}}})},
            {"serie", p == u"dia"_s ? Json::array() : serie}, {"promedio_dia", 75000}, {"dias", 16},
            {"presupuesto", 1500000}, {"proyeccion", 1800000},
            {"mayor", {{"id", 9}, {"tipo", "gasto"}, {"monto", 180000}, {"categoria", "educacion"},
                       {"descripcion", ""}, {"ts", 1765900000}}}};
}

// Four months, newest first, with off going from 0 to -3. The third has 900,000 of income against
// 1,600,000 of spending, which gives a negative balance of 700,000. The fourth has no movements,
// to bring out the empty month's row.
Json historico()
{
    Json meses = Json::array();
    const char *nombres[] = {"Diciembre", "Noviembre", "Octubre", "Septiembre"};
    for (int i = 0; i < 4; ++i)
        meses.push_back({{"off", -i}, {"etiqueta", nombres[i]}, {"gastos", i == 3 ? 0 : 1200000 + i * 200000},
                         {"ingresos", i == 3 ? 0 : (i == 2 ? 900000 : 2800000)}, {"n", i == 3 ? 0 : 40 - i}});
    return {{"meses", meses}};
}

// Returns the folder for the screenshots and creates it if needed. Without TAVIK_TEST_BUILD_DIR,
// or with it empty, the folder goes under the system's temporary directory.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(QStringLiteral("gallery/finance"));
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

// Three layers of tests. The tables call the text and arithmetic helpers directly, the widget
// tests build one widget and feed it a canned report, and the screen tests go through open(),
// which puts a whole FinanzasScreen over a fake service. A screen test usually checks s->f, waits
// with loaded(), clears the recorded requests, acts on the screen and then waits for the requests
// or widgets that must follow.
class TestFinanzasScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Tables.
    void comparacion_data();
    void comparacion();
    void presupuestoVerdicto_data();
    void presupuestoVerdicto();
    void lineasDelResumen();
    void participacion_data();
    void participacion();
    void grafica_data();
    void grafica();
    void seleccionTras();
    void categorias_data();
    void categorias();

    // Widgets.
    void chipAndToggle();
    void categoriasCard();
    void weekChartTap();
    void chartKeepsOrClearsSelection();

    // The screen on the fake service.
    void startFetchesThree();
    void wizardOpensOnce();
    void semanaAtPastOffset();
    void chevronAndBackToToday();
    void overlappingLoadsKeepNewest();
    void failedLoadAndRetry();
    void budgetDialogEmptiedSavesZero();
    void budgetDialogCancelSendsNothing();
    void budgetRefusedStillReloads();
    void categoryTapFiltersAndToggle();
    void historyTapShowsMonth();
    void dayHasNoChart();
    void widthDecidesColumns();
    void sameReloadKeepsBody();
    void adminFailureNotice();

    void gallery();

private:
    // What a screen test needs to keep alive. Members are destroyed in reverse order, so the
    // window and the screen inside it go first, then the context, then the fixture with the
    // controller that the context points to. Keep f and context declared before window.
    struct Setup {
        std::unique_ptr<ControllerFixture> f;
        std::unique_ptr<AppContext> context;
        std::unique_ptr<QWidget> window;
        FinanzasScreen *screen = nullptr;
        // Counts how many times the screen asked the hook for a setup wizard, which is how the
        // tests tell that it opened once or not at all.
        int asistentes = 0;
        // The closing callback that the screen handed to the wizard hook, kept so that a test can
        // end the wizard itself. It is empty until the wizard has been opened.
        std::function<void(bool)> cerrarAsistente;
    };
    std::unique_ptr<Setup> open(const Json &periodo, QSize size = QSize(1100, 900), bool configurado = true);
    static bool loaded(Setup &s);

    std::unique_ptr<tavik::testing::TestEnv> m_env;
};

// The theme goes on the application once, before any widget exists. The long notice time keeps a
// notice on screen until the test has read its text; with a short one it could be gone before the
// check on a slow machine.
void TestFinanzasScreen::initTestCase()
{
    QVERIFY(applyTavikTheme(*qApp));
    Notice::setDefaultDurationMs(60000);
}

// Qt Test runs init and cleanup around each test function, and around each row of a data table, so
// no test sees the environment of another.
void TestFinanzasScreen::init()
{
    m_env = std::make_unique<tavik::testing::TestEnv>();
}

void TestFinanzasScreen::cleanup()
{
    m_env.reset();
}

// Builds the screen over a fake service whose answers are all set before the screen exists, and
// shows it without waiting for any answer. If pairing fails it returns early with f and screen
// null, so callers must check s->f before touching the screen. The fake gives the same report
// whatever period is asked for, so a test can load a week's report while the screen still asks for
// a month.
std::unique_ptr<TestFinanzasScreen::Setup> TestFinanzasScreen::open(const Json &periodo, QSize size, bool configurado)
{
    auto s = std::make_unique<Setup>();
    s->f = pairedController(kDevice);
    if (!s->f)
        return s;
    s->f->service.setJson("GET", kPeriodo, periodo);
    s->f->service.setJson("GET", kHistorico, historico());
    // With configurado false the screen opens the setup wizard at start. Most tests pass true so
    // that the wizard page does not cover what they check.
    s->f->service.setJson("GET", kConfig, {{"configurado", configurado}});
    s->f->service.setJson("POST", kPresupuesto, {{"ok", true}});
    s->f->service.setJson("GET", u"/finanzas"_s, Json::object());
    s->context = std::make_unique<AppContext>();
    s->context->controller = s->f->controller.get();
    s->window = std::make_unique<QWidget>();
    s->window->resize(size);
    auto *layout = new QVBoxLayout(s->window.get());
    // With no margins the screen is exactly as wide as the window, so the 980 and 979 pixel cases
    // in widthDecidesColumns reach the screen unchanged.
    layout->setContentsMargins(0, 0, 0, 0);
    FinanzasScreen::Hooks hooks;
    // The hook outlives this function, so it captures the plain pointer to the Setup. That stays
    // valid after the return because moving a unique_ptr does not move the object it owns.
    Setup *raw = s.get();
    // Stands in for the real wizard: it counts the call, keeps the closing callback and returns a
    // blank page for the screen to show.
    hooks.asistente = [raw](const FinConfig &, std::function<void(bool)> cerrar) -> QWidget * {
        ++raw->asistentes;
        raw->cerrarAsistente = std::move(cerrar);
        auto *page = new QWidget;
        page->setObjectName(u"asistente"_s);
        return page;
    };
    s->screen = new FinanzasScreen(*s->context, s->window.get(), false, hooks);
    layout->addWidget(s->screen);
    s->window->show();
    return s;
}

// Waits until there is a report and no load is running, and returns false on timeout. Both halves
// matter: during a reload the old report is still there, and after a failed first load nothing is
// running but there is no report. It does not wait for the config request.
bool TestFinanzasScreen::loaded(Setup &s)
{
    return QTest::qWaitFor([&] { return s.screen->periodo().has_value() && !s.screen->cargando(); });
}

// Tables -----------------------------------------------------------------------------------------

void TestFinanzasScreen::comparacion_data()
{
    QTest::addColumn<QString>("p");
    QTest::addColumn<bool>("enCurso");
    QTest::addColumn<qint64>("gastado");
    QTest::addColumn<qint64>("antes");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("icono");
    QTest::addColumn<ColorRole>("color");
    // 1,200,000 against 1,000,000 is 20% more. A period in progress adds "a esta altura" and names
    // the amount it is compared with.
    QTest::newRow("20% more, month in progress")
        << u"mes"_s << true << qint64(1200000) << qint64(1000000)
        << u"20% más que el mes pasado a esta altura ($1.000.000)"_s << u"arrow_upward"_s << ColorRole::Warning;
    // The wording follows the rounded percentage and not the raw amounts: 1,001 against 1,000 is
    // 0.1%, which rounds to 0 and reads as equal.
    QTest::newRow("0.1% rounds to equal") << u"mes"_s << false << qint64(1001) << qint64(1000)
                                          << u"Igual que el mes pasado ($1.000)"_s << u"compare_arrows"_s
                                          << ColorRole::TextSecondary;
    // 995 against 1,000 is -0.5%, which must become 1% less. Rounding halves upwards would give 0
    // and the sentence would say equal.
    QTest::newRow("0.5% less rounds away from zero") << u"mes"_s << false << qint64(995) << qint64(1000)
                                                     << u"1% menos que el mes pasado ($1.000)"_s
                                                     << u"arrow_downward"_s << ColorRole::Success;
    QTest::newRow("0.5% more rounds to 1") << u"mes"_s << false << qint64(201) << qint64(200)
                                           << u"1% más que el mes pasado ($200)"_s << u"arrow_upward"_s
                                           << ColorRole::Warning;
    // (1,000 - 3,000) / 3,000 is -66.7%, shown as 67% less without the sign, since the word
    // "menos" already carries it.
    QTest::newRow("67% less, year") << u"anio"_s << false << qint64(1000) << qint64(3000)
                                    << u"67% menos que el año pasado ($3.000)"_s << u"arrow_downward"_s
                                    << ColorRole::Success;
    QTest::newRow("equal in progress, day") << u"dia"_s << true << qint64(500) << qint64(500)
                                            << u"Igual que el día anterior a esta altura ($500)"_s
                                            << u"compare_arrows"_s << ColorRole::TextSecondary;
    // With nothing spent before there is no percentage to compute, so another sentence takes over.
    // It leaves out "a esta altura" even though the period is in progress.
    QTest::newRow("nothing before, plain reference") << u"dia"_s << true << qint64(500) << qint64(0)
                                                     << u"Sin gastos anotados el día anterior para comparar"_s
                                                     << u"compare_arrows"_s << ColorRole::TextSecondary;
    QTest::newRow("both zero, week in progress") << u"semana"_s << true << qint64(0) << qint64(0)
                                                 << u"Sin gastos, igual que la semana pasada"_s
                                                 << u"compare_arrows"_s << ColorRole::TextSecondary;
    // Spending nothing after spending something is an ordinary 100% less. The "Sin gastos"
    // sentence is for both amounts being zero.
    QTest::newRow("nothing now") << u"mes"_s << false << qint64(0) << qint64(1000)
                                 << u"100% menos que el mes pasado ($1.000)"_s << u"arrow_downward"_s
                                 << ColorRole::Success;
    QTest::newRow("unknown kind reads as month") << u"otro"_s << false << qint64(3000) << qint64(1000)
                                                 << u"200% más que el mes pasado ($1.000)"_s << u"arrow_upward"_s
                                                 << ColorRole::Warning;
}

void TestFinanzasScreen::comparacion()
{
    QFETCH(QString, p);
    QFETCH(bool, enCurso);
    QFETCH(qint64, gastado);
    QFETCH(qint64, antes);
    QFETCH(QString, texto);
    QFETCH(QString, icono);
    QFETCH(ColorRole, color);
    const FinLinea l = FinResumenTextos::comparacion(p, enCurso, gastado, antes);
    QCOMPARE(l.texto, texto);
    QCOMPARE(l.icono, icono);
    QCOMPARE(l.color, color);
    // The icon is a glyph name, so a misspelt name would still compile. This checks that the
    // bundled font has the name the helper returned.
    QVERIFY(hasIcon(l.icono));
}

void TestFinanzasScreen::presupuestoVerdicto_data()
{
    QTest::addColumn<qint64>("monto");
    QTest::addColumn<qint64>("gastado");
    QTest::addColumn<qint64>("proyeccion");
    QTest::addColumn<ColorRole>("color");
    QTest::addColumn<double>("fraccion");
    QTest::addColumn<QString>("veredicto");
    // 1,500,000 - 1,200,000 leaves 300,000 and fills 0.8 of the bar. The projection of 1,800,000
    // is above the budget, so the verdict warns although nothing is overspent yet.
    QTest::newRow("at risk") << qint64(1500000) << qint64(1200000) << qint64(1800000) << ColorRole::Warning << 0.8
                             << u"Te quedan $300.000, pero a este ritmo te pasas"_s;
    // The excess is 1,600,000 - 1,500,000 = 100,000. The bar's fraction would be about 1.07 and is
    // held at 1.0.
    QTest::newRow("over") << qint64(1500000) << qint64(1600000) << qint64(1800000) << ColorRole::Error << 1.0
                          << u"Te pasaste $100.000"_s;
    QTest::newRow("over, whatever the projection") << qint64(1000) << qint64(1001) << qint64(0) << ColorRole::Error
                                                   << 1.0 << u"Te pasaste $1"_s;
    QTest::newRow("fine") << qint64(1000000) << qint64(250000) << qint64(900000) << ColorRole::Success << 0.25
                          << u"Te quedan $750.000"_s;
    // Both limits are strict: spending exactly the budget is not over it, and a projection equal
    // to the budget does not warn.
    QTest::newRow("spent equal, projection equal") << qint64(1000) << qint64(1000) << qint64(1000)
                                                   << ColorRole::Success << 1.0 << u"Te quedan $0"_s;
    QTest::newRow("spent equal, projection above") << qint64(1000) << qint64(1000) << qint64(1200)
                                                   << ColorRole::Warning << 1.0
                                                   << u"Te quedan $0, pero a este ritmo te pasas"_s;
    // With a budget of 0 the verdict is empty and the fraction is 0.0, so nothing is divided by
    // zero. The colour in this row is only a filler for the column.
    QTest::newRow("no budget") << qint64(0) << qint64(1000) << qint64(1200) << ColorRole::Success << 0.0 << QString();
}

void TestFinanzasScreen::presupuestoVerdicto()
{
    QFETCH(qint64, monto);
    QFETCH(qint64, gastado);
    QFETCH(qint64, proyeccion);
    QFETCH(ColorRole, color);
    QFETCH(double, fraccion);
    QFETCH(QString, veredicto);
    const FinPresupuestoVista v = FinResumenTextos::presupuesto(monto, gastado, proyeccion);
    QCOMPARE(v.veredicto, veredicto);
    // Without a budget there is no verdict to colour, so the colour is left unchecked and the
    // helper is free to return any.
    if (monto > 0)
        QCOMPARE(v.color, color);
    QCOMPARE(v.fraccion, fraccion);
}

void TestFinanzasScreen::lineasDelResumen()
{
    // Zero counts as a positive balance: it gets the plus sign and the success colour.
    QCOMPARE(FinResumenTextos::balance(0), u"+$0"_s);
    QCOMPARE(FinResumenTextos::balanceColor(0), ColorRole::Success);
    QCOMPARE(FinResumenTextos::balance(-1500), u"-$1.500"_s);
    QCOMPARE(FinResumenTextos::balanceColor(-1500), ColorRole::Error);
    // A budget of 0 starts the dialog with an empty field rather than "0", which lets the
    // placeholder show.
    QCOMPARE(FinResumenTextos::textoInicialPresupuesto(0), QString());
    QCOMPARE(FinResumenTextos::textoInicialPresupuesto(1500000), u"1.500.000"_s);

    // One report is changed step by step from here on, so the order of the lines matters: each
    // check sees every change made above it.
    FinPeriodo p = FinPeriodo::fromJson(mes());
    // The projection, like the largest expense, is optional. These lines dereference it because
    // the month report is known to have one; the cases without one test for emptiness instead.
    QCOMPARE(FinResumenTextos::proyeccion(p)->texto, u"A este ritmo cierras el mes en $1.800.000"_s);
    QCOMPARE(FinResumenTextos::mayor(p)->texto, u"El gasto más grande: $180.000 en educación"_s);
    QVERIFY(FinResumenTextos::muestraPresupuesto(p));
    // In progress: against the previous month up to the same day.
    QCOMPARE(FinResumenTextos::comparacion(p).texto, u"20% más que el mes pasado a esta altura ($1.000.000)"_s);
    p.p = u"anio"_s;
    QCOMPARE(FinResumenTextos::proyeccion(p)->texto, u"A este ritmo cierras el año en $1.800.000"_s);
    QVERIFY(!FinResumenTextos::muestraPresupuesto(p));
    // A week gives no projection sentence even though the report still carries a projection of
    // 1,800,000: the kind of period decides.
    p.p = u"semana"_s;
    QVERIFY(!FinResumenTextos::proyeccion(p));
    p.p = u"mes"_s;
    // After a single day there is too little to project from, so the sentence is left out. With 16
    // days, as above, it is there.
    p.dias = 1;
    QVERIFY(!FinResumenTextos::proyeccion(p));
    p.dias = 16;
    // Turns the report into a past month. That removes the projection and the budget block, and it
    // switches the comparison from the figure up to the same day (1,000,000) to the whole previous
    // month (1,400,000), where 1,200,000 is 14.3% less.
    p.enCurso = false;
    p.off = -1;
    QVERIFY(!FinResumenTextos::proyeccion(p));
    QVERIFY(!FinResumenTextos::muestraPresupuesto(p));
    // A past month: against the whole previous month, plain reference.
    QCOMPARE(FinResumenTextos::comparacion(p).texto, u"14% menos que el mes pasado ($1.400.000)"_s);
    // The expense's own description takes the place of the category. The sentence above said
    // "educación" because the canned description is empty.
    p.mayor->descripcion = u"Matrícula"_s;
    QCOMPARE(FinResumenTextos::mayor(p)->texto, u"El gasto más grande: $180.000 en Matrícula"_s);
    p.mayor.reset();
    QVERIFY(!FinResumenTextos::mayor(p));

    // The card over a report without figures: $0 and the plain "Sin gastos" sentence.
    ResumenCard empty(FinPeriodo::fromJson(Json{{"p", "semana"}, {"en_curso", true}}), {});
    QVERIFY(empty.textos().contains(u"Sin gastos, igual que la semana pasada"_s));
    QVERIFY(empty.textos().contains(u"+$0"_s));
    // A week shows no budget block, so the card has no link and the accessor returns null.
    QVERIFY(!empty.enlacePresupuesto());
}

void TestFinanzasScreen::participacion_data()
{
    QTest::addColumn<qint64>("monto");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("pct");
    QTest::newRow("60") << qint64(60000) << qint64(100000) << qint64(60);
    QTest::newRow("30") << qint64(30000) << qint64(100000) << qint64(30);
    QTest::newRow("10") << qint64(10000) << qint64(100000) << qint64(10);
    QTest::newRow("0") << qint64(0) << qint64(100000) << qint64(0);
    // 1 / 8 is 12.5%, and the half goes up to 13.
    QTest::newRow("12.5 up") << qint64(1) << qint64(8) << qint64(13);
    QTest::newRow("a third") << qint64(1) << qint64(3) << qint64(33);
    // A period without spending has a total of 0. The share must then be 0 instead of a division
    // by zero.
    QTest::newRow("total 0") << qint64(0) << qint64(0) << qint64(0);
    // These amounts do not fit in 32 bits, so the row fails if the calculation narrows them on the
    // way.
    QTest::newRow("large amounts") << qint64(4000000000000LL) << qint64(8000000000000LL) << qint64(50);
}

void TestFinanzasScreen::participacion()
{
    QFETCH(qint64, monto);
    QFETCH(qint64, total);
    QFETCH(qint64, pct);
    QCOMPARE(FinCategoriasCalc::participacion(monto, total), pct);
}

void TestFinanzasScreen::grafica_data()
{
    QTest::addColumn<double>("fraccion");
    QTest::addColumn<double>("altura");
    // A point without money still gets a stub of 0.02 of the height, so its place on the axis can
    // be seen.
    QTest::newRow("empty stub") << 0.0 << 0.02;
    QTest::newRow("negative stub") << -1.0 << 0.02;
    // A tiny amount is raised to 0.04, twice the empty stub, so that a day with a little spending
    // does not look like a day with none.
    QTest::newRow("1 against a million") << 1e-6 << 0.04;
    QTest::newRow("half") << 0.5 << 0.5;
    QTest::newRow("full") << 1.0 << 1.0;
    QTest::newRow("above is held") << 2.0 << 1.0;
}

void TestFinanzasScreen::grafica()
{
    QFETCH(double, fraccion);
    QFETCH(double, altura);
    QCOMPARE(FinGraficaCalc::altura(fraccion), altura);
    // The checks from here down do not use the row's data and simply run again with each row. A
    // chart with no points, or with only zeros, has a scale of 1, so fractions never divide by
    // zero.
    QCOMPARE(FinGraficaCalc::escala({}), qint64(1));
    QCOMPARE(FinGraficaCalc::escala({FinPunto{u"a"_s, 0, 0, false}}), qint64(1));
    // One scale serves both kinds of bar: the largest of 5, 9, 7 and 0 is the income of 9. That
    // keeps spending and income bars comparable by eye.
    QCOMPARE(FinGraficaCalc::escala({FinPunto{u"a"_s, 5, 9, false}, FinPunto{u"b"_s, 7, 0, true}}), qint64(9));
    // The step between axis labels. Weeks and years label each point, while 31 days label one in
    // five, which gives 1, 6, 11 and so on.
    QCOMPARE(FinGraficaCalc::paso(7), 1);
    QCOMPARE(FinGraficaCalc::paso(12), 1);
    QCOMPARE(FinGraficaCalc::paso(31), 5);
    // The clear space at each side of a slot shrinks as the points get closer together, from 4
    // pixels with 12 points to 1 with 28.
    QCOMPARE(FinGraficaCalc::margen(12), 4);
    QCOMPARE(FinGraficaCalc::margen(28), 1);
}

void TestFinanzasScreen::seleccionTras()
{
    using C = FinGraficaCalc;
    // The arguments are the selected index, the old label, the new label and the number of new
    // points. A selection survives only when the labels match and the index still exists; with 7
    // points the last valid index is 6.
    QCOMPARE(C::seleccionTras(3, u"a"_s, u"a"_s, 7), std::optional<int>(3));
    QCOMPARE(C::seleccionTras(3, u"a"_s, u"b"_s, 7), std::nullopt);
    QCOMPARE(C::seleccionTras(7, u"a"_s, u"a"_s, 7), std::nullopt);  // past the new series
    QCOMPARE(C::seleccionTras(std::nullopt, u"a"_s, u"a"_s, 7), std::nullopt);
}

void TestFinanzasScreen::categorias_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QRgb>("rgb");
    QTest::addColumn<QString>("icono");
    QTest::addColumn<QString>("etiqueta");
    QTest::newRow("comida") << u"comida"_s << QRgb(0xFFFF8A4C) << u"restaurant"_s << u"Comida"_s;
    QTest::newRow("educacion") << u"educacion"_s << QRgb(0xFF6C7BF2) << u"school"_s << u"Educación"_s;
    QTest::newRow("freelance") << u"freelance"_s << QRgb(0xFFC6A15B) << u"laptop_mac"_s << u"Freelance"_s;
    QTest::newRow("sueldo") << u"sueldo"_s << QRgb(0xFF3DB87A) << u"payments"_s << u"Sueldo"_s;
    // "otros" has the same grey and icon as the fallback, so an unknown category looks like it and
    // differs only in its label.
    QTest::newRow("otros is grey") << u"otros"_s << QRgb(0xFF8A8A8A) << u"more_horiz"_s << u"Otros"_s;
    QTest::newRow("unknown") << u"viajes"_s << QRgb(0xFF8A8A8A) << u"more_horiz"_s << u"Viajes"_s;
    // Keys are matched exactly. "Comida" with a capital is not found in the table and gets the
    // grey fallback, and its label is just the key with the first letter in upper case.
    QTest::newRow("case counts") << u"Comida"_s << QRgb(0xFF8A8A8A) << u"more_horiz"_s << u"Comida"_s;
    QTest::newRow("accents count") << u"educación"_s << QRgb(0xFF8A8A8A) << u"more_horiz"_s << u"Educación"_s;
}

void TestFinanzasScreen::categorias()
{
    QFETCH(QString, key);
    QFETCH(QRgb, rgb);
    QFETCH(QString, icono);
    QFETCH(QString, etiqueta);
    QCOMPARE(catColor(key).rgba(), rgb);
    QCOMPARE(catIcono(key), icono);
    QCOMPARE(catEtiqueta(key), etiqueta);
    // Every glyph of the table exists in the bundled font.
    for (const QString &k : catsGastoBase() + catsIngresoBase())
        QVERIFY2(hasIcon(catIcono(k)), qPrintable(k));
    QCOMPARE(catsGastoBase().size(), 15);
    QCOMPARE(catsIngresoBase(), (QStringList{u"sueldo"_s, u"ventas"_s, u"freelance"_s, u"regalos"_s, u"otros"_s}));
    // Just "regalos" and "otros" belong to both lists. For any other key the name alone tells
    // whether it is spending or income.
    for (const QString &k : catsIngresoBase())
        QCOMPARE(catsGastoBase().contains(k), k == u"regalos"_s || k == u"otros"_s);
}

// Widgets ----------------------------------------------------------------------------------------

void TestFinanzasScreen::chipAndToggle()
{
    int taps = 0;
    // After the label come the active state, the callback, the close mark and the icon. There is
    // no layout here, so the chip takes its own size hint before it is shown and the click
    // position is computed from its real width.
    ChipFiltro chip(u"Comida"_s, false, [&] { ++taps; }, true, u"restaurant"_s);
    chip.resize(chip.sizeHint());
    chip.show();
    // The close mark at the right end is part of the chip.
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(chip.width() - 14, chip.height() / 2));
    QCOMPARE(taps, 1);
    QVERIFY(!chip.activo());  // a tap never flips it: the owner rebuilds
    QCOMPARE(chip.labelColor(), color(ColorRole::TextSecondary));
    ChipFiltro plain(u"Comida"_s, false, {});
    // The close mark and the icon must add more than 26 pixels to the width; otherwise they would
    // be drawn over the text.
    QVERIFY(chip.sizeHint().width() > plain.sizeHint().width() + 2 * 13);
    // A focused chip answers Return like a click, so the count goes from 1 to 2.
    chip.setFocus();
    QTest::keyClick(&chip, Qt::Key_Return);
    QCOMPARE(taps, 2);

    QStringList chosen;
    // The toggle reports every tap through the callback, including one on the current choice.
    // Deciding whether anything changed is left to the owner.
    FinToggle toggle({{u"gasto"_s, u"Gastos"_s}, {u"ingreso"_s, u"Ingresos"_s}}, u"gasto"_s,
                     [&](const QString &k) { chosen << k; });
    toggle.show();
    QCOMPARE(toggle.chips().size(), 2);
    QVERIFY(toggle.chip(u"gasto"_s)->activo());
    QCOMPARE(toggle.chip(u"gasto"_s)->fillColor(), color(ColorRole::Gold, 0.16));
    QVERIFY(!toggle.chip(u"ingreso"_s)->activo());
    QTest::mouseClick(toggle.chip(u"gasto"_s), Qt::LeftButton);  // already current: still calls
    QTest::mouseClick(toggle.chip(u"ingreso"_s), Qt::LeftButton);
    QCOMPARE(chosen, (QStringList{u"gasto"_s, u"ingreso"_s}));
}

void TestFinanzasScreen::categoriasCard()
{
    // The amounts add up to 100,000, so the expected shares are easy to read: 60, 30, 10 and 0
    // percent.
    const QList<FinCatN> items{{u"comida"_s, 60000, 3}, {u"transporte"_s, 30000, 2}, {u"ocio"_s, 10000, 1},
                               {u"viajes"_s, 0, 0}};
    QStringList tapped;
    // The second argument is the selected category. It tints the second row and leaves the first
    // one plain.
    FinCategoriasCard card(items, u"transporte"_s, [&](const QString &k) { tapped << k; });
    card.resize(480, card.sizeHint().height());
    card.show();
    QStringList detalles;
    for (FinFila *f : card.filas())
        detalles << f->findChild<StyledLabel *>(u"finCatDetalle"_s)->text();
    QCOMPARE(detalles, (QStringList{u"60% · 3 mov."_s, u"30% · 2 mov."_s, u"10% · 1 mov."_s, u"0% · 0 mov."_s}));
    // The zero category has a row but no part of the strip.
    QCOMPARE(card.tramos().size(), 3);
    // Each part of the strip is a category key with its share as a fraction, so 60,000 of 100,000
    // gives 0.6.
    QCOMPARE(card.tramos()[0].first, u"comida"_s);
    QCOMPARE(card.tramos()[0].second, 0.6);
    QVERIFY(!card.filas()[0]->seleccionada());
    QVERIFY(card.filas()[1]->seleccionada());
    // A category with no money still has a working row: tapping it reports its key like any other.
    QTest::mouseClick(card.filas()[3], Qt::LeftButton);
    QCOMPARE(tapped, QStringList{u"viajes"_s});
}

void TestFinanzasScreen::weekChartTap()
{
    FinGrafica chart;
    chart.resize(420, chart.sizeHint().height());
    chart.setPeriodo(FinPeriodo::fromJson(semana()));
    chart.show();
    // With 7 points the label step is 1, so no day is left blank.
    QCOMPARE(chart.etiquetas(), (QStringList{u"L"_s, u"M"_s, u"X"_s, u"J"_s, u"V"_s, u"S"_s, u"D"_s}));
    QCOMPARE(chart.textoIzquierda(), u"Por día"_s);
    QCOMPARE(chart.textosDerecha(), (QStringList{u"Gastos"_s, u"Ingresos"_s}));
    // 4 px clear at each side of a week's slots; the spending bar alone takes the slot.
    QCOMPARE(chart.barraGasto(3).left(), chart.slot(3).left() + 4);
    // The 8 pixels are the two margins of 4. "J" has no income, so its spending bar takes the full
    // width that remains.
    QCOMPARE(chart.barraGasto(3).width(), chart.slot(3).width() - 8);
    QVERIFY(chart.barraIngreso(4).has_value());
    QVERIFY(!chart.barraIngreso(3).has_value());

    // Tap "J" on its bar.
    const QPoint onJ = chart.barraGasto(3).center().toPoint();
    QTest::mouseClick(&chart, Qt::LeftButton, {}, onJ);
    QCOMPARE(chart.seleccion(), std::optional<int>(3));
    QCOMPARE(chart.textoIzquierda(), u"J"_s);
    // With a point selected, the legends give way to that point's amounts. Both are shown even
    // when one is zero, hence "+$0".
    QCOMPARE(chart.textosDerecha(), (QStringList{u"-$50.000"_s, u"+$0"_s}));
    // Selection shows in the opacity: the selected bar is solid gold and the others are at 0.8.
    QCOMPARE(chart.colorGasto(3), color(ColorRole::Gold, 1.0));
    QCOMPARE(chart.colorGasto(0), color(ColorRole::Gold, 0.8));
    // Again: back to the legends.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, onJ);
    QCOMPARE(chart.seleccion(), std::nullopt);
    QCOMPARE(chart.textoIzquierda(), u"Por día"_s);
    QCOMPARE(chart.textosDerecha(), (QStringList{u"Gastos"_s, u"Ingresos"_s}));

    // Above the bar there is nothing to tap.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(onJ.x(), int(chart.slot(3).top()) + 2));
    // The chart's scale comes from the 200,000 of income on "V", so the 50,000 bar of "J" stays
    // well below the top of its slot. The click 2 pixels under that top falls on empty space.
    QCOMPARE(chart.seleccion(), std::nullopt);
    // A future point stays faint, selected or not; its label still shows.
    chart.tocar(5);
    QCOMPARE(chart.colorGasto(5), color(ColorRole::Hairline));
    QCOMPARE(chart.etiquetas()[5], u"S"_s);
    QCOMPARE(chart.textoIzquierda(), u"S"_s);
}

void TestFinanzasScreen::chartKeepsOrClearsSelection()
{
    FinGrafica chart;
    chart.resize(600, chart.sizeHint().height());
    chart.setPeriodo(FinPeriodo::fromJson(mes()));
    // The labels are day numbers, one more than the index. With a step of 5, index 5 shows "6" and
    // index 4 is left blank.
    QCOMPARE(chart.etiquetas()[5], u"6"_s);
    QCOMPARE(chart.etiquetas()[4], QString());
    chart.tocar(20);
    // The heading is built from the point's own label, so a day whose axis label is blank can
    // still be named when it is selected.
    QCOMPARE(chart.textoIzquierda(), u"Día 21"_s);
    // Same label (a reload): kept.
    chart.setPeriodo(FinPeriodo::fromJson(mes()));
    QCOMPARE(chart.seleccion(), std::optional<int>(20));
    // Same label but fewer points: nothing selected.
    FinPeriodo shorter = FinPeriodo::fromJson(mes());
    // Keeps 10 of the 31 points, so the selected index 20 no longer exists although the label is
    // unchanged.
    shorter.serie = shorter.serie.mid(0, 10);
    chart.setPeriodo(shorter);
    QCOMPARE(chart.seleccion(), std::nullopt);
    // This tap gives the next step something to clear, and it also leaves the keyboard point on
    // index 2. That point outlives the cleared selection, which is why Space below selects 2.
    chart.tocar(2);
    // Another label: cleared.
    chart.setPeriodo(FinPeriodo::fromJson(mes(-1)));
    QCOMPARE(chart.seleccion(), std::nullopt);
    // Keyboard: Space selects the focused point, Right moves the selection.
    chart.setFocus();
    QTest::keyClick(&chart, Qt::Key_Space);
    QCOMPARE(chart.seleccion(), std::optional<int>(2));
    QTest::keyClick(&chart, Qt::Key_Right);
    QCOMPARE(chart.seleccion(), std::optional<int>(3));
    QTest::keyClick(&chart, Qt::Key_Escape);
    QCOMPARE(chart.seleccion(), std::nullopt);
    // A year names its points by month.
    chart.setPeriodo(FinPeriodo::fromJson(mes(0, u"anio"_s)));
    QCOMPARE(chart.textoIzquierda(), u"Por mes"_s);
    QCOMPARE(chart.etiquetas().size(), 12);
    QVERIFY(!chart.etiquetas().contains(QString()));
}

// Screen -----------------------------------------------------------------------------------------

void TestFinanzasScreen::startFetchesThree()
{
    auto s = open(mes());
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    // Needs its own wait: loaded() covers the period's load and says nothing about the config
    // request.
    QTRY_COMPARE(s->f->requests("GET", kConfig).size(), 1);
    const auto periodo = s->f->requests("GET", kPeriodo);
    QCOMPARE(periodo.size(), 1);
    QCOMPARE(periodo[0].queryValue(u"device"_s), kDevice);
    QCOMPARE(periodo[0].queryValue(u"p"_s), u"mes"_s);
    QCOMPARE(periodo[0].queryValue(u"off"_s), u"0"_s);
    const auto hist = s->f->requests("GET", kHistorico);
    QCOMPARE(hist.size(), 1);
    // Twelve months are asked for, while the fake has four. The screen must show what came back,
    // as the check of meses() below confirms.
    QCOMPARE(hist[0].queryValue(u"meses"_s), u"12"_s);
    QCOMPARE(s->f->requests("GET", kConfig)[0].queryValue(u"device"_s), kDevice);
    QCOMPARE(s->screen->meses().size(), 4);
    QCOMPARE(s->screen->navegador()->etiqueta()->text(), u"Diciembre 2026"_s);
    QCOMPARE(s->asistentes, 0);  // set up already
    // The current month shows the budget block.
    auto *enlace = s->screen->findChild<TextButton *>(u"finEnlacePresupuesto"_s);
    QVERIFY(enlace);
    QCOMPARE(enlace->label(), u"$1.500.000 · cambiar"_s);
    QCOMPARE(s->screen->findChild<StyledLabel *>(u"finVeredicto"_s)->text(),
             u"Te quedan $300.000, pero a este ritmo te pasas"_s);
}

void TestFinanzasScreen::wizardOpensOnce()
{
    auto s = open(mes(), QSize(1100, 900), false);
    QVERIFY(s->f);
    QTRY_COMPARE(s->asistentes, 1);
    QVERIFY(s->screen->asistenteAbierto());
    // The wizard is a second page on top of the finance page. The load below it goes on meanwhile,
    // so loaded() still succeeds.
    QCOMPARE(s->screen->pages()->depth(), 2);
    QVERIFY(loaded(*s));
    // Taken after the load has ended, so that any later increase can only come from closing the
    // wizard or from the second check.
    const int periodos = s->f->requests("GET", kPeriodo).size();
    // Closed without finishing: popped, no reload.
    s->cerrarAsistente(false);
    QCOMPARE(s->screen->pages()->depth(), 1);
    // A later check on the same screen does not open it again.
    s->screen->revisarConfig();
    QTRY_COMPARE(s->f->requests("GET", kConfig).size(), 2);
    // Waits for the answer as well as the request. The wizard would open when the answer is
    // handled, so checking the count any earlier would prove nothing.
    QTRY_COMPARE(s->f->finishedCount(kConfig), 2);
    QCoreApplication::processEvents();
    QCOMPARE(s->asistentes, 1);
    QCOMPARE(s->f->requests("GET", kPeriodo).size(), periodos);
}

void TestFinanzasScreen::semanaAtPastOffset()
{
    auto s = open(mes());
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    // Moves three months back first, so that the offset of 0 found after the tap on the week shows
    // a real reset.
    s->screen->ir(u"mes"_s, -3);
    QVERIFY(loaded(*s));
    // Gives each piece of view state a value other than its default. Changing the kind of period
    // must clear the category, the limit and the expanded list, and keep the two spending or
    // income choices.
    s->screen->setFiltroCat(u"comida"_s);
    s->screen->setFiltroTipo(u"gasto"_s);
    s->screen->setTipoCats(u"ingreso"_s);
    s->screen->setLimite(120);
    s->screen->setVerTodos(true);
    s->f->service.clearRequests();
    QTest::mouseClick(s->screen->selector()->segmento(u"semana"_s), Qt::LeftButton);
    QTRY_COMPARE(s->f->requests("GET", kPeriodo).size(), 1);
    const auto req = s->f->requests("GET", kPeriodo)[0];
    QCOMPARE(req.queryValue(u"p"_s), u"semana"_s);
    QCOMPARE(req.queryValue(u"off"_s), u"0"_s);
    // The list of months does not depend on the period shown, so a change of period does not fetch
    // it again.
    QVERIFY(s->f->requests("GET", kHistorico).isEmpty());
    QCOMPARE(s->screen->filtroCat(), std::nullopt);
    QCOMPARE(s->screen->filtroTipo(), u"gasto"_s);
    QCOMPARE(s->screen->tipoCats(), u"ingreso"_s);
    // The limit goes back from 120 to its default of 60, since a long list opened in one period
    // says nothing about the next.
    QCOMPARE(s->screen->limite(), 60);
    QVERIFY(!s->screen->verTodos());
    QCOMPARE(s->screen->selector()->actual(), u"semana"_s);
    // A positive offset shows the current period.
    s->screen->ir(u"anio"_s, 2);
    // An offset of 2 would lie in the future and is held at 0.
    QCOMPARE(s->screen->off(), qint64(0));
}

void TestFinanzasScreen::chevronAndBackToToday()
{
    auto s = open(mes());
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    FinNavegador *nav = s->screen->navegador();
    // At offset 0 there is no later period, so the next arrow is disabled and faint, and the link
    // back to today is hidden.
    QVERIFY(!nav->siguiente()->isEnabled());
    QCOMPARE(nav->siguiente()->color(), color(ColorRole::Hairline));
    QVERIFY(!nav->volverAHoy()->isVisible());
    s->f->service.clearRequests();
    QTest::mouseClick(nav->siguiente(), Qt::LeftButton);
    // Gives a wrongly sent request the chance to go out, so that the empty list below means
    // something.
    QCoreApplication::processEvents();
    QVERIFY(s->f->requests("GET", kPeriodo).isEmpty());

    QTest::mouseClick(nav->anterior(), Qt::LeftButton);
    // While loading the spinner stands where the next arrow was.
    QVERIFY(nav->spinner()->isVisible());
    QVERIFY(!nav->siguiente()->isVisible());
    QVERIFY(loaded(*s));
    // The canned report still says offset 0 and in progress, so the arrows checked below must
    // follow the screen's own offset and not the report.
    QCOMPARE(s->screen->off(), qint64(-1));
    QVERIFY(nav->siguiente()->isEnabled());
    QVERIFY(nav->volverAHoy()->isVisible());
    QTest::mouseClick(nav->volverAHoy(), Qt::LeftButton);
    QCOMPARE(s->screen->off(), qint64(0));
    QCOMPARE(s->screen->tipoPeriodo(), u"mes"_s);
    // Looks at the last request because the step back to -1 left an earlier one in the record.
    QTRY_COMPARE(s->f->requests("GET", kPeriodo).last().queryValue(u"off"_s), u"0"_s);
}

void TestFinanzasScreen::overlappingLoadsKeepNewest()
{
    auto s = open(mes());
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    // The first load is answered late with old figures, the second at once. The late answer
    // waits long enough that the second load ends first even on a slow, loaded machine.
    constexpr int kLateMs = 3000;
    int calls = 0;
    // Numbers the requests as they arrive. The first gets the old label after 3 seconds and later
    // ones get the new label at once, so the label on screen tells which answer was used.
    s->f->service.setHandler("GET", kPeriodo, [&calls](const tavik::testing::RecordedRequest &) {
        ++calls;
        Json body = mes();
        body["etiqueta"] = calls == 1 ? "Viejo" : "Nuevo";
        CannedAnswer a = CannedAnswer::json(body);
        a.delayMs = calls == 1 ? kLateMs : 0;
        return a;
    });
    QSignalSpy done(s->screen, &FinanzasScreen::cargaTerminada);
    // The argument asks for the history along with the period. Just the first of the two
    // overlapping loads asks for it.
    s->screen->cargar(true);
    // The first request must have reached the service before the second load starts; otherwise the
    // two could swap their numbers and with them their answers.
    QTRY_COMPARE(calls, 1);
    s->screen->cargar(false);
    QTRY_COMPARE(done.size(), 1);  // the newer one ended first
    QCOMPARE(s->screen->periodo()->etiqueta, u"Nuevo"_s);
    QVERIFY(!s->screen->cargando());
    // The signal is also sent for a load whose answer is discarded, so the second one marks the
    // late answer as handled. The longer timeout covers the 3 second delay.
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, kLateMs + 10000);
    QCOMPARE(s->screen->periodo()->etiqueta, u"Nuevo"_s);
    QVERIFY(!s->screen->cargando());
    // The late load's history still applies: no later load asked for it.
    QCOMPARE(s->screen->meses().size(), 4);

    // A change of period during a load: the old period's answer never shows.
    calls = 0;
    s->screen->cargar(false);
    QTRY_COMPARE(calls, 1);
    s->screen->ir(u"semana"_s, 0);
    // ir() marks the screen as loading before it returns, so a loaded() placed right after it
    // waits for the new answer.
    QVERIFY(s->screen->cargando());
    // The third signal is the week's quick answer and the fourth, further down, is the month's
    // late one. The label must stay "Nuevo" after both.
    QTRY_COMPARE(done.size(), 3);
    QVERIFY(!s->screen->cargando());
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 4, kLateMs + 10000);
    QVERIFY(!s->screen->cargando());
    QCOMPARE(s->screen->periodo()->etiqueta, u"Nuevo"_s);
}

void TestFinanzasScreen::failedLoadAndRetry()
{
    auto s = open(mes());
    QVERIFY(s->f);
    // Replaces the good answer that open() set before the test first waits, so it is the first
    // load that fails.
    s->f->service.setAnswer("GET", kPeriodo, CannedAnswer::json({{"error", "boom"}}, 500));
    QTRY_VERIFY(s->f->finishedCount(kPeriodo) >= 1);
    QTRY_VERIFY(!s->screen->cargando());
    QVERIFY(!s->screen->periodo());
    auto *text = s->screen->findChild<StyledLabel *>(u"finReintentar"_s);
    QVERIFY(text);
    QCOMPARE(text->text(), u"No se pudo cargar. Desliza hacia abajo para reintentar."_s);
    QVERIFY(!s->screen->findChild<QWidget *>(u"finResumen"_s));

    s->f->service.setJson("GET", kPeriodo, mes());
    s->f->service.clearRequests();
    QVERIFY(s->screen->refreshAction()->shortcuts().size() >= 1);
    // The key is sent to a focused button inside the screen and not to the screen itself, which
    // shows that the refresh shortcut works wherever the keyboard is.
    s->screen->navegador()->anterior()->setFocus();
    QTest::keyClick(s->screen->navegador()->anterior(), Qt::Key_F5);
    QTRY_COMPARE(s->f->requests("GET", kPeriodo).size(), 1);
    // The two requests go out together; the fake records each when it arrives.
    QTRY_COMPARE(s->f->requests("GET", kHistorico).size(), 1);
    QVERIFY(loaded(*s));
    QTRY_VERIFY(!s->screen->refreshAction()->busy());
    QVERIFY(s->screen->findChild<QWidget *>(u"finResumen"_s));

    // A failed history empties it and hides its block.
    s->f->service.setAnswer("GET", kHistorico, CannedAnswer::json({{"error", "boom"}}, 500));
    QVERIFY(s->screen->refreshAction()->refresh());
    QTRY_VERIFY(!s->screen->refreshAction()->busy());
    QVERIFY(s->screen->meses().isEmpty());
    // Either outcome counts as hidden: the block may be missing altogether or exist without being
    // visible.
    QVERIFY(!s->screen->findChild<QWidget *>(u"finBloqueHistorico"_s)
            || !s->screen->findChild<QWidget *>(u"finBloqueHistorico"_s)->isVisible());
}

void TestFinanzasScreen::budgetDialogEmptiedSavesZero()
{
    auto s = open(mes());
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    s->f->service.clearRequests();
    QTest::mouseClick(s->screen->findChild<TextButton *>(u"finEnlacePresupuesto"_s), Qt::LeftButton);
    // The dialog is looked up from the window and not from the screen, and it exists as soon as
    // the click returns.
    auto *dialog = s->window->findChild<PresupuestoDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->campo()->text(), u"1.500.000"_s);
    QTRY_VERIFY(dialog->campo()->hasFocus());
    QCOMPARE(dialog->campo()->placeholderText(), u"Vacío = sin presupuesto"_s);
    dialog->campo()->selectAll();
    QTest::keyClick(dialog->campo(), Qt::Key_Backspace);
    QCOMPARE(dialog->campo()->text(), QString());
    QTest::mouseClick(dialog->guardar(), Qt::LeftButton);
    QTRY_COMPARE(s->f->requests("POST", kPresupuesto).size(), 1);
    // Compares the exact bytes, including the order of the keys. An emptied field is sent as a
    // monto of 0, which means no budget.
    QCOMPARE(QString::fromUtf8(s->f->requests("POST", kPresupuesto)[0].body), u"{\"device\":\"D9B4\",\"monto\":0}"_s);
    QTRY_COMPARE(s->f->requests("GET", kPeriodo).size(), 1);
    // Saving reloads the period, because the verdict depends on the new budget, and leaves the
    // history alone.
    QVERIFY(s->f->requests("GET", kHistorico).isEmpty());

    // Typing groups the digits; Return saves what was typed.
    s->f->service.clearRequests();
    s->screen->presupuesto(0);
    dialog = s->window->findChild<PresupuestoDialog *>();
    QTRY_VERIFY(dialog && dialog->isOpen());
    QCOMPARE(dialog->campo()->text(), QString());
    QTest::keyClicks(dialog->campo(), u"2500000"_s);
    // The dots are added while typing and are part of the field's text. They must be gone again in
    // the number that is sent.
    QCOMPARE(dialog->campo()->text(), u"2.500.000"_s);
    QTest::keyClick(dialog->campo(), Qt::Key_Return);
    QTRY_COMPARE(s->f->requests("POST", kPresupuesto).size(), 1);
    QCOMPARE(QString::fromUtf8(s->f->requests("POST", kPresupuesto)[0].body),
             u"{\"device\":\"D9B4\",\"monto\":2500000}"_s);
}

void TestFinanzasScreen::budgetDialogCancelSendsNothing()
{
    auto s = open(mes());
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    s->f->service.clearRequests();
    s->screen->presupuesto(1500000);
    auto *dialog = s->window->findChild<PresupuestoDialog *>();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->cancelar(), Qt::LeftButton);
    QVERIFY(!dialog->isOpen());
    // Esc dismisses too.
    s->screen->presupuesto(1500000);
    QTRY_VERIFY(s->window->findChild<PresupuestoDialog *>());
    // The dialog cancelled before may still exist as a child of the window, so the newest one is
    // taken and not the first one found.
    auto *second = s->window->findChildren<PresupuestoDialog *>().last();
    QTest::keyClick(second, Qt::Key_Escape);
    QVERIFY(!second->isOpen());
    // Allows time for a request to arrive. The check that follows covers every path, so neither a
    // save nor a reload may have gone out.
    QTest::qWait(50);
    QVERIFY(s->f->service.requests().isEmpty());
}

void TestFinanzasScreen::budgetRefusedStillReloads()
{
    auto s = open(mes());
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    s->f->service.setAnswer("POST", kPresupuesto, CannedAnswer::json({{"error", "no"}}, 500));
    s->f->service.clearRequests();
    s->screen->presupuesto(0);
    auto *dialog = s->window->findChild<PresupuestoDialog *>();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->campo(), u"900"_s);
    QTest::mouseClick(dialog->guardar(), Qt::LeftButton);
    QTRY_VERIFY(Notice::current(s->screen));
    QCOMPARE(Notice::current(s->screen)->text(), u"No se pudo guardar."_s);
    // The reload comes even after a refused save, so the screen goes back to what the service
    // holds.
    QTRY_COMPARE(s->f->requests("GET", kPeriodo).size(), 1);
}

void TestFinanzasScreen::categoryTapFiltersAndToggle()
{
    auto s = open(semana());
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    // Looks the row up by key each time. A tap can rebuild the card, and a row pointer kept from
    // before might then be dangling.
    auto fila = [&](const QString &key) { return s->screen->findChild<FinFila *>(u"finCategoria_"_s + key); };
    QVERIFY(fila(u"comida"_s));
    QCOMPARE(s->screen->findChild<QWidget *>(u"finSeccionCategorias"_s)->findChild<SectionHeader *>()->title(), u"En qué se va"_s);
    // Ingresos: the income list; a tap sets the category and the movements' kind filter.
    QTest::mouseClick(s->screen->findChild<FinToggle *>(u"finToggleCats"_s)->chip(u"ingreso"_s), Qt::LeftButton);
    QTRY_VERIFY(fila(u"sueldo"_s));
    // Switching the card to income does not touch the filter of the movements. Only the tap on a
    // category sets it.
    QCOMPARE(s->screen->filtroTipo(), u"todos"_s);
    QTest::mouseClick(fila(u"sueldo"_s), Qt::LeftButton);
    QTRY_COMPARE(s->screen->filtroCat(), std::optional<QString>(u"sueldo"_s));
    QCOMPARE(s->screen->filtroTipo(), u"ingreso"_s);
    QTRY_VERIFY(fila(u"sueldo"_s) && fila(u"sueldo"_s)->seleccionada());
    // A second tap on the selected category clears it, but the kind filter stays on income.
    QTest::mouseClick(fila(u"sueldo"_s), Qt::LeftButton);
    QTRY_COMPARE(s->screen->filtroCat(), std::nullopt);
    QCOMPARE(s->screen->filtroTipo(), u"ingreso"_s);

    // A period without income categories.
    Json sinIngresos = semana();
    sinIngresos["cats_ingreso"] = Json::array();
    s->f->service.setJson("GET", kPeriodo, sinIngresos);
    s->screen->cargar();
    // The card is still on income while only spending is left, so the section stays and shows a
    // sentence in place of the rows. It disappears once both lists are empty.
    QTRY_VERIFY(s->screen->findChild<StyledLabel *>(u"finCatsVacio"_s));
    QCOMPARE(s->screen->findChild<StyledLabel *>(u"finCatsVacio"_s)->text(), u"Sin ingresos en este periodo."_s);
    // Neither list: no section at all.
    sinIngresos["cats_gasto"] = Json::array();
    s->f->service.setJson("GET", kPeriodo, sinIngresos);
    s->screen->cargar();
    QTRY_VERIFY(!s->screen->findChild<QWidget *>(u"finSeccionCategorias"_s));
}

void TestFinanzasScreen::historyTapShowsMonth()
{
    auto s = open(semana());
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    // The screen starts on a month even though the canned report is a week, so it is moved to the
    // week before the row tints are checked.
    s->screen->ir(u"semana"_s, 0);
    QVERIFY(loaded(*s));
    auto filas = [&] { return s->screen->findChild<FinHistoricoCard *>()->filas(); };
    for (FinFila *f : filas())
        QVERIFY(!f->seleccionada());  // a week is shown: nothing tinted
    // The fourth month has no movements, so its row carries the empty text instead of a balance.
    QVERIFY(filas()[3]->findChild<StyledLabel *>(u"finMesVacio"_s));
    QVERIFY(!filas()[3]->findChild<StyledLabel *>(u"finMesBalance"_s));
    // 900,000 of income less 1,600,000 of spending.
    QCOMPARE(filas()[2]->findChild<StyledLabel *>(u"finMesBalance"_s)->text(), u"Balance -$700.000"_s);
    s->f->service.clearRequests();
    // The second row is the month with offset -1, and the tap must ask for that month although a
    // week is on screen.
    QTest::mouseClick(filas()[1], Qt::LeftButton);
    QTRY_COMPARE(s->f->requests("GET", kPeriodo).size(), 1);
    QCOMPARE(s->f->requests("GET", kPeriodo)[0].queryValue(u"p"_s), u"mes"_s);
    QCOMPARE(s->f->requests("GET", kPeriodo)[0].queryValue(u"off"_s), u"-1"_s);
    QVERIFY(loaded(*s));
    QTRY_VERIFY(filas()[1]->seleccionada());
}

void TestFinanzasScreen::dayHasNoChart()
{
    // The report says day while the screen asked for a month, so what the checks below see is
    // decided by the report's own kind.
    auto s = open(mes(0, u"dia"_s));
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    QVERIFY(!s->screen->findChild<QWidget *>(u"finGraficaCard"_s));
    // The chart widget lives on between reports, so it is checked for being hidden and not for
    // being absent.
    QVERIFY(!s->screen->grafica()->isVisible());
    QVERIFY(s->screen->findChild<QWidget *>(u"finResumen"_s));
    QVERIFY(s->screen->findChild<QWidget *>(u"finSeccionCategorias"_s));
    // A day shows no budget block even when the report carries one.
    QVERIFY(!s->screen->findChild<TextButton *>(u"finEnlacePresupuesto"_s));
}

void TestFinanzasScreen::widthDecidesColumns()
{
    // 980 is the smallest width with two columns. One pixel less, further down, must stack them.
    auto s = open(mes(), QSize(980, 800));
    QVERIFY(s->f);
    // Starts from the hooks already in place so that the wizard's stays, and adds one for the
    // movements section. It is set before the first report arrives, so the first body built
    // already has it.
    FinanzasScreen::Hooks hooks = s->screen->hooks();
    hooks.movimientos = [](FinanzasScreen &, const FinPeriodo &, QWidget *parent) {
        auto *w = new QWidget(parent);
        w->setMinimumHeight(40);
        return w;
    };
    s->screen->setHooks(hooks);
    QVERIFY(loaded(*s));
    QTRY_VERIFY(s->screen->ancha());
    auto mov = [&] { return s->screen->seccionMovimientos(); };
    auto analisis = [&] { return s->screen->findChild<QWidget *>(u"finAnalisis"_s); };
    QTRY_VERIFY(mov()->isVisible() && analisis()->isVisible());
    // In two columns the movements start to the right of the analysis column's right edge. mapTo
    // brings both into the screen's coordinates, as their parents may differ.
    QTRY_VERIFY(mov()->mapTo(s->screen, QPoint()).x()
                > analisis()->mapTo(s->screen, QPoint()).x() + analisis()->width());
    s->window->resize(979, 800);
    QTRY_VERIFY(!s->screen->ancha());
    QTRY_VERIFY(mov()->isVisible());
    QTRY_VERIFY(mov()->mapTo(s->screen, QPoint()).y() > analisis()->mapTo(s->screen, QPoint()).y());
    QCOMPARE(mov()->mapTo(s->screen, QPoint()).x(), analisis()->mapTo(s->screen, QPoint()).x());
}

// A reload that brings the same figures builds nothing again: every widget of the body is the
// one shown before (the keyboard on a category stays there). New figures rebuild what shows them.
void TestFinanzasScreen::sameReloadKeepsBody()
{
    auto s = open(mes(), QSize(1100, 900));
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    // The history must be in before the widgets are recorded, since its arrival can change the
    // body as well.
    QTRY_VERIFY(!s->screen->meses().isEmpty());
    // Keyboard focus needs a window that is exposed and active. Without this the wait for
    // hasFocus() could time out.
    QVERIFY(QTest::qWaitForWindowExposed(s->window.get()));
    s->window->activateWindow();
    auto cuerpo = [&] {
        // QPointer becomes null when its widget is deleted, so the list tells later which widgets
        // survived.
        QList<QPointer<QWidget>> out;
        for (QWidget *w : s->screen->bodyWidget()->findChildren<QWidget *>())
            out << w;
        return out;
    };
    const QList<QPointer<QWidget>> antes = cuerpo();
    auto *card = s->screen->findChild<FinCategoriasCard *>();
    QVERIFY(card && !card->filas().isEmpty());
    QWidget *foco = card->filas()[1];
    foco->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(foco->hasFocus());

    QSignalSpy cargas(s->screen, &FinanzasScreen::cargaTerminada);
    QVERIFY(s->screen->refreshAction()->refresh());
    QTRY_COMPARE(cargas.size(), 1);
    QVERIFY(!s->screen->cargando());
    // Widgets released with deleteLater stay alive until this event is handled. Handling it now
    // makes a rebuilt body show up as null pointers instead of passing by luck.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(cuerpo().size(), antes.size());
    for (const QPointer<QWidget> &w : antes)
        QVERIFY(w);
    // The very same row must still hold the focus. A rebuilt row with the same text would not be
    // this pointer.
    QCOMPARE(QApplication::focusWidget(), foco);

    // Another budget: the summary shows it.
    Json otro = mes();
    otro["presupuesto"] = 2000000;
    s->f->service.setJson("GET", kPeriodo, otro);
    QVERIFY(s->screen->refreshAction()->refresh());
    QTRY_COMPARE(cargas.size(), 2);
    QTRY_COMPARE(s->screen->periodo()->presupuesto, 2000000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The opposite case: with a changed budget the first widget recorded has been deleted, which
    // also shows that the check above can fail.
    QVERIFY(!antes.first());
}

void TestFinanzasScreen::adminFailureNotice()
{
    auto s = open(mes());
    QVERIFY(s->f);
    QVERIFY(loaded(*s));
    // Set once the screen has loaded, so that the button's own config request gets the failure and
    // its notice can be read.
    s->f->service.setAnswer("GET", kConfig, CannedAnswer::json({{"error", "x"}}, 500));
    QTest::mouseClick(s->screen->adminButton(), Qt::LeftButton);
    QTRY_VERIFY(Notice::current(s->screen));
    QCOMPARE(Notice::current(s->screen)->text(), u"No se pudo cargar."_s);
}

void TestFinanzasScreen::gallery()
{
    const QString dir = galleryDir();
    // A stand-in for the movements section, to see where it stands.
    auto standIn = [](Setup &s) {
        FinanzasScreen::Hooks hooks = s.screen->hooks();
        hooks.movimientos = [](FinanzasScreen &, const FinPeriodo &, QWidget *parent) -> QWidget * {
            auto *box = new QWidget(parent);
            auto *col = new QVBoxLayout(box);
            col->setContentsMargins(0, 0, 0, 0);
            col->addWidget(new SectionHeader(u"Movimientos"_s, {}, nullptr, box));
            col->addWidget(new VacioMovimientos(box));
            return box;
        };
        s.screen->setHooks(hooks);
    };
    auto shot = [&](Setup &s, const QString &name) {
        // Lets pending layout and paint work finish before the window is grabbed.
        QCoreApplication::processEvents();
        QTest::qWait(30);
        // QVERIFY inside a lambda leaves just the lambda. A picture that cannot be saved marks the
        // test as failed, but the code after the call still runs.
        QVERIFY(s.window->grab().save(QDir(dir).filePath(name + u".png"_s)));
    };
    {
        auto s = open(mes(), QSize(1280, 1500));
        QVERIFY(s->f);
        standIn(*s);
        QVERIFY(loaded(*s));
        QTRY_VERIFY(!s->screen->meses().isEmpty());
        // Selects the fourth day, the highest spending of the month, so the picture shows a
        // selected bar with its amounts.
        s->screen->grafica()->tocar(3);
        shot(*s, u"wide"_s);
    }
    {
        auto s = open(semana(), QSize(720, 1900));
        QVERIFY(s->f);
        standIn(*s);
        QVERIFY(loaded(*s));
        shot(*s, u"narrow"_s);
    }
    {
        auto s = open(mes(), QSize(900, 700));
        QVERIFY(s->f);
        // The service never answers, so the screen stays in its loading state for as long as the
        // picture needs.
        s->f->service.setAnswer("GET", kPeriodo, CannedAnswer::silence());
        QTRY_VERIFY(s->screen->cargando());
        shot(*s, u"loading"_s);
    }
    {
        auto s = open(mes(), QSize(900, 700));
        QVERIFY(s->f);
        s->f->service.setAnswer("GET", kPeriodo, CannedAnswer::json({{"error", "boom"}}, 500));
        QTRY_VERIFY(s->f->finishedCount(kPeriodo) >= 1);
        QTRY_VERIFY(!s->screen->cargando());
        shot(*s, u"failed"_s);
    }
    {
        auto s = open(mes(-1), QSize(1100, 1500));
        QVERIFY(s->f);
        standIn(*s);
        QVERIFY(loaded(*s));
        // The canned report is a past month but the screen starts at offset 0. Moving it to -1
        // makes the navigator agree with the report in the picture.
        s->screen->ir(u"mes"_s, -1);
        QVERIFY(loaded(*s));
        shot(*s, u"past"_s);
    }
    {
        auto s = open(mes(0, u"dia"_s), QSize(760, 1300));
        QVERIFY(s->f);
        QVERIFY(loaded(*s));
        s->screen->ir(u"dia"_s, 0);
        QVERIFY(loaded(*s));
        shot(*s, u"day"_s);
    }
    {
        auto s = open(mes(), QSize(760, 700));
        QVERIFY(s->f);
        QVERIFY(loaded(*s));
        s->screen->presupuesto(1500000);
        shot(*s, u"budget_dialog"_s);
    }
}

// Creates the QApplication that initTestCase needs for the theme and then runs the private slots.
// The class is declared in this source file, so its generated moc code has to be included below.
QTEST_MAIN(TestFinanzasScreen)
#include "test_finanzas_screen.moc"
