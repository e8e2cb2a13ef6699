// The planner's side column in Bogotá, now Wednesday 5 March 2025 10:00: the upcoming one-off
// reminders (which are kept, their date lines, "Ver todo"), the switch and "Eliminar" with the
// exact requests they send, the recommendation cards' accents and the "y N más ↓" strip. Also
// renders the column for review.

#include "app_context.h"
#include "screens/planner/planner_agenda.h"
#include "screens/planner/planner_month.h"
#include "screens/planner/planner_widgets.h"
#include "screens/planner/planner_recos.h"
#include "screens/planner/planner_screen.h"
#include "screens/planner/planner_side_column.h"
#include "screens/planner/planner_stat.h"
#include "screens/planner/planner_tabs.h"
#include "screens/planner/planner_time_line.h"
#include "screens/planner/planner_upcoming.h"
#include "screens/planner/planner_view.h"
#include "services/controller/tavik_controller.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/desktop_nav.h"
#include "widgets/icon_button.h"
#include "widgets/robot_figure.h"
#include "widgets/styled_label.h"
#include "widgets/text_button.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/data_test_helpers.h"
#include "tests/support/planner_fixture.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tavik;
using tavik::testing::PlannerFixture;
using tavik::testing::PlannerRig;

// Runs the planner's side column against a fake service and checks what it shows and what it
// sends. The first group of tests calls the PlannerAgenda functions directly, from data tables.
// The others mostly call open(), which sets the service's replies, builds a whole planner and
// waits for its first fetches. They then click or type, swap the scripted reply and check the
// requests, rows, menu and focus once the list has been refetched. The two metatypes let Reminder
// and the ordered JSON travel through the data tables as QVariants.
Q_DECLARE_METATYPE(tavik::Reminder)
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

// The same paths serve to script the replies and to look up the requests, so both sides always
// mean the same endpoint.
const QString kGcal = u"/gcal/agenda"_s;
const QString kReminders = u"/reminders"_s;
const QString kRecos = u"/agenda/recomendaciones"_s;
const QString kToggle = u"/reminders/toggle"_s;
const QString kDelete = u"/reminders/delete"_s;

// Local time, with year and month fixed: at(5, 10, 1) is 5 March 2025, 10:01. The expected lines
// such as "6/3 · 09:00" hold only if the code under test formats in the same zone.
QDateTime at(int d, int h, int min)
{
    return QDateTime(QDate(2025, 3, d), QTime(h, min));
}

qint64 secs(int d, int h, int min)
{
    return at(d, h, min).toSecsSinceEpoch();
}

// Puts the same instant in at_s and next_s; an empty recurrencia makes a one-off. Tests that move
// a reminder later overwrite next_s alone.
Json rem(const std::string &id, const std::string &titulo, qint64 nextS, bool enabled = true, bool diaCompleto = false,
         const std::string &recurrencia = "")
{
    return {{"id", id},          {"titulo", titulo},          {"at_s", nextS},    {"next_s", nextS},
            {"enabled", enabled}, {"dia_completo", diaCompleto}, {"recurrencia", recurrencia}};
}

Json recordatorios()
{
    return {{"reminders", Json::array({
                              rem("1", "Tomar la medicina", secs(5, 8, 0), true, false, "diaria"),
                              rem("7", "Pagar la luz", secs(9, 18, 0)),
                              rem("6", "Llamar al médico", secs(6, 9, 0)),
                              rem("5", "Cumpleaños de Ana", secs(5, 0, 0), true, true),
                              rem("9", "Sin fecha", 0),
                          })}};
}

// The id is a Json so that a card can carry a number, a string or, when null is passed, no "id"
// key whatsoever. vence_s is 11:00, an hour after the test's current time.
Json reco(const Json &id, const std::string &tipo, const std::string &etiqueta, const std::string &texto)
{
    Json r{{"tipo", tipo}, {"etiqueta", etiqueta}, {"texto", texto}, {"vence_s", secs(5, 10, 0) + 3600}};
    if (!id.is_null())
        r["id"] = id;
    return r;
}

// Mixes numeric, text and absent ids. The last card also has an unknown tipo, so it exercises the
// fallback accent and the key taken from the position.
Json recos()
{
    return {{"recos", Json::array({
                          reco(1, "choque", "Choque", "La reunión de las 9:00 se cruza con la llamada a Marta."),
                          reco("b", "manana", "Mañana", "Mañana empiezas a las 9:00: prepara hoy lo del médico."),
                          reco(3, "libre", "Tiempo libre", "Tienes la tarde libre: buen momento para el gimnasio."),
                          reco(nullptr, "sorpresa", "Otra", "Una recomendación de un tipo que la app no conoce."),
                      })}};
}

// Pictures go under the build directory when the environment names one, otherwise under the
// system's temporary directory. mkpath also succeeds if the folder already exists.
QString galleryDir()
{
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    const QString dir = QDir(base).filePath(QStringLiteral("gallery/planner"));
    QDir().mkpath(dir);
    return dir;
}

