// The agenda tab of the planner in Bogotá, now Wednesday 5 March 2025 10:00: the grouping, row
// lines and next-item rules as tables; then the list and its filter panel over the fake service
// (groups and counts, another day selected, "Ver completados", hiding a calendar, the kind
// filters and their fade, the empty list). Also renders the agenda for review.

#include "app_context.h"
#include "screens/planner/planner_agenda.h"
#include "screens/planner/planner_agenda_list.h"
#include "screens/planner/planner_bar.h"
#include "screens/planner/planner_filters.h"
#include "screens/planner/planner_month.h"
#include "screens/planner/planner_widgets.h"
#include "screens/planner/planner_screen.h"
#include "screens/planner/planner_tabs.h"
#include "screens/planner/planner_time_line.h"
#include "screens/planner/planner_view.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/desktop_nav.h"
#include "widgets/icon_button.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"
#include "tests/support/planner_fixture.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tavik;
using tavik::testing::PlannerFixture;
using tavik::testing::PlannerRig;

// QTest::addColumn accepts only types known to the meta-type system; declaring PItem also covers
// the QList<PItem> columns.
Q_DECLARE_METATYPE(tavik::PItem)

namespace {

const QString kGcal = u"/gcal/agenda"_s;
const QString kReminders = u"/reminders"_s;
const QString kRecos = u"/agenda/recomendaciones"_s;

// Day first, as nearly all the dates lie in March 2025; the month comes last and is given only for
// others. The time is in the process's local zone.
QDateTime at(int d, int h, int min, int m = 3)
{
    return QDateTime(QDate(2025, m, d), QTime(h, min));
}

qint64 ms(int d, int h, int min)
{
    return at(d, h, min).toMSecsSinceEpoch();
}

// Reminders carry their times in seconds and calendar events in milliseconds, so each kind of test
// data needs its own helper.
qint64 secs(int d, int h, int min)
{
    return ms(d, h, min) / 1000;
}

Json event(const std::string &id, const std::string &title, qint64 startMs, qint64 endMs, bool allDay = false,
           const std::string &prov = "google")
{
    return {{"id", id}, {"title", title}, {"startMs", startMs}, {"endMs", endMs}, {"allDay", allDay}, {"prov", prov}};
}

// At the test's now, the 5th at 10:00, e1 has ended and the other four lie ahead. e3 is the only
// Outlook event, and e4 is all-day, with its end at the next midnight.
Json eventos()
{
    return {{"events", Json::array({
                           event("e1", "Reunión de equipo", ms(5, 9, 0), ms(5, 9, 30)),
                           event("e2", "Llamada con Marta", ms(5, 11, 0), ms(5, 12, 0)),
                           event("e3", "Dentista", ms(6, 16, 0), ms(6, 17, 0), false, "ms"),
                           event("e4", "Feria del libro", ms(7, 0, 0), ms(8, 0, 0), true),
                           event("e5", "Viaje a Medellín", ms(10, 7, 0), ms(10, 9, 0)),
                       })}};
}

// Two routines and three single items. The medicine has two times a day, of which 08:00 is past at
// 10:00. The gym is on Monday, Wednesday and Friday; its next_s names Friday the 7th, yet the
// tests expect it on Wednesday the 5th too, so the rows must come from the recurrence.
Json recordatorios()
{
    return {{"reminders", Json::array({
                              {{"id", "1"}, {"titulo", "Tomar la medicina"}, {"recurrencia", "diaria"},
                               {"horas", "08:00,20:00"}, {"at_s", secs(1, 8, 0)}, {"cat", "medicina"}},
                              {{"id", "5"}, {"tipo", "suceso"}, {"titulo", "Cumpleaños de Ana"}, {"at_s", secs(5, 0, 0)},
                               {"next_s", secs(5, 0, 0)}, {"dia_completo", true}, {"cat", "cumpleanos"}},
                              {{"id", "6"}, {"titulo", "Llamar al médico"}, {"at_s", secs(6, 9, 0)}, {"next_s", secs(6, 9, 0)}},
                              {{"id", "7"}, {"titulo", "Pagar la luz"}, {"at_s", secs(9, 18, 0)}, {"next_s", secs(9, 18, 0)}},
                              {{"id", "8"}, {"titulo", "Gimnasio"}, {"recurrencia", "semanal"}, {"dias", "1,3,5"},
                               {"horas", "18:30"}, {"at_s", secs(3, 18, 30)}, {"next_s", secs(7, 18, 30)}, {"cat", "ejercicio"}},
                          })}};
}

// Pictures go below the build directory when the environment names one, else below the system's
// temporary directory. The folder is created here because QImage::save does not create it.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(QStringLiteral("gallery/planner"));
    QDir().mkpath(dir);
    return dir;
}

