// The planner's pure parts in Bogotá (no daylight-saving time), now 5 March 2025 10:00: the day
// merge, periods and titles, the agenda's gathering, the legend and side figures, the lanes of
// the time line and the month grid's fit. The last rows run in Madrid's zone, where the clocks
// change: every day step counts calendar dates.

#include "screens/planner/planner_items.h"
#include "screens/planner/planner_layout.h"
#include "screens/planner/planner_state.h"
#include "utils/json.h"

#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace tavik;

// Makes Vista known to Qt's meta-type system, so that the data tables can hold it in a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(tavik::Vista)

namespace {

// Reads the date and time in whatever zone the process has at the moment of the call. The data
// slots run after initTestCase, so their fixtures are built in Bogotá time even for the tests that
// switch to Madrid later.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Gives the instant of a local time, as the reminders store it. In Bogotá, 5 March 08:00 is 13:00
// UTC; the same seconds read in another zone show another hour, and perhaps another date.
qint64 secs(int y, int m, int d, int h, int min)
{
    return local(y, m, d, h, min).toSecsSinceEpoch();
}

// The title doubles as the id, so titles within one fixture should differ. Leaving out the end
// gives an event with no end at all, not one of zero length; itemLook covers both cases.
CalendarEvent evento(const QString &title, const QDateTime &start, std::optional<QDateTime> end = std::nullopt,
                     CalSource source = CalSource::google, bool allDay = false)
{
    CalendarEvent e;
    e.id = title;
    e.title = title;
    e.start = start;
    e.end = end;
    e.source = source;
    e.allDay = allDay;
    return e;
}

// A one-off reminder: recurrencia is left as the struct sets it. nextS stays 0 unless a test gives
// it, and then the merge places the reminder by atS.
Reminder suelto(const QString &titulo, qint64 atS, qint64 nextS = 0, const QString &tipo = u"recordatorio"_s,
                bool diaCompleto = false, const QString &cat = u"general"_s)
{
    Reminder r;
    r.id = titulo;
    r.titulo = titulo;
    r.atS = atS;
    r.nextS = nextS;
    r.tipo = tipo;
    r.diaCompleto = diaCompleto;
    r.cat = cat;
    return r;
}

// A repeating reminder. horas is a comma-separated list of local times and dias a comma-separated
// list of weekday numbers with 0 for Sunday, both kept as text that the merge has to parse. atS
// supplies the time only when horas has no valid one.
Reminder rutina(const QString &titulo, const QString &recurrencia, const QString &horas, qint64 atS,
                const QString &dias = {}, const QString &cat = u"general"_s)
{
    Reminder r;
    r.id = titulo;
    r.titulo = titulo;
    r.recurrencia = recurrencia;
    r.horas = horas;
    r.atS = atS;
    r.dias = dias;
    r.cat = cat;
    return r;
}

// "HH:mm titulo tipo" lines, to compare a day's items in one go.
QStringList resumen(const QList<PItem> &items)
{
    QStringList out;
    for (const PItem &i : items) {
        // Indexed by the number of the PTipo value, so the words must stay in the order of the
        // enumerators. A kind added or moved there needs the same change here, or the lookup gives
        // a wrong word or reads past the end.
        static const char *kinds[] = {"calendario", "evento", "recordatorio", "tarea", "rutina"};
        // The arg call with several strings replaces all the markers in one pass, so a title that
        // held a percent marker would not be filled in again. The date and the end are not
        // printed: a row that compares these lines says nothing about an item's length.
        out << u"%1 %2 %3%4"_s.arg(i.inicio.toString(u"HH:mm"_s), i.titulo, QLatin1String(kinds[int(i.tipo)]),
                                    i.todoElDia ? u" todo"_s : QString());
    }
    return out;
}

}  // namespace

// Slots whose names end in _data fill the table for the test of the same name, which then runs
// once per row. The tests share one piece of global state, the process's time zone: it is Bogotá
// by default, and a test that needs Madrid sets it and puts Bogotá back.
class TestPlanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this slot once, before any other test or data slot, so the zone is in place
    // before the first fixture is built.
    void initTestCase();

    void merge_data();
    void merge();
    void itemLook();
    void equalStartsOrder();
    void itemsFollowZoneAndLists();

    void mover_data();
    void mover();
    void titulo_data();
    void titulo();
    void diasVisibles();
    void irAlPedido_data();
    void irAlPedido();
    void pasaFiltro();

    void agendaGathering_data();
    void agendaGathering();
    void agendaCountsAndCalendars();
    void leyendaAndFiguras();
    void recosVigentes();

    void bloques_data();
    void bloques();
    void scrollInicial_data();
    void scrollInicial();
    void monthGrid_data();
    void monthGrid();
    void ajuste_data();
    void ajuste();

    void madridDaySteps_data();
    void madridDaySteps();
    void madridGapOrder_data();
    void madridGapOrder();

private:
    // Kept out of the slots section so that QTest does not run it as a test.
    void bogota();
};

void TestPlanner::initTestCase()
{
    bogota();
}

void TestPlanner::bogota()
{
    // Changing the variable is not enough: the C library keeps the zone it read earlier until
    // tzset reads TZ again. The two calls go together wherever a test changes zone.
    qputenv("TZ", "America/Bogota");
    tzset();
    // Confirms that the system knows the zone, since an unknown name would quietly give UTC and
    // shift every expected hour by five. A failure here returns from this helper only; in
    // initTestCase, it also keeps the tests from running.
    QCOMPARE(local(2025, 3, 5, 10, 0).offsetFromUtc(), -5 * 3600);
}