// Builds the parsed struct directly, without JSON. The title equals the id, so a row can be
// recognised by either.
Reminder reminder(const QString &id, qint64 nextS, const QString &recurrencia = {}, bool diaCompleto = false,
                  bool enabled = true)
{
    Reminder r;
    r.id = id;
    r.titulo = id;
    r.atS = nextS;
    r.nextS = nextS;
    r.recurrencia = recurrencia;
    r.diaCompleto = diaCompleto;
    r.enabled = enabled;
    return r;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and calls each "_data" slot before
// its test. Every test on the planner opens one of its own, so no replies, counts or widgets carry
// over.
class TestPlannerLateral : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fixture's hooks must be forwarded by hand: Qt Test looks for these slots on the test
    // object and not on its members.
    void initTestCase() { m_planner.initTestCase(); }
    void init() { m_planner.init(); }
    void cleanup() { m_planner.cleanup(); }

    // The plain computations.
    void proximas_data();
    void proximas();
    void lineaProxima_data();
    void lineaProxima();
    void colorReco_data();
    void colorReco();
    void claves();

    // The column on the planner.
    void upcomingRows();
    void verTodo();
    void switchTogglesThroughTheController();
    void failedToggleChangesNothing();
    void eliminarDeletesAtOnce();
    void menuByKeyboard();
    void openMenuSurvivesTheTick_data();
    void openMenuSurvivesTheTick();
    void rowsChangeInPlace_data();
    void rowsChangeInPlace();
    void menuWhoseRowIsDestroyed_data();
    void menuWhoseRowIsDestroyed();
    void cardsAccentsAndKeys();
    void stripCountsHiddenCards();

    void gallery();

private:
    // Both pointers are borrowed from the widget tree under the window. A test that deletes the
    // view or replaces the column must not use the old pointer afterwards.
    struct Setup : PlannerRig {
        PlannerView *view = nullptr;
        PlannerSideColumn *columna = nullptr;
    };
    Setup open(QSize size = QSize(1440, 900), const Json &reminders = recordatorios(), const Json &recomendaciones = recos());
    PlannerFilaProxima *fila(Setup &s, const QString &titulo);

    PlannerFixture m_planner;
};

TestPlannerLateral::Setup TestPlannerLateral::open(QSize size, const Json &reminders, const Json &recomendaciones)
{
    Setup s;
    if (!PlannerFixture::open(s, u"D9B4"_s, size))
        return s;
    // The replies must be in place before the planner is created, since its first fetches follow
    // from that. The calendar is empty so that what appears comes from reminders and
    // recommendations.
    s.f->service.setJson("GET", kGcal, Json{{"events", Json::array()}});
    s.f->service.setJson("GET", kReminders, reminders);
    s.f->service.setJson("GET", kRecos, recomendaciones);
    // An hour is far longer than a test lasts; tests that need a refresh call alReloj()
    // themselves.
    s.view = crearPlanner(*s.context, s.window.get(), PlannerTiming{std::chrono::hours(1)});
    s.layout->addWidget(s.view);
    s.window->show();
    (void)QTest::qWaitFor([&] {
        // Exactly one finished fetch per path is the baseline for later checks: a finishedCount of
        // 2 then means one refetch.
        return s.f->finishedCount(kGcal) == 1 && s.f->finishedCount(kReminders) == 1 && s.f->finishedCount(kRecos) == 1;
    });
    s.columna = s.view->findChild<PlannerSideColumn *>();
    return s;
}

// Finds a row among those now in the column, so "Pagar la luz" gives null until one of the two
// earlier reminders goes. Tests call it again after a refresh, because a row may have been removed
// or replaced by then.
PlannerFilaProxima *TestPlannerLateral::fila(Setup &s, const QString &titulo)
{
    for (auto *f : s.columna->proximas()->filas())
        if (f->titulo() == titulo)
            return f;
    return nullptr;
}

// --- plain computations --------------------------------------------------------------------------

void TestPlannerLateral::proximas_data()
{
    QTest::addColumn<QList<Reminder>>("reminders");
    QTest::addColumn<QStringList>("ids");
    const Reminder a = reminder(u"a"_s, secs(6, 9, 0));
    // 5/3 at 00:00 is already behind the 10:00 clock, yet this reminder is expected in the result,
    // ahead of "a".
    const Reminder b = reminder(u"b"_s, secs(5, 0, 0), {}, true);
    const Reminder apagado = reminder(u"off"_s, secs(7, 9, 0), {}, false, false);
    const Reminder rutina = reminder(u"rutina"_s, secs(5, 7, 0), u"diaria"_s);
    const Reminder semanal = reminder(u"semanal"_s, secs(5, 7, 0), u"semanal"_s);
    // next_s decides alone: with at_s at noon today but next_s 0, the reminder is still left out.
    Reminder sinProxima = reminder(u"cero"_s, 0);
    sinProxima.atS = secs(5, 12, 0);
    QTest::newRow("earliest first") << QList<Reminder>{a, b} << QStringList{u"b"_s, u"a"_s};
    // "off" comes last because 7/3 is after 6/3, so this row shows that a disabled reminder is
    // kept and sorted by date like the others.
    QTest::newRow("disabled kept") << QList<Reminder>{apagado, a} << QStringList{u"a"_s, u"off"_s};
    QTest::newRow("routines never") << QList<Reminder>{rutina, semanal, a} << QStringList{u"a"_s};
    QTest::newRow("next_s 0 left out") << QList<Reminder>{sinProxima, a} << QStringList{u"a"_s};
    QTest::newRow("none") << QList<Reminder>{} << QStringList{};
}

