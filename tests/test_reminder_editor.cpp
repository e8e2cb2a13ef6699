// The reminder editor in Bogotá's time zone on Wednesday 5 March 2025 at 10:00, robot "D9B4":
// the fields and the request they build (a table of taps and what "Guardar" then does), the
// sheet over the fake service (exact bodies, the two notices, a refused save keeping the
// inputs, the busy button, dismissal, opening late at night, the planner's "Crear"), and the
// time picker as the editor uses it. Also renders each mode for review.

#include "app_context.h"
#include "screens/planner/planner_month.h"
#include "screens/planner/planner_time_line.h"
#include "screens/planner/planner_view.h"
#include "screens/planner/reminder_dia_dot.h"
#include "screens/planner/reminder_editor.h"
#include "screens/planner/reminder_editor_chip.h"
#include "screens/planner/reminder_pick_row.h"
#include "services/controller/tavik_controller.h"
#include "theme/material_icon.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/bottom_sheet.h"
#include "widgets/date_picker.h"
#include "widgets/gold_button.h"
#include "widgets/notice.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"
#include "widgets/time_picker.h"
#include "screens/planner/planner_screen.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"
#include "tests/support/planner_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace tavik;
using namespace tavik::rem_edit;
using tavik::testing::CannedAnswer;
using tavik::testing::PlannerFixture;
using tavik::testing::PlannerRig;

namespace {

// The robot the controller is paired with; it appears as "device" in the request bodies below.
const QString kDevice = u"D9B4"_s;
const QString kPasado = u"Esa fecha y hora ya pasaron. Elige una futura."_s;
const QString kNoGuardo = u"No se pudo guardar. ¿Tavik conectado al server?"_s;
// A local time, so the instant it stands for depends on the time zone of the process.
// initTestCase() checks that zone, and that this equals the fixture's own "now".
const QDateTime kAhora(QDate(2025, 3, 5), QTime(10, 0));

// Seconds since the epoch for a local time. With Bogotá at UTC-5, 5 March 2025 11:00 is 16:00 UTC
// and gives 1741190400.
qint64 at(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toSecsSinceEpoch();
}

// Looks a template up by its label. An unknown label aborts the whole run, since it can only be a
// mistake in the test itself.
const Molde &molde(const QString &etiqueta)
{
    for (const Molde &m : moldes())
        if (m.etiqueta == etiqueta)
            return m;
    qFatal("no template");
}

QTime hhmm(const QString &t)
{
    return QTime::fromString(t, u"HH:mm"_s);
}

// Plays one tap of a table row on the fields: "titulo=…", "modo=unaVez|rutina|evento",
// "molde=…", "cat=…", "hora+=HH:mm", "hora-=HH:mm", "todos", "escoger", "dia=N",
// "fecha=YYYY-MM-DD", "hora=HH:mm", "aviso=…".
void jugar(Borrador &b, const QString &paso)
{
    const qsizetype igual = paso.indexOf(u'=');
    const QString que = paso.left(igual < 0 ? paso.size() : igual);
    const QString valor = igual < 0 ? QString() : paso.mid(igual + 1);
    if (que == u"titulo")
        b.setTitulo(valor);
    else if (que == u"modo")
        b.elegirModo(valor == u"rutina" ? Modo::rutina : valor == u"evento" ? Modo::evento : Modo::unaVez);
    else if (que == u"molde")
        b.aplicarMolde(molde(valor));
    else if (que == u"cat")
        b.elegirCat(valor);
    else if (que == u"hora+")
        b.agregarHora(hhmm(valor));
    else if (que == u"hora-")
        b.quitarHora(hhmm(valor));
    else if (que == u"todos")
        b.setTodosLosDias(true);
    else if (que == u"escoger")
        b.setTodosLosDias(false);
    else if (que == u"dia")
        b.alternarDia(valor.toInt());
    else if (que == u"fecha")
        b.ponerFecha(QDate::fromString(valor, Qt::ISODate));
    else if (que == u"hora")
        b.ponerHora(hhmm(valor));
    else if (que == u"aviso")
        b.setAviso(valor);
    else
        qFatal("unknown step");
}

// Pictures go below the build folder when the variable names one, otherwise below the system's
// temporary folder. mkpath() creates missing parents and also succeeds when the folder is already
// there.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(u"gallery/reminder_editor"_s);
    QDir().mkpath(dir);
    return dir;
}

void save(QWidget *w, const QString &name)
{
    QCoreApplication::processEvents();
    // The second pass handles what the first one left posted, such as a new layout, before the
    // picture is taken.
    QCoreApplication::processEvents();
    const QString path = QDir(galleryDir()).filePath(name + u".png"_s);
    QVERIFY2(w->grab().toImage().save(path, "PNG"), qPrintable(path));
}

}  // namespace

// The first group of tests works on Borrador alone, the plain fields behind the sheet, with no
// window. The second opens the real sheet over a fake service and drives it by clicks and keys.
// Both end at the same request: the fields give a Peticion, and the sheet shows it as the exact
// JSON body that was posted.
class TestReminderEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init() { m_planner.init(); }
    void cleanup() { m_planner.cleanup(); }

    // The fields.
    void tables();
    void inicial_data();
    void inicial();
    void peticion_data();
    void peticion();

    // The sheet.
    void medicinaPostsExactBody();
    void hoursThroughTimePicker();
    void weeklyDaysAndNoDay();
    void eventoThroughPickers();
    void pastTimeShowsNotice();
    void refusedSaveKeepsInputs();
    void busyWhileSavingThenDismissed();
    void dismissAnswersFalse();
    void opensLateAtNight();
    void leadFieldStartsFromController();
    void guardarFollowsTitle();
    void modesShowTheirSections();
    void tabFollowsTheSheet();
    void plannerCrearOpensEditor();

    void gallery();

private:
    // What one test needs to keep alive. The editor pointer does not own the sheet and must not be
    // used once the sheet has closed. The answers list stays empty until the editor reports, then
    // holds true for saved and false for dismissed.
    struct Setup : PlannerRig {
        EditorSheet *editor = nullptr;
        QList<bool> answers;
    };
    // A window over a controller paired with "D9B4" whose service takes reminders; the editor
    // open in it unless `abrir` is false.
    std::unique_ptr<Setup> open(QSize size = QSize(900, 1000), bool abrir = true);
    static EditorSheet *editorOf(QWidget *window);

    // Shared by all tests and set up again around each one, so a clock moved by one test does not
    // reach the next.
    PlannerFixture m_planner;
};

void TestReminderEditor::initTestCase()
{
    m_planner.initTestCase();
    // The expected at_s values hold only in this zone, so a wrong one fails here, before it can
    // confuse the request tests.
    QCOMPARE(kAhora.offsetFromUtc(), -5 * 3600);  // Bogotá
    QCOMPARE(kAhora, PlannerFixture::ahora());
    // A minute is far longer than a test takes, so a notice is still there when its text is read.
    Notice::setDefaultDurationMs(60000);
}

