// Editing finances on the fake service, in Bogotá's time zone on Wednesday 5 March 2025 at
// 10:00: the movements section (texts, day runs, filters, pages), the movement editor (exact
// bodies, a refused save, deleting, the date chips and the date picker), the setup wizard and
// the administration page. Madrid's spring clock change checks that days are calendar days.
// Also renders the widgets' states for review.

#include "app_context.h"
#include "screens/finance/finanzas_admin.h"
#include "screens/finance/finanzas_categorias.h"
#include "screens/finance/finanzas_completa.h"
#include "screens/finance/finanzas_movimientos.h"
#include "screens/finance/finanzas_screen.h"
#include "screens/finance/finanzas_wizard.h"
#include "screens/finance/miles.h"
#include "screens/finance/movimiento_editor.h"
#include "services/controller/tavik_controller.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/bottom_sheet.h"
#include "widgets/chip.h"
#include "widgets/date_picker.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/notice.h"
#include "widgets/page_header.h"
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
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tavik;
using tavik::testing::CannedAnswer;
using tavik::testing::ControllerFixture;
using tavik::testing::pairedController;

// Drives the finance widgets and screen against a fake service and compares the exact texts, rows
// and request bodies that result. Data tables feed the pure formatting and draft functions, and
// their rows carry FinPeriodo values, which is why the type is declared to Qt's meta-type system
// here. The widget tests call open(), which pairs a controller, fills in default answers and shows
// a window; a test then replaces single answers, acts on the widgets and reads back the recorded
// requests. The frozen clock and the process time zone are shared state that the labels and
// timestamps depend on, so init() and cleanup() set and clear the clock around each run.
Q_DECLARE_METATYPE(tavik::FinPeriodo)

namespace {

// The device the controller is paired with. It comes back as the first key, "device", in the POST
// bodies compared below.
const QString kDevice = QStringLiteral("D9B4");

// Seconds since the epoch for a wall-clock time in the zone the process is in at the call. In
// Bogotá, at(2025, 3, 5, 10, 0) is 15:00 UTC, 1741186800; after setZone() the same arguments give
// another number.
qint64 at(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toSecsSinceEpoch();
}

// Builds a movement with the amount as a positive number for both kinds: the sign shown on screen
// comes from tipo, not from monto. The source is "app" unless given, which matters for the icon a
// row shows.
Movimiento mov(const QString &id, const QString &tipo, qint64 monto, const QString &cat, qint64 ts,
               const QString &desc = {}, const QString &fuente = u"app"_s)
{
    Movimiento m;
    m.id = id;
    m.tipo = tipo;
    m.monto = monto;
    m.categoria = cat;
    m.descripcion = desc;
    m.ts = ts;
    m.fuente = fuente;
    return m;
}

// The running month: today 09:30 and 08:00, yesterday, Monday 3 March.
FinPeriodo marzo()
{
    // The totals quoted in the tests come from these four: expenses 12000 + 8500 + 4000 = 24500,
    // income 2000000, so the month's net is +1975500 and today's alone is 2000000 - 12000 =
    // +1988000.
    FinPeriodo p;
    p.p = u"mes"_s;
    p.enCurso = true;
    p.etiqueta = u"Marzo 2025"_s;
    p.movs = {mov(u"1"_s, u"gasto"_s, 12000, u"comida"_s, at(2025, 3, 5, 9, 30), u"Almuerzo"_s, u"voz"_s),
              mov(u"2"_s, u"ingreso"_s, 2000000, u"sueldo"_s, at(2025, 3, 5, 8, 0)),
              mov(u"3"_s, u"gasto"_s, 8500, u"transporte"_s, at(2025, 3, 4, 18, 15), u"Taxi al aeropuerto"_s),
              mov(u"4"_s, u"gasto"_s, 4000, u"mercado"_s, at(2025, 3, 3, 12, 0))};
    return p;
}

// Makes n expenses of 1000, newest first, ten minutes apart and going back from 4 March at 12:00.
// None falls on the test's today, 5 March. With n = 70 the oldest is at 00:30, still 4 March; with
// n = 150 the list runs back to 3 March at 11:10.
FinPeriodo muchos(int n, const QString &p = u"mes"_s, bool enCurso = true)
{
    FinPeriodo r;
    r.p = p;
    r.enCurso = enCurso;
    for (int i = 0; i < n; ++i)
        r.movs << mov(QString::number(i), u"gasto"_s, 1000, u"ocio"_s, at(2025, 3, 4, 12, 0) - i * 600);
    return r;
}

// Gives the folder for the pictures, creating it when needed. The build folder is read from the
// environment; without it the pictures go under the system's temporary folder, so the program also
// runs when started by hand.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(QStringLiteral("gallery/finance_edit"));
    QDir().mkpath(dir);
    return dir;
}

// A running month's report with these movements, as the service sends it.
Json mesCon(const QList<Movimiento> &movimientos)
{
    // The keys match those openScreen() sends, and the order of the list is kept, so a caller that
    // wants newest first must pass it that way.
    Json movs = Json::array();
    for (const Movimiento &m : movimientos)
        movs.push_back({{"id", m.id.toStdString()}, {"tipo", m.tipo.toStdString()}, {"monto", m.monto},
                        {"categoria", m.categoria.toStdString()}, {"descripcion", m.descripcion.toStdString()},
                        {"ts", m.ts}, {"fuente", m.fuente.toStdString()}});
    return {{"p", "mes"}, {"etiqueta", "Marzo 2025"}, {"en_curso", true}, {"movs", movs}};
}

// Changes the zone of the whole process, so a test that calls this has to put Bogotá back before
// it ends. tzset() makes the C library read TZ again; setting the variable alone is not enough for
// it.
void setZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data fills the table
// for the slot of the same name. initTestCase() and cleanupTestCase() frame the whole run, while
// init() and cleanup() frame each test and each row of a table, so rows cannot hand state to one
// another through the clock or the environment.
class TestFinanzasEdicion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void diaTexto_data();
    void diaTexto();
    void madridCalendarDays();
    void vista_data();
    void vista();
    void porDiaKeepsRuns();
    void sectionTextsAndFilters();
    void sectionRowsAndCategoryChip();

    void editorNewExpenseYesterday();
    void editorRefusedSave();
    void editorThirteenDigits();
    void editorKindsAndCategories();
    void editorShowsEachCategoryOnce_data();
    void editorShowsEachCategoryOnce();
    void editorDateChipsAndPicker();
    void editorDeleteConfirms();
    void editorDismissSendsNothing();
    void datePickerKeyboard();

    void borrador_data();
    void borrador();
    void agregarNormalises_data();
    void agregarNormalises();
    void wizardOmitirSendsCleanCaps();
    void wizardStepsKeepEntries();
    void wizardRefusedSaveStays();
    void adminBackSendsNothing();
    void adminNotesAndSave();

    // The whole finance screen.
    void rowEditOutlivesRebuild_data();
    void rowEditOutlivesRebuild();
    void reloadChangesRowsInPlace();
    void anotarLeavesTheRowsClear_data();
    void anotarLeavesTheRowsClear();
    void adminOpensOnce();

    void gallery();

private:
    // What a widget test needs to stay alive while it runs. Members are destroyed in reverse
    // order: the window and its widgets go first, then the context they refer to, and last the
    // fixture that owns the controller. Reordering the fields would leave widgets holding dangling
    // references during teardown.
    struct Setup {
        std::unique_ptr<ControllerFixture> f;
        std::unique_ptr<AppContext> context;
        std::unique_ptr<QWidget> window;
    };
    // Returns a Setup with a null f when pairing failed, so callers check s.f before anything
    // else. The context and window are null in that case too.
    Setup open(QSize size = QSize(900, 760));
    // Loads the default answers. A test that needs another answer sets it after open(), because
    // open() calls this and would replace one set earlier.
    static void answerFinance(ControllerFixture &f);
    // The finance screen with its editing pieces in the window, once its first load ended.
    static FinanzasScreen *openScreen(Setup &s);

    // The time the code under test sees. It stands still unless a test sets it, which is what
    // makes the "ts" values in the bodies exact.
    ManualClock m_clock{QDateTime(QDate(2025, 3, 5), QTime(10, 0))};
    // Made anew in init() and dropped in cleanup(), so each run starts with its own test
    // environment.
    std::unique_ptr<tavik::testing::TestEnv> m_env;
};

// Stops the run at once if the theme cannot be applied or the zone is not five hours behind UTC,
// since the expected day labels and timestamps are worked out for that offset. The long default
// for notices keeps one from expiring while a slow machine is still about to read it.
void TestFinanzasEdicion::initTestCase()
{
    QVERIFY(applyTavikTheme(*qApp));
    QCOMPARE(QDateTime(QDate(2025, 3, 5), QTime(10, 0)).offsetFromUtc(), -5 * 3600);  // Bogotá
    Notice::setDefaultDurationMs(60000);
}

// The clock set in init() is a member of this object, so the global pointer is cleared before the
// object goes away.
void TestFinanzasEdicion::cleanupTestCase()
{
    Clock::setCurrent(nullptr);
}

// Sets the clock back to Wednesday at 10:00 before installing it, so that a time changed in one
// run does not reach the next.
void TestFinanzasEdicion::init()
{
    m_env = std::make_unique<tavik::testing::TestEnv>();
    m_clock.set(QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
    Clock::setCurrent(&m_clock);
}

// Takes the clock out of use before the environment is dropped, the reverse of the order in
// init().
void TestFinanzasEdicion::cleanup()
{
    Clock::setCurrent(nullptr);
    m_env.reset();
}

// The answers are in place before the context and the window exist, so the first request a widget
// makes already finds one. The size decides which layout the widgets choose, so tests for wide and
// narrow windows pass their own.
TestFinanzasEdicion::Setup TestFinanzasEdicion::open(QSize size)
{
    Setup s;
    s.f = pairedController(kDevice);
    if (!s.f)
        return s;
    answerFinance(*s.f);
    s.context = std::make_unique<AppContext>();
    s.context->controller = s.f->controller.get();
    s.window = std::make_unique<QWidget>();
    s.window->resize(size);
    auto *layout = new QVBoxLayout(s.window.get());
    // Without margins the widget a test adds fills the window exactly, so the requested size is
    // the size the widget gets.
    layout->setContentsMargins(0, 0, 0, 0);
    // Keyboard focus needs an active window. A window that does not become active gives a warning
    // instead of a failure here; tests that depend on focus then fail at their own checks.
    s.window->show();
    s.window->activateWindow();
    if (!QTest::qWaitForWindowActive(s.window.get()))
        qWarning("window not active");
    return s;
}

// Gives success to each finance route the tests use, with a month without movements and a finished
// configuration. The fake service holds these by method and path, so GET and POST on
// /finanzas/config are answered separately.
void TestFinanzasEdicion::answerFinance(ControllerFixture &f)
{
    f.service.setJson("GET", u"/finanzas/resumen"_s, Json::object());
    f.service.setJson("GET", u"/finanzas/periodo"_s, {{"p", "mes"}});
    f.service.setJson("GET", u"/finanzas/historico"_s, {{"meses", Json::array()}});
    f.service.setJson("GET", u"/finanzas/config"_s, {{"configurado", true}});
    f.service.setJson("POST", u"/finanzas"_s, {{"ok", true}});
    f.service.setJson("POST", u"/finanzas/editar"_s, {{"ok", true}});
    f.service.setJson("POST", u"/finanzas/delete"_s, {{"ok", true}});
    f.service.setJson("POST", u"/finanzas/config"_s, {{"ok", true}});
}

// ---- Day labels --------------------------------------------------------------------------------

void TestFinanzasEdicion::diaTexto_data()
{
    // "now" is a full time so that a row can state an hour close to midnight, but the label is
    // worked out from its date alone.
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("fecha");
    QTest::addColumn<QString>("label");
    const QDateTime morning(QDate(2025, 3, 5), QTime(10, 0));
    QTest::newRow("today") << morning << QDateTime(QDate(2025, 3, 5), QTime(9, 30)) << u"Hoy"_s;
    // Two minutes apart and still "Ayer": the label follows the calendar date, not the hours that
    // have passed.
    QTest::newRow("yesterday 23:59 read at 00:01") << QDateTime(QDate(2025, 3, 5), QTime(0, 1))
                                                   << QDateTime(QDate(2025, 3, 4), QTime(23, 59)) << u"Ayer"_s;
    QTest::newRow("Monday") << morning << QDateTime(QDate(2025, 3, 3), QTime(12, 0)) << u"Lunes 3 de marzo"_s;
    // A date from another year gets "de 2024" added; dates in the current year leave the year out.
    QTest::newRow("another year") << morning << QDateTime(QDate(2024, 12, 11), QTime(8, 0))
                                  << u"Miércoles 11 de diciembre de 2024"_s;
    QTest::newRow("accent kept") << morning << QDateTime(QDate(2025, 3, 1), QTime(8, 0)) << u"Sábado 1 de marzo"_s;
    // There is no word for tomorrow: a date after today takes the weekday form.
    QTest::newRow("after today") << morning << QDateTime(QDate(2025, 3, 6), QTime(8, 0)) << u"Jueves 6 de marzo"_s;
    // 4 March at 23:00 in Bogotá is 5 March at 04:00 in UTC. The time must be turned into local
    // time before its date is taken, or this row would read "Hoy".
    QTest::newRow("from UTC seconds") << morning
                                      << QDateTime::fromSecsSinceEpoch(at(2025, 3, 4, 23, 0), QTimeZone::utc())
                                      << u"Ayer"_s;
}

// Passes only the date of "now", as the function under test takes a day and not a time.
void TestFinanzasEdicion::diaTexto()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, fecha);
    QFETCH(QString, label);
    QCOMPARE(MovimientosFormato::diaTexto(fecha, now.date()), label);
}