// The merge's edge cases: one fixture of events and reminders, and the items of each day.
void TestPlanner::merge_data()
{
    // The type named here has to match the one in the test's QFETCH exactly, because QTest
    // compares the types and stops the run when they differ.
    QTest::addColumn<QList<CalendarEvent>>("events");
    QTest::addColumn<QList<Reminder>>("reminders");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("expected");

    const QDate wed(2025, 3, 5);  // a Wednesday
    const QList<CalendarEvent> none;
    const QList<Reminder> noReminders;

    // The expected line shows the start alone; the 30 minutes themselves are checked in itemLook.
    QTest::newRow("event without end: 30 min") << QList<CalendarEvent>{evento(u"A"_s, local(2025, 3, 5, 9, 0))}
                                               << noReminders << wed << QStringList{u"09:00 A calendario"_s};
    // An event belongs to the local date of its start. This one runs from 23:00 on the 5th to
    // 01:00 on the 6th and is listed on the 5th; the next row asks for the 6th and expects
    // nothing.
    QTest::newRow("overnight event on its start date") << QList<CalendarEvent>{evento(u"Noche"_s, local(2025, 3, 5, 23, 0), local(2025, 3, 6, 1, 0))}
                                                       << noReminders << wed << QStringList{u"23:00 Noche calendario"_s};
    QTest::newRow("overnight event not on the next date") << QList<CalendarEvent>{evento(u"Noche"_s, local(2025, 3, 5, 23, 0), local(2025, 3, 6, 1, 0))}
                                                          << noReminders << wed.addDays(1) << QStringList{};
    // The trip covers the 5th from start to end, but it starts on the 4th, so the 5th stays empty.
    // Spanning a day is not enough to be listed on it.
    QTest::newRow("three-day event on its first date only") << QList<CalendarEvent>{evento(u"Viaje"_s, local(2025, 3, 4, 8, 0), local(2025, 3, 7, 8, 0))}
                                                            << noReminders << wed << QStringList{};
    QTest::newRow("all-day event") << QList<CalendarEvent>{evento(u"Feriado"_s, local(2025, 3, 5), local(2025, 3, 6), CalSource::outlook, true)}
                                   << noReminders << wed << QStringList{u"00:00 Feriado calendario todo"_s};
    // Both would fall on this day if enabled: the one-off at 08:00 and the daily routine at 07:00.
    // The lambda is called on the spot, because the flag has to be cleared after the helpers have
    // built the reminders.
    QTest::newRow("disabled one-off and routine") << none
                                                  << [&] {
                                                         Reminder a = suelto(u"Off"_s, secs(2025, 3, 5, 8, 0));
                                                         a.enabled = false;
                                                         Reminder b = rutina(u"OffR"_s, u"diaria"_s, u"07:00"_s, 0);
                                                         b.enabled = false;
                                                         return QList<Reminder>{a, b};
                                                     }()
                                                  << wed << QStringList{};
    // A nextS of 0 means that there is no next time, not the instant 0 in 1970, so the merge falls
    // back to atS.
    QTest::newRow("next_s 0: placed by at_s") << none << QList<Reminder>{suelto(u"Por at"_s, secs(2025, 3, 5, 8, 0), 0)}
                                              << wed << QStringList{u"08:00 Por at recordatorio"_s};
    // A nextS other than 0 wins over atS. Here atS says the 5th at 08:00 and nextS the 6th at
    // 11:00, so the 5th is empty and the next row finds the reminder on the 6th at 11:00.
    QTest::newRow("next_s decides the day") << none
                                            << QList<Reminder>{suelto(u"Movido"_s, secs(2025, 3, 5, 8, 0), secs(2025, 3, 6, 11, 0))}
                                            << wed << QStringList{};
    QTest::newRow("next_s decides the day (its day)") << none
                                                      << QList<Reminder>{suelto(u"Movido"_s, secs(2025, 3, 5, 8, 0), secs(2025, 3, 6, 11, 0))}
                                                      << wed.addDays(1) << QStringList{u"11:00 Movido recordatorio"_s};
    // Days 1 and 3 are Monday and Wednesday, which in this week are the 3rd and the 5th. Tuesday
    // the 4th therefore has to come out empty.
    const Reminder semanal = rutina(u"Gym"_s, u"semanal"_s, u"18:00"_s, secs(2025, 3, 3, 18, 0), u"1,3"_s);
    QTest::newRow("semanal on Wednesday") << none << QList<Reminder>{semanal} << wed << QStringList{u"18:00 Gym rutina"_s};
    QTest::newRow("semanal on Monday") << none << QList<Reminder>{semanal} << QDate(2025, 3, 3) << QStringList{u"18:00 Gym rutina"_s};
    QTest::newRow("semanal not on Tuesday") << none << QList<Reminder>{semanal} << QDate(2025, 3, 4) << QStringList{};
    // Qt numbers Sunday as 7 in dayOfWeek, while dias uses 0, so the merge has to convert between
    // them. 9 March 2025 is a Sunday.
    QTest::newRow("semanal day 0 is Sunday") << none
                                             << QList<Reminder>{rutina(u"Misa"_s, u"semanal"_s, u"10:00"_s, 0, u"0"_s)}
                                             << QDate(2025, 3, 9) << QStringList{u"10:00 Misa rutina"_s};
    // An empty list of days means no day at all; it must not be read as every day.
    QTest::newRow("semanal with empty dias: never") << none
                                                    << QList<Reminder>{rutina(u"Nunca"_s, u"semanal"_s, u"10:00"_s, 0, u""_s)}
                                                    << wed << QStringList{};
    // None of the three entries is a weekday from 0 to 6: one is too large, one is not a number
    // and one is negative. They are dropped without an error, which leaves the routine with no
    // day.
    QTest::newRow("semanal with invalid dias: never") << none
                                                      << QList<Reminder>{rutina(u"Nunca"_s, u"semanal"_s, u"10:00"_s, 0, u"7,x,-1"_s)}
                                                      << wed << QStringList{};
    // atS does not act as a start date for a daily routine: it is set for 1 June, and the routine
    // already shows on 5 March.
    QTest::newRow("diaria before its at_s") << none
                                            << QList<Reminder>{rutina(u"Agua"_s, u"diaria"_s, u"08:00"_s, secs(2025, 6, 1, 8, 0))}
                                            << wed << QStringList{u"08:00 Agua rutina"_s};
    // The blanks around each time are trimmed before parsing. The day's items are then sorted, so
    // 07:00 comes first although 14:00 is written first.
    QTest::newRow("two times, blanks around") << none
                                              << QList<Reminder>{rutina(u"Pastilla"_s, u"diaria"_s, u" 14:00 , 07:00"_s, 0)}
                                              << wed << QStringList{u"07:00 Pastilla rutina"_s, u"14:00 Pastilla rutina"_s};
    // Neither 25:00 nor the word is a time, so the routine keeps a single occurrence at the local
    // time of day of atS, 06:45. The date of atS, 1 January, plays no part.
    QTest::newRow("invalid times: the time of at_s") << none
                                                     << QList<Reminder>{rutina(u"Perro"_s, u"diaria"_s, u"25:00,hola"_s, secs(2025, 1, 1, 6, 45))}
                                                     << wed << QStringList{u"06:45 Perro rutina"_s};
    // The tipo "suceso" gives an evento whether or not it is all-day, as this row and the next one
    // show. For other types, the all-day flag decides between tarea and recordatorio.
    QTest::newRow("suceso all-day") << none
                                    << QList<Reminder>{suelto(u"Cumple"_s, secs(2025, 3, 5, 0, 0), 0, u"suceso"_s, true)}
                                    << wed << QStringList{u"00:00 Cumple evento todo"_s};
    QTest::newRow("suceso timed") << none
                                  << QList<Reminder>{suelto(u"Cita"_s, secs(2025, 3, 5, 15, 0), 0, u"suceso"_s, false)}
                                  << wed << QStringList{u"15:00 Cita evento"_s};
    QTest::newRow("recordatorio all-day is a tarea") << none
                                                     << QList<Reminder>{suelto(u"Pagar"_s, secs(2025, 3, 5, 0, 0), 0, u"recordatorio"_s, true)}
                                                     << wed << QStringList{u"00:00 Pagar tarea todo"_s};
    // "alarma" has no kind of its own: without the all-day flag it falls in with the timed
    // reminders.
    QTest::newRow("alarma timed is a recordatorio") << none
                                                    << QList<Reminder>{suelto(u"Sonar"_s, secs(2025, 3, 5, 6, 0), 0, u"alarma"_s)}
                                                    << wed << QStringList{u"06:00 Sonar recordatorio"_s};
    // The three come from different sources, and the sort mixes them by start alone: 06:00
    // routine, 09:00 one-off, 16:00 calendar event.
    QTest::newRow("sorted by start") << QList<CalendarEvent>{evento(u"Tarde"_s, local(2025, 3, 5, 16, 0))}
                                     << QList<Reminder>{suelto(u"Mañana"_s, secs(2025, 3, 5, 9, 0)),
                                                        rutina(u"Temprano"_s, u"diaria"_s, u"06:00"_s, 0)}
                                     << wed
                                     << QStringList{u"06:00 Temprano rutina"_s, u"09:00 Mañana recordatorio"_s,
                                                    u"16:00 Tarde calendario"_s};
    // The routine comes first in the list; at 09:00 the one-off reminder still goes first.
    QTest::newRow("routine listed before a one-off at the same time")
        << none
        << QList<Reminder>{rutina(u"Rutina"_s, u"diaria"_s, u"07:00,09:00"_s, 0), suelto(u"Mañana"_s, secs(2025, 3, 6, 9, 0))}
        << QDate(2025, 3, 6) << QStringList{u"07:00 Rutina rutina"_s, u"09:00 Mañana recordatorio"_s, u"09:00 Rutina rutina"_s};
}