void TestPlannerLateral::proximas()
{
    QFETCH(QList<Reminder>, reminders);
    QFETCH(QStringList, ids);
    QStringList out;
    for (const Reminder &r : PlannerAgenda::proximas(reminders))
        out << r.id;
    QCOMPARE(out, ids);
}

void TestPlannerLateral::lineaProxima_data()
{
    QTest::addColumn<Reminder>("r");
    QTest::addColumn<QString>("linea");
    // Day and month have no leading zero while the hour does: 6 March at 9 gives "6/3 · 09:00". An
    // all-day reminder shows the date alone, although its instant is midnight.
    QTest::newRow("timed") << reminder(u"a"_s, secs(6, 9, 0)) << u"6/3 · 09:00"_s;
    QTest::newRow("all day") << reminder(u"a"_s, secs(5, 0, 0), {}, true) << u"5/3"_s;
    QTest::newRow("two digits") << reminder(u"a"_s, QDateTime(QDate(2025, 12, 24), QTime(21, 5)).toSecsSinceEpoch())
                                << u"24/12 · 21:05"_s;
}

void TestPlannerLateral::lineaProxima()
{
    QFETCH(Reminder, r);
    QFETCH(QString, linea);
    QCOMPARE(PlannerAgenda::lineaProxima(r), linea);
}

void TestPlannerLateral::colorReco_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<uint>("color");
    QTest::newRow("choque") << QByteArray(R"({"tipo":"choque"})") << uint(0xFFEF5350);
    QTest::newRow("pendiente") << QByteArray(R"({"tipo":"pendiente"})") << uint(0xFFF08A3C);
    QTest::newRow("manana") << QByteArray(R"({"tipo":"manana"})") << uint(0xFFC6A15B);
    QTest::newRow("libre") << QByteArray(R"({"tipo":"libre"})") << uint(0xFF3DB87A);
    // The match is case-sensitive, so "Choque" falls back to violet just as an absent tipo or a
    // numeric one does. The last two rows also check that such input doesn't throw.
    QTest::newRow("unknown") << QByteArray(R"({"tipo":"Choque"})") << uint(0xFF9B7FE8);
    QTest::newRow("missing") << QByteArray(R"({})") << uint(0xFF9B7FE8);
    QTest::newRow("a number") << QByteArray(R"({"tipo":3})") << uint(0xFF9B7FE8);
}

void TestPlannerLateral::colorReco()
{
    QFETCH(QByteArray, json);
    QFETCH(uint, color);
    // Before "::" C++ looks up only namespaces, types and templates, so json::parse isn't hidden
    // by the local variable named json.
    QCOMPARE(uint(PlannerAgenda::colorReco(json::parse(json))), color);
}

void TestPlannerLateral::claves()
{
    // The key identifies a card across refreshes. The number 7 and the text "7" give the same key
    // at positions 0 and 3, so with an id the position doesn't count.
    QCOMPARE(PlannerAgenda::claveReco(Json{{"id", 7}}, 0), PlannerAgenda::claveReco(Json{{"id", "7"}}, 3));
    // A card without an id is keyed by its position, and that key must not collide with a real id:
    // position 1 differs from id 1. A null id counts as absent.
    QVERIFY(PlannerAgenda::claveReco(Json{{"id", 1}}, 0) != PlannerAgenda::claveReco(Json::object(), 1));
    QCOMPARE(PlannerAgenda::claveReco(Json{{"id", nullptr}}, 2), PlannerAgenda::claveReco(Json::object(), 2));
    QCOMPARE(PlannerAgenda::textoMas(1), u"y 1 más ↓"_s);
    QCOMPARE(PlannerAgenda::textoMas(3), u"y 3 más ↓"_s);
    // A number is turned into text, and null gives an empty string instead of the word "null".
    QCOMPARE(PlannerAgenda::textoDe(Json{{"texto", 12}}, "texto"), u"12"_s);
    QCOMPARE(PlannerAgenda::textoDe(Json{{"etiqueta", nullptr}}, "etiqueta"), QString());
}

// --- the column ----------------------------------------------------------------------------------

void TestPlannerLateral::upcomingRows()
{
    Setup s = open();
    QVERIFY(s.f && s.columna);
    PlannerProximas *p = s.columna->proximas();
    // Three reminders qualify and two rows are shown, the earliest ones.
    QTRY_COMPARE(p->filas().size(), 2);
    QCOMPARE(p->filas()[0]->titulo(), u"Cumpleaños de Ana"_s);
    QCOMPARE(p->filas()[0]->linea(), u"5/3"_s);
    QCOMPARE(p->filas()[1]->titulo(), u"Llamar al médico"_s);
    QCOMPARE(p->filas()[1]->linea(), u"6/3 · 09:00"_s);
    // Icons and colours of the planner items: an all-day reminder is a task, a timed one a bell.
    QCOMPARE(p->filas()[0]->circulo()->colorCirculo(), PlannerItems::kColorTarea);
    QCOMPARE(p->filas()[1]->circulo()->icono(), u"notifications_active"_s);
    // isHidden() reads the widget's own hidden state, so the answer doesn't depend on whether its
    // parents are on screen.
    QVERIFY(p->vacio()->isHidden());
    QVERIFY(!p->verTodo()->isHidden());
    QCOMPARE(p->filas()[0]->opacidad(), 1.0);

    // Exactly two kept: no "Ver todo". None: "Nada pendiente.".
    p->mostrar({reminder(u"a"_s, secs(6, 9, 0)), reminder(u"b"_s, secs(7, 9, 0)), reminder(u"r"_s, secs(5, 7, 0), u"diaria"_s)});
    QCOMPARE(p->filas().size(), 2);
    QVERIFY(p->verTodo()->isHidden());
    p->mostrar({reminder(u"r"_s, secs(5, 7, 0), u"diaria"_s)});
    QCOMPARE(p->filas().size(), 0);
    QVERIFY(!p->vacio()->isHidden());
    QCOMPARE(p->vacio()->text(), u"Nada pendiente."_s);
}