// Repeats the day labels in a zone that changes its clocks, where subtracting 24 hours is not the
// same as going back one day, and checks that a draft moved to another day keeps its time of day.
void TestFinanzasEdicion::madridCalendarDays()
{
    setZone("Europe/Madrid");
    // A failed QCOMPARE returns from the function straight away. The guard still puts Bogotá back,
    // so the tests that follow keep their zone.
    auto restore = qScopeGuard([] { setZone("America/Bogota"); });
    // Two hours ahead of UTC means Madrid is already on summer time on 31 March, so the change
    // lies between "today" and the dates below.
    QCOMPARE(QDateTime(QDate(2025, 3, 31), QTime(10, 0)).offsetFromUtc(), 2 * 3600);
    const QDate hoy(2025, 3, 31);
    // 30 March lasted 23 hours: 23 h 20 min before 00:30 is still the day before.
    QCOMPARE(MovimientosFormato::diaTexto(QDateTime(QDate(2025, 3, 30), QTime(0, 10)), hoy), u"Ayer"_s);
    // The two ends of 30 March, 00:10 and 23:59, are both "Ayer", while 23:50 on the 29th, twenty
    // minutes before the first, already gets its weekday.
    QCOMPARE(MovimientosFormato::diaTexto(QDateTime(QDate(2025, 3, 30), QTime(23, 59)), hoy), u"Ayer"_s);
    QCOMPARE(MovimientosFormato::diaTexto(QDateTime(QDate(2025, 3, 29), QTime(23, 50)), hoy), u"Sábado 29 de marzo"_s);

    // "Ayer" keeps hour and minute across the change; a time the clocks skipped moves past the gap.
    const QDateTime now(QDate(2025, 3, 31), QTime(14, 35, 42));
    // The draft of a new movement starts at the current time without its seconds: 14:35:42 becomes
    // 14:35, and moving it to the 30th leaves 14:35.
    MovimientoBorrador b(std::nullopt, u"gasto"_s, now);
    b.ponerDia(QDate(2025, 3, 30));
    QCOMPARE(b.fecha(), QDateTime(QDate(2025, 3, 30), QTime(14, 35)));
    QVERIFY(b.esAyer(hoy));
    // 02:30 exists on 31 March but not on 30 March, when the clocks went from 02:00 to 03:00. The
    // draft must come out as a valid time on the chosen day, here 03:30, rather than an invalid
    // one or one on the day before.
    MovimientoBorrador early(mov(u"9"_s, u"gasto"_s, 1, u"ocio"_s, at(2025, 3, 31, 2, 30)), u"gasto"_s, now);
    early.ponerDia(QDate(2025, 3, 30));
    QVERIFY(early.fecha().isValid());
    QCOMPARE(early.fecha().date(), QDate(2025, 3, 30));
    QCOMPARE(early.fecha().time(), QTime(3, 30));
}

// ---- What the section shows --------------------------------------------------------------------

void TestFinanzasEdicion::vista_data()
{
    // Each row gives a period and a filter and states the subtitle, the kind of body, the number
    // of rows and the texts of the two buttons. An empty text means that the button is absent.
    QTest::addColumn<FinPeriodo>("periodo");
    QTest::addColumn<MovimientosFiltro>("filtro");
    QTest::addColumn<QString>("subtitulo");
    QTest::addColumn<int>("cuerpo");
    QTest::addColumn<int>("filas");
    QTest::addColumn<QString>("mas");
    QTest::addColumn<QString>("menos");

    using C = MovimientosVista::Cuerpo;
    const MovimientosFiltro base;
    // The same default filter with the list expanded. Rows that expect the cut list use base.
    MovimientosFiltro todos = base;
    todos.verTodos = true;
    // With no movements at all there is no subtitle either, not one that counts zero.
    QTest::newRow("empty") << FinPeriodo{} << base << QString() << int(C::Vacio) << 0 << QString() << QString();
    // A movement of 0 checks two edges at once: the singular "1 movimiento", and a net of zero,
    // which is written with a plus sign.
    FinPeriodo uno;
    uno.enCurso = true;
    uno.movs = {mov(u"a"_s, u"ingreso"_s, 0, u"otros"_s, at(2025, 3, 5, 8, 0))};
    QTest::newRow("one, net 0") << uno << base << u"1 movimiento · neto +$0"_s << int(C::Grupos) << 1 << QString()
                                << QString();
    // The three movements are from 4 March, so the period is not empty but today is. The body says
    // so, and the button counts the three as "más".
    QTest::newRow("nothing today") << muchos(3) << base << u"3 movimientos · neto -$3.000"_s << int(C::NadaHoy) << 0
                                   << u"Ver todos los movimientos (3 más)"_s << QString();
    // An expanded list shows 60 rows at first, and the button names what is left: 150 - 60 = 90.
    QTest::newRow("150 expanded") << muchos(150) << todos << u"150 movimientos · neto -$150.000"_s << int(C::Grupos)
                                  << 60 << u"Ver más (90)"_s << u"Ver solo hoy"_s;
    MovimientosFiltro mas = todos;
    // A limit above the number of movements shows the 150 of them and takes the "Ver más" button
    // away, while the one that collapses the list stays.
    mas.limite = 160;
    QTest::newRow("150 after one more page") << muchos(150) << mas << u"150 movimientos · neto -$150.000"_s
                                             << int(C::Grupos) << 150 << QString() << u"Ver solo hoy"_s;
    // A single day is not cut down to today, although these movements are from 4 March, and so has
    // nothing to collapse. The limit of 60 rows still holds: 70 - 60 = 10 left.
    QTest::newRow("kind dia: never cut") << muchos(70, u"dia"_s) << base << u"70 movimientos · neto -$70.000"_s
                                         << int(C::Grupos) << 60 << u"Ver más (10)"_s << QString();
    // A past week: the same movements one week earlier.
    FinPeriodo semana = marzo();
    // Seven days back puts the movements on 26, 25 and 24 February. As the period is no longer
    // running, the cut list shows the last day that has movements, the 26th with two of them, and
    // the collapse text speaks of "el último día" instead of "hoy".
    semana.p = u"semana"_s;
    semana.enCurso = false;
    // Adding whole days as seconds keeps the time of day here because Bogotá does not change its
    // clocks.
    for (Movimiento &m : semana.movs)
        m.ts -= 7 * 24 * 3600;
    QTest::newRow("past week, last day") << semana << base << u"4 movimientos · neto +$1.975.500"_s << int(C::Grupos)
                                         << 2 << u"Ver todos los movimientos (2 más)"_s << QString();
    QTest::newRow("past week expanded") << semana << todos << u"4 movimientos · neto +$1.975.500"_s << int(C::Grupos)
                                        << 4 << QString() << u"Ver solo el último día"_s;
    // The only "transporte" movement is from yesterday. It shows without expanding because a
    // category filter lifts the cut to today, and with it both buttons.
    MovimientosFiltro cat = base;
    cat.cat = u"transporte"_s;
    QTest::newRow("category: never cut") << marzo() << cat << u"1 movimiento · neto -$8.500"_s << int(C::Grupos) << 1
                                         << QString() << QString();
    // The subtitle sums the kind over the whole period, 12000 + 8500 + 4000, while the list shows
    // just today's expense and offers the other two.
    MovimientosFiltro gastos = base;
    gastos.tipo = u"gasto"_s;
    QTest::newRow("expenses today") << marzo() << gastos << u"3 movimientos · neto -$24.500"_s << int(C::Grupos) << 1
                                    << u"Ver todos los movimientos (2 más)"_s << QString();
}

// Today is given as a fixed date, so these rows do not depend on the clock installed in init().
// The enum is compared as int because the table stores it that way.
void TestFinanzasEdicion::vista()
{
    QFETCH(FinPeriodo, periodo);
    QFETCH(MovimientosFiltro, filtro);
    QFETCH(QString, subtitulo);
    QFETCH(int, cuerpo);
    QFETCH(int, filas);
    QFETCH(QString, mas);
    QFETCH(QString, menos);
    const MovimientosVista v = MovimientosFormato::vista(periodo, filtro, QDate(2025, 3, 5));
    QCOMPARE(v.subtitulo, subtitulo);
    QCOMPARE(int(v.cuerpo), cuerpo);
    QCOMPARE(v.filas.size(), filas);
    QCOMPARE(v.textoMas, mas);
    QCOMPARE(v.textoMenos, menos);
}

// Groups are runs of neighbouring movements with the same day. A list that goes today, yesterday,
// today gives three groups and two of them say "Hoy": the order received is kept and nothing is
// merged or sorted.
void TestFinanzasEdicion::porDiaKeepsRuns()
{
    const QList<Movimiento> movs{mov(u"a"_s, u"gasto"_s, 100, u"ocio"_s, at(2025, 3, 5, 9, 0)),
                                 mov(u"b"_s, u"ingreso"_s, 50, u"ventas"_s, at(2025, 3, 4, 9, 0)),
                                 mov(u"c"_s, u"gasto"_s, 10, u"ocio"_s, at(2025, 3, 5, 8, 0)),
                                 mov(u"d"_s, u"ingreso"_s, 30, u"ventas"_s, at(2025, 3, 5, 7, 0))};
    const auto grupos = MovimientosFormato::porDia(movs, QDate(2025, 3, 5));
    QCOMPARE(grupos.size(), 3);
    QCOMPARE(grupos[0].etiqueta, u"Hoy"_s);
    QCOMPARE(grupos[0].neto, -100);
    QCOMPARE(grupos[1].etiqueta, u"Ayer"_s);
    QCOMPARE(grupos[2].etiqueta, u"Hoy"_s);
    // The net belongs to the run, not to the day: -10 + 30 = 20, without the -100 of the first
    // "Hoy".
    QCOMPARE(grupos[2].neto, 20);
    QCOMPARE(grupos[2].movs.size(), 2);
}

