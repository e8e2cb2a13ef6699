// The planner screen on the fake service in Bogotá, now Wednesday 5 March 2025 10:00: what it
// fetches on opening, on each tick and when the app becomes active again; the robot's requests
// to open a date (DesktopNav); the first scroll of the time line and that it survives ticks and
// notifications; the month grid's taps and legend; the agenda's routine filter; the width
// breakpoints. Also renders each view for review.

#include "app_context.h"
#include "screens/dashboard/ghost_button.h"
#include "screens/planner/planner_agenda_list.h"
#include "screens/planner/planner_bar.h"
#include "screens/planner/planner_filters.h"
#include "screens/planner/planner_box.h"
#include "screens/planner/planner_legend.h"
#include "screens/planner/planner_month.h"
#include "screens/planner/planner_screen.h"
#include "screens/planner/planner_stat.h"
#include "screens/planner/planner_tabs.h"
#include "screens/planner/planner_time_line.h"
#include "screens/planner/planner_view.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/desktop_nav.h"
#include "widgets/gold_button.h"
#include "widgets/icon_button.h"
#include "widgets/styled_label.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"
#include "tests/support/planner_fixture.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <ctime>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace tavik;
using tavik::testing::PlannerFixture;
using tavik::testing::PlannerRig;
using tavik::testing::pairedController;

Q_DECLARE_METATYPE(tavik::Vista)
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

const QString kGcal = u"/gcal/agenda"_s;
const QString kReminders = u"/reminders"_s;
const QString kRecos = u"/agenda/recomendaciones"_s;

qint64 ms(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toMSecsSinceEpoch();
}

qint64 secs(int y, int m, int d, int h, int min)
{
    return ms(y, m, d, h, min) / 1000;
}

Json event(const std::string &id, const std::string &title, qint64 startMs, qint64 endMs, bool allDay = false,
           const std::string &prov = "google")
{
    return {{"id", id}, {"title", title}, {"startMs", startMs}, {"endMs", endMs}, {"allDay", allDay}, {"prov", prov}};
}

// A week around Wednesday 5 March 2025.
Json agendaSemana()
{
    return {{"events", Json::array({
                           event("1", "Reunión de equipo", ms(2025, 3, 5, 9, 0), ms(2025, 3, 5, 10, 0)),
                           event("2", "Revisión de presupuesto con contabilidad", ms(2025, 3, 5, 9, 30), ms(2025, 3, 5, 10, 30), false, "ms"),
                           event("3", "Llamada con Marta", ms(2025, 3, 5, 10, 0), ms(2025, 3, 5, 11, 0)),
                           event("4", "Almuerzo", ms(2025, 3, 5, 13, 0), ms(2025, 3, 5, 14, 0)),
                           event("5", "Feria del libro", ms(2025, 3, 7, 0, 0), ms(2025, 3, 8, 0, 0), true),
                           event("6", "Dentista", ms(2025, 3, 6, 16, 0), ms(2025, 3, 6, 17, 0), false, "ms"),
                           event("7", "Viaje a Medellín", ms(2025, 3, 10, 7, 0), ms(2025, 3, 10, 9, 0)),
                           event("8", "Clase de inglés", ms(2025, 3, 4, 18, 0), ms(2025, 3, 4, 19, 30)),
                           event("9", "Entrega del informe", ms(2025, 4, 1, 11, 0), ms(2025, 4, 1, 12, 0)),
                       })}};
}

// The week's events of one calendar only (the Outlook ones left out).
Json agendaGoogle()
{
    const Json semana = agendaSemana();
    Json events = Json::array();
    for (const Json &e : semana["events"])
        if (e["prov"] == "google")
            events.push_back(e);
    return {{"events", events}};
}

// A thousand events over March 2025, ten a day at the most.
Json agendaMil(const std::string &extra = {})
{
    Json events = Json::array();
    for (int i = 0; i < 1000; ++i) {
        const int day = 1 + i % 31;
        const int hour = 7 + (i / 31) % 14;
        events.push_back(event(std::to_string(i), "Evento " + std::to_string(i), ms(2025, 3, day, hour, 0),
                               ms(2025, 3, day, hour, 45), false, i % 3 == 0 ? "ms" : "google"));
    }
    if (!extra.empty())
        events.push_back(event("extra", extra, ms(2025, 3, 20, 21, 0), ms(2025, 3, 20, 22, 0)));
    return {{"events", events}};
}

Json recordatorios()
{
    return {{"reminders", Json::array({
                              {{"id", "r1"}, {"tipo", "recordatorio"}, {"titulo", "Rutina"}, {"recurrencia", "diaria"},
                               {"horas", "07:00,09:00"}, {"at_s", secs(2025, 3, 1, 7, 0)}, {"cat", "medicina"}},
                              {{"id", "r2"}, {"tipo", "recordatorio"}, {"titulo", "Mañana"}, {"at_s", secs(2025, 3, 6, 9, 0)},
                               {"next_s", secs(2025, 3, 6, 9, 0)}},
                              {{"id", "r3"}, {"tipo", "suceso"}, {"titulo", "Cumpleaños de Ana"}, {"at_s", secs(2025, 3, 5, 0, 0)},
                               {"dia_completo", true}, {"cat", "cumpleanos"}, {"next_s", secs(2025, 3, 5, 0, 0)}},
                              {{"id", "r4"}, {"tipo", "recordatorio"}, {"titulo", "Pagar la luz"}, {"at_s", secs(2025, 3, 5, 15, 0)},
                               {"next_s", secs(2025, 3, 5, 15, 0)}},
                              {{"id", "r5"}, {"tipo", "recordatorio"}, {"titulo", "Gimnasio"}, {"recurrencia", "semanal"},
                               {"dias", "1,3,5"}, {"horas", "18:30"}, {"at_s", secs(2025, 3, 3, 18, 30)}, {"cat", "ejercicio"}},
                          })}};
}

Json recos()
{
    const qint64 now = secs(2025, 3, 5, 10, 0);
    return {{"recos", Json::array({{{"id", 1}, {"tipo", "choque"}, {"etiqueta", "Choque"}, {"texto", "Dos cosas a las 9"}, {"vence_s", now + 3600}},
                                   {{"id", 2}, {"tipo", "libre"}, {"texto", "Vencida"}, {"vence_s", now - 60}}})}};
}

QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(QStringLiteral("gallery/planner"));
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

class TestPlannerView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_planner.initTestCase(); }
    void init() { m_planner.init(); }
    void cleanup() { m_planner.cleanup(); }

    void fetchesOnOpenTicksAndActivation();
    void timerTicksAndRebuilds();
    void requestBeforeOpening_data();
    void requestBeforeOpening();
    void requestWhileOpen_data();
    void requestWhileOpen();
    void firstScroll_data();
    void firstScroll();
    void scrollSurvivesTicksAndNotifications();
    void stackedOpensAtTheHour_data();
    void stackedOpensAtTheHour();
    void dayAndWeekShowTheItems();
    void monthGridTapsAndLegend();
    void agendaRoutineFilter();
    void sideFigures();
    void barControls();
    void crearRefreshesAfterSave();
    void breakpoints_data();
    void breakpoints();
    void failedFirstReadShowsALine_data();
    void failedFirstReadShowsALine();
    void laterFailureKeepsTheData();
    void agendaStartsAtTheTop_data();
    void agendaStartsAtTheTop();
    void scrollAreasRingOrSkipTheFocus_data();
    void scrollAreasRingOrSkipTheFocus();
    void agendaChangesInPlace();
    void monthMergedOncePerChange();
    void indexMadeAside();

    void gallery();