void TestPlannerLateral::verTodo()
{
    Setup s = open();
    QVERIFY(s.f && s.columna);
    QTRY_VERIFY(!s.columna->proximas()->verTodo()->isHidden());
    QVERIFY(!s.view->estado().enAgenda);
    s.columna->proximas()->verTodo()->click();
    QVERIFY(s.view->estado().enAgenda);
    // The column stays beside the agenda.
    QCOMPARE(s.columna->proximas()->filas().size(), 2);
}

void TestPlannerLateral::switchTogglesThroughTheController()
{
    Setup s = open();
    QVERIFY(s.f && s.columna);
    QTRY_VERIFY(fila(s, u"Llamar al médico"_s));
    QCOMPARE(s.view->figuras().pendientes, 3);
    // After the toggle the service lists the reminder as disabled.
    Json off = recordatorios();
    // Index 2 is "Llamar al médico". The new list is set before the click because the controller
    // refetches after the toggle; set later, the old list could arrive and the switch would stay
    // on.
    off["reminders"][2]["enabled"] = false;
    s.f->service.setJson("GET", kReminders, off);
    s.f->service.setJson("POST", kToggle, Json{{"ok", true}});

    PlannerSwitch *sw = fila(s, u"Llamar al médico"_s)->interruptor();
    QVERIFY(sw->isOn());
    sw->click();
    // The switch shows what the controller holds until the refetched list arrives.
    QVERIFY(sw->isOn());
    QTRY_COMPARE(s.f->requests("POST", kToggle).size(), 1);
    // Compared byte for byte, so the order of the keys and the absence of spaces matter too. The
    // id goes out as text.
    QCOMPARE(s.f->requests("POST", kToggle)[0].body, QByteArray(R"({"device":"D9B4","id":"6","enabled":false})"));
    // The first load plus the refetch that follows the toggle.
    QTRY_COMPARE(s.f->finishedCount(kReminders), 2);
    // The row is looked up at every poll, with the null check first, since the refresh may remove
    // or replace it while the macro waits.
    QTRY_VERIFY(fila(s, u"Llamar al médico"_s) && !fila(s, u"Llamar al médico"_s)->interruptor()->isOn());
    // Still listed, at half opacity, and no longer pending.
    QCOMPARE(fila(s, u"Llamar al médico"_s)->opacidad(), 0.5);
    // The pending count falls from 3 to 2 when the reminder is switched off, and the second stat
    // card must show the same number as the planner's figures.
    QCOMPARE(s.view->figuras().pendientes, 2);
    QCOMPARE(s.view->stats()[1]->cuenta(), 2);
}

void TestPlannerLateral::failedToggleChangesNothing()
{
    Setup s = open();
    QVERIFY(s.f && s.columna);
    QTRY_VERIFY(fila(s, u"Llamar al médico"_s));
    // The list served by GET is left unchanged, so what the refetch brings back still has the
    // reminder enabled.
    s.f->service.setJson("POST", kToggle, Json{{"error", "no"}}, 500);
    fila(s, u"Llamar al médico"_s)->interruptor()->click();
    QTRY_COMPARE(s.f->requests("POST", kToggle).size(), 1);
    // A refetch follows a failed toggle as well. Waiting for it matters: the switch was on all
    // along, so checking earlier would pass without proving anything.
    QTRY_COMPARE(s.f->finishedCount(kReminders), 2);
    QVERIFY(fila(s, u"Llamar al médico"_s)->interruptor()->isOn());
    QCOMPARE(fila(s, u"Llamar al médico"_s)->opacidad(), 1.0);
}

void TestPlannerLateral::eliminarDeletesAtOnce()
{
    Setup s = open();
    QVERIFY(s.f && s.columna);
    QTRY_VERIFY(fila(s, u"Cumpleaños de Ana"_s));
    Json sin = recordatorios();
    // Index 3 is "Cumpleaños de Ana". As with the toggle, the shortened list must be ready before
    // the deletion triggers the refetch.
    sin["reminders"].erase(3);
    s.f->service.setJson("GET", kReminders, sin);
    s.f->service.setJson("POST", kDelete, Json{{"ok", true}});

    PlannerFilaProxima *f = fila(s, u"Cumpleaños de Ana"_s);
    f->botonMenu()->click();
    // current() takes a widget and gives the menu open in that context: here it is asked through
    // the row, further down through the window, elsewhere through the button.
    PlannerMenu *menu = PlannerMenu::current(f);
    QVERIFY(menu);
    QCOMPARE(menu->botones().size(), 1);
    QCOMPARE(menu->botones()[0]->text(), u"Eliminar"_s);
    menu->botones()[0]->click();
    // No confirmation: the request goes out at once and the menu closes.
    QVERIFY(!PlannerMenu::current(s.window.get()));
    QTRY_COMPARE(s.f->requests("POST", kDelete).size(), 1);
    QCOMPARE(s.f->requests("POST", kDelete)[0].body, QByteArray(R"({"device":"D9B4","id":"5"})"));
    QTRY_VERIFY(!fila(s, u"Cumpleaños de Ana"_s));
    QCOMPARE(s.columna->proximas()->filas()[0]->titulo(), u"Llamar al médico"_s);
    QCOMPARE(s.columna->proximas()->filas()[1]->titulo(), u"Pagar la luz"_s);
}