std::unique_ptr<TestReminderEditor::Setup> TestReminderEditor::open(QSize size, bool abrir)
{
    auto s = std::make_unique<Setup>();
    // On failure the setup comes back without an editor, which is why the tests check s->f and
    // s->editor before anything else.
    if (!PlannerFixture::open(*s, kDevice, size))
        return s;
    // The defaults let a save succeed: the POST is accepted, and the list that the controller then
    // fetches again is empty. Tests that need a refusal replace the first answer.
    s->f->service.setJson("POST", u"/reminders"_s, {{"ok", true}});
    s->f->service.setJson("GET", u"/reminders"_s, {{"reminders", Json::array()}});
    s->window->show();
    // Typing and focus checks need an active window. If the system does not give one, the run goes
    // on with a warning.
    s->window->activateWindow();
    if (!QTest::qWaitForWindowActive(s->window.get()))
        qWarning("window not active");
    if (abrir) {
        // The callback outlives this function, while `s` is moved out to the caller. The raw
        // pointer stays right, because moving a unique_ptr does not move the object it points to.
        Setup *raw = s.get();
        abrirEditorRecordatorio(*s->context, s->window.get(), [raw](bool g) { raw->answers << g; });
        s->editor = editorOf(s->window.get());
    }
    return s;
}

// Gives null when no sheet is open and also when the open sheet holds something other than the
// editor.
EditorSheet *TestReminderEditor::editorOf(QWidget *window)
{
    BottomSheet *sheet = BottomSheet::current(window);
    return sheet ? qobject_cast<EditorSheet *>(sheet->content()) : nullptr;
}

// ---- The fields --------------------------------------------------------------------------------

void TestReminderEditor::tables()
{
    QStringList etiquetas, ayudas, tipos;
    for (const ModoInfo &m : modos()) {
        etiquetas << m.etiqueta;
        ayudas << m.ayuda;
        tipos << m.tipo;
        QVERIFY2(hasIcon(m.icono), qPrintable(m.icono));
    }
    QCOMPARE(etiquetas, (QStringList{u"Una vez"_s, u"Rutina"_s, u"Evento"_s}));
    // These are the words sent as "tipo" in the request, so a change here changes what the service
    // receives.
    QCOMPARE(tipos, (QStringList{u"recordatorio"_s, u"alarma"_s, u"suceso"_s}));
    QCOMPARE(ayudas, (QStringList{u"Suena una vez, a la hora exacta."_s,
                                  u"Se repite: despertarse, la medicina, el gimnasio."_s,
                                  u"Algo con fecha; Tavik avisa ANTES."_s}));
    QStringList m;
    for (const Molde &x : moldes())
        m << x.etiqueta + u'|' + x.titulo + u'|' + x.cat;
    // The order counts as well: other tests take moldes()[1] for Medicina.
    QCOMPARE(m, (QStringList{u"Despertar|Despertar|despertar"_s, u"Medicina|Tomar la medicina|medicina"_s,
                             u"Comida|Almorzar|comida"_s, u"Ejercicio|Ejercicio|ejercicio"_s}));
    QCOMPARE(colorCat(u"medicina"_s), QColor::fromRgba(0xFF4FC3F7));
    // A category that is not in the table gets a fallback colour and not an invalid one.
    QCOMPARE(colorCat(u"no-existe"_s), QColor::fromRgba(0xFFC6A15B));
    for (const QString &icon : {u"edit_note"_s, u"notifications_outlined"_s, u"calendar_today"_s, u"schedule"_s,
                                u"add"_s, u"check"_s, u"close"_s, u"event_repeat"_s, u"checklist"_s})
        QVERIFY2(hasIcon(icon), qPrintable(icon));
}

// The start is the next full hour, never the current one: 10:00 and 10:59 both give 11:00. From
// 23:00 on that hour belongs to the next day, so the date has to move with it.
void TestReminderEditor::inicial_data()
{
    QTest::addColumn<QDateTime>("ahora");
    QTest::addColumn<QDate>("fecha");
    QTest::addColumn<QTime>("hora");
    QTest::addColumn<QString>("fechaTexto");
    QTest::newRow("10:00: the next full hour") << kAhora << QDate(2025, 3, 5) << QTime(11, 0) << u"5/3/2025"_s;
    QTest::newRow("10:59") << QDateTime(QDate(2025, 3, 5), QTime(10, 59)) << QDate(2025, 3, 5) << QTime(11, 0)
                           << u"5/3/2025"_s;
    QTest::newRow("23:30: tomorrow at midnight") << QDateTime(QDate(2025, 3, 5), QTime(23, 30)) << QDate(2025, 3, 6)
                                                 << QTime(0, 0) << u"6/3/2025"_s;
    QTest::newRow("23:00") << QDateTime(QDate(2025, 3, 5), QTime(23, 0)) << QDate(2025, 3, 6) << QTime(0, 0)
                           << u"6/3/2025"_s;
    // The step past midnight carries over into the month and the year too.
    QTest::newRow("new year's eve") << QDateTime(QDate(2025, 12, 31), QTime(23, 10)) << QDate(2026, 1, 1)
                                    << QTime(0, 0) << u"1/1/2026"_s;
}

void TestReminderEditor::inicial()
{
    QFETCH(QDateTime, ahora);
    QFETCH(QDate, fecha);
    QFETCH(QTime, hora);
    QFETCH(QString, fechaTexto);
    // 25 is the lead in minutes. A value other than the controller's usual 10 shows that it is
    // taken from here.
    const Borrador b(ahora, 25);
    QCOMPARE(b.modo(), Modo::unaVez);
    QCOMPARE(b.cat(), u"general"_s);
    QCOMPARE(b.fecha(), fecha);
    QCOMPARE(b.hora(), hora);
    QCOMPARE(b.fechaTexto(), fechaTexto);
    QCOMPARE(b.horaTexto(), TimePicker::text(hora));
    QCOMPARE(b.horasCsv(), u"07:00"_s);
    QVERIFY(b.dias().isEmpty());
    // A routine starts as "every day", with no single days chosen.
    QVERIFY(b.todosLosDias());
    QVERIFY(b.titulo().isEmpty());
    QCOMPARE(b.aviso(), u"25"_s);
    QVERIFY(!b.puedeGuardar());
    // The list starts with one hour, and the last hour cannot be removed.
    QVERIFY(!b.puedeQuitarHoras());
    // The range starts yesterday, so a past moment can be picked and is then refused on saving,
    // with a notice.
    QCOMPARE(Borrador::primerDia(ahora), ahora.date().addDays(-1));
    QCOMPARE(Borrador::ultimoDia(ahora), ahora.date().addDays(730));
}