private:
    struct Setup : PlannerRig {
        PlannerView *view = nullptr;
    };
    // The planner in a window over a controller paired with a robot; the fake service answers
    // the week's events (or `eventos`), the reminders and the recommendations (or nothing when
    // `datos` is false).
    Setup open(QSize size = QSize(1440, 900), bool datos = true, bool wait = true,
               const std::optional<Json> &eventos = std::nullopt);

    PlannerFixture m_planner;
};

TestPlannerView::Setup TestPlannerView::open(QSize size, bool datos, bool wait, const std::optional<Json> &eventos)
{
    Setup s;
    if (!PlannerFixture::open(s, tavik::testing::kRobotId, size))
        return s;
    s.f->service.setJson("GET", kGcal, eventos ? *eventos : datos ? agendaSemana() : Json{{"events", Json::array()}});
    s.f->service.setJson("GET", kReminders, datos ? recordatorios() : Json{{"reminders", Json::array()}});
    s.f->service.setJson("GET", kRecos, datos ? recos() : Json{{"recos", Json::array()}});
    // A long tick: the tests tick by hand.
    s.view = new PlannerView(*s.context, s.window.get(), PlannerTiming{std::chrono::hours(1)});
    s.layout->addWidget(s.view);
    s.window->show();
    if (wait) {
        (void)QTest::qWaitFor([&] {
            return s.f->finishedCount(kGcal) == 1 && s.f->finishedCount(kReminders) == 1 && s.f->finishedCount(kRecos) == 1;
        });
        QCoreApplication::processEvents();  // the view updates on the turn after the last answer
    }
    return s;
}

void TestPlannerView::fetchesOnOpenTicksAndActivation()
{
    Setup s = open();
    QVERIFY(s.f);
    auto counts = [&] {
        return QList<int>{int(s.f->requests("GET", kGcal).size()), int(s.f->requests("GET", kReminders).size()),
                          int(s.f->requests("GET", kRecos).size())};
    };
    auto settle = [&](const QList<int> &expected) {
        return QTest::qWaitFor([&] {
            return s.f->finishedCount(kGcal) == expected[0] && s.f->finishedCount(kReminders) == expected[1]
                   && s.f->finishedCount(kRecos) == expected[2];
        });
    };
    // Opening: one of each, with the robot's id.
    QCOMPARE(counts(), (QList<int>{1, 1, 1}));
    QCOMPARE(s.f->requests("GET", kReminders).first().queryValue(u"device"_s), tavik::testing::kRobotId);
    // Tick 1: only the reminders.
    s.view->alReloj();
    QVERIFY(settle({1, 2, 1}));
    QCOMPARE(counts(), (QList<int>{1, 2, 1}));
    // Ticks 2 to 4: reminders only; tick 5: all three.
    for (int i = 2; i <= 4; ++i) {
        s.view->alReloj();
        QVERIFY(settle({1, i + 1, 1}));
    }
    QCOMPARE(counts(), (QList<int>{1, 5, 1}));
    s.view->alReloj();
    QVERIFY(settle({2, 6, 2}));
    QCOMPARE(counts(), (QList<int>{2, 6, 2}));
    QCOMPARE(s.view->vueltas(), 5);
    // Back in the foreground: all three.
    Q_EMIT s.context->appBecameActive();
    QVERIFY(settle({3, 7, 3}));
    QCOMPARE(counts(), (QList<int>{3, 7, 3}));
}

void TestPlannerView::timerTicksAndRebuilds()
{
    Setup s;
    s.f = pairedController();
    QVERIFY(s.f);
    s.context = std::make_unique<AppContext>();
    s.context->controller = s.f->controller.get();
    PlannerView view(*s.context, nullptr, PlannerTiming{std::chrono::milliseconds(20)});
    QSignalSpy rebuilt(&view, &PlannerView::reconstruido);
    QCOMPARE(view.reloj()->interval(), 20);
    QVERIFY(!view.reloj()->isActive());  // not on screen yet
    view.show();
    QTRY_VERIFY(view.vueltas() >= 2);
    QVERIFY(rebuilt.size() >= 2);
    // The now of each rebuild follows the clock.
    m_planner.clock().advanceSecs(60);
    QTRY_COMPARE(view.ahora(), QDateTime(QDate(2025, 3, 5), QTime(10, 1)));

    // Off screen (minimised, or closed to the tray) it does not tick; back on screen it catches
    // up with the time at once and ticks again.
    for (const bool minimise : {true, false}) {
        if (minimise)
            view.setWindowState(Qt::WindowMinimized);
        else
            view.hide();
        QVERIFY(!view.reloj()->isActive());
        const int vueltas = view.vueltas();
        m_planner.clock().advanceSecs(3600);
        QTest::qWait(60);
        QCOMPARE(view.vueltas(), vueltas);
        if (minimise)
            view.setWindowState(Qt::WindowNoState);
        else
            view.show();
        QTRY_COMPARE(view.ahora(), m_planner.clock().now().toLocalTime());
        QTRY_VERIFY(view.vueltas() > vueltas);
    }
    // A view that is gone ticks no more (its timer goes with it): nothing to observe but no crash.
}

void TestPlannerView::requestBeforeOpening_data()
{
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<Vista>("vista");
    QTest::newRow("mes") << QByteArray(R"({"fecha":"2025-04-10","vista":"mes"})") << u"Abril 2025"_s << Vista::mes;
    QTest::newRow("semana") << QByteArray(R"({"fecha":"2025-04-10","vista":"semana"})") << u"7 – 13 de abr"_s << Vista::semana;
    QTest::newRow("empty view: the day") << QByteArray(R"({"fecha":"2025-04-10","vista":""})") << u"Jue, 10 de abr"_s << Vista::dia;
    QTest::newRow("date and time") << QByteArray(R"({"fecha":"2025-04-10T23:30:00","vista":"dia"})") << u"Jue, 10 de abr"_s << Vista::dia;
    QTest::newRow("no fecha: today") << QByteArray(R"({"vista":"mes"})") << u"Mié, 5 de mar"_s << Vista::dia;
    QTest::newRow("unreadable fecha: today") << QByteArray(R"({"fecha":"mañana","vista":"mes"})") << u"Mié, 5 de mar"_s << Vista::dia;
}

// The order {"pantalla":"eventos", ...} arrives while another section (Finanzas) is shown: the
// planner does not exist yet and takes the date when it is created.
void TestPlannerView::requestBeforeOpening()
{
    QFETCH(QByteArray, args);
    QFETCH(QString, titulo);
    QFETCH(Vista, vista);
    DesktopNav::instancia().abrir(u"Finanzas"_s);
    DesktopNav::instancia().abrir(u"eventos"_s, json::parse(args));
    Setup s = open(QSize(1440, 900), true, false);
    QVERIFY(s.f);
    QCOMPARE(s.view->titulo(), titulo);
    QCOMPARE(s.view->barra()->nav()->titulo(), titulo);
    QCOMPARE(s.view->estado().vista, vista);
    QVERIFY(!s.view->estado().enAgenda);
    // Consumed: a second planner starts from today.
    QVERIFY(!DesktopNav::instancia().fecha());
    PlannerView second(*s.context);
    QCOMPARE(second.titulo(), u"Mié, 5 de mar"_s);
}

void TestPlannerView::requestWhileOpen_data()
{
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<bool>("enAgenda");
    QTest::newRow("mes, from the agenda tab") << QByteArray(R"({"fecha":"2025-04-10","vista":"mes"})") << u"Abril 2025"_s << false;
    QTest::newRow("empty view") << QByteArray(R"({"fecha":"2025-04-10","vista":""})") << u"Jue, 10 de abr"_s << false;
    QTest::newRow("no fecha: unchanged") << QByteArray(R"({"vista":"mes"})") << u"3 – 9 de mar"_s << true;
}