void TestPlannerLateral::menuByKeyboard()
{
    Setup s = open();
    QVERIFY(s.f && s.columna);
    QTRY_VERIFY(fila(s, u"Llamar al médico"_s));
    // Focus checks need an active window: hasFocus() is false for a widget whose window isn't the
    // active one.
    s.window->activateWindow();
    IconButton *boton = fila(s, u"Llamar al médico"_s)->botonMenu();
    QVERIFY(!boton->accessibleName().isEmpty());
    boton->setFocus();
    QTest::keyClick(boton, Qt::Key_Space);
    PlannerMenu *menu = PlannerMenu::current(boton);
    QVERIFY(menu);
    // The menu must put the focus on its first button by itself; otherwise Escape and Enter from
    // the keyboard would not reach it.
    QTRY_VERIFY(menu->botones()[0]->hasFocus());
    // Escape closes it without deleting and gives the focus back.
    QTest::keyClick(menu->botones()[0], Qt::Key_Escape);
    QVERIFY(!PlannerMenu::current(boton));
    QTRY_VERIFY(boton->hasFocus());
    // The request list is empty after Escape, so the single request counted further down can only
    // come from Enter.
    QCOMPARE(s.f->requests("POST", kDelete).size(), 0);
    // Open again, Enter chooses "Eliminar".
    QTest::keyClick(boton, Qt::Key_Return);
    menu = PlannerMenu::current(boton);
    QVERIFY(menu);
    QTRY_VERIFY(menu->botones()[0]->hasFocus());
    QTest::keyClick(menu->botones()[0], Qt::Key_Return);
    QTRY_COMPARE(s.f->requests("POST", kDelete).size(), 1);
    // The served list still holds reminder 6, so its row and button remain and the same pointer
    // can be used to open the menu once more.
    QCOMPARE(s.f->requests("POST", kDelete)[0].body, QByteArray(R"({"device":"D9B4","id":"6"})"));
    // A click elsewhere closes an open menu.
    boton->click();
    QVERIFY(PlannerMenu::current(boton));
    // Real mouse press and release events on another widget, as opposed to click(), which calls
    // the button without any mouse event.
    QTest::mouseClick(s.view->pestanas(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!PlannerMenu::current(boton));
}

void TestPlannerLateral::openMenuSurvivesTheTick_data()
{
    QTest::addColumn<bool>("otherRowChanges");
    QTest::newRow("same lists") << false;
    QTest::newRow("the other row changes") << true;
}

void TestPlannerLateral::openMenuSurvivesTheTick()
{
    QFETCH(bool, otherRowChanges);
    Setup s = open();
    QVERIFY(s.f && s.columna);
    QTRY_VERIFY(fila(s, u"Llamar al médico"_s));
    // The window has to be exposed and active before the focus checks below can hold.
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    s.window->activateWindow();
    IconButton *boton = fila(s, u"Llamar al médico"_s)->botonMenu();
    boton->setFocus();
    QTest::keyClick(boton, Qt::Key_Return);
    // The QPointer turns null if the menu is destroyed, so the check after the refresh detects
    // that instead of reading freed memory.
    QPointer<PlannerMenu> menu = PlannerMenu::current(boton);
    QVERIFY(menu);
    QTRY_VERIFY(menu->botones()[0]->hasFocus());

    if (otherRowChanges) {
        Json otra = recordatorios();
        // Same id with a new title: Ana's row must be updated while the menu stays open over the
        // other row.
        otra["reminders"][3]["titulo"] = "Cumpleaños de Ana María";
        s.f->service.setJson("GET", kReminders, otra);
    }
    // A minute later the tick refreshes the planner and refetches its reminders.
    const int fetched = s.f->finishedCount(kReminders);
    // The clock moves from 10:00 to 10:01 before alReloj() is called by hand in place of the
    // timer.
    m_planner.clock().set(at(5, 10, 1));
    s.view->alReloj();
    QTRY_COMPARE(s.f->finishedCount(kReminders), fetched + 1);
    // Objects passed to deleteLater() stay alive until their deferred delete event is handled.
    // Sending those events now makes sure that a discarded row or menu is really gone before the
    // pointers are checked.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    if (otherRowChanges)
        QTRY_VERIFY(fila(s, u"Cumpleaños de Ana María"_s));
    QVERIFY(menu);
    // The same menu object, not one that was closed and opened again.
    QCOMPARE(PlannerMenu::current(boton), menu.data());
    QVERIFY(menu->botones()[0]->hasFocus());
    // And it still deletes what it was opened for.
    s.f->service.setJson("POST", kDelete, Json{{"ok", true}});
    QTest::keyClick(menu->botones()[0], Qt::Key_Return);
    QTRY_COMPARE(s.f->requests("POST", kDelete).size(), 1);
    QCOMPARE(s.f->requests("POST", kDelete)[0].body, QByteArray(R"({"device":"D9B4","id":"6"})"));
}

// Another reminder added, removed or moved: the row the owner is on stays the same widget, with
// the focus on the same control and its open menu still open.
void TestPlannerLateral::rowsChangeInPlace_data()
{
    QTest::addColumn<QString>("enFila");
    QTest::addColumn<bool>("conMenu");
    QTest::addColumn<Json>("cambiada");
    QTest::addColumn<QStringList>("despues");
    // The column shows "Cumpleaños de Ana" (5/3) and "Llamar al médico" (6/3); "Pagar la luz"
    // (9/3) waits behind "Ver todo".
    Json sinAna = recordatorios();
    sinAna["reminders"].erase(3);
    Json conNueva = recordatorios();
    // 5/3 15:00 falls between Ana (5/3 00:00) and médico (6/3 09:00), so the new row takes second
    // place and pushes médico out of the column.
    conNueva["reminders"].push_back(rem("8", "Regar las plantas", secs(5, 15, 0)));
    Json anaDespues = recordatorios();
    // Moved to 10/3, Ana comes after luz (9/3), so the two earliest are médico and luz.
    anaDespues["reminders"][3]["next_s"] = secs(10, 9, 0);
    Json medicoDespues = recordatorios();
    // At 12/3 médico is the last of the three, and luz takes its place under Ana.
    medicoDespues["reminders"][2]["next_s"] = secs(12, 9, 0);
    const QString ana = u"Cumpleaños de Ana"_s;
    const QString medico = u"Llamar al médico"_s;
    const QString luz = u"Pagar la luz"_s;
    // Four changes, with the menu closed and open, make eight rows. In each one the reminder in
    // enFila remains among the two shown, which is what lets the test demand that its widget
    // survive.
    for (bool menu : {false, true}) {
        const char *m = menu ? " (menu open)" : "";
        QTest::addRow("the row above removed%s", m) << medico << menu << sinAna << QStringList{medico, luz};
        QTest::addRow("one added below%s", m) << ana << menu << conNueva << QStringList{ana, u"Regar las plantas"_s};
        QTest::addRow("the row above moved away%s", m) << medico << menu << anaDespues << QStringList{medico, luz};
        QTest::addRow("the row below moved away%s", m) << ana << menu << medicoDespues << QStringList{ana, luz};
    }
}

void TestPlannerLateral::rowsChangeInPlace()
{
    QFETCH(QString, enFila);
    QFETCH(bool, conMenu);
    QFETCH(Json, cambiada);
    QFETCH(QStringList, despues);
    Setup s = open();
    QVERIFY(s.f && s.columna);
    QTRY_COMPARE(s.columna->proximas()->filas().size(), 2);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    s.window->activateWindow();
    // Guarded pointers for row, button and menu: should the refresh rebuild the row, they turn
    // null and the test fails cleanly instead of crashing.
    QPointer<PlannerFilaProxima> mia = fila(s, enFila);
    QVERIFY(mia);
    QPointer<IconButton> boton = mia->botonMenu();
    boton->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(boton->hasFocus());
    QPointer<PlannerMenu> menu;
    if (conMenu) {
        QTest::keyClick(boton, Qt::Key_Return);
        menu = PlannerMenu::current(boton);
        QVERIFY(menu);
        QTRY_VERIFY(menu->botones()[0]->hasFocus());
    }

    s.f->service.setJson("GET", kReminders, cambiada);
    // Counted before alReloj(), so the wait below ends with this refresh and not with an earlier
    // fetch.
    const int fetched = s.f->finishedCount(kReminders);
    s.view->alReloj();
    QTRY_COMPARE(s.f->finishedCount(kReminders), fetched + 1);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QStringList titulos;
    for (auto *f : s.columna->proximas()->filas())
        titulos << f->titulo();
    QCOMPARE(titulos, despues);
    QVERIFY(mia);
    // Compares the widget itself and not just its title: a new row with the same text would lose
    // the focus and the menu.
    QCOMPARE(fila(s, enFila), mia.data());
    if (conMenu) {
        QVERIFY(menu);
        QCOMPARE(PlannerMenu::current(boton), menu.data());
        QVERIFY(menu->botones()[0]->hasFocus());
        QTest::keyClick(menu->botones()[0], Qt::Key_Escape);
        QVERIFY(!PlannerMenu::current(boton));
    }
    // Covers both cases: without a menu the focus must never have left the button, and with one it
    // must return there after Escape. The cast gives both sides of QCOMPARE the same type.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(boton.data()));
}

// A menu open over a row that goes (its reminder deleted elsewhere, the side column replaced,
// the whole planner closed): it closes, and the application's focus is never left on the
// destroyed button (a freed focus widget crashes the program later).
void TestPlannerLateral::menuWhoseRowIsDestroyed_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("its reminder deleted elsewhere") << u"reminder"_s;
    QTest::newRow("the side column replaced") << u"column"_s;
    QTest::newRow("the planner closed") << u"planner"_s;
}