// The default half hour matters to the tables: an item at 09:30 ends exactly at their now of
// 10:00, and one at 09:45 is still running.
PItem timed(const QString &titulo, const QDateTime &inicio, int minutos = 30)
{
    PItem i;
    i.titulo = titulo;
    i.inicio = inicio;
    i.fin = inicio.addSecs(minutos * 60);
    i.etiqueta = u"Recordatorio"_s;
    return i;
}

// Midnight plus 24 * 60 minutes, so the end is the first moment of the next day.
PItem allDay(const QString &titulo, const QDate &dia)
{
    PItem i = timed(titulo, QDateTime(dia, QTime(0, 0)), 24 * 60);
    i.todoElDia = true;
    return i;
}

// Puts a group's title and its number of rows into one text, such as "Hoy 2", so that one
// comparison checks titles, order and counts.
QStringList titulos(const QList<AgendaGrupo> &grupos)
{
    QStringList out;
    for (const AgendaGrupo &g : grupos)
        out << g.titulo + u" "_s + QString::number(g.filas.size());
    return out;
}

}  // namespace

class TestAgendaList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds these three by name: the first runs once, the other two around each test
    // function and each table row. They only pass the call on to the fixture.
    void initTestCase() { m_planner.initTestCase(); }
    void init() { m_planner.init(); }
    void cleanup() { m_planner.cleanup(); }

    // The plain computations.
    void segundaLinea_data();
    void segundaLinea();
    void siguiente_data();
    void siguiente();
    void grupos_data();
    void grupos();

    // The list and the panel on the planner.
    void groupsWithTodaySelected();
    void anotherDaySelected();
    void verCompletadosShowsPastAtHalfOpacity();
    void hidingTavikLeavesCalendarEvents();
    void kindFiltersCountsAndFade();
    void emptyAgenda();
    void keyboardReachesTheControls();
    void manyItems();

    void gallery();

private:
    // Adds the planner's widgets to the rig. The pointers do not own: the view belongs to the
    // window it is laid out in, and the other two to the view. They stay null when opening fails,
    // so tests check them before use.
    struct Setup : PlannerRig {
        PlannerView *view = nullptr;
        PlannerAgendaList *lista = nullptr;
        PlannerFiltros *filtros = nullptr;
    };
    // The planner with its agenda tab shown, over the fake service (no items when `datos` is false).
    Setup open(QSize size = QSize(1500, 900), bool datos = true);

    PlannerFixture m_planner;
};

TestAgendaList::Setup TestAgendaList::open(QSize size, bool datos)
{
    Setup s;
    // Returns with the pointers still null; the QVERIFY at the start of each test then stops it.
    if (!PlannerFixture::open(s, u"D9B4"_s, size))
        return s;
    // The answers must be in place before the planner exists, because its first fetches are the
    // ones waited for below.
    s.f->service.setJson("GET", kGcal, datos ? eventos() : Json{{"events", Json::array()}});
    s.f->service.setJson("GET", kReminders, datos ? recordatorios() : Json{{"reminders", Json::array()}});
    s.f->service.setJson("GET", kRecos, Json{{"recos", Json::array()}});
    // The hour given as timing is far longer than a test takes; a test that needs a tick calls
    // alReloj() itself.
    s.view = crearPlanner(*s.context, s.window.get(), PlannerTiming{std::chrono::hours(1)});
    s.layout->addWidget(s.view);
    s.view->setEnAgenda(true);
    s.window->show();
    (void)QTest::qWaitFor([&] {
        // All three answers must be in, or the list could be looked at half filled. A timeout is
        // not reported here, which is why tests with data go on to wait for the groups themselves.
        return s.f->finishedCount(kGcal) == 1 && s.f->finishedCount(kReminders) == 1 && s.f->finishedCount(kRecos) == 1;
    });
    s.lista = qobject_cast<PlannerAgendaList *>(s.view->agendaWidget());
    s.filtros = s.view->findChild<PlannerFiltros *>();
    return s;
}