// Each row plays its steps on fresh fields at 10:00 and names both the outcome and the request.
// For any outcome other than enviar there is no request, and the expected text is empty.
void TestReminderEditor::peticion_data()
{
    QTest::addColumn<QStringList>("pasos");
    QTest::addColumn<int>("paso");  // Paso
    // The request as "tipo|titulo|at_s|recurrencia|dias|leads|cat|horas" (with Paso::enviar).
    QTest::addColumn<QString>("peticion");

    // The enum values travel through the table as int, so the type needs no registration with Qt.
    const auto enviar = int(Paso::enviar);
    const auto nada = int(Paso::nada);
    const auto pasado = int(Paso::pasado);
    // The time a fresh draft starts with, 11:00 on the same day. Rows that leave date and time
    // alone expect it.
    const QString once = QString::number(at(2025, 3, 5, 11, 0));
    // A routine sends at_s as 0, since its hours and days say when it sounds. The template brings
    // its own three hours in place of the starting 07:00.
    QTest::newRow("template Medicina")
        << QStringList{u"molde=Medicina"_s} << enviar
        << u"alarma|Tomar la medicina|0|diaria|||medicina|08:00,14:00,20:00"_s;
    // A template fills in the title only where none was typed; category and hours come from it all
    // the same.
    QTest::newRow("template keeps a typed title")
        << QStringList{u"titulo=Pastilla azul"_s, u"molde=Medicina"_s} << enviar
        << u"alarma|Pastilla azul|0|diaria|||medicina|08:00,14:00,20:00"_s;
    // Applying a template goes back to every day, so the day chosen before it is not sent.
    QTest::newRow("template over chosen days: every day again")
        << QStringList{u"modo=rutina"_s, u"escoger"_s, u"dia=1"_s, u"molde=Comida"_s} << enviar
        << u"alarma|Almorzar|0|diaria|||comida|12:30"_s;
    // 07:00 is there from the start; the list stays sorted whatever the order of adding.
    QTest::newRow("20:00 then 06:30 added")
        << QStringList{u"titulo=Gimnasio"_s, u"modo=rutina"_s, u"hora+=20:00"_s, u"hora+=06:30"_s} << enviar
        << u"alarma|Gimnasio|0|diaria|||general|06:30,07:00,20:00"_s;
    // Adding an hour twice leaves it there once.
    QTest::newRow("an hour already listed")
        << QStringList{u"titulo=x"_s, u"modo=rutina"_s, u"hora+=07:00"_s} << enviar
        << u"alarma|x|0|diaria|||general|07:00"_s;
    QTest::newRow("an hour removed")
        << QStringList{u"molde=Medicina"_s, u"hora-=14:00"_s} << enviar
        << u"alarma|Tomar la medicina|0|diaria|||medicina|08:00,20:00"_s;
    // Removing the only hour is ignored, so a routine always has at least one hour to send.
    QTest::newRow("the last hour stays")
        << QStringList{u"titulo=x"_s, u"modo=rutina"_s, u"hora-=07:00"_s} << enviar
        << u"alarma|x|0|diaria|||general|07:00"_s;
    // Days count from Sunday as 0, so 0, 2 and 6 are Domingo, Martes and Sábado. Choosing days
    // turns "diaria" into "semanal".
    QTest::newRow("Escoger D, M, S")
        << QStringList{u"titulo=x"_s, u"modo=rutina"_s, u"escoger"_s, u"dia=0"_s, u"dia=2"_s, u"dia=6"_s} << enviar
        << u"alarma|x|0|semanal|0,2,6||general|07:00"_s;
    // The taps 6, 4, 0, 2 and 4 again leave 0, 2 and 6: the second tap on 4 takes it out, and the
    // rest are sent in the order of the week and not of the taps.
    QTest::newRow("days in order, a second tap removes")
        << QStringList{u"titulo=x"_s, u"modo=rutina"_s, u"escoger"_s, u"dia=6"_s, u"dia=4"_s, u"dia=0"_s,
                       u"dia=2"_s, u"dia=4"_s}
        << enviar << u"alarma|x|0|semanal|0,2,6||general|07:00"_s;
    // "semanal" without any day would never sound, so saving does nothing until a day is chosen.
    QTest::newRow("Escoger without a day: nothing")
        << QStringList{u"titulo=x"_s, u"modo=rutina"_s, u"escoger"_s} << nada << QString();
    QTest::newRow("Escoger, a day removed again: nothing")
        << QStringList{u"titulo=x"_s, u"modo=rutina"_s, u"escoger"_s, u"dia=3"_s, u"dia=3"_s} << nada << QString();
    QTest::newRow("Todos los días after choosing days")
        << QStringList{u"titulo=x"_s, u"modo=rutina"_s, u"escoger"_s, u"dia=1"_s, u"todos"_s} << enviar
        << u"alarma|x|0|diaria|||general|07:00"_s;
    // The date belongs to the other two modes. A past one that was set earlier does not stop a
    // routine.
    QTest::newRow("a routine ignores a past date")
        << QStringList{u"titulo=x"_s, u"fecha=2025-03-01"_s, u"modo=rutina"_s} << enviar
        << u"alarma|x|0|diaria|||general|07:00"_s;
    QTest::newRow("no title: nothing") << QStringList{} << nada << QString();
    QTest::newRow("a title of spaces: nothing") << QStringList{u"titulo=   "_s} << nada << QString();
    QTest::newRow("one time at the next hour, title trimmed")
        << QStringList{u"titulo=  Llamar a mamá "_s} << enviar
        << u"recordatorio|Llamar a mamá|"_s + once + u"||||general|"_s;
    // 1741366800 is 7 March 2025 12:00 in Bogotá, 17:00 UTC. The lead loses the spaces around it.
    QTest::newRow("Evento 7 March 12:00, lead \" 30 \"")
        << QStringList{u"titulo=Cita"_s, u"modo=evento"_s, u"fecha=2025-03-07"_s, u"hora=12:00"_s, u"aviso= 30 "_s}
        << enviar << u"suceso|Cita|1741366800|||30|general|"_s;
    // A lead of 30 minutes puts the warning at 09:35, already past, but only the event's own time
    // is checked, and 10:05 is still ahead.
    QTest::newRow("event five minutes ahead with a lead of 30")
        << QStringList{u"titulo=Ya"_s, u"modo=evento"_s, u"hora=10:05"_s, u"fecha=2025-03-05"_s, u"aviso=30"_s}
        << enviar << u"suceso|Ya|"_s + QString::number(at(2025, 3, 5, 10, 5)) + u"|||30|general|"_s;
    // The lead is trimmed but not checked for being a number.
    QTest::newRow("the lead is sent as typed")
        << QStringList{u"titulo=x"_s, u"modo=evento"_s, u"aviso= media hora"_s} << enviar
        << u"suceso|x|"_s + once + u"|||media hora|general|"_s;
    QTest::newRow("only events send the lead")
        << QStringList{u"titulo=x"_s, u"aviso=30"_s} << enviar << u"recordatorio|x|"_s + once + u"||||general|"_s;
    // The limit is strict: a time equal to now is sent, and one minute earlier in the next row is
    // refused.
    QTest::newRow("now is not past")
        << QStringList{u"titulo=x"_s, u"fecha=2025-03-05"_s, u"hora=10:00"_s} << enviar
        << u"recordatorio|x|"_s + QString::number(at(2025, 3, 5, 10, 0)) + u"||||general|"_s;
    QTest::newRow("a minute ago: the notice")
        << QStringList{u"titulo=x"_s, u"fecha=2025-03-05"_s, u"hora=09:59"_s} << pasado << QString();
    QTest::newRow("yesterday's event: the notice")
        << QStringList{u"titulo=x"_s, u"modo=evento"_s, u"fecha=2025-03-04"_s, u"hora=23:00"_s} << pasado
        << QString();
    // The title is looked at before the time, so a draft that fails on both counts gives no
    // notice.
    QTest::newRow("a past time without a title: nothing")
        << QStringList{u"hora=09:00"_s, u"fecha=2025-03-05"_s} << nada << QString();
    // A routine does not offer "examen", so the change of mode sets the category to "general".
    // Going back to "una vez" does not bring the old choice back.
    QTest::newRow("Examen to Rutina: General, and it stays")
        << QStringList{u"titulo=x"_s, u"cat=examen"_s, u"modo=rutina"_s, u"modo=unaVez"_s} << enviar
        << u"recordatorio|x|"_s + once + u"||||general|"_s;
    // Also shows the starting lead: 25 comes from the constructor and is sent because the mode is
    // an event.
    QTest::newRow("Examen kept for an event")
        << QStringList{u"titulo=x"_s, u"cat=examen"_s, u"modo=evento"_s} << enviar
        << u"suceso|x|"_s + once + u"|||25|examen|"_s;
    QTest::newRow("Medicina kept for a routine")
        << QStringList{u"titulo=x"_s, u"cat=medicina"_s, u"modo=rutina"_s} << enviar
        << u"alarma|x|0|diaria|||medicina|07:00"_s;
    // The event in between sends neither hours nor days, yet leaving and coming back to the
    // routine finds both as they were.
    QTest::newRow("hours and days survive a change of mode")
        << QStringList{u"titulo=x"_s, u"modo=rutina"_s, u"hora+=09:15"_s, u"escoger"_s, u"dia=5"_s,
                       u"modo=evento"_s, u"modo=rutina"_s}
        << enviar << u"alarma|x|0|semanal|5||general|07:00,09:15"_s;
}