// Clicks through expand, filter by kind and collapse on one section, checking after each step that
// header, day labels, nets and buttons agree with the filter.
void TestFinanzasEdicion::sectionTextsAndFilters()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *section = new FinanzasMovimientos(*s.context, marzo(), {}, s.window.get());
    s.window->layout()->addWidget(section);
    QSignalSpy changes(section, &FinanzasMovimientos::filtroCambiado);
    // Looked up at each use instead of being kept, so the checks do not rely on the header widget
    // surviving a change of filter.
    auto header = [&] { return section->findChild<SectionHeader *>(u"movHeader"_s); };
    // Reads the net of each day from the labels on show, top to bottom, and leaves out labels that
    // were hidden.
    auto netos = [&] {
        QStringList out;
        for (auto *l : section->findChildren<StyledLabel *>(u"movDiaNeto"_s))
            if (!l->isHidden() || l->isVisible())
                out << l->text();
        return out;
    };
    QTRY_VERIFY(header());
    QCOMPARE(header()->title(), u"Movimientos"_s);
    // The header counts the whole month from the start, although the list below it shows only
    // today's two rows.
    QCOMPARE(header()->subtitle(), u"4 movimientos · neto +$1.975.500"_s);
    QCOMPARE(section->etiquetasDias(), QStringList{u"Hoy"_s});
    QCOMPARE(netos(), QStringList{u"+$1.988.000"_s});
    QCOMPARE(section->filas().size(), 2);
    QCOMPARE(section->botones().size(), 1);
    QCOMPARE(section->botones()[0]->accessibleName(), u"Ver todos los movimientos (2 más)"_s);

    // Expanding replaces the button instead of adding a second one: four movements are below the
    // row limit, so there is no "Ver más" next to it.
    section->botones()[0]->click();
    QCOMPARE(section->etiquetasDias(), (QStringList{u"Hoy"_s, u"Ayer"_s, u"Lunes 3 de marzo"_s}));
    QCOMPARE(netos(), (QStringList{u"+$1.988.000"_s, u"-$8.500"_s, u"-$4.000"_s}));
    QCOMPARE(section->botones().size(), 1);
    QCOMPARE(section->botones()[0]->accessibleName(), u"Ver solo hoy"_s);
    QCOMPARE(changes.size(), 1);
    // The signal carries the complete new filter, so a listener can store it without asking the
    // section.
    QVERIFY(changes[0][0].value<MovimientosFiltro>().verTodos);

    auto *gastos = section->findChild<ChipFiltro *>(u"movChip_gasto"_s);
    QVERIFY(gastos);
    // After the click the chips are searched for again, for the same reason as the header.
    gastos->click();
    QCOMPARE(header()->subtitle(), u"3 movimientos · neto -$24.500"_s);
    QVERIFY(section->findChild<ChipFiltro *>(u"movChip_gasto"_s)->activo());
    QVERIFY(!section->findChild<ChipFiltro *>(u"movChip_todos"_s)->activo());
    QCOMPARE(section->filtro().tipo, u"gasto"_s);
    QVERIFY(section->filtro().verTodos);  // a kind chip keeps the expanded list

    // The last button is the one that collapses the list.
    section->botones().last()->click();  // "Ver solo hoy"
    QCOMPARE(section->etiquetasDias(), QStringList{u"Hoy"_s});
    QVERIFY(!section->filtro().verTodos);
    // One signal for each of the three clicks: expand, kind, collapse.
    QCOMPARE(changes.size(), 3);
}

// Starts the section with a filter already set, as happens when a category is chosen elsewhere,
// and then takes the category away.
void TestFinanzasEdicion::sectionRowsAndCategoryChip()
{
    Setup s = open();
    QVERIFY(s.f);
    MovimientosFiltro filtro;
    filtro.cat = u"comida"_s;
    // A value other than the default, so that the check after the chip is removed can tell a kept
    // limit from a reset one.
    filtro.limite = 160;
    auto *section = new FinanzasMovimientos(*s.context, marzo(), filtro, s.window.get());
    s.window->layout()->addWidget(section);
    const auto filas = section->filas();
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas[0]->titulo(), u"Almuerzo"_s);
    QCOMPARE(filas[0]->detalle(), u"Comida · 09:30"_s);
    QCOMPARE(filas[0]->monto(), u"-$12.000"_s);
    // The microphone marks a movement whose source is "voz".
    QCOMPARE(filas[0]->iconoFuente(), u"mic"_s);
    QVERIFY(section->botones().isEmpty());  // never cut, no collapse with a category

    auto *cat = section->findChild<ChipFiltro *>(u"movChip_cat"_s);
    QVERIFY(cat);
    QCOMPARE(cat->etiqueta(), u"Comida"_s);
    QCOMPARE(cat->icono(), u"restaurant"_s);
    QVERIFY(cat->quitable());
    QVERIFY(cat->activo());
    // The category chip is there only while a category is chosen, and clicking it removes both the
    // category and the chip.
    cat->click();
    QVERIFY(!section->filtro().cat);
    QCOMPARE(section->filtro().limite, 160);  // the limit stays
    QVERIFY(!section->findChild<ChipFiltro *>(u"movChip_cat"_s));

    // Without description the title is the category; not by voice, the pen.
    section->setFiltro(MovimientosFormato::expandir({}));
    const auto todas = section->filas();
    QCOMPARE(todas.size(), 4);
    QCOMPARE(todas[1]->titulo(), u"Sueldo"_s);
    QCOMPARE(todas[1]->monto(), u"+$2.000.000"_s);
    QCOMPARE(todas[1]->iconoFuente(), u"edit_note"_s);
    // An icon name that the font lacks would not stop the build, so the names are checked here,
    // and the failure message gives the one that is absent.
    for (const char *icon : {"restaurant", "payments", "directions_car", "shopping_cart", "more_horiz", "mic",
                             "edit_note", "calendar_today", "expand_more", "expand_less", "chevron_left",
                             "chevron_right", "delete", "check", "close", "laptop_mac", "sports_esports",
                             "checkroom", "subscriptions", "card_giftcard", "storefront", "arrow_back", "add"})
        QVERIFY2(hasIcon(QString::fromLatin1(icon)), icon);
}

// ---- The editor --------------------------------------------------------------------------------

void TestFinanzasEdicion::editorNewExpenseYesterday()
{
    Setup s = open();
    QVERIFY(s.f);
    int reloads = 0;
    // The callback runs once the save has ended. This one asks for the period and the history, so
    // that the order of requests after a save can be checked without building the whole screen.
    abrirEditorMovimiento(*s.context, s.window.get(), std::nullopt, [&] {
        ++reloads;
        s.f->ctl().fetchFinPeriodo(u"mes"_s, 0, s.window.get(), {});
        s.f->ctl().fetchFinHistorico(s.window.get(), {});
    });
    auto *sheet = BottomSheet::current(s.window.get());
    QVERIFY(sheet);
    QCOMPARE(sheet->options().maxWidth, 560);
    auto *editor = qobject_cast<MovimientoEditor *>(sheet->content());
    QVERIFY(editor);
    QCOMPARE(editor->titulo()->text(), u"Anotar"_s);
    // A new movement has nothing to delete, so the editor has no such button.
    QVERIFY(!editor->botonBorrar());
    // The focus may arrive after the sheet has opened, hence the retry. It goes to the amount so
    // that typing can start at once.
    QTRY_COMPARE(s.window->focusWidget(), static_cast<QWidget *>(editor->campoMonto()));
    QCOMPARE(editor->borrador().cat(), u"comida"_s);
    QVERIFY(editor->chipHoy()->activo());

    // The field groups the digits while they are typed; the dots are for display and are absent
    // from the number sent.
    QTest::keyClicks(editor->campoMonto(), u"1234567"_s);
    QCOMPARE(editor->campoMonto()->text(), u"1.234.567"_s);
    editor->chipAyer()->click();
    QVERIFY(editor->chipAyer()->activo());
    QVERIFY(!editor->chipHoy()->activo());
    // With today or yesterday chosen the third chip keeps its general text. It names a date only
    // when the date is neither.
    QCOMPARE(editor->chipOtra()->etiqueta(), u"Otra fecha"_s);
    editor->botonGuardar()->click();

    QTRY_COMPARE(reloads, 1);
    // Waits for the last of the answers, so that the list of requests read next is complete.
    QTRY_COMPARE(s.f->finishedCount(u"/finanzas/historico"_s), 1);
    const auto &all = s.f->service.requests();
    QStringList paths;
    for (const auto &r : all)
        paths << QString::fromLatin1(r.method) + u' ' + r.path;
    // The POST comes first, so the reads that follow already see the new movement. The summary is
    // read as well, although the callback names just the period and the history.
    QCOMPARE(paths, (QStringList{u"POST /finanzas"_s, u"GET /finanzas/resumen"_s, u"GET /finanzas/periodo"_s,
                                 u"GET /finanzas/historico"_s}));
    // Compared as bytes, so key order counts too. 1741100400 is 4 March at 10:00 in Bogotá: "Ayer"
    // changes the day and leaves the time of day as it was.
    QCOMPARE(all[0].body, QByteArray(R"({"device":"D9B4","tipo":"gasto","monto":1234567,"categoria":"comida",)"
                                     R"("descripcion":"","ts":1741100400})"));
    QVERIFY(!Notice::current(s.window.get()));
}

// Covers two cases: an amount that cannot be saved keeps the sheet open without a request, and a
// save the service refuses closes it, shows a notice and still reloads.
void TestFinanzasEdicion::editorRefusedSave()
{
    Setup s = open();
    QVERIFY(s.f);
    // Comes after open(), which would otherwise put the successful answer back.
    s.f->service.setAnswer("POST", u"/finanzas"_s, CannedAnswer::json({{"error", "boom"}}, 500));
    int reloads = 0;
    abrirEditorMovimiento(*s.context, s.window.get(), std::nullopt, [&] { ++reloads; });
    auto *editor = qobject_cast<MovimientoEditor *>(BottomSheet::current(s.window.get())->content());
    // Nothing typed, or 0: "Guardar" does nothing and the sheet stays.
    editor->botonGuardar()->click();
    QTest::keyClicks(editor->campoMonto(), u"0"_s);
    editor->botonGuardar()->click();
    QVERIFY(BottomSheet::current(s.window.get()));
    // A description made of spaces is sent as an empty one.
    QTest::keyClicks(editor->campoDesc(), u"   "_s);
    // The 5 is typed after the 0 already in the field, and the amount is sent as 5.
    QTest::keyClicks(editor->campoMonto(), u"5"_s);
    editor->botonGuardar()->click();
    // Checked without waiting: the sheet closes when the save is sent, not when the answer
    // arrives.
    QVERIFY(!BottomSheet::current(s.window.get()));
    QTRY_COMPARE(reloads, 1);
    QVERIFY(Notice::current(s.window.get()));
    QCOMPARE(Notice::current(s.window.get())->text(), u"No se pudo guardar."_s);
    const auto posts = s.f->requests("POST", u"/finanzas"_s);
    // One request in total, so the two earlier clicks on "Guardar" sent nothing.
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body, QByteArray(R"({"device":"D9B4","tipo":"gasto","monto":5,"categoria":"comida",)"
                                       R"("descripcion":"","ts":)") + QByteArray::number(at(2025, 3, 5, 10, 0)) + "}");
}

// The field takes at most 13 digits. The largest such amount is far beyond 32 bits, so this also
// shows that it passes through the field, the draft and the JSON without being cut.
void TestFinanzasEdicion::editorThirteenDigits()
{
    Setup s = open();
    QVERIFY(s.f);
    bool reloaded = false;
    abrirEditorMovimiento(*s.context, s.window.get(), std::nullopt, [&] { reloaded = true; });
    auto *editor = qobject_cast<MovimientoEditor *>(BottomSheet::current(s.window.get())->content());
    QTest::keyClicks(editor->campoMonto(), u"98765432109876"_s);  // the 14th digit is dropped
    QCOMPARE(editor->campoMonto()->text(), u"9.876.543.210.987"_s);
    editor->botonGuardar()->click();
    QTRY_VERIFY(reloaded);
    const auto posts = s.f->requests("POST", u"/finanzas"_s);
    QCOMPARE(posts.size(), 1);
    QVERIFY2(posts[0].body.contains(R"("monto":9876543210987,)"), posts[0].body.constData());
}