// --- plain computations --------------------------------------------------------------------------

void TestAgendaList::segundaLinea_data()
{
    QTest::addColumn<PItem>("item");
    QTest::addColumn<bool>("enProximos");
    QTest::addColumn<QString>("linea");
    QTest::newRow("ahead today") << timed(u"a"_s, at(5, 11, 0)) << false << u"11:00"_s;
    // The item runs from 09:00 to 09:30 and now is 10:00, so it has ended and its line gets the
    // prefix.
    QTest::newRow("ended") << timed(u"a"_s, at(5, 9, 0)) << false << u"Ya pasó · 09:00"_s;
    QTest::newRow("started, not ended") << timed(u"a"_s, at(5, 9, 45)) << false << u"09:45"_s;
    // Runs from 09:30 to 10:00. An item is past only when its end lies before now, so an end equal
    // to now does not count.
    QTest::newRow("ends exactly now") << timed(u"a"_s, at(5, 9, 30)) << false << u"09:30"_s;
    QTest::newRow("all day today") << allDay(u"a"_s, QDate(2025, 3, 5)) << false << u"Todo el día"_s;
    QTest::newRow("upcoming timed") << timed(u"a"_s, at(9, 18, 0)) << true << u"Dom, 9 de mar · 18:00"_s;
    QTest::newRow("upcoming all day") << allDay(u"a"_s, QDate(2025, 3, 7)) << true << u"Vie, 7 de mar · Todo el día"_s;
    // In the upcoming group the line also names the day, and the prefix for ended items goes
    // before it.
    QTest::newRow("upcoming and past") << timed(u"a"_s, at(4, 8, 0)) << true << u"Ya pasó · Mar, 4 de mar · 08:00"_s;
}

void TestAgendaList::segundaLinea()
{
    QFETCH(PItem, item);
    QFETCH(bool, enProximos);
    QFETCH(QString, linea);
    QCOMPARE(PlannerAgenda::segundaLinea(item, at(5, 10, 0), enProximos), linea);
}

void TestAgendaList::siguiente_data()
{
    QTest::addColumn<QList<PItem>>("items");
    QTest::addColumn<int>("indice");
    // Runs until 09:30 and is over at 10:00, while the next one, from 09:50 to 10:20, is still
    // running. Neither is ahead, since only the start decides.
    const PItem pasado = timed(u"p"_s, at(5, 9, 0));
    const PItem empezado = timed(u"e"_s, at(5, 9, 50));
    const PItem todoElDia = allDay(u"t"_s, QDate(2025, 3, 6));
    const PItem luego = timed(u"l"_s, at(5, 11, 0));
    const PItem manana = timed(u"m"_s, at(6, 8, 0));
    const PItem ahoraMismo = timed(u"n"_s, at(5, 10, 0));
    // Index 3 is `luego` at 11:00. The all-day item before it lies in the future too, but all-day
    // items are never the next one.
    QTest::newRow("skips past, started and all-day") << QList<PItem>{pasado, empezado, todoElDia, luego, manana} << 3;
    // The start must be later than now, so the item at 10:00 sharp is passed over for the one
    // tomorrow.
    QTest::newRow("starting now is not ahead") << QList<PItem>{ahoraMismo, manana} << 1;
    QTest::newRow("only all-day and past") << QList<PItem>{pasado, todoElDia} << -1;
    QTest::newRow("empty") << QList<PItem>{} << -1;
}

void TestAgendaList::siguiente()
{
    QFETCH(QList<PItem>, items);
    QFETCH(int, indice);
    QCOMPARE(PlannerAgenda::siguiente(items, at(5, 10, 0)), indice);
}