// Compares printed lines rather than items, so a failure shows the hour, title and kind that
// differ. Order counts, because the lists are compared position by position.
void TestPlanner::merge()
{
    QFETCH(QList<CalendarEvent>, events);
    QFETCH(QList<Reminder>, reminders);
    QFETCH(QDate, day);
    QFETCH(QStringList, expected);
    QCOMPARE(resumen(PlannerItems::itemsDelDia(day, events, reminders)), expected);
}

// Covers what resumen leaves out: the end, label, colour and icon of an item of each kind.
void TestPlanner::itemLook()
{
    const QDate wed(2025, 3, 5);
    // Event without an end and one whose end is not after its start: 30 minutes.
    const auto items = PlannerItems::itemsDelDia(
        wed,
        {evento(u"A"_s, local(2025, 3, 5, 9, 0)), evento(u"B"_s, local(2025, 3, 5, 10, 0), local(2025, 3, 5, 10, 0), CalSource::local)},
        {suelto(u"R"_s, secs(2025, 3, 5, 11, 0), 0, u"recordatorio"_s, false, u"no-such"_s),
         suelto(u"S"_s, secs(2025, 3, 5, 12, 0), 0, u"suceso"_s, false, u"medicina"_s),
         suelto(u"T"_s, secs(2025, 3, 5, 13, 0), 0, u"recordatorio"_s, true),
         rutina(u"U"_s, u"diaria"_s, u"14:00"_s, 0, {}, u"unknown"_s)});
    // The starts run hourly from 09:00 to 14:00, so the indexes 0 to 5 stand for A, B, R, S, T and
    // U. T is all-day but keeps its 13:00 start, which is why it sits at index 4 and not first.
    // The size is checked before any index is used.
    QCOMPARE(items.size(), 6);
    QCOMPARE(items[0].fin, local(2025, 3, 5, 9, 30));
    QCOMPARE(items[0].etiqueta, u"Google"_s);
    // A QRgb is written alpha first, so the leading FF means fully opaque.
    QCOMPARE(items[0].color, QRgb(0xFFF28B82));
    QCOMPARE(items[0].icono, u"event"_s);
    // B's end equals its start, 10:00, and counts as no end: 10:00 plus 30 minutes.
    QCOMPARE(items[1].fin, local(2025, 3, 5, 10, 30));
    // A local calendar event looks like a timed reminder.
    QCOMPARE(items[1].etiqueta, u"Tavik"_s);
    QCOMPARE(items[1].color, QRgb(0xFFC6A15B));
    QCOMPARE(items[2].color, items[1].color);
    QCOMPARE(items[2].etiqueta, u"Recordatorio"_s);
    QCOMPARE(items[2].icono, u"notifications_active"_s);
    // A reminder has no end of its own, so the merge gives it 1800 seconds, the same half hour as
    // an event without an end.
    QCOMPARE(items[2].fin, items[2].inicio.addSecs(1800));
    QCOMPARE(items[3].etiqueta, u"Evento"_s);
    QCOMPARE(items[3].color, QRgb(0xFF5B9BF0));
    // The icon of an evento or a routine comes from its category, while a timed reminder and a
    // tarea have fixed icons. That is why R's category "no-such" has no effect on the icon checked
    // above.
    QCOMPARE(items[3].icono, RemCat::de(u"medicina"_s).icon);
    QCOMPARE(items[4].etiqueta, u"Tarea"_s);
    QCOMPARE(items[4].icono, u"check_box"_s);
    QCOMPARE(items[4].color, QRgb(0xFF9B7FE8));
    QCOMPARE(items[5].etiqueta, u"Rutina"_s);
    QCOMPARE(items[5].color, QRgb(0xFF3DB87A));
    // An unknown category takes the "general" row's icon.
    QCOMPARE(items[5].icono, RemCat::de(u"general"_s).icon);
    QCOMPARE(items[5].fin, local(2025, 3, 5, 14, 30));
    // The sources that the fixture does not use are asked for directly.
    QCOMPARE(PlannerItems::etiquetaDe(CalSource::apple), u"Apple"_s);
    // The one colour here that is partly transparent: white with alpha B8, 184 of 255, or about 72
    // percent.
    QCOMPARE(PlannerItems::colorDe(CalSource::apple), QRgb(0xB8FFFFFF));
    QCOMPARE(PlannerItems::etiquetaDe(CalSource::phone), u"Teléfono"_s);
    QCOMPARE(PlannerItems::colorDe(CalSource::outlook), QRgb(0xFF0078D4));
}

void TestPlanner::equalStartsOrder()
{
    // Routine, one-off, event in the lists; at 09:00 they come out event, one-off, routine.
    const auto items = PlannerItems::itemsDelDia(QDate(2025, 3, 5), {evento(u"E"_s, local(2025, 3, 5, 9, 0))},
                                                 {rutina(u"R"_s, u"diaria"_s, u"09:00"_s, 0),
                                                  suelto(u"S"_s, secs(2025, 3, 5, 9, 0), 0, u"suceso"_s),
                                                  suelto(u"O"_s, secs(2025, 3, 5, 9, 0))});
    // S and O are both one-off reminders at 09:00, so neither kind nor time separates them and
    // they keep their order in the list. The parentheses stop the macro from taking the commas
    // inside the braces as separate arguments.
    QCOMPARE(resumen(items), (QStringList{u"09:00 E calendario"_s, u"09:00 S evento"_s, u"09:00 O recordatorio"_s,
                                          u"09:00 R rutina"_s}));
}

// The merge keeps what it worked out for the last lists between calls: a change of zone, or of
// the lists (even to lists of the same length), gives each day's items again in local time.
void TestPlanner::itemsFollowZoneAndLists()
{
    const QDate wed(2025, 3, 5);
    const QDate thu(2025, 3, 6);
    // 23:30 in Bogotá on the 5th is 04:30 UTC on the 6th: 05:30 in Madrid.
    const QList<CalendarEvent> events{evento(u"Cena"_s, QDateTime(thu, QTime(4, 30), Qt::UTC))};
    // The two reminders react differently to a change of zone. Llamar is an instant: 22:00 in
    // Bogotá is 03:00 UTC on the 6th, so 04:00 in Madrid. Agua is a time of day and stays at 08:00
    // wherever it is read.
    const QList<Reminder> reminders{suelto(u"Llamar"_s, secs(2025, 3, 5, 22, 0)),
                                    rutina(u"Agua"_s, u"diaria"_s, u"08:00"_s, 0)};
    // Besides checking Bogotá's hours, this first call makes the merge work out these lists in
    // Bogotá, so that there is something old to discard when the zone changes.
    QCOMPARE(resumen(PlannerItems::itemsDelDia(wed, events, reminders)),
             (QStringList{u"08:00 Agua rutina"_s, u"22:00 Llamar recordatorio"_s, u"23:30 Cena calendario"_s}));

    // The lists passed next are the very same ones; only the zone differs. A result kept by the
    // lists alone would still give Bogotá's hours.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    // The Madrid results are stored first and compared after bogota(). A failing QCOMPARE leaves
    // the function at once, which would otherwise leave the later tests in Madrid. They are turned
    // into text here because the hours have to be printed in Madrid time.
    const QStringList enMadrid5 = resumen(PlannerItems::itemsDelDia(wed, events, reminders));
    const QStringList enMadrid6 = resumen(PlannerItems::itemsDelDia(thu, events, reminders));
    // The routine's 08:00 is the latest of the three starts on the 6th, so last() picks it. It is
    // kept as seconds, which mean the same after the zone is put back.
    const qint64 agua = PlannerItems::itemsDelDia(thu, events, reminders).last().inicio.toSecsSinceEpoch();
    bogota();
    // Both the call and the dinner now fall on the 6th, which leaves only the daily routine on the
    // 5th.
    QCOMPARE(enMadrid5, QStringList{u"08:00 Agua rutina"_s});
    QCOMPARE(enMadrid6, (QStringList{u"04:00 Llamar recordatorio"_s, u"05:30 Cena calendario"_s, u"08:00 Agua rutina"_s}));
    // The routine's 08:00 is Madrid's 08:00 (07:00 UTC), not Bogotá's.
    QCOMPARE(agua, QDateTime(thu, QTime(7, 0), Qt::UTC).toSecsSinceEpoch());

    // Back in Bogotá, the same length of list with another next time.
    QList<Reminder> moved = reminders;
    // Writing to the copy detaches it and leaves the first list as it was. The length is still
    // two, so the merge has to notice the changed content: Llamar must leave the 5th and appear on
    // the 6th at 09:00.
    moved[0].nextS = secs(2025, 3, 6, 9, 0);
    QCOMPARE(resumen(PlannerItems::itemsDelDia(wed, events, moved)),
             (QStringList{u"08:00 Agua rutina"_s, u"23:30 Cena calendario"_s}));
    QCOMPARE(resumen(PlannerItems::itemsDelDia(thu, events, moved)),
             (QStringList{u"08:00 Agua rutina"_s, u"09:00 Llamar recordatorio"_s}));
}