// Checks what the editor offers for each kind, and what becomes of the chosen category when the
// kind changes.
void TestFinanzasEdicion::editorKindsAndCategories()
{
    Setup s = open();
    QVERIFY(s.f);
    // Own categories come from the configuration the controller holds.
    s.f->service.setJson("GET", u"/finanzas/config"_s,
                         {{"configurado", true}, {"cats_gasto", {"finca"}}, {"cats_ingreso", {"arriendo"}}});
    bool read = false;
    // The editor reads the own categories from the controller, so the configuration has to be
    // fetched before an editor is built. The callback writes to a local variable, and the wait
    // below keeps that variable alive until it has run.
    s.f->ctl().fetchFinConfig(nullptr, [&](const auto &) { read = true; });
    QTRY_VERIFY(read);

    MovimientoEditor nuevo(*s.context, std::nullopt);
    // Fifteen built-in expense categories plus the own one, which goes last.
    QCOMPARE(nuevo.chipsCategoria().size(), 16);
    QCOMPARE(nuevo.chipsCategoria().last()->accessibleName(), u"Finca"_s);
    QVERIFY(nuevo.chipCategoria(u"comida"_s)->isChecked());
    // "comida" does not exist for income, so the choice falls to "sueldo". The chips are built for
    // the new kind: five built-in ones plus "arriendo".
    nuevo.toggleTipo()->chip(u"ingreso"_s)->click();
    QCOMPARE(nuevo.borrador().cat(), u"sueldo"_s);
    QCOMPARE(nuevo.chipsCategoria().size(), 6);
    QCOMPARE(static_cast<fin_edit::CampoPesos *>(nuevo.campoMonto())->colorTexto(), color(ColorRole::Success));
    QCOMPARE(nuevo.campoDesc()->placeholderText(), u"De qué (opcional)"_s);
    QVERIFY(nuevo.toggleTipo()->chip(u"ingreso"_s)->activo());

    // An edited income in "regalos" stays in "regalos" as an expense.
    MovimientoEditor regalo(*s.context, mov(u"7"_s, u"ingreso"_s, 12500, u"regalos"_s, at(2025, 3, 2, 14, 35)));
    QCOMPARE(regalo.titulo()->text(), u"Editar movimiento"_s);
    QCOMPARE(regalo.campoMonto()->text(), u"12.500"_s);
    // "regalos" is offered for both kinds, so changing the kind keeps it instead of going back to
    // the default.
    regalo.cambiarTipo(u"gasto"_s);
    QCOMPARE(regalo.borrador().cat(), u"regalos"_s);
    QCOMPARE(regalo.campoDesc()->placeholderText(), u"En qué (opcional): almuerzo, taxi…"_s);

    // A category that is not offered shows no chosen chip.
    MovimientoEditor raro(*s.context, mov(u"8"_s, u"gasto"_s, 1, u"viejo"_s, at(2025, 3, 2, 14, 35)));
    for (auto *chip : raro.chipsCategoria())
        QVERIFY(!chip->isChecked());
}

void TestFinanzasEdicion::editorShowsEachCategoryOnce_data()
{
    // The own categories come as the service might send them, with repeats. Two names count as the
    // same when they differ only in capitals or accents.
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QStringList>("propias");
    QTest::addColumn<QStringList>("despues");  // the keys offered after the built-in ones
    QTest::newRow("a built-in key again") << u"gasto"_s << QStringList{u"comida"_s} << QStringList{};
    QTest::newRow("a built-in name in capitals") << u"gasto"_s << QStringList{u"Comida"_s, u"MERCADO"_s}
                                                 << QStringList{};
    // Both spellings match a built-in category, so neither adds a chip.
    QTest::newRow("with and without accents") << u"gasto"_s << QStringList{u"educación"_s, u"Educacion"_s}
                                              << QStringList{};
    // Of several spellings of an own category the first one stays, here "finca".
    QTest::newRow("an own one repeated") << u"gasto"_s << QStringList{u"finca"_s, u"Finca"_s, u"fínca"_s}
                                         << QStringList{u"finca"_s};
    QTest::newRow("income") << u"ingreso"_s << QStringList{u"Sueldo"_s, u"arriendo"_s, u"Arriendo"_s}
                            << QStringList{u"arriendo"_s};
}

// Checks the keys in the draft and the names on the chips separately, since two different keys
// could still show the same name.
void TestFinanzasEdicion::editorShowsEachCategoryOnce()
{
    QFETCH(QString, tipo);
    QFETCH(QStringList, propias);
    QFETCH(QStringList, despues);
    Setup s = open();
    QVERIFY(s.f);
    Json cats = Json::array();
    for (const QString &c : propias)
        cats.push_back(c.toStdString());
    // The same list goes under the key for the kind being tested; the other kind is left without
    // own categories.
    s.f->service.setJson("GET", u"/finanzas/config"_s,
                         {{"configurado", true},
                          {tipo == u"gasto"_s ? "cats_gasto" : "cats_ingreso", cats}});
    bool read = false;
    s.f->ctl().fetchFinConfig(nullptr, [&](const auto &) { read = true; });
    QTRY_VERIFY(read);

    MovimientoEditor editor(*s.context, std::nullopt, tipo);
    QStringList keys;
    QStringList names;
    int ticked = 0;
    for (QAbstractButton *chip : editor.chipsCategoria()) {
        names << chip->accessibleName();
        ticked += chip->isChecked() ? 1 : 0;
    }
    QCOMPARE(editor.borrador().categorias(), catsBase(tipo) + despues);
    QCOMPARE(names.size(), catsBase(tipo).size() + despues.size());
    // A set drops repeats, so equal sizes mean that no two chips share a name.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    // One chip is chosen from the start; a repeated category could have ticked two.
    QCOMPARE(ticked, 1);
}

// Takes a movement from 2 March at 14:35 through the picker and the "Hoy" chip. The day changes
// each time and the time of day stays.
void TestFinanzasEdicion::editorDateChipsAndPicker()
{
    Setup s = open();
    QVERIFY(s.f);
    abrirEditorMovimiento(*s.context, s.window.get(), mov(u"5"_s, u"gasto"_s, 3000, u"ocio"_s, at(2025, 3, 2, 14, 35)),
                          [] {});
    auto *editor = qobject_cast<MovimientoEditor *>(BottomSheet::current(s.window.get())->content());
    // Lets events that are already queued run, so that a focus set late would be seen by the next
    // check. Editing leaves the focus off the amount, unlike a new movement.
    QTest::qWait(0);
    QVERIFY(s.window->focusWidget() != editor->campoMonto());
    QVERIFY(!editor->chipHoy()->activo());
    QVERIFY(!editor->chipAyer()->activo());
    QVERIFY(editor->chipOtra()->activo());
    QCOMPARE(editor->chipOtra()->etiqueta(), u"Domingo 2 de marzo"_s);

    editor->chipOtra()->click();
    DatePicker *picker = DatePicker::current(s.window.get());
    QVERIFY(picker);
    // The picker's range goes from the start of 2020 to today, so a future day cannot be chosen:
    // the button for 6 March is there but disabled, and there is no later month to go to.
    QCOMPARE(picker->options().first, QDate(2020, 1, 1));
    QCOMPARE(picker->options().last, QDate(2025, 3, 5));
    QCOMPARE(picker->selected(), QDate(2025, 3, 2));
    QVERIFY(!picker->canGoForward());
    QVERIFY(!picker->dayButton(QDate(2025, 3, 6))->isEnabled());
    picker->select(QDate(2025, 2, 20));
    picker->accept();
    QVERIFY(!DatePicker::current(s.window.get()));
    // select() marks the day and accept() hands it over; the draft takes the date and keeps 14:35.
    QCOMPARE(editor->borrador().fecha(), QDateTime(QDate(2025, 2, 20), QTime(14, 35)));
    QCOMPARE(editor->chipOtra()->etiqueta(), u"Jueves 20 de febrero"_s);

    // Cancelling changes nothing.
    editor->chipOtra()->click();
    DatePicker::current(s.window.get())->select(QDate(2025, 1, 1));
    DatePicker::current(s.window.get())->cancel();
    QCOMPARE(editor->borrador().fecha().date(), QDate(2025, 2, 20));

    // Today at 14:35 is later than the clock's 10:00. The draft accepts that, as the time of day
    // is not held to the present.
    editor->chipHoy()->click();
    QCOMPARE(editor->borrador().fecha(), QDateTime(QDate(2025, 3, 5), QTime(14, 35)));
    QCOMPARE(editor->chipOtra()->etiqueta(), u"Otra fecha"_s);
    // A date after now: the picker opens on today.
    QCOMPARE(editor->borrador().fechaInicialSelector(m_clock.now()), QDate(2025, 3, 5));
    // An existing movement goes to /finanzas/editar with its "id"; a new one goes to /finanzas
    // without it.
    editor->botonGuardar()->click();
    QTRY_COMPARE(s.f->requests("POST", u"/finanzas/editar"_s).size(), 1);
    QCOMPARE(s.f->requests("POST", u"/finanzas/editar"_s)[0].body,
             QByteArray(R"({"device":"D9B4","id":"5","tipo":"gasto","monto":3000,"categoria":"ocio",)"
                        R"("descripcion":"","ts":)") + QByteArray::number(at(2025, 3, 5, 14, 35)) + "}");
}

// Asks to delete twice. Cancelling returns to the sheet with the unsaved text untouched, and
// confirming sends the delete without saving that text.
void TestFinanzasEdicion::editorDeleteConfirms()
{
    Setup s = open();
    QVERIFY(s.f);
    int reloads = 0;
    abrirEditorMovimiento(*s.context, s.window.get(),
                          mov(u"7"_s, u"ingreso"_s, 12500, u"regalos"_s, at(2025, 3, 5, 9, 0), u"Cumpleaños"_s),
                          [&] { ++reloads; });
    auto *editor = qobject_cast<MovimientoEditor *>(BottomSheet::current(s.window.get())->content());
    QVERIFY(editor->botonBorrar());
    QTest::keyClicks(editor->campoDesc(), u" y otros"_s);
    editor->botonBorrar()->click();
    // The dialog belongs to the window and not to the sheet, so it is searched for from the window
    // by its object name.
    auto *dialog = s.window->findChild<QWidget *>(u"confirmarBorrado"_s);
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<StyledLabel *>(u"confirmarTitulo"_s)->text(), u"Borrar ingreso"_s);
    dialog->findChild<QAbstractButton *>(u"confirmarCancelar"_s)->click();
    QVERIFY(BottomSheet::current(s.window.get()));
    QCOMPARE(editor->campoDesc()->text(), u"Cumpleaños y otros"_s);
    QTest::qWait(0);

    editor->botonBorrar()->click();
    // The cancelled dialog may still exist as a hidden child with the same name, so the visible
    // one is picked; taking the first match could press a button on the old one.
    QAbstractButton *yes = nullptr;
    for (auto *d : s.window->findChildren<QWidget *>(u"confirmarBorrado"_s))
        if (d->isVisible())
            yes = d->findChild<QAbstractButton *>(u"confirmarBorrar"_s);
    QVERIFY(yes);
    yes->click();
    QVERIFY(!BottomSheet::current(s.window.get()));
    QTRY_COMPARE(reloads, 1);
    const auto posts = s.f->requests("POST", u"/finanzas/delete"_s);
    QCOMPARE(posts.size(), 1);
    // Deleting needs just the device and the id. The text typed before is not sent anywhere, as
    // the check on /finanzas/editar confirms.
    QCOMPARE(posts[0].body, QByteArray(R"({"device":"D9B4","id":"7"})"));
    QVERIFY(s.f->requests("POST", u"/finanzas/editar"_s).isEmpty());
}