void TestAgendaList::grupos_data()
{
    QTest::addColumn<QDate>("fecha");
    QTest::addColumn<QList<PItem>>("items");
    QTest::addColumn<QStringList>("titulos");
    QTest::addColumn<QList<bool>>("proximos");  // per row, in list order
    // Two items on the 5th, one on the 6th and two later give groups of 2, 1 and 2. Only the
    // second item is marked: the first is all-day and the 11:00 one is the first timed item ahead.
    const QList<PItem> items{allDay(u"a"_s, QDate(2025, 3, 5)), timed(u"b"_s, at(5, 11, 0)), timed(u"c"_s, at(6, 9, 0)),
                             timed(u"d"_s, at(9, 18, 0)), timed(u"e"_s, at(18, 7, 0))};
    QTest::newRow("today") << QDate(2025, 3, 5) << items
                           << QStringList{u"Hoy 2"_s, u"Mañana · Jue, 6 de mar 1"_s, u"Próximos 2"_s}
                           << QList<bool>{false, true, false, false, false};
    // With the 6th selected the first group is named by its date and the second by "Siguiente".
    // The mark depends on now, still the 5th at 10:00, and not on the selected day, so it falls on
    // the first item.
    const QList<PItem> desde6{timed(u"c"_s, at(6, 9, 0)), allDay(u"f"_s, QDate(2025, 3, 7)), timed(u"d"_s, at(9, 18, 0))};
    QTest::newRow("another day") << QDate(2025, 3, 6) << desde6
                                 << QStringList{u"Jue, 6 de mar 1"_s, u"Siguiente · Vie, 7 de mar 1"_s, u"Próximos 1"_s}
                                 << QList<bool>{true, false, false};
    // Neither of the first two groups has items and neither appears. The mark is not tied to
    // today's group: here it sits in "Próximos".
    QTest::newRow("empty groups left out") << QDate(2025, 3, 5) << QList<PItem>{timed(u"d"_s, at(9, 18, 0))}
                                           << QStringList{u"Próximos 1"_s} << QList<bool>{true};
    QTest::newRow("nothing") << QDate(2025, 3, 5) << QList<PItem>{} << QStringList{} << QList<bool>{};
    // The day after the 31st must be found by date and not by day number: 1 April still belongs to
    // the second group.
    const QList<PItem> finDeMes{timed(u"x"_s, at(31, 9, 0)), timed(u"y"_s, QDateTime(QDate(2025, 4, 1), QTime(9, 0)))};
    QTest::newRow("month boundary") << QDate(2025, 3, 31) << finDeMes
                                    << QStringList{u"Lun, 31 de mar 1"_s, u"Siguiente · Mar, 1 de abr 1"_s}
                                    << QList<bool>{true, false};
}

void TestAgendaList::grupos()
{
    QFETCH(QDate, fecha);
    QFETCH(QList<PItem>, items);
    QFETCH(QStringList, titulos);
    QFETCH(QList<bool>, proximos);
    const QList<AgendaGrupo> g = PlannerAgenda::grupos(fecha, at(5, 10, 0), items);
    // The `::` is needed because the fetched column hides the helper of the same name.
    QCOMPARE(::titulos(g), titulos);
    // Flattens the groups to one run of rows, so the marks and the order can be compared with the
    // input list. An item lost or repeated by the grouping would show here too.
    QList<bool> marcas;
    QStringList orden;
    for (const AgendaGrupo &grupo : g)
        for (const AgendaFila &f : grupo.filas) {
            marcas << f.proximo;
            orden << f.item.titulo;
        }
    QCOMPARE(marcas, proximos);
    // The groups keep the list's order.
    QStringList esperado;
    for (const PItem &i : items)
        esperado << i.titulo;
    QCOMPARE(orden, esperado);
}

// --- the list and the panel ----------------------------------------------------------------------