void TestPlannerView::requestWhileOpen()
{
    QFETCH(QByteArray, args);
    QFETCH(QString, titulo);
    QFETCH(bool, enAgenda);
    Setup s = open();
    QVERIFY(s.f);
    s.view->setVista(Vista::semana);
    s.view->setEnAgenda(true);
    QSignalSpy rebuilt(s.view, &PlannerView::reconstruido);
    DesktopNav::instancia().abrir(u"eventos"_s, json::parse(args));
    QCOMPARE(s.view->titulo(), titulo);
    QCOMPARE(s.view->estado().enAgenda, enAgenda);
    QCOMPARE(rebuilt.isEmpty(), enAgenda);
    QVERIFY(!DesktopNav::instancia().fecha());
    if (!enAgenda)
        QCOMPARE(s.view->barra()->nav()->titulo(), titulo);
}

void TestPlannerView::firstScroll_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("scroll");
    QTest::newRow("03:00") << QTime(3, 0) << 392;
    QTest::newRow("14:30") << QTime(14, 30) << 728;
    QTest::newRow("10:00") << QTime(10, 0) << 504;
}

void TestPlannerView::firstScroll()
{
    QFETCH(QTime, now);
    QFETCH(int, scroll);
    m_planner.clock().set(QDateTime(QDate(2025, 3, 5), now));
    Setup s = open();
    QVERIFY(s.f);
    QVERIFY(s.view->lineaTiempo());
    QTRY_VERIFY(s.view->lineaTiempo()->scrollHecho());
    QCOMPARE(s.view->lineaTiempo()->scrollBar()->value(), scroll);
}

void TestPlannerView::scrollSurvivesTicksAndNotifications()
{
    Setup s = open();
    QVERIFY(s.f);
    PlannerTimeLine *line = s.view->lineaTiempo();
    QTRY_VERIFY(line->scrollHecho());
    line->scrollBar()->setValue(100);
    s.view->alReloj();
    QTRY_COMPARE(s.f->finishedCount(kReminders), 2);
    Q_EMIT s.f->controller->changed();
    s.view->setVista(Vista::semana);
    s.view->mover(1);
    QCOMPARE(s.view->lineaTiempo(), line);
    QCOMPARE(line->scrollBar()->value(), 100);
    // After the month grid, a new time line scrolls again.
    s.view->setVista(Vista::mes);
    QVERIFY(!s.view->lineaTiempo());
    s.view->setVista(Vista::dia);
    QTRY_VERIFY(s.view->lineaTiempo() && s.view->lineaTiempo()->scrollHecho());
    QCOMPARE(s.view->lineaTiempo()->scrollBar()->value(), 504);
}

void TestPlannerView::stackedOpensAtTheHour_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("hora");  // the hour whose line should stand at the top
    QTest::newRow("15:20") << QTime(15, 20) << 14;
    QTest::newRow("10:00") << QTime(10, 0) << 9;
    QTest::newRow("03:00, no earlier than 07:00") << QTime(3, 0) << 7;
}

// In the usual window (1200 x 800: the section is 899 wide) the planner stacks its parts and the
// page scrolls the whole day. Like the side-by-side grid, it opens with the hour before now at
// the top, and keeps it there while the day's data comes in above the grid (the all-day strip);
// once the owner scrolls, the page stays where it is put, and a time line made anew (after the
// month) opens at the hour again.
void TestPlannerView::stackedOpensAtTheHour()
{
    QFETCH(QTime, now);
    QFETCH(int, hora);
    m_planner.clock().set(QDateTime(QDate(2025, 3, 5), now));
    Setup s = open(QSize(899, 800));
    QVERIFY(s.f);
    QTRY_VERIFY(s.view->apilado());
    QScrollArea *pagina = s.view->cuerpo();
    QScrollBar *barra = pagina->verticalScrollBar();
    auto lineaArriba = [&] {
        // The hour's line, in the page's visible part.
        const PlannerTimeLine *linea = s.view->lineaTiempo();
        const QWidget *grilla = nullptr;
        for (const QWidget *w : linea ? linea->findChildren<QWidget *>() : QList<QWidget *>())
            if (w->accessibleName() == u"Línea de tiempo"_s)
                grilla = w;
        if (!grilla)
            return -1000;
        const int y = PlannerLayout::kArribaGrilla + hora * PlannerLayout::kPxHora;
        return grilla->mapTo(pagina->viewport(), QPoint(0, y)).y();
    };
    auto cercaDeArriba = [&] { return lineaArriba() >= 0 && lineaArriba() <= 24; };
    QTRY_VERIFY2(cercaDeArriba(), qPrintable(u"the line at %1"_s.arg(lineaArriba())));
    QVERIFY(s.view->lineaTiempo()->altoDiaCompleto() > 0);  // the strip came in above the grid
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    QVERIFY2(cercaDeArriba(), qPrintable(u"the line at %1"_s.arg(lineaArriba())));

    // The owner scrolls: a tick and the week view leave the page where it is.
    barra->setValue(barra->value() - 150);
    const int puesto = barra->value();
    s.view->alReloj();
    QTRY_COMPARE(s.f->finishedCount(kReminders), 2);
    QCoreApplication::processEvents();
    QCOMPARE(barra->value(), puesto);
    s.view->setVista(Vista::semana);
    QCoreApplication::processEvents();
    QCOMPARE(barra->value(), puesto);
    // After the month grid, the new time line opens at the hour again.
    s.view->setVista(Vista::mes);
    QVERIFY(!s.view->lineaTiempo());
    s.view->setVista(Vista::dia);
    QTRY_VERIFY2(cercaDeArriba(), qPrintable(u"the line at %1"_s.arg(lineaArriba())));
}

void TestPlannerView::dayAndWeekShowTheItems()
{
    Setup s = open();
    QVERIFY(s.f);
    PlannerTimeLine *line = s.view->lineaTiempo();
    QVERIFY(line);
    QVERIFY(!line->cabeceraVisible());
    // 5 March: the three overlapping events in two lanes, then the rest; the birthday all-day.
    const QList<QRectF> blocks = line->bloquesDe(0);
    QCOMPARE(blocks.size(), 8);  // every timed item of the day; the birthday is all-day
    const QList<PItem> items = s.view->itemsDe(QDate(2025, 3, 5));
    QStringList titles;
    for (const PItem &i : items)
        titles << i.titulo;
    QCOMPARE(titles, (QStringList{u"Cumpleaños de Ana"_s, u"Rutina"_s, u"Reunión de equipo"_s, u"Rutina"_s,
                                  u"Revisión de presupuesto con contabilidad"_s, u"Llamada con Marta"_s, u"Almuerzo"_s,
                                  u"Pagar la luz"_s, u"Gimnasio"_s}));
    QVERIFY(line->altoDiaCompleto() > 0);
    QVERIFY(line->ahoraVisible());
    QCOMPARE(line->ahoraTop(), 8 + 10 * 56 - 10.0);
    // Legend of the day.
    const auto legend = s.view->leyenda()->entradas();
    QCOMPARE(legend.size(), 5);
    QCOMPARE(legend[0].cuenta, 4);  // Calendario
    QCOMPARE(legend[1].cuenta, 1);  // Eventos
    QCOMPARE(legend[3].cuenta, 1);  // Recordatorios
    QCOMPARE(legend[4].cuenta, 3);  // Rutinas
    QCOMPARE(PlannerTimeLine::tooltipDe(items[2]), u"Reunión de equipo\n09:00 – 10:00 · Google"_s);

    // The week: header, seven columns, the now line; another week has none.
    s.view->setVista(Vista::semana);
    QCOMPARE(s.view->titulo(), u"3 – 9 de mar"_s);
    QVERIFY(line->cabeceraVisible());
    QCOMPARE(line->fechas().size(), 7);
    QVERIFY(line->ahoraVisible());
    s.view->mover(1);
    QCOMPARE(s.view->titulo(), u"10 – 16 de mar"_s);
    QVERIFY(!line->ahoraVisible());
    // No all-day item that week: no strip.
    QCOMPARE(line->altoDiaCompleto(), 0);
    s.view->irAHoy();
    QCOMPARE(s.view->estado().fecha, QDate(2025, 3, 5));
    QCOMPARE(s.view->estado().vista, Vista::semana);
}