void TestPlannerLateral::menuWhoseRowIsDestroyed()
{
    QFETCH(QString, como);
    Setup s = open();
    QVERIFY(s.f && s.columna);
    QTRY_VERIFY(fila(s, u"Cumpleaños de Ana"_s));
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    s.window->activateWindow();
    QPointer<IconButton> boton = fila(s, u"Cumpleaños de Ana"_s)->botonMenu();
    boton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(boton, Qt::Key_Return);
    QPointer<PlannerMenu> menu = PlannerMenu::current(boton);
    QVERIFY(menu);
    QTRY_VERIFY(menu->botones()[0]->hasFocus());

    // Three ways to lose the row under the open menu: a refetched list without Ana, another column
    // in the same planner, or the deletion of the planner while the window lives on.
    if (como == u"reminder"_s) {
        Json sin = recordatorios();
        sin["reminders"].erase(3);
        s.f->service.setJson("GET", kReminders, sin);
        const int fetched = s.f->finishedCount(kReminders);
        s.view->alReloj();
        QTRY_COMPARE(s.f->finishedCount(kReminders), fetched + 1);
    } else if (como == u"column"_s) {
        // From here on s.columna refers to the replaced column, which is why only the "reminder"
        // case reads it below.
        s.view->setLateralWidget(new PlannerSideColumn(*s.context, *s.view));
    } else {
        delete s.view;
        s.view = nullptr;
    }
    // Deferred deletions run between two rounds of events: the first lets the refresh or
    // replacement finish, the second handles whatever the destruction itself posted, such as focus
    // changes.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    QVERIFY(!boton);
    // Either the menu object is gone, or it still exists but is no longer the open one in the
    // window.
    QVERIFY(!menu || !PlannerMenu::current(s.window.get()));
    QWidget *focus = QApplication::focusWidget();
    // The pointer is only compared with the list of live widgets, never dereferenced, so the check
    // is valid even if it points to a destroyed widget.
    QVERIFY2(!focus || QApplication::allWidgets().contains(focus), "the focus widget was destroyed");
    // The window goes on working: the keyboard moves the focus from wherever it is.
    if (focus)
        QTest::keyClick(focus, Qt::Key_Tab);
    if (como == u"reminder"_s) {
        // The focus went to the row now in that place, not along the window's chain.
        QCOMPARE(s.columna->proximas()->filas()[0]->titulo(), u"Llamar al médico"_s);
        QVERIFY(focus == s.columna->proximas()->filas()[0]->botonMenu() || !focus);
    }
}