void TestAgendaList::groupsWithTodaySelected()
{
    Setup s = open();
    QVERIFY(s.f && s.lista && s.filtros);
    // Nine rows: the 09:00 meeting and the 08:00 medicine are over and left out. Routines appear
    // only on the selected day, so tomorrow has just the doctor's call and the dentist, without
    // the medicine.
    QTRY_COMPARE(titulos(s.lista->grupos()), (QStringList{u"Hoy 4"_s, u"Mañana · Jue, 6 de mar 2"_s, u"Próximos 3"_s}));
    QCOMPARE(s.lista->cabecera(), u"Hoy · Mié, 5 de mar"_s);
    QVERIFY(s.lista->botonHoy()->isHidden());

    const auto &g = s.lista->grupos();
    QStringList hoy;
    for (const AgendaFila &f : g[0].filas)
        hoy << f.item.titulo + u" | "_s + f.segundaLinea;
    // All-day items come first, then the others by time, whichever service they came from.
    QCOMPARE(hoy, (QStringList{u"Cumpleaños de Ana | Todo el día"_s, u"Llamada con Marta | 11:00"_s,
                               u"Gimnasio | 18:30"_s, u"Tomar la medicina | 20:00"_s}));
    QStringList proximos;
    for (const AgendaFila &f : g[2].filas)
        proximos << f.segundaLinea;
    QCOMPARE(proximos, (QStringList{u"Vie, 7 de mar · Todo el día"_s, u"Dom, 9 de mar · 18:00"_s, u"Lun, 10 de mar · 07:00"_s}));

    // One "Próximo": the call at 11:00 (the birthday is all-day).
    int marcas = 0;
    for (const AgendaGrupo &grupo : g)
        for (const AgendaFila &f : grupo.filas)
            marcas += f.proximo ? 1 : 0;
    QCOMPARE(marcas, 1);
    QVERIFY(g[0].filas[1].proximo);

    // The same at the next tick, an hour later: the call has started, the next is the gym.
    m_planner.clock().set(at(5, 11, 10));
    s.view->alReloj();
    // value(0) gives an empty group when there is none, so the wait goes on where an index would
    // run past the end.
    QTRY_VERIFY(s.lista->grupos().value(0).filas.size() == 4);
    QVERIFY(!s.lista->grupos()[0].filas[1].proximo);
    QVERIFY(s.lista->grupos()[0].filas[2].proximo);
}

void TestAgendaList::anotherDaySelected()
{
    Setup s = open();
    QVERIFY(s.f && s.lista);
    QTRY_VERIFY(!s.lista->grupos().isEmpty());
    s.lista->nav()->siguiente()->click();
    QCOMPARE(s.view->estado().fecha, QDate(2025, 3, 6));
    QCOMPARE(s.lista->cabecera(), u"Jue, 6 de mar"_s);
    // Four on the 6th: the medicine at 08:00 and 20:00, the doctor's call and the dentist. Friday
    // the 7th shows only the fair, as the gym is a routine and Friday is not the selected day.
    QCOMPARE(titulos(s.lista->grupos()),
             (QStringList{u"Jue, 6 de mar 4"_s, u"Siguiente · Vie, 7 de mar 1"_s, u"Próximos 2"_s}));
    QVERIFY(!s.lista->botonHoy()->isHidden());
    // isHidden() tells only about the button's own flag; isVisible() also needs its parents to be
    // shown.
    QVERIFY(s.lista->botonHoy()->isVisible());

    // "Hoy" goes back to today and hides itself; the arrow back moves a day.
    s.lista->botonHoy()->click();
    QCOMPARE(s.view->estado().fecha, QDate(2025, 3, 5));
    QVERIFY(s.lista->botonHoy()->isHidden());
    s.lista->nav()->anterior()->click();
    QCOMPARE(s.view->estado().fecha, QDate(2025, 3, 4));
    QCOMPARE(s.lista->cabecera(), u"Mar, 4 de mar"_s);
    // The 4th holds only ended routine times: its group is left out.
    QCOMPARE(s.lista->grupos().value(0).titulo, u"Siguiente · Mié, 5 de mar"_s);
}