void TestPlannerView::monthGridTapsAndLegend()
{
    Setup s = open();
    QVERIFY(s.f);
    s.view->setVista(Vista::mes);
    QCOMPARE(s.view->titulo(), u"Marzo 2025"_s);
    QCOMPARE(s.view->estado().fecha, QDate(2025, 3, 5));
    PlannerMonth *month = s.view->mes();
    QVERIFY(month);
    QCOMPARE(month->celdas().size(), 42);
    QCOMPARE(month->celdas().first()->fecha(), QDate(2025, 2, 24));
    QCOMPARE(month->celdas().last()->fecha(), QDate(2025, 4, 6));
    QVERIFY(month->celda(QDate(2025, 3, 5))->hoy());
    QVERIFY(!month->celda(QDate(2025, 4, 1))->delMes());
    // The event of 1 April shows in its grey cell but the legend counts March only.
    QCOMPARE(month->celda(QDate(2025, 4, 1))->items().size(), 3);  // the event and the routine's two times
    const auto legend = s.view->leyenda()->entradas();
    QCOMPARE(legend[0].cuenta, 8);  // Calendario: the March events only
    // The day with nine items shows what fits and the rest as "+n más".
    PlannerMonthCell *today = month->celda(QDate(2025, 3, 5));
    const PlannerAjuste fit = today->ajuste();
    QCOMPARE(fit.filas + fit.resto, 9);
    QCOMPARE(today->masTexto(), PlannerLayout::masTexto(fit.resto));
    // Tapping a grey cell of the next month opens that day.
    QTest::mouseClick(month->celda(QDate(2025, 4, 2)), Qt::LeftButton);
    QCOMPARE(s.view->estado().vista, Vista::dia);
    QCOMPARE(s.view->titulo(), u"Mié, 2 de abr"_s);
    // Month navigation goes to the 1st.
    s.view->setVista(Vista::mes);
    s.view->mover(-1);
    QCOMPARE(s.view->estado().fecha, QDate(2025, 3, 1));
}

void TestPlannerView::agendaRoutineFilter()
{
    Setup s = open();
    QVERIFY(s.f);
    // Only the routine and "Mañana" (the week's other reminders and events left out).
    s.f->service.setJson("GET", kGcal, Json{{"events", Json::array()}});
    s.f->service.setJson("GET", kReminders,
                         Json{{"reminders", Json::array({recordatorios()["reminders"][0], recordatorios()["reminders"][1]})}});
    s.view->refrescar();
    QTRY_COMPARE(s.f->controller->reminders().size(), 2);
    QTRY_VERIFY(s.f->controller->gcalEvents().isEmpty());
    // On 6 March the one-off at 09:00 goes between the routine's two times.
    QStringList sixth;
    for (const PItem &i : s.view->itemsDe(QDate(2025, 3, 6)))
        sixth << i.inicio.toString(u"HH:mm"_s) + u" "_s + i.titulo;
    QCOMPARE(sixth, (QStringList{u"07:00 Rutina"_s, u"09:00 Mañana"_s, u"09:00 Rutina"_s}));
    s.view->setEnAgenda(true);
    QVERIFY(!s.view->lineaTiempo());
    s.view->setFiltro(u"rutina"_s);
    QCOMPARE(s.view->agenda().lista.size(), 26);
    s.view->setFiltro(u"todos"_s);
    QCOMPARE(s.view->agenda().lista.size(), 1);  // today's routine times have ended; "Mañana"
    s.view->setVerCompletados(true);
    QCOMPARE(s.view->agenda().lista.size(), 3);
    s.view->setCalendarioVisible(u"Tavik"_s, false);
    QCOMPARE(s.view->agenda().lista.size(), 0);
    s.view->setCalendarioVisible(u"Tavik"_s, true);
    QCOMPARE(s.view->agenda().lista.size(), 3);
    // In the agenda tab the arrows move one day, whatever the period.
    s.view->setVista(Vista::mes);
    s.view->mover(1);
    QCOMPARE(s.view->estado().fecha, QDate(2025, 3, 6));
    // Ended items leave at the next tick.
    s.view->setVerCompletados(false);
    s.view->mover(-1);
    m_planner.clock().set(QDateTime(QDate(2025, 3, 6), QTime(9, 31)));
    s.view->alReloj();
    s.view->setFiltro(u"rutina"_s);
    QCOMPARE(s.view->agenda().lista.size(), 24);
}

void TestPlannerView::sideFigures()
{
    Setup s = open();
    QVERIFY(s.f);
    QTRY_COMPARE(s.view->figuras(), (PlannerFiguras{5, 3, 2}));
    QCOMPARE(s.view->stats()[0]->cuenta(), 5);
    QCOMPARE(s.view->stats()[0]->etiqueta(), u"Eventos hoy"_s);
    QCOMPARE(s.view->stats()[1]->cuenta(), 3);
    QCOMPARE(s.view->stats()[2]->cuenta(), 2);
    QCOMPARE(s.view->recos().size(), 1);
    // The current recommendation drops out once it is due.
    m_planner.clock().advanceSecs(3600);
    s.view->alReloj();
    QCOMPARE(s.view->recos().size(), 0);
}

void TestPlannerView::barControls()
{
    Setup s = open();
    QVERIFY(s.f);
    PlannerBar *bar = s.view->barra();
    QVERIFY(bar->segmento(Vista::dia)->seleccionado());
    QTest::mouseClick(bar->segmento(Vista::mes), Qt::LeftButton);
    QCOMPARE(s.view->estado().vista, Vista::mes);
    QCOMPARE(bar->nav()->titulo(), u"Marzo 2025"_s);
    QVERIFY(bar->segmento(Vista::mes)->seleccionado());
    QVERIFY(!bar->segmento(Vista::dia)->seleccionado());
    QTest::mouseClick(bar->nav()->siguiente(), Qt::LeftButton);
    QCOMPARE(bar->nav()->titulo(), u"Abril 2025"_s);
    QTest::mouseClick(bar->hoy(), Qt::LeftButton);
    QCOMPARE(s.view->estado().fecha, QDate(2025, 3, 5));
    QCOMPARE(s.view->estado().vista, Vista::mes);
    // Keyboard: the segments and arrows have names and take Return.
    QCOMPARE(bar->nav()->anterior()->accessibleName(), u"Anterior"_s);
    bar->segmento(Vista::semana)->setFocus();
    QTest::keyClick(bar->segmento(Vista::semana), Qt::Key_Return);
    QCOMPARE(s.view->estado().vista, Vista::semana);
    // Tabs.
    QTest::mouseClick(s.view->pestanas()->agenda(), Qt::LeftButton);
    QVERIFY(s.view->estado().enAgenda);
    QVERIFY(s.view->pestanas()->agenda()->seleccionada());
    QTest::mouseClick(s.view->pestanas()->agenda(), Qt::LeftButton);
    QVERIFY(s.view->estado().enAgenda);
    QTest::keyClick(s.view->pestanas()->planner(), Qt::Key_Return);
    QVERIFY(!s.view->estado().enAgenda);
    QCOMPARE(s.view->estado().vista, Vista::semana);
}