void TestPlannerLateral::cardsAccentsAndKeys()
{
    Setup s = open();
    QVERIFY(s.f && s.columna);
    PlannerRecomendaciones *r = s.columna->recomendaciones();
    QTRY_COMPARE(r->tarjetas().size(), 4);
    QList<uint> acentos;
    for (auto *t : r->tarjetas())
        acentos << uint(t->acento());
    // In the order of the list: choque red, manana gold, libre green, and violet for the unknown
    // tipo.
    QCOMPARE(acentos, (QList<uint>{0xFFEF5350, 0xFFC6A15B, 0xFF3DB87A, 0xFF9B7FE8}));
    QCOMPARE(r->tarjetas()[0]->etiqueta(), u"Choque"_s);
    QCOMPARE(r->tarjetas()[0]->texto(), u"La reunión de las 9:00 se cruza con la llamada a Marta."_s);
    RobotFigure *robot = r->tarjetas()[0]->robot();
    QCOMPARE(robot->figureSize(), 72.0);
    QCOMPARE(robot->mood(), Mood::neutral);
    QCOMPARE(robot->colorName(), u"negro"_s);
    QCOMPARE(robot->width(), 72);

    // A refresh keeps the cards of the recommendations still listed and drops the others; a
    // card with missing keys shows empty texts in violet.
    PlannerTarjetaReco *libre = r->tarjetas()[2];
    // The reply's id 3 matches the third card, so that same widget moves to the front with its new
    // text; ids 1 and "b" and the card without an id are dropped. Id 9 is new and has no other
    // keys.
    r->mostrar({reco(3, "libre", "Tiempo libre", "Otra vez libre."), Json{{"id", 9}}});
    QCOMPARE(r->tarjetas().size(), 2);
    QCOMPARE(r->tarjetas()[0], libre);
    QCOMPARE(libre->texto(), u"Otra vez libre."_s);
    QCOMPARE(r->tarjetas()[1]->texto(), QString());
    QCOMPARE(r->tarjetas()[1]->etiqueta(), QString());
    QCOMPARE(uint(r->tarjetas()[1]->acento()), 0xFF9B7FE8u);
    // Nothing to recommend: the area stays empty.
    r->mostrar({});
    QCOMPARE(r->tarjetas().size(), 0);
    QTRY_COMPARE(r->debajo(), 0);
    QVERIFY(r->franja()->isHidden());
}