void TestAgendaList::verCompletadosShowsPastAtHalfOpacity()
{
    Setup s = open();
    QVERIFY(s.f && s.lista);
    QTRY_VERIFY(!s.lista->grupos().isEmpty());
    QVERIFY(!s.lista->switchCompletados()->isOn());
    s.lista->switchCompletados()->click();
    QVERIFY(s.view->estado().verCompletados);
    QVERIFY(s.lista->switchCompletados()->isOn());

    const AgendaGrupo hoy = s.lista->grupos().value(0);
    QCOMPARE(hoy.titulo, u"Hoy"_s);
    // The four rows ahead plus the two that have ended, the medicine at 08:00 and the meeting at
    // 09:00.
    QCOMPARE(hoy.filas.size(), 6);
    // The rows are found by title so that the check does not depend on where ended items are
    // placed. Both are Google events, so their icons share a colour and differ only in opacity.
    int pasada = -1, futura = -1;
    for (int i = 0; i < hoy.filas.size(); ++i) {
        if (hoy.filas[i].item.titulo == u"Reunión de equipo"_s)
            pasada = i;
        if (hoy.filas[i].item.titulo == u"Llamada con Marta"_s)
            futura = i;
    }
    QVERIFY(pasada >= 0 && futura >= 0);
    QCOMPARE(hoy.filas[pasada].segundaLinea, u"Ya pasó · 09:00"_s);
    QVERIFY(hoy.filas[pasada].pasado);
    QVERIFY(!hoy.filas[futura].pasado);

    // Drawn at half opacity: the two Google rows' round icons, one past and one ahead, differ
    // from the box by half as much.
    const QImage img = s.lista->lienzo()->grab().toImage();
    const qreal dpr = img.devicePixelRatio();
    // Gives how much redder the icon is than the box behind it. It samples at x = 40, 15 px above
    // the row's middle, and takes the background at x = 4 on the same height. Positions are scaled
    // by the pixel ratio because the image is in device pixels.
    auto tinte = [&](int fila) {
        const QRect r = s.lista->rectFila(0, fila);
        const QPoint p(int((20 + 20) * dpr), int((r.center().y() - 15) * dpr));
        const QColor c = img.pixelColor(p);
        const QColor fondo = img.pixelColor(QPoint(int(4 * dpr), p.y()));
        return c.red() - fondo.red();
    };
    const int a = tinte(pasada), b = tinte(futura);
    // Half opacity should halve the difference; the range 0.3 to 0.7 leaves room for rounding.
    // With b = 40, a must lie between 12 and 28. b > 10 makes sure that the sample hit the icon
    // and not the bare box.
    QVERIFY2(b > 10 && a > b * 0.3 && a < b * 0.7, qPrintable(u"%1 vs %2"_s.arg(a).arg(b)));

    // Off again: the ended items leave.
    s.lista->switchCompletados()->click();
    QCOMPARE(s.lista->grupos().value(0).filas.size(), 4);
}

void TestAgendaList::hidingTavikLeavesCalendarEvents()
{
    Setup s = open();
    QVERIFY(s.f && s.lista && s.filtros);
    QTRY_VERIFY(!s.lista->grupos().isEmpty());
    QStringList calendarios;
    for (auto *c : s.filtros->calendarios())
        calendarios << c->etiqueta();
    // Google and Outlook come from the events received; Tavik stands for the planner's own items
    // and is listed last.
    QCOMPARE(calendarios, (QStringList{u"Google"_s, u"Outlook"_s, u"Tavik"_s}));
    PlannerCalendarioFila *tavik = s.filtros->calendario(u"Tavik"_s);
    QVERIFY(tavik->isChecked());
    QCOMPARE(tavik->colorPunto(), PlannerItems::kColorRecordatorio);

    tavik->click();
    QCOMPARE(s.view->estado().ocultos, QSet<QString>{u"Tavik"_s});
    QVERIFY(!s.filtros->calendario(u"Tavik"_s)->isChecked());
    QStringList quedan;
    for (const AgendaGrupo &g : s.lista->grupos())
        for (const AgendaFila &f : g.filas) {
            // With Tavik hidden, reminders, routines and the birthday are all gone, and only items
            // of the calendar kind may be left.
            QCOMPARE(f.item.tipo, PTipo::calendario);
            quedan << f.item.titulo;
        }
    QCOMPARE(quedan, (QStringList{u"Llamada con Marta"_s, u"Dentista"_s, u"Feria del libro"_s, u"Viaje a Medellín"_s}));
    // The counts follow the hidden calendars: nine rows before, four now.
    QCOMPARE(s.filtros->fila(u"todos"_s)->cuenta(), 4);

    // Outlook off too; Tavik back on by keyboard.
    s.filtros->calendario(u"Outlook"_s)->click();
    s.filtros->calendario(u"Tavik"_s)->setFocus();
    QTest::keyClick(s.filtros->calendario(u"Tavik"_s), Qt::Key_Space);
    QCOMPARE(s.view->estado().ocultos, QSet<QString>{u"Outlook"_s});
    // Tavik's rows are back and only the dentist is missing, the one Outlook event, so tomorrow
    // goes from 2 to 1.
    QCOMPARE(titulos(s.lista->grupos()), (QStringList{u"Hoy 4"_s, u"Mañana · Jue, 6 de mar 1"_s, u"Próximos 3"_s}));
}