void TestPlannerView::crearRefreshesAfterSave()
{
    Setup s = open();
    QVERIFY(s.f);
    QVERIFY(s.view->botonCrear()->isActive());
    // Without an editor the button does nothing.
    QTest::mouseClick(s.view->botonCrear(), Qt::LeftButton);
    std::function<void(bool)> pending;
    int opened = 0;
    s.view->setAbrirEditor([&](PlannerView &, std::function<void(bool)> listo) {
        ++opened;
        pending = std::move(listo);
    });
    QTest::mouseClick(s.view->botonCrear(), Qt::LeftButton);
    QCOMPARE(opened, 1);
    pending(false);  // closed without saving: no fetch started
    QVERIFY(!s.f->controller->loadingReminders());
    QCOMPARE(s.f->requests("GET", kReminders).size(), 1);
    s.view->crear();
    pending(true);
    QVERIFY(s.f->controller->loadingReminders());
    QTRY_COMPARE(s.f->requests("GET", kReminders).size(), 2);
    QTRY_COMPARE(s.f->requests("GET", kRecos).size(), 2);
    QCOMPARE(s.f->requests("GET", kGcal).size(), 1);
}

void TestPlannerView::breakpoints_data()
{
    QTest::addColumn<bool>("agenda");
    QTest::addColumn<int>("bodyWidth");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("planner 979") << false << 979 << true;
    QTest::newRow("planner 980") << false << 980 << false;
    QTest::newRow("agenda 1099") << true << 1099 << true;
    QTest::newRow("agenda 1100") << true << 1100 << false;
}

void TestPlannerView::breakpoints()
{
    QFETCH(bool, agenda);
    QFETCH(int, bodyWidth);
    QFETCH(bool, stacked);
    // The body is the view's width less 32 px on each side.
    Setup s = open(QSize(bodyWidth + 64, 900));
    QVERIFY(s.f);
    s.view->setEnAgenda(agenda);
    QTRY_COMPARE(s.view->apilado(), stacked);
    if (stacked) {
        // Each part at least as high as the stacked arrangement gives it, and higher when what
        // it holds needs more: it shows whole, the page scrolls it.
        QWidget *main = agenda ? s.view->agendaWidget()->parentWidget() : static_cast<QWidget *>(s.view->caja());
        QTRY_VERIFY(main->height() >= PlannerView::kAltoCajaApilada);
        QVERIFY(s.view->columnaLateral()->height() >= PlannerView::kAltoLateralApilado);
        QVERIFY(s.view->cuerpo()->isVisible());
        if (!agenda)
            QTRY_VERIFY(main->height() > PlannerLayout::kAltoGrilla);  // the whole day
    } else {
        QTRY_COMPARE(s.view->columnaLateral()->width(), PlannerView::kAnchoLateral);
    }
    // Widening (or narrowing) across the line changes the arrangement back and forth.
    s.window->resize(QSize(bodyWidth + 64 + (stacked ? 1 : -1), 900));
    QTRY_COMPARE(s.view->apilado(), !stacked);
}

// The first read of the agenda fails (an error status, or an answer that is no agenda): the body
// gives way to "No se pudo leer la agenda." with "Actualizar", which reads again. Not when part
// of it was read and holds something to show.
void TestPlannerView::failedFirstReadShowsALine_data()
{
    QTest::addColumn<int>("gcalStatus");
    QTest::addColumn<Json>("gcal");
    QTest::addColumn<int>("remindersStatus");
    QTest::addColumn<Json>("reminders");
    QTest::addColumn<bool>("linea");
    const Json error{{"error", "no"}};
    const Json sinRecordatorios{{"reminders", Json::array()}};
    QTest::newRow("both fail") << 500 << error << 503 << error << true;
    QTest::newRow("answers that are no agenda") << 200 << Json::array() << 200 << Json("ok") << true;
    QTest::newRow("events fail, no reminders") << 500 << error << 200 << sinRecordatorios << true;
    QTest::newRow("events fail, reminders read") << 500 << error << 200 << recordatorios() << false;
    QTest::newRow("both read, nothing in them") << 200 << Json{{"events", Json::array()}} << 200 << sinRecordatorios << false;
}

void TestPlannerView::failedFirstReadShowsALine()
{
    QFETCH(int, gcalStatus);
    QFETCH(Json, gcal);
    QFETCH(int, remindersStatus);
    QFETCH(Json, reminders);
    QFETCH(bool, linea);
    Setup s;
    QVERIFY(PlannerFixture::open(s, tavik::testing::kRobotId, QSize(1440, 900)));
    s.f->service.setJson("GET", kGcal, gcal, gcalStatus);
    s.f->service.setJson("GET", kReminders, reminders, remindersStatus);
    s.f->service.setJson("GET", kRecos, recos());
    s.view = crearPlanner(*s.context, s.window.get(), PlannerTiming{std::chrono::hours(1)});
    s.layout->addWidget(s.view);
    s.window->show();
    QTRY_VERIFY(s.f->finishedCount(kGcal) == 1 && s.f->finishedCount(kReminders) == 1 && s.f->finishedCount(kRecos) == 1);
    QCoreApplication::processEvents();

    QWidget *fallo = s.view->falloLectura();
    QTRY_COMPARE(fallo->isVisible(), linea);
    QCOMPARE(s.view->caja()->isVisible(), !linea);
    QCOMPARE(s.view->columnaLateral()->isVisible(), !linea);
    if (!linea)
        return;
    QStringList textos;
    for (auto *l : fallo->findChildren<StyledLabel *>())
        textos << l->text();
    QVERIFY2(textos.contains(u"No se pudo leer la agenda."_s), qPrintable(textos.join(u" | "_s)));
    GhostButton *actualizar = s.view->botonActualizar();
    QVERIFY(fallo->isAncestorOf(actualizar) && actualizar->isVisible());
    QCOMPARE(actualizar->label(), u"Actualizar"_s);

    // A tick that fails again changes nothing.
    s.view->alReloj();
    QTRY_COMPARE(s.f->finishedCount(kReminders), 2);
    QCoreApplication::processEvents();
    QVERIFY(fallo->isVisible());

    // "Actualizar" reads again; this time the service answers and the planner shows the day.
    s.f->service.setJson("GET", kGcal, agendaSemana());
    s.f->service.setJson("GET", kReminders, recordatorios());
    QTest::mouseClick(actualizar, Qt::LeftButton);
    QTRY_COMPARE(s.f->finishedCount(kGcal), 2);
    QTRY_COMPARE(s.f->finishedCount(kReminders), 3);
    QTRY_VERIFY(!fallo->isVisible());
    QVERIFY(s.view->caja()->isVisible());
    QTRY_COMPARE(s.view->figuras(), (PlannerFiguras{5, 3, 2}));
}