void TestPlannerLateral::stripCountsHiddenCards()
{
    // The list alone, sized so that the second card's top lies 10 px above the visible bottom.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *r = new PlannerRecomendaciones(&window);
    r->setDuracionBajada(40);
    layout->addWidget(r);
    window.resize(400, 900);
    window.show();
    const QList<Json> lista{reco(1, "choque", "Choque", "Uno."), reco(2, "libre", "Libre", "Dos."),
                            reco(3, "manana", "Mañana", "Tres.")};
    r->mostrar(lista);
    QTRY_COMPARE(r->tarjetas().size(), 3);
    QTRY_VERIFY(r->tarjetas()[1]->y() > 0);
    // At 900 px high the three cards fit, so nothing is counted and the strip stays hidden.
    QCOMPARE(r->debajo(), 0);
    QVERIFY(r->franja()->isHidden());

    const int top2 = r->tarjetas()[1]->y();
    const int top3 = r->tarjetas()[2]->y();
    QCOMPARE(top2, r->tarjetas()[0]->height() + PlannerRecomendaciones::kEspacio);
    QCOMPARE(top3, top2 + r->tarjetas()[1]->height() + PlannerRecomendaciones::kEspacio);
    // Only 10 px of the second card show and the third lies wholly below, so both count. With the
    // bottom 10 px under the third card's top, only that one does.
    window.resize(400, top2 + 10);
    QTRY_COMPARE(r->debajo(), 2);
    window.resize(400, top3 + 10);
    QTRY_COMPARE(r->debajo(), 1);
    QVERIFY(r->franja()->isVisible());
    QCOMPARE(r->franja()->text(), u"y 1 más ↓"_s);
    QCOMPARE(r->franja()->accessibleName(), u"y 1 más ↓"_s);
    // Exactly 30 px above the bottom is not below.
    window.resize(400, top3 + 30);
    // A card counts as below when its top lies less than 30 px above the visible bottom. With a
    // top at 300, a height of 330 leaves exactly 30 px and doesn't count; 329 leaves 29 and does.
    QTRY_COMPARE(r->debajo(), 0);
    window.resize(400, top3 + 29);
    QTRY_COMPARE(r->debajo(), 1);

    // A redraw that keeps the count does not redraw the strip again.
    const int redibujos = r->redibujos();
    r->mostrar(lista);
    // A short run of the event loop, so that a recount posted by mostrar() would show up in the
    // counter before it is compared.
    QTest::qWait(5);
    QCOMPARE(r->redibujos(), redibujos);

    // Tapping the strip scrolls by 80 % of the visible height (clamped), which ends the count.
    QScrollBar *bar = r->scrollArea()->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    // With a visible height of 300 the step would be 240, but a bar whose maximum is 80 stops at
    // 80. The comparison with the maximum further down confirms that the clamped case is the one
    // tested here, so the list ends at its very bottom.
    const int esperado = std::min(bar->maximum(), int(std::lround(r->scrollArea()->viewport()->height() * 0.8)));
    QTest::mouseClick(r->franja(), Qt::LeftButton);
    QTRY_COMPARE(bar->value(), esperado);
    QCOMPARE(esperado, bar->maximum());
    QTRY_COMPARE(r->debajo(), 0);
    QVERIFY(r->franja()->isHidden());
    // Back up: the strip returns.
    bar->setValue(0);
    QTRY_COMPARE(r->debajo(), 1);
}

void TestPlannerLateral::gallery()
{
    const QString dir = galleryDir();
    // Lets pending events and painting settle before grabbing. When a picture can't be saved,
    // QVERIFY2 returns from the lambda and not from gallery(), so the remaining pictures are still
    // attempted.
    auto save = [&](QWidget *w, const QString &name) {
        QCoreApplication::processEvents();
        QTest::qWait(50);
        const QImage image = w->grab().toImage();
        QVERIFY2(image.save(QDir(dir).filePath(name + u".png"_s)), qPrintable(name));
    };
    {
        // Own scope, so that the empty planner and its window are destroyed before the second one
        // opens.
        Setup s = open(QSize(1440, 900), Json{{"reminders", Json::array()}}, Json{{"recos", Json::array()}});
        QVERIFY(s.f);
        // Waits for the tab's animation to end, so the picture doesn't catch it halfway.
        QTRY_VERIFY(s.view->pestanas() && !s.view->pestanas()->agenda()->animando());
        save(s.view->columnaLateral(), u"lateral_empty"_s);
    }
    Json conApagado = recordatorios();
    // Switches off "Llamar al médico", so the picture includes a row at half opacity beside a
    // normal one.
    conApagado["reminders"][2]["enabled"] = false;
    Setup s = open(QSize(1440, 900), conApagado);
    QVERIFY(s.f);
    QTRY_COMPARE(s.columna->recomendaciones()->tarjetas().size(), 4);
    // The strip depends on the laid-out card heights; waiting for a count above zero makes sure it
    // is in the picture.
    QTRY_VERIFY(s.columna->recomendaciones()->debajo() > 0);
    save(s.view->columnaLateral(), u"lateral_column"_s);
    save(s.window.get(), u"lateral_planner"_s);
    fila(s, u"Cumpleaños de Ana"_s)->botonMenu()->click();
    save(s.window.get(), u"lateral_menu"_s);
}

// The .moc include below has to stay: the Q_OBJECT class is defined in this .cpp, so its generated
// code must be compiled in the same unit.
TAVIK_PLANNER_TEST_MAIN(TestPlannerLateral)

#include "test_planner_lateral.moc"