void TestAgendaList::kindFiltersCountsAndFade()
{
    Setup s = open();
    QVERIFY(s.f && s.lista && s.filtros);
    QTRY_VERIFY(!s.lista->grupos().isEmpty());
    QStringList filas;
    for (auto *f : s.filtros->filas())
        filas << f->filtro().etiqueta + u" "_s + QString::number(f->cuenta());
    // The kinds add up to the total: 5 + 2 + 0 + 2 = 9. The five events are the four calendar ones
    // still ahead and the birthday, which is Tavik's own but counts as an event.
    QCOMPARE(filas, (QStringList{u"Todos 9"_s, u"Eventos 5"_s, u"Recordatorios 2"_s, u"Tareas 0"_s, u"Rutinas 2"_s}));
    QVERIFY(s.filtros->fila(u"todos"_s)->isChecked());
    QCOMPARE(s.filtros->fila(u"todos"_s)->fondo(), 1.0);

    // "Tareas": count 0, still the current one; the fill fades over to it.
    PlannerFiltroFila *tareas = s.filtros->fila(u"tarea"_s);
    tareas->click();
    QCOMPARE(s.view->estado().filtro, u"tarea"_s);
    QVERIFY(tareas->isChecked());
    QVERIFY(!s.filtros->fila(u"todos"_s)->isChecked());
    // The choice changes at once but the fill is animated. No event loop has run since the click,
    // so the fill cannot be complete yet; the waits below let it finish.
    QVERIFY(tareas->fondo() < 1.0);
    QTRY_COMPARE(tareas->fondo(), 1.0);
    QTRY_COMPARE(s.filtros->fila(u"todos"_s)->fondo(), 0.0);
    QCOMPARE(tareas->cuenta(), 0);
    QVERIFY(s.lista->grupos().isEmpty());

    // A second click on the current row keeps it current.
    tareas->click();
    QVERIFY(tareas->isChecked());

    // "Rutinas" lists the routine times on every day of the fourteen.
    s.filtros->fila(u"rutina"_s)->click();
    int rutinas = 0;
    for (const AgendaGrupo &g : s.lista->grupos())
        rutinas += int(g.filas.size());
    // Under this filter routines are no longer limited to the selected day. The medicine alone
    // gives two times a day over fourteen days, 28 less the one already past, so more than 14
    // proves that several days are listed.
    QVERIFY(rutinas > 14);
    QCOMPARE(s.filtros->fila(u"rutina"_s)->cuenta(), rutinas);
}