void TestReminderEditor::peticion()
{
    QFETCH(QStringList, pasos);
    QFETCH(int, paso);
    QFETCH(QString, peticion);
    Borrador b(kAhora, 25);
    for (const QString &p : pasos)
        jugar(b, p);
    // The same "now" is used for building the draft and for saving it, so no row depends on how
    // long the test takes.
    const Resultado r = b.guardar(kAhora);
    QCOMPARE(int(r.paso), paso);
    QCOMPARE(r.peticion.has_value(), paso == int(Paso::enviar));
    if (!r.peticion)
        return;
    const Peticion &p = *r.peticion;
    // Joins the eight fields in the order of the table's column, so a mismatch shows the whole
    // request at once.
    const QString got = QStringList{p.tipo, p.titulo, QString::number(p.atS), p.opciones.recurrencia,
                                    p.opciones.dias, p.opciones.leads, p.opciones.cat, p.opciones.horas}
                            .join(u'|');
    QCOMPARE(got, peticion);
}

// ---- The sheet ---------------------------------------------------------------------------------

void TestReminderEditor::medicinaPostsExactBody()
{
    auto s = open();
    QVERIFY(s->f && s->editor);
    // The templates belong to routines and are hidden in the mode the sheet opens with.
    QVERIFY(!s->editor->seccionMoldes()->isVisible());
    s->editor->chipModo(Modo::rutina)->click();
    QVERIFY(s->editor->seccionMoldes()->isVisible());
    s->editor->chipMolde(u"Medicina"_s)->click();
    QCOMPARE(s->editor->campoTitulo()->text(), u"Tomar la medicina"_s);
    QVERIFY(s->editor->chipCategoria(u"medicina"_s)->seleccionado());
    QStringList horas;
    for (EditorChip *c : s->editor->chipsHora())
        horas << c->etiqueta();
    QCOMPARE(horas, (QStringList{u"08:00"_s, u"14:00"_s, u"20:00"_s}));
    QVERIFY(s->editor->botonGuardar()->isActive());
    s->editor->botonGuardar()->click();
    // The answer arrives only after the service has replied, so it is waited for; the requests are
    // counted after that.
    QTRY_COMPARE(s->answers, QList<bool>{true});
    const auto sent = s->f->requests("POST", u"/reminders"_s);
    QCOMPARE(sent.size(), 1);
    // Compared byte by byte, which fixes the order of the keys as well as their values.
    // "dia_completo" is not part of the table of requests above and is checked only in bodies like
    // this one.
    QCOMPARE(sent[0].body, QByteArray(R"({"device":"D9B4","tipo":"alarma","titulo":"Tomar la medicina","at_s":0,)"
                                      R"("recurrencia":"diaria","dias":"","leads":"","cat":"medicina",)"
                                      R"("horas":"08:00,14:00,20:00","dia_completo":false})"));
    // The controller fetched the list again before answering; the sheet is gone.
    QCOMPARE(s->f->requests("GET", u"/reminders"_s).size(), 1);
    QVERIFY(!BottomSheet::current(s->window.get()));
}

void TestReminderEditor::hoursThroughTimePicker()
{
    auto s = open();
    QVERIFY(s->f && s->editor);
    s->editor->chipModo(Modo::rutina)->click();
    QTest::keyClicks(s->editor->campoTitulo()->lineEdit(), u"Gimnasio"_s);
    // The only hour has no remove action.
    QCOMPARE(s->editor->chipsHora().size(), 1);
    QVERIFY(!s->editor->chipsHora()[0]->quitable());
    QCOMPARE(s->editor->chipsHora()[0]->accessibleName(), u"07:00"_s);

    // Adds an hour the way a user does. All four digits are sent to the hour field, which has the
    // focus when typing begins, and Return goes to whatever field has it afterwards. "0630" thus
    // stands for 06:30. A failed check inside leaves only this lambda.
    auto agregar = [&](const QString &digitos) {
        s->editor->chipAgregarHora()->click();
        TimePicker *picker = TimePicker::current(s->window.get());
        QVERIFY(picker);
        QCOMPARE(picker->selected(), QTime(8, 0));  // it opens at 08:00
        QTRY_COMPARE(QApplication::focusWidget(), picker->hourField());
        QTest::keyClicks(QApplication::focusWidget(), digitos);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!TimePicker::current(s->window.get()));
    };
    agregar(u"2000"_s);
    agregar(u"0630"_s);
    agregar(u"0700"_s);  // already listed
    QStringList horas;
    for (EditorChip *c : s->editor->chipsHora())
        horas << c->etiqueta();
    QCOMPARE(horas, (QStringList{u"06:30"_s, u"07:00"_s, u"20:00"_s}));
    // With three hours listed the first one can be removed again, and its accessible name now says
    // so.
    QVERIFY(s->editor->chipHora(u"07:00"_s)->quitable());
    QCOMPARE(s->editor->chipHora(u"07:00"_s)->accessibleName(), u"Quitar 07:00"_s);

    // Cancelling the picker adds nothing.
    s->editor->chipAgregarHora()->click();
    // Another time is selected before cancelling, so the test would notice if the selection alone
    // were enough to add it.
    TimePicker::current(s->window.get())->select(QTime(21, 0));
    TimePicker::current(s->window.get())->cancel();
    QCOMPARE(s->editor->borrador().horasCsv(), u"06:30,07:00,20:00"_s);

    s->editor->botonGuardar()->click();
    QTRY_COMPARE(s->answers, QList<bool>{true});
    QCOMPARE(s->f->requests("POST", u"/reminders"_s)[0].body,
             QByteArray(R"({"device":"D9B4","tipo":"alarma","titulo":"Gimnasio","at_s":0,"recurrencia":"diaria",)"
                        R"("dias":"","leads":"","cat":"general","horas":"06:30,07:00,20:00","dia_completo":false})"));
}