void TestPlanner::mover_data()
{
    QTest::addColumn<Vista>("vista");
    // With the agenda open, the step is one day whatever the vista says; the last two rows combine
    // it with the month and the week.
    QTest::addColumn<bool>("enAgenda");
    QTest::addColumn<QDate>("fecha");
    QTest::addColumn<int>("n");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("day forward") << Vista::dia << false << QDate(2025, 3, 5) << 1 << QDate(2025, 3, 6);
    QTest::newRow("day back over a month") << Vista::dia << false << QDate(2025, 3, 1) << -1 << QDate(2025, 2, 28);
    // A week step is seven dates and keeps the weekday: Wednesday the 5th goes to Wednesday the
    // 12th.
    QTest::newRow("week forward") << Vista::semana << false << QDate(2025, 3, 5) << 1 << QDate(2025, 3, 12);
    QTest::newRow("week back") << Vista::semana << false << QDate(2025, 3, 5) << -1 << QDate(2025, 2, 26);
    // A month step lands on the first of the target month and not on the same day number. From 31
    // January it gives 1 February, so the missing 31 February never matters.
    QTest::newRow("month from 31 January") << Vista::mes << false << QDate(2025, 1, 31) << 1 << QDate(2025, 2, 1);
    QTest::newRow("month back from January") << Vista::mes << false << QDate(2025, 1, 15) << -1 << QDate(2024, 12, 1);
    // The year has to change along with the month, here forwards and in the row above backwards.
    QTest::newRow("month forward from December") << Vista::mes << false << QDate(2024, 12, 20) << 1 << QDate(2025, 1, 1);
    QTest::newRow("agenda tab: one day, month period") << Vista::mes << true << QDate(2025, 3, 5) << 1 << QDate(2025, 3, 6);
    QTest::newRow("agenda tab: one day, week period") << Vista::semana << true << QDate(2025, 3, 5) << -1 << QDate(2025, 3, 4);
}

void TestPlanner::mover()
{
    QFETCH(Vista, vista);
    QFETCH(bool, enAgenda);
    QFETCH(QDate, fecha);
    QFETCH(int, n);
    QFETCH(QDate, expected);
    PlannerState s;
    s.vista = vista;
    s.enAgenda = enAgenda;
    s.fecha = fecha;
    // The new date is the return value, and that is what the test compares.
    QCOMPARE(PlannerPeriods::mover(s, n), expected);
}

void TestPlanner::titulo_data()
{
    QTest::addColumn<Vista>("vista");
    QTest::addColumn<QDate>("fecha");
    QTest::addColumn<QString>("expected");
    QTest::newRow("day") << Vista::dia << QDate(2025, 3, 3) << u"Lun, 3 de mar"_s;
    QTest::newRow("day, Thursday") << Vista::dia << QDate(2025, 4, 10) << u"Jue, 10 de abr"_s;
    QTest::newRow("day, Wednesday") << Vista::dia << QDate(2025, 3, 5) << u"Mié, 5 de mar"_s;
    QTest::newRow("day, Saturday") << Vista::dia << QDate(2025, 3, 8) << u"Sáb, 8 de mar"_s;
    // The week runs from Monday to Sunday around the given date: Wednesday the 5th gives the 3rd
    // to the 9th. Within one month, the month is written once, at the end.
    QTest::newRow("week in one month") << Vista::semana << QDate(2025, 3, 5) << u"3 – 9 de mar"_s;
    // 1 May 2025 is a Thursday, so its week starts on Monday 28 April. Each end then carries its
    // own month, and the "de" is dropped.
    QTest::newRow("week over two months") << Vista::semana << QDate(2025, 5, 1) << u"28 abr – 4 may"_s;
    // No year is written, even when the two ends lie in different years: 29 December 2025 to 4
    // January 2026.
    QTest::newRow("week over two years") << Vista::semana << QDate(2026, 1, 1) << u"29 dic – 4 ene"_s;
    // A Sunday closes its week and does not open the next one, so 4 May gives the same title as 1
    // May.
    QTest::newRow("week from its Sunday") << Vista::semana << QDate(2025, 5, 4) << u"28 abr – 4 may"_s;
    // The day number has no effect on a month's title: the 17th and the 1st both give the month
    // and the year.
    QTest::newRow("month") << Vista::mes << QDate(2025, 3, 17) << u"Marzo 2025"_s;
    QTest::newRow("month, September") << Vista::mes << QDate(2025, 9, 1) << u"Septiembre 2025"_s;
}

void TestPlanner::titulo()
{
    QFETCH(Vista, vista);
    QFETCH(QDate, fecha);
    QFETCH(QString, expected);
    QCOMPARE(PlannerPeriods::titulo(vista, fecha), expected);
}

void TestPlanner::diasVisibles()
{
    QCOMPARE(PlannerPeriods::diasVisibles(Vista::dia, QDate(2025, 3, 5)), QList<QDate>{QDate(2025, 3, 5)});
    // Starting from a Sunday shows that the week reaches back to the Monday six days earlier, the
    // 3rd, and not forward.
    const auto week = PlannerPeriods::diasVisibles(Vista::semana, QDate(2025, 3, 9));  // a Sunday
    QCOMPARE(week.size(), 7);
    QCOMPARE(week.first(), QDate(2025, 3, 3));
    QCOMPARE(week.last(), QDate(2025, 3, 9));
    // The month gives its own days alone, 29 in the leap year 2024, without the neighbouring days
    // that fill the 42 cells of PlannerLayout::celdas.
    const auto feb = PlannerPeriods::diasVisibles(Vista::mes, QDate(2024, 2, 10));
    QCOMPARE(feb.size(), 29);
    QCOMPARE(feb.first(), QDate(2024, 2, 1));
    QCOMPARE(feb.last(), QDate(2024, 2, 29));
    // Empty text must come back empty, with no attempt to read a first letter. In the next case
    // only the first letter changes, and the accent stays.
    QCOMPARE(PlannerPeriods::cap(QString()), QString());
    QCOMPARE(PlannerPeriods::cap(u"mié"_s), u"Mié"_s);
}