void TestAgendaList::emptyAgenda()
{
    Setup s = open(QSize(1500, 900), false);
    QVERIFY(s.f && s.lista);
    QVERIFY(s.lista->grupos().isEmpty());
    // The canvas draws its own text, so the message for an empty list is checked through the
    // description given to screen readers.
    QCOMPARE(s.lista->lienzo()->accessibleDescription(), u"Nada en estos días."_s);
    QStringList filas;
    for (auto *f : s.filtros->filas())
        filas << QString::number(f->cuenta());
    QCOMPARE(filas, (QStringList{u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    // Google and Outlook get a row only when they have events, while Tavik's is there even with no
    // items.
    QCOMPARE(s.filtros->calendarios().size(), 1);  // Tavik only
}

void TestAgendaList::keyboardReachesTheControls()
{
    Setup s = open();
    QVERIFY(s.f && s.lista);
    QTRY_VERIFY(!s.lista->grupos().isEmpty());
    for (QWidget *w : QList<QWidget *>{s.lista->nav()->anterior(), s.lista->nav()->siguiente(), s.lista->switchCompletados(),
                                       s.filtros->fila(u"evento"_s), s.filtros->calendario(u"Google"_s)}) {
        // Each control must take focus with Tab and have a name for screen readers; on failure the
        // object name tells which one lacks it.
        QVERIFY(w->focusPolicy() & Qt::TabFocus);
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
    s.lista->switchCompletados()->setFocus();
    QTest::keyClick(s.lista->switchCompletados(), Qt::Key_Space);
    QVERIFY(s.view->estado().verCompletados);
    s.filtros->fila(u"evento"_s)->setFocus();
    // The filter row is worked with Return here, while the switch and the arrow take Space.
    QTest::keyClick(s.filtros->fila(u"evento"_s), Qt::Key_Return);
    QCOMPARE(s.view->estado().filtro, u"evento"_s);
    s.lista->nav()->siguiente()->setFocus();
    QTest::keyClick(s.lista->nav()->siguiente(), Qt::Key_Space);
    QCOMPARE(s.view->estado().fecha, QDate(2025, 3, 6));
}

void TestAgendaList::manyItems()
{
    Setup s = open();
    QVERIFY(s.f && s.lista);
    // Thousands of rows: laid out once, drawn only where they show.
    QList<PItem> items;
    // One item every three minutes from 10:03, so 6000 of them reach twelve and a half days ahead
    // and fill more than one group.
    for (int i = 0; i < 6000; ++i)
        items << timed(u"Item %1"_s.arg(i), at(5, 10, 0).addSecs(60 * (i + 1) * 3));
    // Goes straight to the list, past the view and the service, so the list must take whatever
    // items it is handed.
    s.lista->mostrar(QDate(2025, 3, 5), at(5, 10, 0), items, false);
    int filas = 0;
    for (const AgendaGrupo &g : s.lista->grupos())
        filas += int(g.filas.size());
    QCOMPARE(filas, 6000);
    const int grupos = int(s.lista->grupos().size());
    // The height is exact: 4 px above, one title per group, 6000 rows and 16 px below. The scroll
    // bar's range depends on it.
    QCOMPARE(s.lista->lienzo()->minimumHeight(),
             4 + grupos * PlannerAgendaList::kAltoGrupo + 6000 * PlannerAgendaList::kAltoFila + 16);
    QScrollBar *bar = s.lista->scrollArea()->verticalScrollBar();
    // Drawn from the middle, where the rows to show have to be worked out from the scroll
    // position.
    bar->setValue(bar->maximum() / 2);
    const QImage frame = s.lista->scrollArea()->viewport()->grab().toImage();
    QVERIFY(!frame.isNull());
    // Row 1 of the first group lies below the 4 px margin, the group's title and row 0.
    QCOMPARE(s.lista->rectFila(0, 1).top(), 4 + PlannerAgendaList::kAltoGrupo + PlannerAgendaList::kAltoFila);
}

void TestAgendaList::gallery()
{
    const QString dir = galleryDir();
    // Waits until the tab, the filter fills and the switch have come to rest, so that a picture
    // never catches an animation halfway.
    auto save = [&](Setup &s, const QString &name) {
        QCoreApplication::processEvents();
        QTRY_VERIFY(!s.view->pestanas()->agenda()->animando());
        for (auto *f : s.filtros->filas())
            QTRY_VERIFY(f->fondo() == 0.0 || f->fondo() == 1.0);
        QTRY_VERIFY(s.lista->switchCompletados()->thumbPosition() == (s.view->estado().verCompletados ? 1.0 : 0.0));
        const QImage image = s.window->grab().toImage();
        QVERIFY2(image.save(QDir(dir).filePath(name + u".png"_s)), qPrintable(name));
    };
    {
        // Lives in a block of its own, so the empty planner is gone before the one with data is
        // opened.
        Setup s = open(QSize(1500, 900), false);
        QVERIFY(s.f);
        save(s, u"agenda_empty"_s);
    }
    Setup s = open(QSize(1500, 900));
    QVERIFY(s.f);
    QTRY_VERIFY(!s.lista->grupos().isEmpty());
    save(s, u"agenda_wide"_s);
    s.view->setVerCompletados(true);
    s.view->mover(1);
    save(s, u"agenda_wide_other_day"_s);
    s.view->irAHoy();
    s.window->resize(QSize(760, 900));
    // The narrow layout must have taken over before the picture is made; the resize alone does not
    // show that.
    QTRY_VERIFY(s.view->apilado());
    save(s, u"agenda_narrow"_s);
    s.window->resize(QSize(480, 900));
    save(s, u"agenda_narrow_480"_s);
}

TAVIK_PLANNER_TEST_MAIN(TestAgendaList)

#include "test_agenda_list.moc"