void TestReminderEditor::weeklyDaysAndNoDay()
{
    auto s = open();
    QVERIFY(s->f && s->editor);
    s->editor->chipModo(Modo::rutina)->click();
    QTest::keyClicks(s->editor->campoTitulo()->lineEdit(), u"Clase de yoga"_s);
    QVERIFY(s->editor->chipTodos()->seleccionado());
    QVERIFY(!s->editor->filaDias()->isVisible());
    s->editor->chipEscoger()->click();
    QVERIFY(s->editor->chipEscoger()->seleccionado());
    QVERIFY(!s->editor->chipTodos()->seleccionado());
    QVERIFY(s->editor->filaDias()->isVisible());
    QStringList letras, nombres;
    for (DiaDot *d : s->editor->diaDots()) {
        letras << d->text();
        nombres << d->accessibleName();
    }
    // The dots start on Sunday, and the place of each is the day number that is sent.
    QCOMPARE(letras, (QStringList{u"D"_s, u"L"_s, u"M"_s, u"X"_s, u"J"_s, u"V"_s, u"S"_s}));
    QCOMPARE(nombres.first(), u"Domingo"_s);

    // No day chosen: "Guardar" does nothing at all.
    s->editor->botonGuardar()->click();
    // The four checks cover each way a save could show itself: a running call, a busy button, a
    // notice and a request. The events are processed first, so that a request started by mistake
    // would be recorded.
    QVERIFY(!s->editor->guardando());
    QVERIFY(!s->editor->botonGuardar()->busy());
    QVERIFY(!Notice::current(s->window.get()));
    QCoreApplication::processEvents();
    QVERIFY(s->f->requests("POST", u"/reminders"_s).isEmpty());

    // The list is taken once and used for all the taps, so the dots must stay the same widgets
    // when a day changes.
    const auto dots = s->editor->diaDots();
    QTest::mouseClick(dots[0], Qt::LeftButton);
    QTest::mouseClick(dots[2], Qt::LeftButton);
    QTest::mouseClick(dots[6], Qt::LeftButton);
    QTest::mouseClick(dots[4], Qt::LeftButton);
    dots[4]->setFocus();
    QTest::keyClick(dots[4], Qt::Key_Space);  // off again, from the keyboard
    QVERIFY(dots[0]->isChecked() && dots[2]->isChecked() && dots[6]->isChecked());
    QVERIFY(!dots[4]->isChecked());
    s->editor->botonGuardar()->click();
    QTRY_COMPARE(s->answers, QList<bool>{true});
    // Friday 4... is absent: day 4 was switched on with the mouse and off with the space bar,
    // which leaves 0, 2 and 6.
    QCOMPARE(s->f->requests("POST", u"/reminders"_s)[0].body,
             QByteArray(R"({"device":"D9B4","tipo":"alarma","titulo":"Clase de yoga","at_s":0,)"
                        R"("recurrencia":"semanal","dias":"0,2,6","leads":"","cat":"general","horas":"07:00",)"
                        R"("dia_completo":false})"));
}

void TestReminderEditor::eventoThroughPickers()
{
    auto s = open();
    QVERIFY(s->f && s->editor);
    s->editor->chipModo(Modo::evento)->click();
    s->editor->campoTitulo()->lineEdit()->insert(u"Cita con el odontólogo"_s);
    QCOMPARE(s->editor->filaFecha()->texto(), u"5/3/2025"_s);

    s->editor->filaFecha()->click();
    DatePicker *fechas = DatePicker::current(s->window.get());
    QVERIFY(fechas);
    // The range follows the clock of the test: one day before 5 March 2025 and 730 days after it,
    // which is 5 March 2027.
    QCOMPARE(fechas->options().first, QDate(2025, 3, 4));
    QCOMPARE(fechas->options().last, QDate(2027, 3, 5));
    QCOMPARE(fechas->selected(), QDate(2025, 3, 5));
    fechas->select(QDate(2025, 3, 7));
    fechas->accept();
    QCOMPARE(s->editor->filaFecha()->texto(), u"7/3/2025"_s);
    QCOMPARE(s->editor->filaFecha()->accessibleName(), u"Fecha: 7/3/2025"_s);

    s->editor->filaHora()->click();
    TimePicker *horas = TimePicker::current(s->window.get());
    QVERIFY(horas);
    QCOMPARE(horas->selected(), QTime(11, 0));
    horas->select(QTime(12, 0));
    horas->accept();
    QCOMPARE(s->editor->filaHora()->texto(), TimePicker::text(QTime(12, 0)));

    QLineEdit *aviso = s->editor->campoAviso()->lineEdit();
    // 10 is the controller's value before the robot's own setting has been read.
    QCOMPARE(aviso->text(), u"10"_s);
    // The hint only suggests a number keyboard. It does not limit what can be typed, so the spaces
    // below do get into the field.
    QVERIFY(aviso->inputMethodHints().testFlag(Qt::ImhDigitsOnly));
    // Selected first so that typing replaces the 10 and does not add to it.
    aviso->selectAll();
    QTest::keyClicks(aviso, u" 30 "_s);
    s->editor->botonGuardar()->click();
    QTRY_COMPARE(s->answers, QList<bool>{true});
    QCOMPARE(s->f->requests("POST", u"/reminders"_s)[0].body,
             QByteArray(R"({"device":"D9B4","tipo":"suceso","titulo":"Cita con el odontólogo","at_s":1741366800,)"
                        R"("recurrencia":"","dias":"","leads":"30","cat":"general","horas":"","dia_completo":false})"));
}