// Closing the sheet with an amount typed in discards it. That nothing happens cannot be waited
// for, so the test lets 50 ms pass, in which a stray request or reload would show.
void TestFinanzasEdicion::editorDismissSendsNothing()
{
    Setup s = open();
    QVERIFY(s.f);
    int reloads = 0;
    abrirEditorMovimiento(*s.context, s.window.get(), std::nullopt, [&] { ++reloads; });
    auto *editor = qobject_cast<MovimientoEditor *>(BottomSheet::current(s.window.get())->content());
    QTest::keyClicks(editor->campoMonto(), u"500"_s);
    BottomSheet::current(s.window.get())->dismiss();
    QTest::qWait(50);
    QCOMPARE(reloads, 0);
    QVERIFY(s.f->service.requests().isEmpty());
}

// Works the picker with keys alone, in a plain window without controller or service. The frozen
// clock still matters: the button for 5 March adds "hoy" to its accessible name.
void TestFinanzasEdicion::datePickerKeyboard()
{
    QWidget window;
    window.resize(500, 600);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // A valid date to begin with, so that the invalid one handed over on cancelling can be told
    // apart from no answer at all.
    QDate answer(2000, 1, 1);
    int answers = 0;
    DatePickerOptions o;
    o.first = QDate(2020, 1, 1);
    o.last = QDate(2025, 3, 5);
    o.initial = QDate(2025, 3, 9);  // after the last day: held at the last
    DatePicker *picker = DatePicker::open(&window, o, [&](const QDate &d) {
        answer = d;
        ++answers;
    });
    QCOMPARE(picker->selected(), QDate(2025, 3, 5));
    QCOMPARE(picker->headlineLabel()->text(), u"Miércoles 5 de marzo de 2025"_s);
    QCOMPARE(picker->monthLabel()->text(), u"Marzo de 2025"_s);
    QTRY_COMPARE(window.focusWidget(), static_cast<QWidget *>(picker->dayButton(QDate(2025, 3, 5))));
    QCOMPARE(picker->dayButton(QDate(2025, 3, 5))->accessibleName(), u"Miércoles 5 de marzo de 2025, hoy"_s);
    QTest::keyClick(window.focusWidget(), Qt::Key_Right);  // past the last day: stays
    QCOMPARE(picker->selected(), QDate(2025, 3, 5));
    // One row up is a week: 5 March becomes 26 February. The view turns to that month, and the
    // focus must move to the new day's button or the next key would be lost.
    QTest::keyClick(window.focusWidget(), Qt::Key_Up);
    QCOMPARE(picker->selected(), QDate(2025, 2, 26));
    QCOMPARE(picker->monthLabel()->text(), u"Febrero de 2025"_s);
    QCOMPARE(window.focusWidget(), static_cast<QWidget *>(picker->dayButton(QDate(2025, 2, 26))));
    // Page Up goes back one month on the same day, from 26 February to 26 January.
    QTest::keyClick(window.focusWidget(), Qt::Key_PageUp);
    QCOMPARE(picker->selected(), QDate(2025, 1, 26));
    // Return accepts the selected day, closes the picker and answers once.
    QTest::keyClick(window.focusWidget(), Qt::Key_Return);
    QCOMPARE(answers, 1);
    QCOMPARE(answer, QDate(2025, 1, 26));
    QVERIFY(!DatePicker::current(&window));

    // No last day is given this time; the lower end of the range is what is tested.
    DatePickerOptions early;
    early.first = QDate(2020, 1, 1);
    early.initial = QDate(2020, 1, 2);
    DatePicker *second = DatePicker::open(&window, early, [&](const QDate &d) {
        answer = d;
        ++answers;
    });
    QVERIFY(!second->canGoBack());
    QVERIFY(!second->previousButton()->isEnabled());
    // The view of January 2020 has no button for 31 December 2019, so the lookup gives null,
    // whereas a day of the shown month that is out of range gets a disabled button.
    QVERIFY(!second->dayButton(QDate(2019, 12, 31)));
    // From 2 January the first press reaches the 1st, and the second has nowhere to go.
    QTest::keyClick(window.focusWidget(), Qt::Key_Left);
    QTest::keyClick(window.focusWidget(), Qt::Key_Left);  // not before the first day
    QCOMPARE(second->selected(), QDate(2020, 1, 1));
    // Escape also calls the callback, with an invalid date, so callers must check the date before
    // using it.
    QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
    QCOMPARE(answers, 2);
    QVERIFY(!answer.isValid());
}

// ---- Wizard and administration -----------------------------------------------------------------

void TestFinanzasEdicion::borrador_data()
{
    // "config" is what the service holds and "sent" is what must go back after reading it into a
    // draft without changing anything.
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("sent");
    // "viejo" is no longer a category, so its cap is dropped, while "finca" keeps its own because
    // it is listed under cats_gasto. "configurado" is sent as true although the input lacks it.
    QTest::newRow("read back, stale cap dropped")
        << QByteArray(R"({"presupuesto":2000000,"topes_cat":{"comida":300000,"finca":50000,"viejo":1000},)"
                      R"("cats_gasto":["finca"]})")
        << QByteArray(R"({"configurado":true,"sueldo":0,"presupuesto":2000000,"tope_dia":0,)"
                      R"("topes_cat":{"comida":300000,"finca":50000},"cats_gasto":["finca"],"cats_ingreso":[]})");
    // A negative daily cap becomes 0. Of the category caps, "ocio" goes because it is 0 and
    // "sueldo" because it is not an expense category here, which leaves "otros".
    QTest::newRow("salary kept, zero and negative caps dropped")
        << QByteArray(R"({"sueldo":3500000,"tope_dia":-5,"topes_cat":{"ocio":0,"otros":20000,"sueldo":100},)"
                      R"("cats_ingreso":["arriendo"]})")
        << QByteArray(R"({"configurado":true,"sueldo":3500000,"presupuesto":0,"tope_dia":0,)"
                      R"("topes_cat":{"otros":20000},"cats_gasto":[],"cats_ingreso":["arriendo"]})");
}

// First reads a configuration and writes it back, then edits a second draft made from the same
// one.
void TestFinanzasEdicion::borrador()
{
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, sent);
    const FinConfig c = FinConfig::fromJson(Json::parse(config.toStdString()));
    const FinBorrador b = FinBorrador::desde(c);
    QCOMPARE(QByteArray::fromStdString(b.aConfig().toJson().dump()), sent);

    // A removed own category takes its cap with it; one typed as 0 or left empty is not sent.
    FinBorrador e = FinBorrador::desde(c);
    // The order matters: "moto" is added before its cap is set. In the second row there is no
    // "finca", so there quitar() also shows that removing an absent name does no harm.
    e.agregar(u"gasto"_s, u"moto"_s);
    e.setTope(u"moto"_s, u"0"_s);
    e.setTope(u"hogar"_s, QString());
    e.quitar(u"gasto"_s, u"finca"_s);
    const FinConfig out = e.aConfig();
    QVERIFY(!out.topesCat.contains(u"finca"_s));
    QVERIFY(!out.topesCat.contains(u"moto"_s));
    QVERIFY(!out.topesCat.contains(u"hogar"_s));
    const QStringList keys = e.clavesTopes();
    // Fourteen built-in keys, then the own ones, then "otros", which is held at the end. Here
    // "moto" is the one own key, so it sits at index 14 of 16 and "trabajo" at 13.
    QCOMPARE(keys.size(), 14 + e.catsGasto.size() + 1);
    QCOMPARE(keys.last(), u"otros"_s);
    QCOMPARE(keys[keys.size() - 2], u"moto"_s);
    QCOMPARE(keys[13], u"trabajo"_s);
}

void TestFinanzasEdicion::agregarNormalises_data()
{
    // "gasto" is what the draft should hold after the name is typed, and "labels" is what the view
    // shows for it.
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("gasto");
    QTest::addColumn<QStringList>("labels");
    // Outer spaces go, inner runs of them become one and capitals are lowered, but the accent
    // stays. The label puts the first capital back.
    QTest::newRow("spaces and capitals") << u"gasto"_s << u"  Finca   de  Papá "_s << QStringList{u"finca de papá"_s}
                                         << QStringList{u"Finca de papá"_s};
    QTest::newRow("built-in") << u"gasto"_s << u"Comida"_s << QStringList{} << QStringList{};
    QTest::newRow("blank") << u"gasto"_s << u"   "_s << QStringList{} << QStringList{};
    // A name is refused only if it is built in for the same kind, and "sueldo" is built in for
    // income.
    QTest::newRow("income built-in is fine as expense") << u"gasto"_s << u"Sueldo"_s << QStringList{u"sueldo"_s}
                                                        << QStringList{u"Sueldo"_s};
    QTest::newRow("tabs collapse") << u"gasto"_s << u"moto\t\tnueva"_s << QStringList{u"moto nueva"_s}
                                   << QStringList{u"Moto nueva"_s};
}

// The view writes into the draft it was given, so the results are read from b directly. Return in
// the field and the button both add a name, and both are tried.
void TestFinanzasEdicion::agregarNormalises()
{
    QFETCH(QString, tipo);
    QFETCH(QString, typed);
    QFETCH(QStringList, gasto);
    QFETCH(QStringList, labels);
    FinBorrador b;
    fin_edit::CategoriasVista view(b);
    view.setTipoNueva(tipo);
    view.campoNombre()->setText(typed);
    QTest::keyClick(view.campoNombre(), Qt::Key_Return);
    QCOMPARE(b.catsGasto, gasto);
    QCOMPARE(view.campoNombre()->text(), QString());
    QCOMPARE(view.etiquetas(), labels);
    // The same name again only clears the field.
    view.campoNombre()->setText(typed);
    view.botonAgregar()->click();
    QCOMPARE(b.catsGasto, gasto);
    QCOMPARE(view.campoNombre()->text(), QString());
}

// "Omitir" on the first step saves at once, with what the configuration already held and without
// the caps of categories that no longer exist.
void TestFinanzasEdicion::wizardOmitirSendsCleanCaps()
{
    Setup s = open();
    QVERIFY(s.f);
    const FinConfig c = FinConfig::fromJson(
        Json::parse(R"({"presupuesto":2000000,"topes_cat":{"comida":300000,"finca":50000,"viejo":1000},"cats_gasto":["finca"]})"));
    auto *wizard = new FinanzasAsistente(*s.context, c, s.window.get());
    s.window->layout()->addWidget(wizard);
    QSignalSpy closed(wizard, &FinanzasAsistente::cerrado);
    QCOMPARE(wizard->titulo()->text(), u"¿Recibes sueldo?"_s);
    QVERIFY(!wizard->botonAtras()->isVisible());
    auto *sueldo = qobject_cast<fin_edit::SueldoVista *>(wizard->vista());
    QVERIFY(sueldo);
    // Without a salary in the configuration "No" is chosen and the amount field is hidden.
    QVERIFY(sueldo->chipNo()->isSelected());
    QVERIFY(!sueldo->campo()->isVisible());
    wizard->botonOmitir()->click();
    // The buttons are off while the save is on its way, so a second click cannot send the
    // configuration twice.
    QVERIFY(wizard->guardando());
    QVERIFY(!wizard->botonOmitir()->isEnabled());
    QVERIFY(!wizard->botonSeguir()->isEnabled());
    QTRY_COMPARE(closed.size(), 1);
    // The signal's argument says whether something was saved. The test for the administration
    // page's back button expects false.
    QCOMPARE(closed[0][0].toBool(), true);
    const auto posts = s.f->requests("POST", u"/finanzas/config"_s);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body,
             QByteArray(R"({"device":"D9B4","configurado":true,"sueldo":0,"presupuesto":2000000,"tope_dia":0,)"
                        R"("topes_cat":{"comida":300000,"finca":50000},"cats_gasto":["finca"],"cats_ingreso":[]})"));
}