void TestPlanner::irAlPedido_data()
{
    QTest::addColumn<std::optional<QDateTime>>("fecha");
    QTest::addColumn<QString>("vista");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<Vista>("expectedVista");
    QTest::addColumn<QDate>("expectedFecha");
    // The request carries a time, 18:30, but the state keeps a plain date, so only 10 April is
    // expected.
    const auto april = std::optional<QDateTime>(local(2025, 4, 10, 18, 30));
    QTest::newRow("mes") << april << u"mes"_s << true << Vista::mes << QDate(2025, 4, 10);
    QTest::newRow("semana") << april << u"semana"_s << true << Vista::semana << QDate(2025, 4, 10);
    QTest::newRow("empty view: the day") << april << u""_s << true << Vista::dia << QDate(2025, 4, 10);
    // The view name is matched exactly. With a capital letter it is an unknown name, and that
    // opens the day.
    QTest::newRow("other view: the day") << april << u"Mes"_s << true << Vista::dia << QDate(2025, 4, 10);
    // Without a date the request is refused as a whole: the valid "mes" is ignored too, and the
    // expected values are the ones that irAlPedido() puts in the state.
    QTest::newRow("no date: unchanged") << std::optional<QDateTime>() << u"mes"_s << false << Vista::semana
                                        << QDate(2025, 3, 5);
}

void TestPlanner::irAlPedido()
{
    QFETCH(std::optional<QDateTime>, fecha);
    QFETCH(QString, vista);
    QFETCH(bool, applied);
    QFETCH(Vista, expectedVista);
    QFETCH(QDate, expectedFecha);
    // The starting date and the open agenda both differ from what an accepted request leaves, so a
    // request that changed nothing could not pass as applied.
    PlannerState s;
    s.vista = Vista::semana;
    s.fecha = QDate(2025, 3, 5);
    s.enAgenda = true;
    QCOMPARE(PlannerPeriods::irAlPedido(s, fecha, vista), applied);
    QCOMPARE(s.vista, expectedVista);
    QCOMPARE(s.fecha, expectedFecha);
    // An accepted request also closes the agenda, so that the requested period shows; a refused
    // one leaves it open.
    QCOMPARE(s.enAgenda, !applied);
}

void TestPlanner::pasaFiltro()
{
    // Sets the kind and nothing else, since the filter is expected to decide by kind alone.
    auto of = [](PTipo t) {
        PItem i;
        i.tipo = t;
        return i;
    };
    const QList<PTipo> all{PTipo::calendario, PTipo::evento, PTipo::recordatorio, PTipo::tarea, PTipo::rutina};
    const QList<QPair<QString, QList<PTipo>>> table{
        {u"todos"_s, all},
        {u"evento"_s, {PTipo::calendario, PTipo::evento}},
        {u"recordatorio"_s, {PTipo::recordatorio}},
        {u"tarea"_s, {PTipo::tarea}},
        {u"rutina"_s, {PTipo::rutina}},
        {u"otro"_s, all},
    };
    // Tries every filter with every kind, 6 by 5, so wrongly passing a kind fails just as wrongly
    // dropping one does. The message names the filter at fault.
    for (const auto &[filtro, passing] : table)
        for (PTipo t : all)
            QVERIFY2(PlannerPeriods::pasaFiltro(filtro, of(t)) == passing.contains(t), qPrintable(filtro));
}

// The issue's fixture: routine "diaria" 07:00 and 09:00, one-off "Mañana" at 09:00 on 6 March;
// now 5 March 10:00.
void TestPlanner::agendaGathering_data()
{
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<bool>("verCompletados");
    QTest::addColumn<QStringList>("ocultos");
    // The total number of entries. The next column holds only the start of the list, so long
    // results need not be written out.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("first");
    // Today's two routine times have ended: the routine filter lists the other 13 days, 26 rows.
    QTest::newRow("rutina") << u"rutina"_s << false << QStringList{} << 26
                            << QStringList{u"07:00 Rutina rutina"_s, u"09:00 Rutina rutina"_s};
    // Two times a day over 14 days give 28. The row above has two fewer, because both of today's
    // times are over by 10:00.
    QTest::newRow("rutina with ended ones") << u"rutina"_s << true << QStringList{} << 28
                                            << QStringList{u"07:00 Rutina rutina"_s, u"09:00 Rutina rutina"_s};
    // Other filters: routines on the first day only (ended there), the one-off, the event.
    QTest::newRow("todos") << u"todos"_s << false << QStringList{} << 3
                           << QStringList{u"10:00 Ahora calendario"_s, u"09:00 Mañana recordatorio"_s,
                                          u"00:00 Viaje calendario todo"_s};
    // The three entries of the row above, plus today's three ended ones: the routine at 07:00 and
    // 09:00, and Antes at 08:00. The routine is not repeated on the later days under this filter.
    QTest::newRow("todos with ended ones") << u"todos"_s << true << QStringList{} << 6
                                           << QStringList{u"07:00 Rutina rutina"_s, u"08:00 Antes calendario"_s,
                                                          u"09:00 Rutina rutina"_s};
    QTest::newRow("evento") << u"evento"_s << false << QStringList{} << 2
                            << QStringList{u"10:00 Ahora calendario"_s, u"00:00 Viaje calendario todo"_s};
    // "Tavik" hides the reminders and the local calendar's events alike.
    QTest::newRow("Tavik hidden") << u"todos"_s << false << QStringList{u"Tavik"_s} << 1
                                  << QStringList{u"00:00 Viaje calendario todo"_s};
    QTest::newRow("Google hidden") << u"todos"_s << false << QStringList{u"Google"_s} << 2
                                   << QStringList{u"10:00 Ahora calendario"_s, u"09:00 Mañana recordatorio"_s};
}

void TestPlanner::agendaGathering()
{
    QFETCH(QString, filtro);
    QFETCH(bool, verCompletados);
    QFETCH(QStringList, ocultos);
    QFETCH(int, rows);
    QFETCH(QStringList, first);
    // This instant divides ended from current. The 09:00 routine ends at 09:30 and Antes at 09:59,
    // so both are over, while Ahora starts exactly now and stays.
    const QDateTime now = local(2025, 3, 5, 10, 0);
    const QList<CalendarEvent> events{
        evento(u"Antes"_s, local(2025, 3, 5, 8, 0), local(2025, 3, 5, 9, 59)),                // ended
        evento(u"Ahora"_s, local(2025, 3, 5, 10, 0), local(2025, 3, 5, 10, 30), CalSource::local),  // "Tavik"
        evento(u"Viaje"_s, local(2025, 3, 9), local(2025, 3, 10), CalSource::google, true),
    };
    const QList<Reminder> reminders{rutina(u"Rutina"_s, u"diaria"_s, u"07:00,09:00"_s, 0),
                                    suelto(u"Mañana"_s, secs(2025, 3, 6, 9, 0))};
    PlannerState s;
    // The 14 days are counted from this date, so they run from 5 to 18 March.
    s.fecha = now.date();
    s.filtro = filtro;
    s.verCompletados = verCompletados;
    s.ocultos = QSet<QString>(ocultos.begin(), ocultos.end());
    // The agenda does not call the merge itself: it gets a function from a date to that day's
    // items. The lists therefore have to outlive the agenda call, since the lambda holds
    // references to them.
    const auto itemsDe = [&](const QDate &d) { return PlannerItems::itemsDelDia(d, events, reminders); };
    // The events are passed next to the function because the list of calendars is drawn from all
    // of them, not just from those that fall within the days gathered.
    const AgendaDatos a = PlannerPeriods::agenda(s, now, events, itemsDe);
    QCOMPARE(a.lista.size(), rows);
    // Only as many entries as the row lists are compared; the count above covers the rest.
    QCOMPARE(resumen(a.lista.mid(0, first.size())), first);
}