void TestReminderEditor::pastTimeShowsNotice()
{
    auto s = open();
    QVERIFY(s->f && s->editor);
    QTest::keyClicks(s->editor->campoTitulo()->lineEdit(), u"Tarde"_s);
    s->editor->filaHora()->click();
    // 09:30 on the day that is already set, half an hour before the test's "now".
    TimePicker::current(s->window.get())->select(QTime(9, 30));
    TimePicker::current(s->window.get())->accept();
    s->editor->botonGuardar()->click();
    // The notice is there as soon as the click returns, because the draft is refused before any
    // request is made.
    Notice *n = Notice::current(s->window.get());
    QVERIFY(n);
    QCOMPARE(n->text(), kPasado);
    QCOMPARE(n->durationMs(), Notice::defaultDurationMs());
    QVERIFY(!s->editor->guardando());
    QCoreApplication::processEvents();
    QVERIFY(s->f->requests("POST", u"/reminders"_s).isEmpty());
    // The sheet stays open and has not answered, so the time can be put right and saved again.
    QVERIFY(BottomSheet::current(s->window.get()));
    QVERIFY(s->answers.isEmpty());
}

void TestReminderEditor::refusedSaveKeepsInputs()
{
    auto s = open();
    QVERIFY(s->f && s->editor);
    // A 500 stands for any refusal; the text in the answer is not what the user sees.
    s->f->service.setAnswer("POST", u"/reminders"_s, CannedAnswer::json({{"error", "boom"}}, 500));
    s->editor->chipModo(Modo::evento)->click();
    s->editor->elegirCat(u"cumpleanos"_s);
    s->editor->campoTitulo()->lineEdit()->insert(u"Cumpleaños de Ana"_s);
    s->editor->botonGuardar()->click();
    QVERIFY(s->editor->botonGuardar()->busy());
    QTRY_VERIFY(Notice::current(s->window.get()));
    QCOMPARE(Notice::current(s->window.get())->text(), kNoGuardo);
    QCOMPARE(s->f->requests("POST", u"/reminders"_s).size(), 1);
    // Still open, every input as it was, the button ready again.
    QVERIFY(BottomSheet::current(s->window.get()));
    QVERIFY(s->answers.isEmpty());
    QCOMPARE(s->editor->campoTitulo()->text(), u"Cumpleaños de Ana"_s);
    QCOMPARE(s->editor->borrador().modo(), Modo::evento);
    QCOMPARE(s->editor->borrador().cat(), u"cumpleanos"_s);
    QVERIFY(s->editor->chipCategoria(u"cumpleanos"_s)->seleccionado());
    QVERIFY(!s->editor->botonGuardar()->busy());
    QVERIFY(s->editor->botonGuardar()->isActive());
    // The list is fetched again only after a successful save, so a refusal leaves no GET behind.
    QVERIFY(s->f->requests("GET", u"/reminders"_s).isEmpty());

    // Trying again once the service takes it.
    s->f->service.setJson("POST", u"/reminders"_s, {{"ok", true}});
    s->editor->botonGuardar()->click();
    QTRY_COMPARE(s->answers, QList<bool>{true});
    const auto sent = s->f->requests("POST", u"/reminders"_s);
    QCOMPARE(sent.size(), 2);
    // The retry sends the same bytes, which proves that nothing in the draft was lost or changed
    // by the refusal.
    QCOMPARE(sent[1].body, sent[0].body);
}

void TestReminderEditor::busyWhileSavingThenDismissed()
{
    auto s = open();
    QVERIFY(s->f && s->editor);
    CannedAnswer tarde = CannedAnswer::json({{"error", "boom"}}, 500);
    // The refusal takes 150 ms, which leaves time to click again and to dismiss the sheet while
    // the call is still running.
    tarde.delayMs = 150;
    s->f->service.setAnswer("POST", u"/reminders"_s, tarde);
    QTest::keyClicks(s->editor->campoTitulo()->lineEdit(), u"Pagar el arriendo"_s);
    s->editor->botonGuardar()->click();
    QVERIFY(s->editor->guardando());
    QVERIFY(s->editor->botonGuardar()->busy());
    QVERIFY(!s->editor->botonGuardar()->isActive());
    s->editor->botonGuardar()->click();  // ignored while busy
    s->editor->guardar();                // so is a second save
    // This passes as soon as one request is seen. The count at the end of the test, after the call
    // has finished, would catch a second one.
    QTRY_COMPARE(s->f->requests("POST", u"/reminders"_s).size(), 1);
    // Dismissed while the call runs: false at once, no notice when the refusal arrives.
    QTest::keyClick(BottomSheet::current(s->window.get()), Qt::Key_Escape);
    QCOMPARE(s->answers, QList<bool>{false});
    // Waits for the refusal to arrive; without it the check for no notice would pass simply by
    // being too early.
    QTRY_COMPARE(s->f->finishedCount(u"/reminders"_s), 1);
    QCoreApplication::processEvents();
    QVERIFY(!Notice::current(s->window.get()));
    QCOMPARE(s->answers, QList<bool>{false});
    QCOMPARE(s->f->requests("POST", u"/reminders"_s).size(), 1);
}

void TestReminderEditor::dismissAnswersFalse()
{
    auto s = open();
    QVERIFY(s->f && s->editor);
    QTest::keyClicks(s->editor->campoTitulo()->lineEdit(), u"Algo"_s);
    BottomSheet *sheet = BottomSheet::current(s->window.get());
    QCOMPARE(sheet->options().maxWidth, 560);
    // A click on the scrim, outside the sheet.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    // The answer comes within the click itself, with no event loop in between, and the typed title
    // is dropped without a request.
    QCOMPARE(s->answers, QList<bool>{false});
    QVERIFY(!BottomSheet::current(s->window.get()));
    QCoreApplication::processEvents();
    QVERIFY(s->f->requests("POST", u"/reminders"_s).isEmpty());
}

void TestReminderEditor::opensLateAtNight()
{
    // The clock is set before open(), since the starting date and time are worked out when the
    // editor is made.
    m_planner.clock().set(QDateTime(QDate(2025, 3, 5), QTime(23, 30)));
    auto s = open();
    QVERIFY(s->f && s->editor);
    QCOMPARE(s->editor->filaFecha()->texto(), u"6/3/2025"_s);
    QCOMPARE(s->editor->filaHora()->texto(), TimePicker::text(QTime(0, 0)));
    // Date and hour have to move together: midnight with the old date would lie in the past and be
    // refused.
    QCOMPARE(s->editor->borrador().cuando(), QDateTime(QDate(2025, 3, 6), QTime(0, 0)));
}

void TestReminderEditor::leadFieldStartsFromController()
{
    // Before the robot's settings were read: the controller's 10.
    {
        auto s = open();
        QVERIFY(s->f && s->editor);
        QCOMPARE(s->editor->campoAviso()->text(), u"10"_s);
    }
    // Read as 0: the field opens with 0.
    auto s = open(QSize(900, 1000), false);
    QVERIFY(s->f);
    s->f->service.setJson("GET", u"/reminders/aviso"_s, {{"aviso_min", 0}});
    bool read = false;
    s->f->ctl().fetchAviso(nullptr, [&] { read = true; });
    QTRY_VERIFY(read);
    // 0 is a real setting and must not be mistaken for "not read yet", which would show 10.
    QCOMPARE(s->f->ctl().avisoMin(), qint64(0));
    // An empty callback is passed here: this caller does not want to know how the editor ended.
    abrirEditorRecordatorio(*s->context, s->window.get(), {});
    QCOMPARE(editorOf(s->window.get())->campoAviso()->text(), u"0"_s);
}