// Goes to the last step, back to the first and forward again, to show that entries live in the
// draft and not in the view of a step.
void TestFinanzasEdicion::wizardStepsKeepEntries()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *wizard = new FinanzasAsistente(*s.context, FinConfig{}, s.window.get());
    s.window->layout()->addWidget(wizard);
    QSignalSpy closed(wizard, &FinanzasAsistente::cerrado);
    auto *sueldo = qobject_cast<fin_edit::SueldoVista *>(wizard->vista());
    sueldo->chipSi()->click();
    // The field appears some time after the click, so the test waits for it; keys sent to it
    // before that could be lost.
    QTRY_VERIFY(sueldo->campo()->isVisible());
    QCOMPARE(sueldo->campo()->text(), QString());
    QTest::keyClicks(sueldo->campo(), u"3500000"_s);
    sueldo->chipSi()->click();  // the chosen chip stays chosen
    QVERIFY(sueldo->chipSi()->isSelected());
    wizard->botonSeguir()->click();
    QCOMPARE(wizard->titulo()->text(), u"¿Quieres un tope al mes?"_s);
    // The second of four steps, 2 / 4.
    QCOMPARE(wizard->progreso(), 0.5);
    auto *topes = qobject_cast<fin_edit::TopeMesVista *>(wizard->vista());
    QCOMPARE(topes->notaMes()->text(), u"Es lo máximo que quieres gastar al mes. Te aviso desde el 80 %."_s);
    // Only the daily cap is filled in, so the monthly one must be sent as 0.
    QTest::keyClicks(topes->campoDia(), u"50000"_s);
    wizard->botonSeguir()->click();
    auto *cats = qobject_cast<fin_edit::CategoriasVista *>(wizard->vista());
    QVERIFY(cats);
    QTest::keyClicks(cats->campoNombre(), u"Finca"_s);
    QTest::keyClick(cats->campoNombre(), Qt::Key_Return);
    wizard->botonSeguir()->click();
    QCOMPARE(wizard->titulo()->text(), u"¿Topes por categoría?"_s);
    QCOMPARE(wizard->botonSeguir()->label(), u"Listo"_s);
    auto *caps = qobject_cast<fin_edit::TopesCategoriaVista *>(wizard->vista());
    // The category added one step earlier already has its row here: fifteen built-in ones and
    // "finca", placed just before the last.
    QCOMPARE(caps->claves().size(), 16);
    QCOMPARE(caps->claves()[14], u"finca"_s);
    QTest::keyClicks(caps->campo(u"finca"_s), u"80000"_s);

    for (int i = 0; i < 3; ++i)
        wizard->botonAtras()->click();
    QCOMPARE(wizard->paso(), 0);
    // The view is asked for again after moving, as the pointer from the first visit may no longer
    // be the one on show.
    sueldo = qobject_cast<fin_edit::SueldoVista *>(wizard->vista());
    QCOMPARE(sueldo->campo()->text(), u"3.500.000"_s);
    QVERIFY(sueldo->chipSi()->isSelected());
    for (int i = 0; i < 3; ++i)
        wizard->botonSeguir()->click();
    // The typed 80000 comes back with its dots, so the field was filled again from the draft.
    QCOMPARE(qobject_cast<fin_edit::TopesCategoriaVista *>(wizard->vista())->campo(u"finca"_s)->text(), u"80.000"_s);
    QVERIFY(s.f->service.requests().isEmpty());  // moving between steps never saves
    // On the last step the same button, now labelled "Listo", saves and closes.
    wizard->botonSeguir()->click();
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(s.f->requests("POST", u"/finanzas/config"_s)[0].body,
             QByteArray(R"({"device":"D9B4","configurado":true,"sueldo":3500000,"presupuesto":0,"tope_dia":50000,)"
             R"("topes_cat":{"finca":80000},"cats_gasto":["finca"],"cats_ingreso":[]})"));
}

// A refused save must lose nothing: the wizard stays on the step it was on, its buttons work again
// and closed is not emitted.
void TestFinanzasEdicion::wizardRefusedSaveStays()
{
    Setup s = open();
    QVERIFY(s.f);
    s.f->service.setAnswer("POST", u"/finanzas/config"_s, CannedAnswer::json({{"error", "boom"}}, 500));
    auto *wizard = new FinanzasAsistente(*s.context, FinConfig{}, s.window.get());
    s.window->layout()->addWidget(wizard);
    QSignalSpy closed(wizard, &FinanzasAsistente::cerrado);
    // Moves to the second step first, so that a wizard which went back to the start after the
    // refusal would be noticed.
    wizard->botonSeguir()->click();
    wizard->botonOmitir()->click();
    QTRY_VERIFY(!wizard->guardando());
    QVERIFY(closed.isEmpty());
    QCOMPARE(wizard->paso(), 1);
    QVERIFY(wizard->botonOmitir()->isEnabled());
    QVERIFY(wizard->botonSeguir()->isEnabled());
    QVERIFY(Notice::current(s.window.get()));
    QCOMPARE(Notice::current(s.window.get())->text(), u"No se pudo guardar."_s);
    // This notice keeps its own 4000 ms, whatever default initTestCase() has set.
    QCOMPARE(Notice::current(s.window.get())->durationMs(), 4000);
}

// Leaves the page with a changed field. The back button emits closed with false and the change is
// dropped without a request.
void TestFinanzasEdicion::adminBackSendsNothing()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *admin = new FinanzasAdmin(*s.context, FinConfig::fromJson({{"configurado", true}, {"presupuesto", 900000}}),
                                    s.window.get());
    s.window->layout()->addWidget(admin);
    QSignalSpy closed(admin, &FinanzasAdmin::cerrado);
    QCOMPARE(admin->header()->title(), u"Administrar finanzas"_s);
    admin->topeMes()->campoMes()->clear();
    QTest::keyClicks(admin->topeMes()->campoMes(), u"1"_s);
    admin->header()->backButton()->click();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0].toBool(), false);
    QTest::qWait(50);
    QVERIFY(s.f->service.requests().isEmpty());
}

// Checks the notes that depend on what has been spent, then removes a category and a cap and
// saves.
void TestFinanzasEdicion::adminNotesAndSave()
{
    Setup s = open();
    QVERIFY(s.f);
    // The month's spending is left out on purpose of the daily and category figures, so the
    // monthly note has to fall back to its general text.
    const FinConfig c = FinConfig::fromJson({{"configurado", true},
                                             {"presupuesto", 900000},
                                             {"tope_dia", 40000},
                                             {"gastado_hoy", 12000},
                                             {"gastado_cat", {{"comida", 45000}}},
                                             {"cats_gasto", {"finca"}}});
    auto *admin = new FinanzasAdmin(*s.context, c, s.window.get());
    s.window->layout()->addWidget(admin);
    QCOMPARE(admin->topeMes()->notaDia()->text(),
             u"Hoy llevas $12.000. Tavik te dice cuánto te queda y para qué te alcanza."_s);
    // Nothing spent this month: the general note.
    QCOMPARE(admin->topeMes()->notaMes()->text(), u"Es lo máximo que quieres gastar al mes. Te aviso desde el 80 %."_s);
    QCOMPARE(FinNotas::gastadoCat(c, u"comida"_s), u"Van $45.000"_s);
    QCOMPARE(FinNotas::gastadoCat(c, u"ocio"_s), QString());
    // The monthly note tells what was spent even without a monthly cap. The daily one does not: in
    // the next check 12000 spent without a "tope_dia" gives the general text.
    QCOMPARE(FinNotas::topeMes(FinConfig::fromJson({{"gastado_mes", 300000}})),
             u"Este mes llevas $300.000. Te aviso desde el 80 %."_s);
    QCOMPARE(FinNotas::topeDia(FinConfig::fromJson({{"gastado_hoy", 12000}})),
             u"Tavik te dice cuánto te queda hoy y para qué te alcanza: un tinto, un helado…"_s);
    // Just one category has spending, so just one row carries the "Van" line.
    QCOMPARE(admin->topes()->findChildren<StyledLabel *>(u"finVan"_s).size(), 1);

    // Removing an own category drops its row from the caps.
    QCOMPARE(admin->topes()->claves().size(), 16);
    // Clicking the chip of an own category removes it from the draft that both parts of the page
    // use, so its row leaves the caps at once: 16 becomes 15.
    admin->categorias()->findChild<ChipFiltro *>(u"finCatPropia"_s)->click();
    QCOMPARE(admin->topes()->claves().size(), 15);

    QSignalSpy closed(admin, &FinanzasAdmin::cerrado);
    // An emptied field means no cap and is sent as 0.
    admin->topeMes()->campoMes()->clear();
    admin->botonGuardar()->click();
    QVERIFY(!admin->botonGuardar()->isEnabled());
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed[0][0].toBool(), true);
    // What the service calculates, the amounts spent, is not sent back.
    QCOMPARE(s.f->requests("POST", u"/finanzas/config"_s)[0].body,
             QByteArray(R"({"device":"D9B4","configurado":true,"sueldo":0,"presupuesto":0,"tope_dia":40000,)"
                        R"("topes_cat":{},"cats_gasto":[],"cats_ingreso":[]})"));
}

// ---- Gallery -----------------------------------------------------------------------------------

// ---- The whole screen --------------------------------------------------------------------------

FinanzasScreen *TestFinanzasEdicion::openScreen(Setup &s)
{
    // Replaces the answer for the period, so a test that wants other movements must set them after
    // this call and reload. Answers for other routes that were set before it stay.
    Json movs = Json::array();
    for (const Movimiento &m : marzo().movs)
        movs.push_back({{"id", m.id.toStdString()}, {"tipo", m.tipo.toStdString()}, {"monto", m.monto},
                        {"categoria", m.categoria.toStdString()}, {"descripcion", m.descripcion.toStdString()},
                        {"ts", m.ts}, {"fuente", m.fuente.toStdString()}});
    s.f->service.setJson("GET", u"/finanzas/periodo"_s,
                         {{"p", "mes"}, {"etiqueta", "Marzo 2025"}, {"en_curso", true}, {"movs", movs}});
    auto *screen = crearFinanzasScreen(*s.context, s.window.get());
    // The spy is in place before the event loop runs again, so the end of the first load cannot
    // slip past it.
    QSignalSpy cargas(screen, &FinanzasScreen::cargaTerminada);
    s.window->layout()->addWidget(screen);
    // Gives null when the load takes more than five seconds or ends without a period. Callers
    // check the pointer, since a check that fails in a helper would not stop the test that called
    // it.
    if (!cargas.wait(5000) || !screen->periodo())
        return nullptr;
    return screen;
}

void TestFinanzasEdicion::anotarLeavesTheRowsClear_data()
{
    // Both windows are only 420 high, so the page is longer than the window and has to scroll
    // under the button.
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide") << QSize(1100, 420);
    QTest::newRow("narrow") << QSize(900, 420);
}