void TestPlanner::agendaCountsAndCalendars()
{
    const QDateTime now = local(2025, 3, 5, 10, 0);
    const QList<CalendarEvent> events{
        evento(u"Lejano"_s, local(2026, 1, 1, 9, 0), std::nullopt, CalSource::outlook),  // outside the 14 days
        evento(u"Ahora"_s, local(2025, 3, 5, 11, 0), std::nullopt, CalSource::local),
        evento(u"G"_s, local(2025, 3, 6, 11, 0), std::nullopt, CalSource::google),
    };
    // The routine's 12:00 has not ended at 10:00, so it appears today. It would recur on each of
    // the 14 days, but counts once because only the first day's routines are taken under this
    // filter.
    const QList<Reminder> reminders{rutina(u"Rutina"_s, u"diaria"_s, u"12:00"_s, 0),
                                    suelto(u"S"_s, secs(2025, 3, 7, 9, 0), 0, u"suceso"_s),
                                    suelto(u"T"_s, secs(2025, 3, 8, 9, 0), 0, u"recordatorio"_s, true)};
    PlannerState s;
    s.fecha = now.date();
    // The narrow filter proves that the counts ignore it: one entry is listed, while the counts
    // still cover all five.
    s.filtro = u"tarea"_s;
    const auto itemsDe = [&](const QDate &d) { return PlannerItems::itemsDelDia(d, events, reminders); };
    const AgendaDatos a = PlannerPeriods::agenda(s, now, events, itemsDe);
    // Counted before the kind filter; routines on the first day only.
    const QList<QPair<QString, int>> counts{{u"todos"_s, 5}, {u"evento"_s, 3}, {u"recordatorio"_s, 0},
                                            {u"tarea"_s, 1}, {u"rutina"_s, 1}};
    QCOMPARE(a.conteos, counts);
    QCOMPARE(a.lista.size(), 1);
    // Every event's calendar in order of first appearance, whatever its date; "Tavik" already there.
    const QList<QPair<QString, QRgb>> calendars{{u"Outlook"_s, 0xFF0078D4}, {u"Tavik"_s, 0xFFC6A15B}, {u"Google"_s, 0xFFF28B82}};
    QCOMPARE(a.calendarios, calendars);
    // No events and no items on any day: "Tavik" must still be offered as a calendar, since the
    // reminders go under that name too.
    const AgendaDatos empty = PlannerPeriods::agenda(s, now, {}, [](const QDate &) { return QList<PItem>(); });
    QCOMPARE(empty.calendarios, (QList<QPair<QString, QRgb>>{{u"Tavik"_s, 0xFFC6A15B}}));
}

void TestPlanner::leyendaAndFiguras()
{
    // The legend has all five entries even for an empty day. Its order puts Tareas before
    // Recordatorios, unlike the word list in resumen, so an index here is not the number of a
    // PTipo.
    const QList<LeyendaEntrada> zero{{u"Calendario"_s, 0xFFF28B82, 0},
                                     {u"Eventos"_s, 0xFF5B9BF0, 0},
                                     {u"Tareas"_s, 0xFF9B7FE8, 0},
                                     {u"Recordatorios"_s, 0xFFC6A15B, 0},
                                     {u"Rutinas"_s, 0xFF3DB87A, 0}};
    QCOMPARE(PlannerPeriods::leyenda({}), zero);
    // A and S have a next time, B has none and is placed by its atS, R has two times on the day,
    // and the last is disabled and gives no item.
    const QList<Reminder> reminders{
        suelto(u"A"_s, secs(2025, 3, 5, 9, 0), secs(2025, 3, 5, 9, 0)),
        suelto(u"B"_s, secs(2025, 3, 5, 9, 0), 0),  // no next time: not pending
        suelto(u"S"_s, secs(2025, 3, 5, 15, 0), secs(2025, 3, 5, 15, 0), u"suceso"_s),
        rutina(u"R"_s, u"diaria"_s, u"07:00,08:00"_s, 0),
        [] {
            Reminder r = rutina(u"Off"_s, u"diaria"_s, u"07:00"_s, 0);
            r.enabled = false;
            return r;
        }(),
    };
    // Six items in all: E, A, B, S and the routine twice.
    const QList<PItem> today = PlannerItems::itemsDelDia(QDate(2025, 3, 5), {evento(u"E"_s, local(2025, 3, 5, 9, 0))}, reminders);
    const auto legend = PlannerPeriods::leyenda(today);
    // In legend order: E under Calendario, S under Eventos, nothing under Tareas, A and B under
    // Recordatorios, and the routine's two times under Rutinas. The counts add up to the six
    // items.
    QCOMPARE(legend[0].cuenta, 1);
    QCOMPARE(legend[1].cuenta, 1);
    QCOMPARE(legend[2].cuenta, 0);
    QCOMPARE(legend[3].cuenta, 2);
    QCOMPARE(legend[4].cuenta, 2);
    // The legend works from the day's items alone, while the figures also need the reminders
    // themselves: whether a reminder has a next time cannot be told from its item, as B shows.
    QCOMPARE(PlannerPeriods::figuras(today, reminders), (PlannerFiguras{2, 2, 1}));
}

void TestPlanner::recosVigentes()
{
    const QDateTime now = local(2025, 3, 5, 10, 0);
    // The limit in whole seconds. An entry is current only while its "vence_s" lies after now, so
    // a value equal to this one has already passed.
    const qint64 s = now.toSecsSinceEpoch();
    // The entries differ in shape on purpose: a missing field, a fraction, text in place of a
    // number, and a value that is not an object at all. Each bad one has to be skipped without an
    // exception that would lose the rest.
    const QList<Json> recos{
        Json{{"id", "a"}, {"vence_s", s + 60}},
        Json{{"id", "b"}},                          // no "vence_s": never shown
        Json{{"id", "c"}, {"vence_s", s}},          // due now: passed
        Json{{"id", "d"}, {"vence_s", double(s) + 0.9}},  // truncated to now
        Json{{"id", "e"}, {"vence_s", "mañana"}},   // not a number
        Json{{"id", "f"}, {"vence_s", s + 1}},
        Json("texto"),
    };
    const auto current = PlannerPeriods::recosVigentes(recos, now);
    // Only the entries due 60 seconds and 1 second ahead are left of the seven, and they keep the
    // order of the input.
    QCOMPARE(current.size(), 2);
    QCOMPARE(current[0]["id"].get<std::string>(), std::string("a"));
    QCOMPARE(current[1]["id"].get<std::string>(), std::string("f"));
    // Half a second before the due second it is still current.
    QCOMPARE(PlannerPeriods::recosVigentes({Json{{"vence_s", s}}}, now.addMSecs(-500)).size(), 1);
}