void TestReminderEditor::guardarFollowsTitle()
{
    auto s = open();
    QVERIFY(s->f && s->editor);
    GoldButton *guardar = s->editor->botonGuardar();
    QCOMPARE(guardar->label(), u"Guardar"_s);
    QCOMPARE(guardar->iconName(), u"check"_s);
    QVERIFY(!guardar->isActive());
    // Unavailable to assistive technology as well while there is nothing to save.
    const auto disponible = [guardar] { return !QAccessible::queryAccessibleInterface(guardar)->state().disabled; };
    QVERIFY(!disponible());
    QLineEdit *titulo = s->editor->campoTitulo()->lineEdit();
    // The focus arrives through the event loop, so it is waited for before any key is sent.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(titulo));  // the title takes the keyboard
    QTest::keyClicks(titulo, u"   "_s);
    QVERIFY(!guardar->isActive());
    QTest::keyClick(titulo, Qt::Key_Return);  // Enter with a blank title: nothing
    QTest::keyClicks(titulo, u"a"_s);
    QVERIFY(guardar->isActive());
    QVERIFY(disponible());
    // Removes the "a" and leaves the three spaces. The field is not empty, but a blank title still
    // cannot be saved.
    QTest::keyClick(titulo, Qt::Key_Backspace);
    QVERIFY(!guardar->isActive());
    QVERIFY(!disponible());
    QCoreApplication::processEvents();
    QVERIFY(s->f->requests("POST", u"/reminders"_s).isEmpty());
    // Enter in the title saves, as the button does.
    QTest::keyClicks(titulo, u"Sacar al perro"_s);
    QTest::keyClick(titulo, Qt::Key_Return);
    QTRY_COMPARE(s->answers, QList<bool>{true});
}

void TestReminderEditor::modesShowTheirSections()
{
    auto s = open();
    QVERIFY(s->f && s->editor);
    EditorSheet *e = s->editor;
    // One row for each mode: its help line, which of the four sections are shown, and how many
    // categories it offers.
    struct Caso {
        Modo modo;
        QString ayuda;
        bool moldes, rutina, momento, aviso;
        int cats;
    };
    // The sheet opens in "una vez", so that mode comes last and every click in the loop is a real
    // change. Routines offer 11 categories and the other two modes 14.
    const QList<Caso> casos{
        {Modo::rutina, u"Se repite: despertarse, la medicina, el gimnasio."_s, true, true, false, false, 11},
        {Modo::evento, u"Algo con fecha; Tavik avisa ANTES."_s, false, false, true, true, 14},
        {Modo::unaVez, u"Suena una vez, a la hora exacta."_s, false, false, true, false, 14},
    };
    for (const Caso &c : casos) {
        e->chipModo(c.modo)->click();
        QCOMPARE(e->ayuda()->text(), c.ayuda);
        // Going through all the chips also shows that the earlier mode was switched off.
        for (EditorChip *chip : e->chipsModo())
            QCOMPARE(chip->seleccionado(), chip == e->chipModo(c.modo));
        QCOMPARE(e->seccionMoldes()->isVisible(), c.moldes);
        QCOMPARE(e->seccionRutina()->isVisible(), c.rutina);
        QCOMPARE(e->seccionMomento()->isVisible(), c.momento);
        QCOMPARE(e->campoAviso()->isVisible(), c.aviso);
        QCOMPARE(e->chipsCategoria().size(), c.cats);
    }
    // Categories: the row's look, one selected; template chips never selected.
    QCOMPARE(e->chipsCategoria().first()->etiqueta(), u"Despertar"_s);
    QCOMPARE(e->chipsCategoria().last()->etiqueta(), u"General"_s);
    QVERIFY(e->chipCategoria(u"general"_s)->seleccionado());
    EditorChip *examen = e->chipCategoria(u"examen"_s);
    // An unselected chip knows its accent but draws with the muted text colour and the hairline
    // border. Once selected, its content takes the accent and its fill the same colour at 0.16
    // opacity.
    QCOMPARE(examen->acento(), QColor::fromRgba(0xFFD98CE8));
    QCOMPARE(examen->contenidoColor(), color(ColorRole::TextMuted));
    QCOMPARE(examen->bordeColor(), color(ColorRole::Hairline));
    examen->click();
    QVERIFY(examen->seleccionado());
    QVERIFY(!e->chipCategoria(u"general"_s)->seleccionado());
    QCOMPARE(examen->rellenoColor(), withOpacity(QColor::fromRgba(0xFFD98CE8), 0.16));
    QCOMPARE(examen->contenidoColor(), QColor::fromRgba(0xFFD98CE8));
    // To a routine: Examen is not offered, General comes back.
    e->chipModo(Modo::rutina)->click();
    // The lookup gives null for a category that the current mode does not offer.
    QVERIFY(!e->chipCategoria(u"examen"_s));
    QVERIFY(e->chipCategoria(u"general"_s)->seleccionado());
    for (EditorChip *m : e->chipsMolde()) {
        m->click();
        QVERIFY(!m->seleccionado());
    }
    // The loop ended on the last template, Ejercicio, and each click replaced the category of the
    // one before.
    QCOMPARE(e->borrador().cat(), u"ejercicio"_s);
    // A hour chip removes itself from the keyboard while two or more are listed.
    e->aplicarMolde(moldes()[1]);
    // Medicina lists 08:00, 14:00 and 20:00. Delete on the second leaves two, and the click on
    // 08:00 leaves one, which then ignores clicks. Each chip is looked up again by its label, as
    // the row changes with every removal.
    EditorChip *catorce = e->chipHora(u"14:00"_s);
    catorce->setFocus();
    QTest::keyClick(catorce, Qt::Key_Delete);
    QCOMPARE(e->borrador().horasCsv(), u"08:00,20:00"_s);
    QTest::mouseClick(e->chipHora(u"08:00"_s), Qt::LeftButton);
    QCOMPARE(e->borrador().horasCsv(), u"20:00"_s);
    QVERIFY(!e->chipHora(u"20:00"_s)->quitable());
    QTest::mouseClick(e->chipHora(u"20:00"_s), Qt::LeftButton);
    QCOMPARE(e->borrador().horasCsv(), u"20:00"_s);
    // The sheet grew with its content: the button is inside it.
    QTRY_VERIFY(BottomSheet::current(s->window.get())->panelGeometry().height()
                >= e->heightForWidth(BottomSheet::current(s->window.get())->panelGeometry().width()));
}