// Once the agenda has been read, a failed refresh keeps it on screen: no failure line, the same
// items and figures.
void TestPlannerView::laterFailureKeepsTheData()
{
    Setup s = open();
    QVERIFY(s.f);
    QTRY_COMPARE(s.view->figuras(), (PlannerFiguras{5, 3, 2}));
    const QList<PItem> hoy = s.view->itemsDe(QDate(2025, 3, 5));
    QVERIFY(!hoy.isEmpty());
    s.f->service.setJson("GET", kGcal, Json{{"error", "no"}}, 500);
    s.f->service.setJson("GET", kReminders, Json{{"error", "no"}}, 500);
    s.view->refrescar();
    QTRY_COMPARE(s.f->finishedCount(kGcal), 2);
    QTRY_COMPARE(s.f->finishedCount(kReminders), 2);
    QCoreApplication::processEvents();
    QVERIFY(s.f->controller->remindersErr() && s.f->controller->gcalErr());
    QVERIFY(!s.view->falloLectura()->isVisible());
    QVERIFY(s.view->caja()->isVisible() && s.view->columnaLateral()->isVisible());
    QCOMPARE(s.view->figuras(), (PlannerFiguras{5, 3, 2}));
    QCOMPARE(s.view->itemsDe(QDate(2025, 3, 5)), hoy);
}

// The owner reads down the planner, then picks "Agenda" from the keyboard: the agenda starts
// at its top, right under the header, whatever the width.
void TestPlannerView::agendaStartsAtTheTop_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide") << QSize(1440, 900);
    QTest::newRow("wide and low") << QSize(1440, 640);
    QTest::newRow("narrow") << QSize(760, 900);
}

void TestPlannerView::agendaStartsAtTheTop()
{
    QFETCH(QSize, size);
    Setup s;
    QVERIFY(PlannerFixture::open(s, tavik::testing::kRobotId, size));
    s.f->service.setJson("GET", kGcal, agendaSemana());
    s.f->service.setJson("GET", kReminders, recordatorios());
    s.f->service.setJson("GET", kRecos, recos());
    s.view = crearPlanner(*s.context, s.window.get(), PlannerTiming{std::chrono::hours(1)});
    s.layout->addWidget(s.view);
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QTRY_VERIFY(s.f->finishedCount(kGcal) == 1 && s.f->finishedCount(kReminders) == 1 && s.f->finishedCount(kRecos) == 1);
    QTRY_VERIFY(s.view->lineaTiempo() && (s.view->apilado() || s.view->lineaTiempo()->scrollHecho()));
    // Down the page, as far as it goes.
    if (s.view->cuerpo()->isVisible())
        s.view->cuerpo()->verticalScrollBar()->setValue(s.view->cuerpo()->verticalScrollBar()->maximum());
    s.window->activateWindow();
    PlannerTab *agenda = s.view->pestanas()->agenda();
    agenda->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(agenda->hasFocus());
    QTest::keyClick(agenda, Qt::Key_Space);
    QVERIFY(s.view->estado().enAgenda);
    // A few turns: the new arrangement lays out and its first frame is drawn.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    QWidget *lista = s.view->agendaWidget();
    QVERIFY(lista->isVisible());
    const int top = lista->mapTo(s.window.get(), QPoint(0, 0)).y();
    const int bajoCabecera = s.view->pestanas()->mapTo(s.window.get(), QPoint(0, s.view->pestanas()->height())).y();
    QVERIFY2(top >= bajoCabecera && top <= bajoCabecera + 48, qPrintable(u"agenda top at %1, header ends at %2"_s.arg(top).arg(bajoCabecera)));
    if (s.view->cuerpo()->isVisible())
        QCOMPARE(s.view->cuerpo()->verticalScrollBar()->value(), 0);
}

// In each arrangement, a scroll area of the planner either takes no Tab stop or shows that it
// holds the focus; and the page never holds a scroll area inside its own.
void TestPlannerView::scrollAreasRingOrSkipTheFocus_data()
{
    QTest::addColumn<bool>("agenda");
    QTest::addColumn<QSize>("size");
    QTest::newRow("planner wide") << false << QSize(1440, 900);
    QTest::newRow("planner narrow") << false << QSize(760, 900);
    QTest::newRow("agenda wide") << true << QSize(1440, 900);
    QTest::newRow("agenda narrow") << true << QSize(760, 900);
}

void TestPlannerView::scrollAreasRingOrSkipTheFocus()
{
    QFETCH(bool, agenda);
    QFETCH(QSize, size);
    Setup s;
    QVERIFY(PlannerFixture::open(s, tavik::testing::kRobotId, size));
    s.f->service.setJson("GET", kGcal, agendaSemana());
    s.f->service.setJson("GET", kReminders, recordatorios());
    s.f->service.setJson("GET", kRecos, recos());
    s.view = crearPlanner(*s.context, s.window.get(), PlannerTiming{std::chrono::hours(1)});
    s.layout->addWidget(s.view);
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QTRY_VERIFY(s.f->finishedCount(kGcal) == 1 && s.f->finishedCount(kReminders) == 1 && s.f->finishedCount(kRecos) == 1);
    s.view->setEnAgenda(agenda);
    QCoreApplication::processEvents();
    s.window->activateWindow();

    const QList<QScrollArea *> areas = s.view->findChildren<QScrollArea *>();
    int conParada = 0;
    for (QScrollArea *area : areas) {
        if (!area->isVisible())
            continue;
        // One scroll area per page: none shown inside another.
        for (QWidget *w = area->parentWidget(); w && w != s.view; w = w->parentWidget())
            QVERIFY2(!qobject_cast<QScrollArea *>(w), qPrintable(area->objectName() + u" inside "_s + w->objectName()));
        if (!(area->focusPolicy() & Qt::TabFocus))
            continue;
        ++conParada;
        s.window->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        const QImage sinFoco = area->grab().toImage();
        area->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(area->hasFocus());
        QCoreApplication::processEvents();
        const QImage conFoco = area->grab().toImage();
        QVERIFY2(sinFoco != conFoco, qPrintable(u"no focus ring on "_s + area->objectName() + u" of "_s
                                                 + QString::fromLatin1(area->parentWidget()->metaObject()->className())));
    }
    // Side by side, the time line's grid and the lists scroll on their own, from the keyboard too.
    if (!s.view->apilado())
        QVERIFY(conParada > 0);
}