void TestFinanzasEdicion::anotarLeavesTheRowsClear()
{
    // The floating "Anotar" never covers what the owner reads or works at the end of the page, nor
    // the control the keyboard goes to.
    QFETCH(QSize, size);
    Setup s = open(size);
    QVERIFY(s.f);
    QList<Movimiento> movs = muchos(30).movs;
    // muchos() has nothing for 5 March. Without this movement the list for today would have no
    // rows, and the wait for the first row would fail.
    movs.prepend(mov(u"i1"_s, u"ingreso"_s, 2000000, u"sueldo"_s, at(2025, 3, 5, 8, 0)));
    s.f->service.setJson("GET", u"/finanzas/periodo"_s, mesCon(movs));
    auto *screen = crearFinanzasScreen(*s.context, s.window.get());
    QSignalSpy cargas(screen, &FinanzasScreen::cargaTerminada);
    s.window->layout()->addWidget(screen);
    QVERIFY(cargas.wait(5000));
    QTRY_VERIFY(!screen->findChildren<MovimientoFila *>().isEmpty());
    GoldButton *anotar = screen->anotarButton();
    QTRY_VERIFY(anotar->isVisible());
    // The scrolled page is the parent of the column. A QScrollArea puts its page inside the
    // viewport, so the area itself is two parents further up.
    QWidget *page = screen->findChild<QWidget *>(u"finColumna"_s)->parentWidget();
    auto *scroll = qobject_cast<QScrollArea *>(page->parentWidget()->parentWidget());
    QVERIFY(scroll);
    // Turns a widget's place into window coordinates, as the button and the rows have different
    // parents and their own positions cannot be compared.
    const auto rect = [&](QWidget *w) { return QRect(w->mapTo(s.window.get(), QPoint()), w->size()); };
    const QRect button = rect(anotar);
    const QRect viewport = rect(scroll->viewport());
    // If the page fitted the window, nothing would pass under the button and the checks below
    // would prove nothing.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);

    // At the end of the page: every row, chip and line on screen is clear of the button.
    const auto atEnd = [&] {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        return scroll->verticalScrollBar()->value() == scroll->verticalScrollBar()->maximum()
               && page->findChild<QWidget *>(u"finPista"_s)->isVisible();
    };
    QTRY_VERIFY(atEnd());
    int seen = 0;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        const bool kind = qobject_cast<MovimientoFila *>(w) || w->objectName().startsWith(u"movChip_"_s)
                          || w->objectName() == u"finPista"_s;
        // Skips what is scrolled out of sight, which may lie at the button's place in coordinates
        // without being drawn there.
        if (!kind || !w->isVisible() || !rect(w).intersects(viewport))
            continue;
        ++seen;
        QVERIFY2(!rect(w).intersects(button), qPrintable(w->objectName() + u' ' + w->accessibleName()));
    }
    // Guards against a loop that found nothing to compare and so passed.
    QVERIFY(seen > 0);

    // From the top, Tab through the page: each control it reaches ends up clear of the button.
    scroll->verticalScrollBar()->setValue(0);
    // Focus is given with the Tab reason so that the page treats it as coming from the keyboard.
    screen->findChildren<MovimientoFila *>().first()->setFocus(Qt::TabFocusReason);
    int checked = 0;
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget *focus = QApplication::focusWidget();
        // The tab order also passes through controls outside the page, such as the button itself;
        // those presses do not count.
        if (!focus || !page->isAncestorOf(focus))
            continue;
        ++checked;
        QVERIFY2(!rect(focus).intersects(button),
                 qPrintable(QStringLiteral("press %1: %2 at %3..%4, button from %5").arg(i).arg(
                     focus->accessibleName()).arg(rect(focus).top()).arg(rect(focus).bottom()).arg(button.top())));
    }
    // Sixty presses must reach more than twenty controls of the page, or the focus got stuck
    // somewhere.
    QVERIFY(checked > 20);
}

void TestFinanzasEdicion::rowEditOutlivesRebuild_data()
{
    // The screen reloads while the editor opened from a row is up (a late history answer), or
    // while its request is on its way (F5). Either way the exact request goes out, its refusal
    // shows, and the period is reloaded with the history.
    QTest::addColumn<bool>("refrescarAlGuardar");
    QTest::addColumn<bool>("borrar");
    QTest::addColumn<QString>("ruta");
    QTest::addColumn<QByteArray>("cuerpo");
    // The movement "1" of marzo() with the amount changed to 15000 and the rest as it was, its
    // time included.
    const QByteArray editado = R"({"device":"D9B4","id":"1","tipo":"gasto","monto":15000,"categoria":"comida",)"
                               R"("descripcion":"Almuerzo","ts":)" + QByteArray::number(at(2025, 3, 5, 9, 30)) + "}";
    const QByteArray borrado = R"({"device":"D9B4","id":"1"})";
    // The two flags make four cases: whether the reload happens before or during the request, and
    // whether the request edits or deletes.
    QTest::newRow("late history answer, edit") << false << false << u"/finanzas/editar"_s << editado;
    QTest::newRow("late history answer, delete") << false << true << u"/finanzas/delete"_s << borrado;
    QTest::newRow("F5 during the save, edit") << true << false << u"/finanzas/editar"_s << editado;
    QTest::newRow("F5 during the delete") << true << true << u"/finanzas/delete"_s << borrado;
}

// The editor opened from a row has to finish its work even though the screen behind it reloads.
// What is checked is the request, the notice after the refusal and the reload that follows it.
void TestFinanzasEdicion::rowEditOutlivesRebuild()
{
    QFETCH(bool, refrescarAlGuardar);
    QFETCH(bool, borrar);
    QFETCH(QString, ruta);
    QFETCH(QByteArray, cuerpo);
    Setup s = open();
    QVERIFY(s.f);
    // Set before openScreen(), which leaves this route alone, so the first load already brings a
    // month of history.
    s.f->service.setJson("GET", u"/finanzas/historico"_s,
                         {{"meses", {{{"off", 0}, {"etiqueta", "Marzo"}, {"gastos", 24500}, {"ingresos", 2000000},
                                      {"n", 4}}}}});
    FinanzasScreen *screen = openScreen(s);
    QVERIFY(screen);
    // A second spy, made after the first load, so it counts just the reloads of this test.
    QSignalSpy cargas(screen, &FinanzasScreen::cargaTerminada);
    CannedAnswer rechazo = CannedAnswer::json({{"error", "boom"}}, 500);
    // With F5 the refusal takes 400 ms, which leaves time to press the key while the request is
    // unanswered.
    rechazo.delayMs = refrescarAlGuardar ? 400 : 0;
    s.f->service.setAnswer("POST", ruta, rechazo);

    if (!refrescarAlGuardar) {
        // A load with the history is under way and answers after the row was tapped.
        CannedAnswer tarde = CannedAnswer::json({{"meses", Json::array()}});
        // The delay keeps this load open until after the row has been clicked and the editor is
        // up.
        tarde.delayMs = 300;
        s.f->service.setAnswer("GET", u"/finanzas/historico"_s, tarde);
        screen->cargar(true);
    }
    // A QPointer turns null if the section is destroyed, which is how the test tells an updated
    // section from a rebuilt one.
    QPointer<FinanzasMovimientos> seccion = qobject_cast<FinanzasMovimientos *>(screen->seccionMovimientos());
    QVERIFY(seccion);
    QCOMPARE(seccion->filas().first()->movimiento().id, u"1"_s);
    seccion->filas().first()->click();
    auto *editor = qobject_cast<MovimientoEditor *>(BottomSheet::current(s.window.get())->content());
    QVERIFY(editor);
    if (!refrescarAlGuardar) {
        QTRY_COMPARE(cargas.size(), 1);
        // The section the row belongs to was brought up to date, not built again.
        QVERIFY(seccion);
        QCOMPARE(screen->seccionMovimientos(), seccion.data());
        QVERIFY(BottomSheet::current(s.window.get()));
    }
    // Counted before saving, so that the check at the end looks only at the loads the save and F5
    // cause.
    const int historicos = s.f->finishedCount(u"/finanzas/historico"_s);

    if (borrar) {
        editor->botonBorrar()->click();
        QAbstractButton *si = nullptr;
        // Picks the visible dialog, as in editorDeleteConfirms().
        for (auto *d : s.window->findChildren<QWidget *>(u"confirmarBorrado"_s))
            if (d->isVisible())
                si = d->findChild<QAbstractButton *>(u"confirmarBorrar"_s);
        QVERIFY(si);
        si->click();
    } else {
        // The field holds "12.000"; with the text selected the new digits replace it instead of
        // being added to it.
        editor->campoMonto()->selectAll();
        QTest::keyClicks(editor->campoMonto(), u"15000"_s);
        editor->botonGuardar()->click();
    }
    QVERIFY(!BottomSheet::current(s.window.get()));
    if (refrescarAlGuardar) {
        // Waits until the service has received the request, so that F5 really falls between the
        // request and its answer.
        QTRY_COMPARE(s.f->requests("POST", ruta).size(), 1);
        // The key is sent to a button inside the screen, so it reaches the screen's own handling
        // of F5.
        QTest::keyClick(screen->navegador()->anterior(), Qt::Key_F5);
        QTRY_COMPARE(cargas.size(), 1);
        QVERIFY(seccion);
        QCOMPARE(screen->seccionMovimientos(), seccion.data());
    }

    QTRY_COMPARE(s.f->requests("POST", ruta).size(), 1);
    QCOMPARE(s.f->requests("POST", ruta)[0].body, cuerpo);
    QTRY_VERIFY(Notice::current(s.window.get()));
    QCOMPARE(Notice::current(s.window.get())->text(), u"No se pudo guardar."_s);
    // The refusal still reloads the period with the history, so the list shows what the
    // service holds.
    QTRY_COMPARE(s.f->finishedCount(u"/finanzas/historico"_s), historicos + (refrescarAlGuardar ? 2 : 1));
    // Lets the last load end before the window and the controller are destroyed.
    QTRY_VERIFY(!screen->cargando());
}