void TestPlanner::bloques_data()
{
    QTest::addColumn<QList<PItem>>("items");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QList<int>>("lanes");
    QTest::addColumn<QList<QRectF>>("rects");
    // Sets the two times and nothing else, because lanes and rectangles depend only on them and on
    // the width.
    auto item = [](const QDateTime &a, const QDateTime &b) {
        PItem i;
        i.inicio = a;
        i.fin = b;
        return i;
    };
    // An hour is 56 px high. 09:00 gives 9 × 56 + 1 = 505, and one hour less 2 px gives 54. Two
    // lanes share 400 px, 200 each, less 4 px of margin: 196. The third item starts just as the
    // first ends, so it may take lane 0 again.
    QTest::newRow("three overlapping, 400 px")
        << QList<PItem>{item(local(2025, 3, 5, 9, 0), local(2025, 3, 5, 10, 0)),
                        item(local(2025, 3, 5, 9, 30), local(2025, 3, 5, 10, 30)),
                        item(local(2025, 3, 5, 10, 0), local(2025, 3, 5, 11, 0))}
        << qreal(400) << QList<int>{0, 1, 0}
        << QList<QRectF>{QRectF(2, 505, 196, 54), QRectF(202, 533, 196, 54), QRectF(2, 561, 196, 54)};
    // 08:15 is 8.25 hours, so the top is 8.25 × 56 + 1 = 463. Half an hour is 28 px, less 2: 26.
    QTest::newRow("single item: whole width less 4")
        << QList<PItem>{item(local(2025, 3, 5, 8, 15), local(2025, 3, 5, 8, 45))} << qreal(300) << QList<int>{0}
        << QList<QRectF>{QRectF(2, 8.25 * 56 + 1, 296, 26)};
    // The end, 00:30 on the next day, is earlier by the clock than the start, so it gives no
    // usable height and the minimum applies. The block is not cut at midnight, which would have
    // made it 26 px high.
    QTest::newRow("over midnight: 22 px at its start")
        << QList<PItem>{item(local(2025, 3, 5, 23, 30), local(2025, 3, 6, 0, 30))} << qreal(100) << QList<int>{0}
        << QList<QRectF>{QRectF(2, 23.5 * 56 + 1, 96, 22)};
    // Ten minutes would be a little over 9 px before the gap is taken off, so the minimum of 22
    // replaces it.
    QTest::newRow("short item: at least 22 px")
        << QList<PItem>{item(local(2025, 3, 5, 7, 0), local(2025, 3, 5, 7, 10))} << qreal(100) << QList<int>{0}
        << QList<QRectF>{QRectF(2, 7 * 56 + 1, 96, 22)};
    // Lanes compare full date-times: yesterday's late end does not hold today's lane.
    QTest::newRow("three lanes")
        << QList<PItem>{item(local(2025, 3, 5, 9, 0), local(2025, 3, 5, 12, 0)),
                        item(local(2025, 3, 5, 9, 0), local(2025, 3, 5, 10, 0)),
                        item(local(2025, 3, 5, 9, 30), local(2025, 3, 5, 10, 0)),
                        item(local(2025, 3, 5, 10, 0), local(2025, 3, 5, 10, 30))}
        << qreal(300) << QList<int>{0, 1, 2, 1}
        << QList<QRectF>{QRectF(2, 505, 96, 166), QRectF(102, 505, 96, 54), QRectF(202, 533, 96, 26),
                         QRectF(102, 561, 96, 26)};
}

// In the three-lane row, lanes 1 and 2 are both free again at 10:00, and the last item takes the
// lower one. All the items share the width by the largest number of lanes, 300 / 3 = 100 less 4,
// even where fewer overlap.
void TestPlanner::bloques()
{
    QFETCH(QList<PItem>, items);
    QFETCH(qreal, width);
    QFETCH(QList<int>, lanes);
    QFETCH(QList<QRectF>, rects);
    const auto out = PlannerLayout::bloques(items, width);
    // Also guards the loop: if the lengths differ the test stops here, before an index could run
    // past the shorter list.
    QCOMPARE(out.size(), lanes.size());
    for (int i = 0; i < out.size(); ++i) {
        QCOMPARE(out[i].carril, lanes[i]);
        QCOMPARE(out[i].rect, rects[i]);
    }
}

void TestPlanner::scrollInicial_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("scroll");
    // The scroll is the top of the hour before the current one, kept between 07:00 and 20:00, at
    // 56 px an hour. 03:00 is raised to 7 × 56 = 392.
    QTest::newRow("03:00 → 07:00") << QTime(3, 0) << 392;
    QTest::newRow("14:30 → 13:00") << QTime(14, 30) << 728;
    // The hour before would be 22:00; the upper limit brings it down to 20 × 56 = 1120.
    QTest::newRow("23:00 → 20:00") << QTime(23, 0) << 1120;
    // Only the whole hour counts: 08:59 is taken as 8, less one is 7. Rounding to 09:00 would have
    // given 448.
    QTest::newRow("08:59 → 07:00") << QTime(8, 59) << 392;
    QTest::newRow("10:00 → 09:00") << QTime(10, 0) << 504;
}

void TestPlanner::scrollInicial()
{
    QFETCH(QTime, now);
    QFETCH(int, scroll);
    QCOMPARE(PlannerLayout::scrollInicial(QDateTime(QDate(2025, 3, 5), now)), scroll);
}

void TestPlanner::monthGrid_data()
{
    QTest::addColumn<QDate>("fecha");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // 1 March 2025 is a Saturday, so the grid opens on Monday 24 February. Its 42 cells end 41
    // days later, on 6 April.
    QTest::newRow("March 2025") << QDate(2025, 3, 17) << QDate(2025, 2, 24) << QDate(2025, 4, 6);
    // No leading row is added when the month already starts on a Monday: the first cell is the 1st
    // itself.
    QTest::newRow("1st on a Monday") << QDate(2025, 9, 30) << QDate(2025, 9, 1) << QDate(2025, 10, 12);
    // The longest lead: six days of May come before Sunday 1 June.
    QTest::newRow("1st on a Sunday") << QDate(2025, 6, 1) << QDate(2025, 5, 26) << QDate(2025, 7, 6);
    // The month fills exactly four rows, but the grid keeps its six, so the last two are all
    // March.
    QTest::newRow("February of 28 days from a Monday") << QDate(2027, 2, 14) << QDate(2027, 2, 1) << QDate(2027, 3, 14);
}

void TestPlanner::monthGrid()
{
    QFETCH(QDate, fecha);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QCOMPARE(PlannerLayout::primeraCelda(fecha), first);
    const auto cells = PlannerLayout::celdas(fecha);
    // Six weeks of seven days, whatever the month, so the grid's height does not change from month
    // to month.
    QCOMPARE(cells.size(), 42);
    QCOMPARE(cells.first(), first);
    QCOMPARE(cells.last(), last);
    // Neighbouring cells must be one date apart, which rules out a repeated or skipped day that
    // the two ends alone would not show.
    for (int i = 1; i < cells.size(); ++i)
        QCOMPARE(cells[i - 1].daysTo(cells[i]), 1);
}

void TestPlanner::ajuste_data()
{
    QTest::addColumn<qreal>("h");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("filas");
    QTest::addColumn<QString>("mas");
    // When not everything fits, the "+N más" line takes the place of a row. Four items fit in 90
    // px, as the next row shows, so six items give three rows and a line for the other three.
    QTest::newRow("90 px, six items") << qreal(90) << 6 << 3 << u"+3 más"_s;
    QTest::newRow("90 px, four items") << qreal(90) << 4 << 4 << QString();
    QTest::newRow("90 px, none") << qreal(90) << 0 << 0 << QString();
    // The lower limit: at 36 px there is no room for a row, so even a single item goes into the
    // "+1 más" line. One pixel more is enough to show it.
    QTest::newRow("36 px, one item") << qreal(36) << 1 << 0 << u"+1 más"_s;
    QTest::newRow("37 px, one item") << qreal(37) << 1 << 1 << QString();
    QTest::newRow("36 px, none") << qreal(36) << 0 << 0 << QString();
    QTest::newRow("tall cell: at most six") << qreal(400) << 6 << 6 << QString();
    // The limit of six rows holds however tall the cell is. Nine items exceed it, so one row goes
    // to the line: five shown and four counted.
    QTest::newRow("tall cell, nine items") << qreal(400) << 9 << 5 << u"+4 más"_s;
}

void TestPlanner::ajuste()
{
    QFETCH(qreal, h);
    QFETCH(int, items);
    QFETCH(int, filas);
    QFETCH(QString, mas);
    const PlannerAjuste a = PlannerLayout::ajuste(h, items);
    QCOMPARE(a.filas, filas);
    QCOMPARE(a.resto, items - filas);
    // The text is asked for only when something is left over; otherwise the row expects none.
    QCOMPARE(a.resto > 0 ? PlannerLayout::masTexto(a.resto) : QString(), mas);
}