// A real change of the agenda's data, fetched through the controller: the list and the filter
// panel keep what stays (the calendar rows, the focus on one of them, the list's scroll) and
// change only what changed.
void TestPlannerView::agendaChangesInPlace()
{
    Setup s;
    QVERIFY(PlannerFixture::open(s, tavik::testing::kRobotId, QSize(1440, 760)));
    s.f->service.setJson("GET", kGcal, agendaGoogle());
    s.f->service.setJson("GET", kReminders, recordatorios());
    s.f->service.setJson("GET", kRecos, recos());
    s.view = crearPlanner(*s.context, s.window.get(), PlannerTiming{std::chrono::hours(1)});
    s.layout->addWidget(s.view);
    s.view->setEnAgenda(true);
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    QTRY_VERIFY(s.f->finishedCount(kGcal) == 1 && s.f->finishedCount(kReminders) == 1 && s.f->finishedCount(kRecos) == 1);
    auto *lista = qobject_cast<PlannerAgendaList *>(s.view->agendaWidget());
    auto *filtros = s.view->findChild<PlannerFiltros *>();
    QVERIFY(lista && filtros);
    auto titulos = [&] {
        QStringList out;
        for (const AgendaGrupo &g : lista->grupos())
            for (const AgendaFila &f : g.filas)
                out << f.item.titulo;
        return out;
    };
    QTRY_VERIFY(titulos().contains(u"Viaje a Medellín"_s));
    QVERIFY(titulos().contains(u"Feria del libro"_s));
    QVERIFY(!filtros->calendario(u"Outlook"_s));

    // The owner is on the "Google" calendar row and has scrolled the list part-way.
    QPointer<PlannerCalendarioFila> google = filtros->calendario(u"Google"_s);
    QPointer<PlannerCalendarioFila> tavikFila = filtros->calendario(u"Tavik"_s);
    QVERIFY(google && tavikFila);
    s.window->activateWindow();
    google->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(google->hasFocus());
    QScrollBar *bar = lista->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 150);
    bar->setValue(150);  // inside "Hoy": the rows above it stay as they are
    QPointer<QWidget> lienzo = lista->lienzo();
    const QStringList antes = titulos();

    // On the service: an Outlook event is added, one event is gone, another is renamed.
    Json cambiada = agendaGoogle();
    Json events = Json::array();
    for (Json e : cambiada["events"]) {
        if (e["id"] == "5")
            continue;  // "Feria del libro"
        if (e["id"] == "7")
            e["title"] = "Viaje a Cali";
        events.push_back(e);
    }
    events.push_back(::event("10", "Cena con Laura", ms(2025, 3, 12, 20, 0), ms(2025, 3, 12, 22, 0), false, "ms"));
    s.f->service.setJson("GET", kGcal, Json{{"events", events}});
    s.view->refrescar();
    QTRY_VERIFY(s.f->finishedCount(kGcal) == 2 && s.f->finishedCount(kReminders) == 2 && s.f->finishedCount(kRecos) == 2);
    QCoreApplication::processEvents();  // the update of the turn after the answers
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // What changed.
    const QStringList despues = titulos();
    QVERIFY2(despues.contains(u"Cena con Laura"_s), qPrintable(despues.join(u", "_s)));
    QVERIFY(!despues.contains(u"Feria del libro"_s));
    QVERIFY(despues.contains(u"Viaje a Cali"_s));
    QVERIFY(!despues.contains(u"Viaje a Medellín"_s));
    QCOMPARE(despues.size(), antes.size());
    QVERIFY(filtros->calendario(u"Outlook"_s));
    QCOMPARE(filtros->calendarios().size(), 3);
    QCOMPARE(filtros->calendarios()[1]->etiqueta(), u"Outlook"_s);  // in order of first appearance
    // What stayed.
    QVERIFY(lienzo && lienzo == lista->lienzo());
    QVERIFY(google && tavikFila);
    QCOMPARE(filtros->calendario(u"Google"_s), google.data());
    QCOMPARE(filtros->calendario(u"Tavik"_s), tavikFila.data());
    QVERIFY(google->hasFocus());
    QCOMPARE(bar->value(), 150);

    // A minute later the meeting has ended and leaves the list above the owner's place: the row
    // at the top of the list stays where it was on screen.
    auto enPantalla = [&](const QString &titulo) {
        for (int g = 0; g < lista->grupos().size(); ++g)
            for (int i = 0; i < lista->grupos()[g].filas.size(); ++i)
                if (lista->grupos()[g].filas[i].item.titulo == titulo)
                    return lista->rectFila(g, i).top() - bar->value();
        return -1;
    };
    const int llamada = enPantalla(u"Llamada con Marta"_s);
    QVERIFY(llamada > 0);
    m_planner.clock().set(QDateTime(QDate(2025, 3, 5), QTime(10, 1)));
    s.view->alReloj();
    QVERIFY(!titulos().contains(u"Reunión de equipo"_s));
    QCOMPARE(enPantalla(u"Llamada con Marta"_s), llamada);
    QVERIFY(google->hasFocus());

    // And the kept row still does its job.
    QTest::keyClick(google, Qt::Key_Return);
    QVERIFY(s.view->estado().ocultos.contains(u"Google"_s));
    QVERIFY(!google->isChecked());

    // The owner is on the Outlook row when its last event goes: the focus moves to the row that
    // takes its place.
    filtros->calendario(u"Outlook"_s)->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(filtros->calendario(u"Outlook"_s)->hasFocus());
    s.f->service.setJson("GET", kGcal, agendaGoogle());
    const int fetched = s.f->finishedCount(kGcal);
    s.f->controller->fetchGCalEvents(s.view);
    QTRY_COMPARE(s.f->finishedCount(kGcal), fetched + 1);
    QTRY_VERIFY(!filtros->calendario(u"Outlook"_s));
    QCOMPARE(filtros->calendarios().size(), 2);
    QCOMPARE(filtros->calendario(u"Tavik"_s), tavikFila.data());
    QVERIFY(tavikFila->hasFocus());
}

// The month of a thousand events is merged once for each change of the events or the reminders:
// not again for a tick, a change of the recommendations, a fetch that brings the same lists or a
// period looked at again; the focused day keeps its cell.
void TestPlannerView::monthMergedOncePerChange()
{
    Setup s = open(QSize(1440, 900), true, true, agendaMil());
    QVERIFY(s.f);
    QVERIFY(s.f->finishedCount(kGcal) == 1 && s.f->finishedCount(kReminders) == 1 && s.f->finishedCount(kRecos) == 1);
    QTRY_COMPARE(s.f->controller->gcalEvents().size(), 1000);
    s.view->setVista(Vista::mes);
    PlannerMonth *month = s.view->mes();
    QVERIFY(month);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    s.window->activateWindow();
    QPointer<PlannerMonthCell> dia20 = month->celda(QDate(2025, 3, 20));
    dia20->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(dia20->hasFocus());
    const int antes20 = int(dia20->items().size());
    // A cell paints its items where they are: a busy month's days are not copied at each paint.
    const QList<PItem> pintados = dia20->items();
    QVERIFY(!pintados.isEmpty());
    dia20->repaint();
    QVERIFY(dia20->items().isSharedWith(pintados));

    QSignalSpy rebuilt(s.view, &PlannerView::reconstruido);
    int merged = s.view->diasMezclados();
    auto fetchAndSettle = [&](const QString &path, auto fetch) {
        const int done = s.f->finishedCount(path);
        fetch();
        QTRY_COMPARE(s.f->finishedCount(path), done + 1);
        QCoreApplication::processEvents();  // the update of the turn after the answer
    };
    auto mergedSince = [&] {
        const int n = s.view->diasMezclados() - merged;
        merged = s.view->diasMezclados();
        return n;
    };

    // A calendar fetch that brings one more event: one rebuild, one merge of the 42 cells.
    s.f->service.setJson("GET", kGcal, agendaMil("Concierto"));
    fetchAndSettle(kGcal, [&] { s.f->controller->fetchGCalEvents(s.view); });
    QCOMPARE(rebuilt.size(), 1);
    QCOMPARE(mergedSince(), PlannerLayout::kCeldas);
    QCOMPARE(dia20->items().size(), antes20 + 1);
    // The same list again: nothing.
    fetchAndSettle(kGcal, [&] { s.f->controller->fetchGCalEvents(s.view); });
    QCOMPARE(rebuilt.size(), 1);
    QCOMPARE(mergedSince(), 0);
    // A tick (which rebuilds at once and fetches the same reminders): no merge.
    fetchAndSettle(kReminders, [&] { s.view->alReloj(); });
    QCOMPARE(rebuilt.size(), 2);
    QCOMPARE(mergedSince(), 0);
    // Other recommendations: a rebuild, no merge.
    s.f->service.setJson("GET", kRecos, Json{{"recos", Json::array()}});
    fetchAndSettle(kRecos, [&] { s.f->controller->fetchRecos(s.view); });
    QCOMPARE(rebuilt.size(), 3);
    QCOMPARE(mergedSince(), 0);
    // Other reminders: one merge.
    Json menos = recordatorios();
    menos["reminders"].erase(menos["reminders"].begin());
    s.f->service.setJson("GET", kReminders, menos);
    fetchAndSettle(kReminders, [&] { s.f->controller->fetchReminders(s.view); });
    QCOMPARE(rebuilt.size(), 4);
    QCOMPARE(mergedSince(), PlannerLayout::kCeldas);
    // The concert came, the daily routine's two times went; the owner is still on the 20th.
    QCOMPARE(dia20->items().size(), antes20 - 1);
    QCOMPARE(s.view->mes(), month);
    QCOMPARE(month->celda(QDate(2025, 3, 20)), dia20.data());
    QVERIFY(dia20->hasFocus());
    // The day and back to the month: every date was merged already.
    s.view->setVista(Vista::dia);
    s.view->setVista(Vista::mes);
    QCOMPARE(mergedSince(), 0);
    QCOMPARE(s.view->mes()->celda(QDate(2025, 3, 20))->items().size(), antes20 - 1);
    // The computer moves to another zone: the next tick merges the month again in local time.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    s.view->alReloj();
    PlannerFixture::useBogotaTime();
    QCOMPARE(mergedSince(), PlannerLayout::kCeldas);
}