// A reload that brings one movement more, one less and one changed changes the list in place:
// the rows of the others stay the same widgets, so the keyboard focus on one of them, the scroll
// position and a tap in progress survive it.
void TestFinanzasEdicion::reloadChangesRowsInPlace()
{
    Setup s = open(QSize(900, 700));
    QVBoxLayout *outer = qobject_cast<QVBoxLayout *>(s.window->layout());
    QVERIFY(s.f && outer);
    // Today, yesterday and Monday, newest first, six movements a day.
    QList<Movimiento> antes;
    // Ids count through the days: 0 to 5 are today, 6 to 11 yesterday and 12 to 17 Monday. Within
    // a day the times go from 09:50 down to 09:25.
    for (int d = 0; d < 3; ++d)
        for (int i = 0; i < 6; ++i)
            antes << mov(QString::number(d * 6 + i), u"gasto"_s, 1000 * (i + 1), u"comida"_s,
                         at(2025, 3, 5 - d, 9, 50 - i * 5), u"Gasto %1"_s.arg(d * 6 + i));
    s.f->service.setJson("GET", u"/finanzas/periodo"_s, mesCon(antes));
    auto *screen = crearFinanzasScreen(*s.context, s.window.get());
    QSignalSpy cargas(screen, &FinanzasScreen::cargaTerminada);
    outer->addWidget(screen);
    QVERIFY(cargas.wait(5000));
    QTRY_VERIFY(!screen->cargando());
    auto seccion = [&] { return qobject_cast<FinanzasMovimientos *>(screen->seccionMovimientos()); };
    QVERIFY(seccion());
    QCOMPARE(seccion()->botones().size(), 1);
    seccion()->botones()[0]->click();  // "Ver todos los movimientos (12 más)"
    QTRY_COMPARE(seccion()->filas().size(), 18);
    // Finds the row that shows a movement now, to be compared with the pointer kept from before
    // the reload.
    auto filaDe = [&](const QString &id) -> MovimientoFila * {
        for (MovimientoFila *f : seccion()->filas())
            if (f->movimiento().id == id)
                return f;
        return nullptr;
    };
    // Remembers each row by its movement. A row that is destroyed leaves a null pointer here
    // instead of a dangling one.
    QMap<QString, QPointer<MovimientoFila>> filas;
    for (MovimientoFila *f : seccion()->filas())
        filas.insert(f->movimiento().id, f);

    // The focus on a row of yesterday, the list scrolled part-way down.
    QPointer<MovimientoFila> foco = filaDe(u"9"_s);
    foco->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(foco->hasFocus());
    QScrollBar *barra = screen->scrollArea()->verticalScrollBar();
    // There must be more than 400 pixels to scroll, so that 300 stays a possible position even
    // after the list changes a little.
    QTRY_VERIFY(barra->maximum() > 400);
    barra->setValue(300);
    QCOMPARE(barra->value(), 300);

    // On the service: a movement more on Monday, today's second one deleted, yesterday's last
    // one changed.
    QList<Movimiento> despues = antes;
    // After the removal of id "1" the others move up one place, so index 10 is id "11",
    // yesterday's last, and index 11 is the start of Monday, where the new movement goes.
    despues.removeAt(1);
    despues[10].descripcion = u"Cena con amigos"_s;
    despues[10].monto = 45000;
    despues.insert(11, mov(u"nuevo"_s, u"ingreso"_s, 70000, u"ventas"_s, at(2025, 3, 3, 11, 0), u"Venta"_s));
    s.f->service.setJson("GET", u"/finanzas/periodo"_s, mesCon(despues));
    cargas.clear();
    QTest::keyClick(foco, Qt::Key_F5);
    QTRY_COMPARE(cargas.size(), 1);
    QTRY_VERIFY(!screen->cargando());
    // Rows given to deleteLater() still exist until this event is handled. Forcing it makes the
    // pointers below show which rows really survived.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    QCOMPARE(seccion()->filas().size(), 18);
    for (auto it = filas.cbegin(); it != filas.cend(); ++it) {
        if (it.key() == u"1"_s)
            continue;
        // Two checks for each row: it still exists, and it is still the one that shows its
        // movement.
        QVERIFY2(it.value(), qPrintable(it.key()));
        QCOMPARE(filaDe(it.key()), it.value().data());
    }
    QVERIFY(!filaDe(u"1"_s));
    QVERIFY(filaDe(u"nuevo"_s));
    QCOMPARE(filaDe(u"nuevo"_s)->titulo(), u"Venta"_s);
    QCOMPARE(filaDe(u"nuevo"_s)->monto(), u"+$70.000"_s);
    QCOMPARE(filaDe(u"11"_s)->titulo(), u"Cena con amigos"_s);
    QCOMPARE(filaDe(u"11"_s)->monto(), u"-$45.000"_s);
    QCOMPARE(filaDe(u"11"_s)->accessibleName(), u"Cena con amigos, -$45.000"_s);
    QCOMPARE(seccion()->etiquetasDias(), (QStringList{u"Hoy"_s, u"Ayer"_s, u"Lunes 3 de marzo"_s}));
    // The new one stands at its place, first in Monday's card.
    QList<QString> ids;
    for (MovimientoFila *f : seccion()->filas())
        ids << f->movimiento().id;
    // Five rows left for today and six for yesterday come before it, 5 + 6 = 11.
    QCOMPARE(ids.indexOf(u"nuevo"_s), 11);
    QCOMPARE(QApplication::focusWidget(), foco.data());
    QCOMPARE(barra->value(), 300);

    // A tap that straddles a reload opens the editor on the movement as it is now.
    despues[10].descripcion = u"Cena con la familia"_s;
    s.f->service.setJson("GET", u"/finanzas/periodo"_s, mesCon(despues));
    QPointer<MovimientoFila> tocada = filaDe(u"11"_s);
    // The press goes before the reload and the release after it. The row must be the same widget
    // for the two to make a click.
    QTest::mousePress(tocada, Qt::LeftButton);
    QVERIFY(screen->refreshAction()->refresh());
    // Two, because the spy was cleared before the F5 above and counts that load as well.
    QTRY_COMPARE(cargas.size(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(tocada);
    QVERIFY(!BottomSheet::current(s.window.get()));
    QTest::mouseRelease(tocada, Qt::LeftButton);
    QVERIFY(BottomSheet::current(s.window.get()));
    auto *editor = qobject_cast<MovimientoEditor *>(BottomSheet::current(s.window.get())->content());
    QVERIFY(editor);
    QCOMPARE(editor->campoDesc()->text(), u"Cena con la familia"_s);
}

// The page opens after the configuration has been read, so there is a time between the click and
// the page in which a second click could open another.
void TestFinanzasEdicion::adminOpensOnce()
{
    Setup s = open();
    QVERIFY(s.f);
    s.f->service.setJson("GET", u"/finanzas/config"_s, {{"configurado", true}, {"presupuesto", 900000}});
    FinanzasScreen *screen = openScreen(s);
    QVERIFY(screen);
    // True when no read of the configuration is pending, which keeps the screen's own reads apart
    // from those the button starts.
    auto configsAnswered = [&] {
        return s.f->finishedCount(u"/finanzas/config"_s) == s.f->requests("GET", u"/finanzas/config"_s).size();
    };
    QTRY_VERIFY(configsAnswered());
    auto pages = [&] { return screen->pages()->findChildren<FinanzasAdmin *>().size(); };

    // A double click (a second click before the configuration arrived) asks once and pushes
    // one page.
    QTest::mouseClick(screen->adminButton(), Qt::LeftButton);
    QTest::mouseClick(screen->adminButton(), Qt::LeftButton);
    QTRY_COMPARE(pages(), 1);
    QTRY_VERIFY(configsAnswered());
    // A second page would come a little after the first, so the count is checked again after a
    // short wait.
    QTest::qWait(50);
    QCOMPARE(pages(), 1);
    // The finance page itself and the administration page on top of it.
    QCOMPARE(screen->pages()->depth(), 2);

    // Back from it, the button opens it again.
    auto *admin = qobject_cast<FinanzasAdmin *>(screen->pages()->top());
    QVERIFY(admin);
    // Going back has to clear whatever holds off a second opening, or the next click would do
    // nothing.
    admin->header()->backButton()->click();
    QCOMPARE(screen->pages()->depth(), 1);
    QTest::mouseClick(screen->adminButton(), Qt::LeftButton);
    QTRY_COMPARE(screen->pages()->depth(), 2);
    QVERIFY(qobject_cast<FinanzasAdmin *>(screen->pages()->top()));

    // A failed read leaves the button working.
    screen->pages()->pop();
    s.f->service.setAnswer("GET", u"/finanzas/config"_s, CannedAnswer::json({{"error", "x"}}, 500));
    QTest::mouseClick(screen->adminButton(), Qt::LeftButton);
    QTRY_VERIFY(Notice::current(s.window.get()));
    s.f->service.setJson("GET", u"/finanzas/config"_s, {{"configurado", true}});
    QTest::mouseClick(screen->adminButton(), Qt::LeftButton);
    QTRY_COMPARE(screen->pages()->depth(), 2);
}

// Takes pictures of the widgets in their main states and sizes. It fails only if a step or the
// saving of an image fails; the pictures themselves are not compared with anything.
void TestFinanzasEdicion::gallery()
{
    const QString dir = galleryDir();
    // Handles pending events first so that the layout is up to date in the picture. A failed check
    // in here returns from the lambda alone: the test is marked as failed and the remaining
    // pictures are still attempted.
    auto save = [&](QWidget *w, const QString &name) {
        QCoreApplication::processEvents();
        const QImage image = w->grab().toImage();
        QVERIFY2(image.save(QDir(dir).filePath(name + QStringLiteral(".png"))), qPrintable(name));
    };
    // Puts the content on the page's background colour with a margin, as the window alone has
    // neither. The stretch keeps the content at the top at its own height.
    auto page = [](QWidget *window, QWidget *content) {
        auto *box = new QWidget(window);
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, color(ColorRole::PageBackground));
        box->setPalette(pal);
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(16, 16, 16, 16);
        l->addWidget(content);
        l->addStretch(1);
        window->layout()->addWidget(box);
    };
    for (const QSize size : {QSize(560, 760), QSize(380, 760)}) {
        // Part of the file name, so that the narrow pictures do not overwrite the wide ones.
        const QString suffix = size.width() > 400 ? u"_wide"_s : u"_narrow"_s;
        Setup s = open(size);
        QVERIFY(s.f);
        auto *section = new FinanzasMovimientos(*s.context, marzo(), {});
        page(s.window.get(), section);
        save(s.window.get(), u"list_today"_s + suffix);
        section->botones()[0]->click();
        save(s.window.get(), u"list_expanded"_s + suffix);
        MovimientosFiltro cat;
        cat.cat = u"transporte"_s;
        section->setFiltro(cat);
        save(s.window.get(), u"list_category"_s + suffix);
    }
    {
        Setup s = open(QSize(560, 520));
        QVERIFY(s.f);
        page(s.window.get(), new FinanzasMovimientos(*s.context, FinPeriodo{}, {}));
        save(s.window.get(), u"list_empty"_s);
        FinPeriodo nada = muchos(3);
        // Goes below the empty list in the same window, so the second picture shows both states.
        page(s.window.get(), new FinanzasMovimientos(*s.context, nada, {}));
        save(s.window.get(), u"list_empty_and_nothing_today"_s);
    }
    {
        Setup s = open(QSize(760, 820));
        QVERIFY(s.f);
        abrirEditorMovimiento(*s.context, s.window.get(), std::nullopt, [] {});
        auto *editor = qobject_cast<MovimientoEditor *>(BottomSheet::current(s.window.get())->content());
        QTest::keyClicks(editor->campoMonto(), u"1234567"_s);
        save(s.window.get(), u"editor_new"_s);
        editor->cambiarTipo(u"ingreso"_s);
        save(s.window.get(), u"editor_new_income"_s);
        // The sheet of the new movement is closed before the next one opens, so that current()
        // gives the new editor.
        BottomSheet::current(s.window.get())->dismiss();
        abrirEditorMovimiento(*s.context, s.window.get(),
                              mov(u"3"_s, u"gasto"_s, 8500, u"transporte"_s, at(2025, 3, 2, 18, 15), u"Taxi"_s), [] {});
        editor = qobject_cast<MovimientoEditor *>(BottomSheet::current(s.window.get())->content());
        save(s.window.get(), u"editor_edit"_s);
        editor->elegirFecha();
        save(s.window.get(), u"editor_date_picker"_s);
        DatePicker::current(s.window.get())->cancel();
        // Asks for the deletion without confirming it, which leaves the dialog on show for the
        // picture.
        editor->borrar();
        save(s.window.get(), u"editor_delete_confirm"_s);
    }
    {
        // A window only 520 high, to show how the sheet copes when there is little room.
        Setup s = open(QSize(760, 520));
        QVERIFY(s.f);
        abrirEditorMovimiento(*s.context, s.window.get(), std::nullopt, [] {});
        save(s.window.get(), u"editor_short_window"_s);
    }
    for (const QSize size : {QSize(720, 760), QSize(380, 700)}) {
        const QString suffix = size.width() > 400 ? u"_wide"_s : u"_narrow"_s;
        Setup s = open(size);
        QVERIFY(s.f);
        const FinConfig c = FinConfig::fromJson({{"sueldo", 2500000}, {"cats_gasto", {"finca de papá"}},
                                                 {"cats_ingreso", {"arriendo"}}});
        auto *wizard = new FinanzasAsistente(*s.context, c, s.window.get());
        s.window->layout()->addWidget(wizard);
        // Each step is saved before moving on. The last seguir() starts the save of the
        // configuration, after the last picture has been taken.
        for (int paso = 0; paso < 4; ++paso) {
            save(s.window.get(), u"wizard_step"_s + QString::number(paso) + suffix);
            wizard->seguir();
        }
    }
    // The wide window is 1500 high so that much more of the long page is in the picture; the
    // narrow one shows what fits on a small screen.
    for (const QSize size : {QSize(720, 1500), QSize(380, 900)}) {
        const QString suffix = size.width() > 400 ? u"_wide"_s : u"_narrow"_s;
        Setup s = open(size);
        QVERIFY(s.f);
        const FinConfig c = FinConfig::fromJson({{"configurado", true},
                                                 {"sueldo", 2500000},
                                                 {"presupuesto", 1800000},
                                                 {"tope_dia", 60000},
                                                 {"topes_cat", {{"comida", 400000}, {"ocio", 150000}}},
                                                 {"gastado_mes", 950000},
                                                 {"gastado_hoy", 12000},
                                                 {"gastado_cat", {{"comida", 210000}, {"transporte", 64000}}},
                                                 {"cats_gasto", {"finca"}}});
        auto *admin = new FinanzasAdmin(*s.context, c, s.window.get());
        s.window->layout()->addWidget(admin);
        save(s.window.get(), u"admin"_s + suffix);
    }
}

int main(int argc, char **argv)
{
    // The widgets read local time: Bogotá (no daylight-saving time), Wednesday 5 March 2025.
    setZone("America/Bogota");
    // Created after the zone is set, so that no local time is read in the machine's own zone
    // first.
    QApplication app(argc, argv);
    TestFinanzasEdicion test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_finanzas_edicion.moc"