void TestReminderEditor::tabFollowsTheSheet()
{
    auto s = open();
    QVERIFY(s->f && s->editor);
    EditorSheet *e = s->editor;
    QLineEdit *titulo = e->campoTitulo()->lineEdit();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(titulo));
    // A title is needed here, since "Guardar" is the last stop checked and is inactive without
    // one.
    QTest::keyClicks(titulo, u"Llamar"_s);
    // Sends the key to whatever holds the focus now, so each call goes on from where the last one
    // ended.
    auto tab = [](Qt::Key key = Qt::Key_Tab) { QTest::keyClick(QApplication::focusWidget(), key); };
    tab();
    QCOMPARE(QApplication::focusWidget(), e->chipsCategoria().first());
    // Jumps to the end of the row instead of tabbing through 14 categories; the next stop after
    // the row is what counts.
    e->chipsCategoria().last()->setFocus();
    tab();
    QCOMPARE(QApplication::focusWidget(), e->filaFecha());
    tab();
    QCOMPARE(QApplication::focusWidget(), e->filaHora());
    tab();
    QCOMPARE(QApplication::focusWidget(), e->botonGuardar());
    // A routine: the templates before the title, the hours and days after the categories.
    e->chipModo(Modo::rutina)->setFocus();
    QTest::keyClick(e->chipModo(Modo::rutina), Qt::Key_Space);
    QCOMPARE(e->borrador().modo(), Modo::rutina);
    titulo->setFocus();
    // Going backwards from the title shows that the templates come before it, ending with the last
    // one.
    tab(Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), e->chipMolde(u"Ejercicio"_s));
    e->chipsCategoria().last()->setFocus();
    tab();
    QCOMPARE(QApplication::focusWidget(), e->chipAgregarHora());  // the only hour is not a stop
    tab();
    QCOMPARE(QApplication::focusWidget(), e->chipTodos());
    tab();
    QCOMPARE(QApplication::focusWidget(), e->chipEscoger());
    // Return picks "Escoger" and the focus stays on it, so the next Tab goes to the dots that have
    // just appeared.
    QTest::keyClick(e->chipEscoger(), Qt::Key_Return);
    tab();
    QCOMPARE(QApplication::focusWidget(), e->diaDots().first());
}

void TestReminderEditor::plannerCrearOpensEditor()
{
    // Opened without the editor: here the planner's own button has to open it.
    auto s = open(QSize(1440, 900), false);
    QVERIFY(s->f);
    // The planner also asks for these two lists, so both get an empty answer and its first loading
    // can finish.
    s->f->service.setJson("GET", u"/gcal/agenda"_s, {{"events", Json::array()}});
    s->f->service.setJson("GET", u"/agenda/recomendaciones"_s, {{"recos", Json::array()}});
    // The planner as the shell builds it: "Crear" opens this editor.
    auto *view = crearPlanner(*s->context, s->window.get(), PlannerTiming{std::chrono::hours(1)});
    s->window->layout()->addWidget(view);
    // Both first fetches must be over before anything is counted, or the numbers below would
    // depend on timing.
    QTRY_VERIFY(s->f->finishedCount(u"/reminders"_s) == 1 && s->f->finishedCount(u"/agenda/recomendaciones"_s) == 1);
    // Dismissed: nothing is fetched again.
    QTest::mouseClick(view->botonCrear(), Qt::LeftButton);
    QVERIFY(editorOf(s->window.get()));
    BottomSheet::current(s->window.get())->dismiss();
    QCoreApplication::processEvents();
    QCOMPARE(s->f->requests("GET", u"/reminders"_s).size(), 1);
    // Saved: the reminders (the controller's own refetch, then the planner's) and the
    // recommendations again.
    QTest::mouseClick(view->botonCrear(), Qt::LeftButton);
    // The first editor went away with its sheet, so the new one is looked up again.
    EditorSheet *e = editorOf(s->window.get());
    QVERIFY(e);
    QTest::keyClicks(e->campoTitulo()->lineEdit(), u"Regar las plantas"_s);
    e->botonGuardar()->click();
    // Two fetches: the first loading and the one after the save. The dismissed editor added none.
    QTRY_COMPARE(s->f->requests("GET", u"/agenda/recomendaciones"_s).size(), 2);
    // Three in all: the first loading, the controller's own after the POST, and the planner's.
    QTRY_COMPARE(s->f->requests("GET", u"/reminders"_s).size(), 3);
    QVERIFY(!BottomSheet::current(s->window.get()));
}

// ---- Gallery -----------------------------------------------------------------------------------

void TestReminderEditor::gallery()
{
    // Each state is drawn in a wide and a narrow window; the suffix keeps the two sets of pictures
    // apart.
    for (const QSize size : {QSize(900, 1000), QSize(420, 860)}) {
        const QString suffix = size.width() > 500 ? u"_wide"_s : u"_narrow"_s;
        {
            // Every block opens a window of its own, so nothing typed or chosen for one picture
            // shows in the next.
            auto s = open(size);
            QVERIFY(s->f && s->editor);
            save(s->window.get(), u"editor_una_vez"_s + suffix);
            s->editor->campoTitulo()->lineEdit()->insert(u"Llamar a mamá"_s);
            s->editor->elegirCat(u"casa"_s);
            save(s->window.get(), u"editor_una_vez_filled"_s + suffix);
            s->editor->pickHora();
            save(s->window.get(), u"editor_time_picker"_s + suffix);
            TimePicker::current(s->window.get())->cancel();
            s->editor->pickFecha();
            save(s->window.get(), u"editor_date_picker"_s + suffix);
            DatePicker::current(s->window.get())->cancel();
        }
        {
            auto s = open(size);
            QVERIFY(s->f && s->editor);
            s->editor->elegirModo(Modo::rutina);
            save(s->window.get(), u"editor_rutina"_s + suffix);
            s->editor->aplicarMolde(moldes()[1]);
            // Has to follow the template, which goes back to every day and would undo this choice.
            s->editor->setTodosLosDias(false);
            for (int d : {0, 2, 6})
                s->editor->alternarDia(d);
            save(s->window.get(), u"editor_rutina_medicina_escoger"_s + suffix);
        }
        {
            auto s = open(size);
            QVERIFY(s->f && s->editor);
            s->editor->elegirModo(Modo::evento);
            s->editor->campoTitulo()->lineEdit()->insert(u"Examen de cálculo"_s);
            s->editor->elegirCat(u"examen"_s);
            save(s->window.get(), u"editor_evento"_s + suffix);
            // The service never answers this call, so the button is still busy when the picture is
            // taken.
            s->f->service.setAnswer("POST", u"/reminders"_s, CannedAnswer::silence());
            s->editor->guardar();
            save(s->window.get(), u"editor_evento_saving"_s + suffix);
        }
        {
            auto s = open(size);
            QVERIFY(s->f && s->editor);
            QTest::keyClicks(s->editor->campoTitulo()->lineEdit(), u"Tarde"_s);
            s->editor->pickHora();
            // 08:00 is before the test's 10:00, so saving brings up the notice that the picture is
            // meant to show.
            TimePicker::current(s->window.get())->select(QTime(8, 0));
            TimePicker::current(s->window.get())->accept();
            s->editor->guardar();
            save(s->window.get(), u"editor_past_notice"_s + suffix);
        }
    }
}

TAVIK_PLANNER_TEST_MAIN(TestReminderEditor)

#include "test_reminder_editor.moc"