// The index of the lists is made where the controller runs its readings (here: when the test
// runs the jobs). Until then the planner shows the period without items, and answers; then it
// shows what the lists hold. Lists that change meanwhile go to the next job, one at a time, and
// the items shown until it answers are those of the lists before. A view gone before its job
// answers takes nothing from it.
void TestPlannerView::indexMadeAside()
{
    Setup s;
    QVERIFY(PlannerFixture::open(s, tavik::testing::kRobotId, QSize(1440, 900)));
    QList<std::function<void()>> trabajos;
    s.f->controller->setLanzarLectura([&](std::function<void()> t) { trabajos.append(std::move(t)); });
    const auto correr = [&] {
        int n = 0;
        for (; !trabajos.isEmpty(); ++n)
            trabajos.takeFirst()();
        return n;
    };
    const auto answered = [&](const QString &path, int n) {
        const bool ok = QTest::qWaitFor([&] { return s.f->finishedCount(path) == n; });
        QCoreApplication::processEvents();
        return ok;
    };
    const QDate hoy(2025, 3, 5);
    s.f->service.setJson("GET", kGcal, agendaSemana());
    s.f->service.setJson("GET", kReminders, recordatorios());
    s.f->service.setJson("GET", kRecos, recos());
    QPointer<PlannerView> view = new PlannerView(*s.context, s.window.get(), PlannerTiming{std::chrono::hours(1)});
    s.layout->addWidget(view);
    s.window->show();
    QVERIFY(answered(kGcal, 1) && answered(kReminders, 1) && answered(kRecos, 1));
    QCOMPARE(s.f->controller->gcalEvents().size(), 9);

    // Read, not indexed yet: the day without items.
    QVERIFY(view->preparando());
    QVERIFY(!trabajos.isEmpty());
    QCOMPARE(view->titulo(), u"Mié, 5 de mar"_s);
    QVERIFY(view->lineaTiempo()->bloquesDe(0).isEmpty());
    QCOMPARE(view->figuras().eventosHoy, 0);
    QVERIFY(correr() >= 1);
    QVERIFY(!view->preparando());
    QCOMPARE(view->lineaTiempo()->bloquesDe(0).size(), 8);
    QCOMPARE(view->figuras(), (PlannerFiguras{5, 3, 2}));
    QCOMPARE(view->leyenda()->entradas(), PlannerPeriods::leyenda(view->itemsDe(hoy)));

    // The calendar, then the reminders change while the first job waits: one job at a time, and
    // the items of the lists before stay meanwhile.
    s.f->service.setJson("GET", kGcal, agendaGoogle());
    s.f->controller->fetchGCalEvents(view);
    QVERIFY(answered(kGcal, 2));
    QVERIFY(view->preparando());
    QCOMPARE(trabajos.size(), 1);
    s.f->service.setJson("GET", kReminders, Json{{"reminders", Json::array({recordatorios()["reminders"][0]})}});
    s.f->controller->fetchReminders(view);
    QVERIFY(answered(kReminders, 2));
    QCOMPARE(trabajos.size(), 1);
    QCOMPARE(view->lineaTiempo()->bloquesDe(0).size(), 8);
    QVERIFY(correr() >= 2);
    QVERIFY(!view->preparando());
    // Google's three events of the day and the routine's two times.
    QCOMPARE(view->lineaTiempo()->bloquesDe(0).size(), 5);
    QCOMPARE(view->leyenda()->entradas(), PlannerPeriods::leyenda(view->itemsDe(hoy)));
    QCOMPARE(view->figuras(), (PlannerFiguras{3, 0, 1}));

    // The month asked for while a job runs: its cells fill when the job answers.
    s.f->service.setJson("GET", kGcal, agendaSemana());
    s.f->controller->fetchGCalEvents(view);
    QVERIFY(answered(kGcal, 3));
    view->setVista(Vista::mes);
    QVERIFY(view->preparando());
    correr();
    QCOMPARE(view->mes()->celda(QDate(2025, 4, 1))->items(), view->itemsDe(QDate(2025, 4, 1)));
    QCOMPARE(view->mes()->celda(hoy)->items(), view->itemsDe(hoy));

    // Gone before its job answers.
    s.f->service.setJson("GET", kGcal, agendaGoogle());
    s.f->controller->fetchGCalEvents(view);
    QVERIFY(answered(kGcal, 4));
    QVERIFY(!trabajos.isEmpty());
    delete view.data();
    correr();
    QCoreApplication::processEvents();
    QVERIFY(!view);
}

void TestPlannerView::gallery()
{
    const QString dir = galleryDir();
    PlannerView *current = nullptr;
    auto save = [&](QWidget *w, const QString &name) {
        QCoreApplication::processEvents();
        // The tabs' change of look has ended.
        QTRY_VERIFY(!current->pestanas()->planner()->animando() && !current->pestanas()->agenda()->animando());
        const QImage image = w->grab().toImage();
        QVERIFY2(image.save(QDir(dir).filePath(name + u".png"_s)), qPrintable(name));
    };
    {
        Setup s = open(QSize(1440, 900), false);
        QVERIFY(s.f);
        current = s.view;
        QTRY_VERIFY(s.view->lineaTiempo()->scrollHecho());
        save(s.window.get(), u"planner_empty"_s);
    }
    Setup s = open(QSize(1440, 900));
    QVERIFY(s.f);
    current = s.view;
    QTRY_VERIFY(s.view->lineaTiempo()->scrollHecho());
    save(s.window.get(), u"planner_day"_s);
    s.view->setVista(Vista::semana);
    save(s.window.get(), u"planner_week"_s);
    s.view->setVista(Vista::mes);
    save(s.window.get(), u"planner_month"_s);
    s.view->setEnAgenda(true);
    s.view->setVerCompletados(true);
    save(s.window.get(), u"planner_agenda"_s);
    s.view->setEnAgenda(false);
    s.view->setVista(Vista::dia);
    s.window->resize(QSize(760, 900));
    QTRY_VERIFY(s.view->apilado());
    // Stacked, the whole day shows and the page scrolls it.
    QTRY_VERIFY(s.view->lineaTiempo());
    save(s.window.get(), u"planner_narrow"_s);
    s.view->cuerpo()->verticalScrollBar()->setValue(s.view->columnaLateral()->y());
    save(s.window.get(), u"planner_narrow_column"_s);
    s.view->cuerpo()->verticalScrollBar()->setValue(0);
    s.window->resize(QSize(520, 900));
    s.view->setVista(Vista::semana);
    save(s.window.get(), u"planner_narrow_week"_s);
}

TAVIK_PLANNER_TEST_MAIN(TestPlannerView)

#include "test_planner_view.moc"