// Madrid: 30 March 2025 lasted 23 hours, 26 October 25. Day steps land on calendar dates.
void TestPlanner::madridDaySteps_data()
{
    QTest::addColumn<Vista>("vista");
    QTest::addColumn<bool>("enAgenda");
    QTest::addColumn<QDate>("fecha");
    QTest::addColumn<int>("n");
    QTest::addColumn<QDate>("expected");
    // Going back 24 hours from midnight on the 31st would pass over the whole 23-hour day and land
    // at 23:00 on the 29th.
    QTest::newRow("back from 31 March") << Vista::dia << false << QDate(2025, 3, 31) << -1 << QDate(2025, 3, 30);
    // The opposite trap: 24 hours after midnight on the 25-hour day is 23:00 of that same day, so
    // the date would not move.
    QTest::newRow("forward from 26 October") << Vista::dia << false << QDate(2025, 10, 26) << 1 << QDate(2025, 10, 27);
    QTest::newRow("forward from 30 March") << Vista::dia << false << QDate(2025, 3, 30) << 1 << QDate(2025, 3, 31);
    QTest::newRow("agenda back from 27 October") << Vista::dia << true << QDate(2025, 10, 27) << -1 << QDate(2025, 10, 26);
    // Seven times 24 hours back from midnight on 2 April would give 25 March at 23:00, one date
    // too early.
    QTest::newRow("week back over the change") << Vista::semana << false << QDate(2025, 4, 2) << -1 << QDate(2025, 3, 26);
}

void TestPlanner::madridDaySteps()
{
    // Set anew for every row, because each run ends by going back to Bogotá.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QFETCH(Vista, vista);
    QFETCH(bool, enAgenda);
    QFETCH(QDate, fecha);
    QFETCH(int, n);
    QFETCH(QDate, expected);
    PlannerState s;
    s.vista = vista;
    s.enAgenda = enAgenda;
    s.fecha = fecha;
    QCOMPARE(PlannerPeriods::mover(s, n), expected);
    // The week of 31 March starts on Monday 31 March; that of 30 March on the 24th.
    QCOMPARE(PlannerPeriods::lunes(QDate(2025, 3, 30)), QDate(2025, 3, 24));
    // 29 October is a Wednesday, and its week opens on the Monday right after the clock change;
    // the Sunday of the change is the last day of the week before.
    QCOMPARE(PlannerPeriods::diasVisibles(Vista::semana, QDate(2025, 10, 29)).first(), QDate(2025, 10, 27));
    QCOMPARE(PlannerPeriods::diasVisibles(Vista::semana, QDate(2025, 10, 26)).last(), QDate(2025, 10, 26));
    // A routine at 02:30 on the day the clocks skip it: shown at 03:30, still on that date.
    const auto items = PlannerItems::itemsDelDia(QDate(2025, 3, 30), {}, {rutina(u"R"_s, u"diaria"_s, u"02:30"_s, 0)});
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].inicio.date(), QDate(2025, 3, 30));
    QCOMPARE(items[0].inicio.time(), QTime(3, 30));
    // The month grid of October 2025 counts dates over the 25-hour day.
    const auto cells = PlannerLayout::celdas(QDate(2025, 10, 1));
    // The grid of October 2025 opens on Monday 29 September, so the 26th is 27 dates later.
    // Stepping by 24 hours would repeat that date in the next cell.
    QCOMPARE(cells[27], QDate(2025, 10, 26));
    QCOMPARE(cells[28], QDate(2025, 10, 27));
    bogota();
}

// Madrid, 30 March 2025: the clocks skip 02:00-03:00, so a routine at 02:30 shows at 03:30, on
// the instant of a routine set for 03:30 and after one at 03:00. The day still goes by instant,
// and at equal instants one-off reminders first, then the routines in list order.
void TestPlanner::madridGapOrder_data()
{
    QTest::addColumn<QDate>("dia");
    QTest::addColumn<QList<Reminder>>("reminders");
    QTest::addColumn<QStringList>("expected");
    const QDate salto30(2025, 3, 30);
    // Every routine here has valid times in horas, so this value is never used to place one.
    const qint64 at = 0;
    const Reminder salto = rutina(u"Saltada"_s, u"diaria"_s, u"02:30"_s, at);
    const Reminder tres = rutina(u"Tres"_s, u"diaria"_s, u"03:00"_s, at);
    const Reminder tresYMedia = rutina(u"TresYMedia"_s, u"diaria"_s, u"03:30"_s, at);
    const Reminder dos = rutina(u"Dos"_s, u"diaria"_s, u"02:30,03:30"_s, at);
    // 02:30 and 03:30 both fall on 01:30 UTC that day, so the list order alone decides between
    // them. The next row turns the list around, and the two change places.
    QTest::newRow("skipped time listed first") << salto30 << QList<Reminder>{salto, tres, tresYMedia}
                                               << QStringList{u"03:00 Tres rutina"_s, u"03:30 Saltada rutina"_s,
                                                              u"03:30 TresYMedia rutina"_s};
    QTest::newRow("skipped time listed last") << salto30 << QList<Reminder>{tresYMedia, tres, salto}
                                              << QStringList{u"03:00 Tres rutina"_s, u"03:30 TresYMedia rutina"_s,
                                                             u"03:30 Saltada rutina"_s};
    // The two times meet on one instant but stay two items; they are not merged into one.
    QTest::newRow("one routine, both times on one instant") << salto30 << QList<Reminder>{dos, tres}
                                                            << QStringList{u"03:00 Tres rutina"_s, u"03:30 Dos rutina"_s,
                                                                           u"03:30 Dos rutina"_s};
    // The instant is written in UTC because this table is built while the zone is still Bogotá,
    // where the local helper would give another moment. 01:30 UTC is 03:30 in Madrid, two hours
    // ahead once the clocks have changed.
    QTest::newRow("a one-off at that instant goes first")
        << salto30 << QList<Reminder>{tresYMedia, salto, suelto(u"Suelto"_s, QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::UTC).toSecsSinceEpoch())}
        << QStringList{u"03:30 Suelto recordatorio"_s, u"03:30 TresYMedia rutina"_s, u"03:30 Saltada rutina"_s};
    // On the 29th 02:30 exists, so the three instants differ and the order of the list has no
    // effect.
    QTest::newRow("the day before: by time of day") << QDate(2025, 3, 29) << QList<Reminder>{tresYMedia, salto, tres}
                                                    << QStringList{u"02:30 Saltada rutina"_s, u"03:00 Tres rutina"_s,
                                                                   u"03:30 TresYMedia rutina"_s};
}

void TestPlanner::madridGapOrder()
{
    QFETCH(QDate, dia);
    QFETCH(QList<Reminder>, reminders);
    QFETCH(QStringList, expected);
    qputenv("TZ", "Europe/Madrid");
    tzset();
    // Turned into text while the zone is Madrid, since the hours are printed in local time.
    const QStringList got = resumen(PlannerItems::itemsDelDia(dia, {}, reminders));
    // Builds the index directly and asks it for the same day, so both ways to a day's items have
    // to give the same order.
    const QStringList fromIndex = resumen(PlannerIndice({}, reminders).itemsDelDia(dia));
    // Comes before the comparisons, because a failing QCOMPARE returns at once and would leave
    // Madrid set for whatever runs next.
    bogota();
    QCOMPARE(got, expected);
    QCOMPARE(fromIndex, expected);
}

// Starts a QCoreApplication, so the tests run without a display. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPlanner)
#include "test_planner.moc"
