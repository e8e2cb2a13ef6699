// The integrations store offscreen over the controller fixture and the fake service: the
// catalogue's filter and rules as tables, the removed list across a reopened preferences
// file, the grid's columns, the cards, and every settings sheet (calendar linking with its
// poll and unlinking, phone calendars, Mail, web mail, weather, news, finances, workspace,
// notifications, music), and that every sheet shows all of its text.

#include "app_context.h"
#include "engine/method_channel.h"
#include "screens/finance/finanzas_screen.h"
#include "screens/notifications/app_notifications_screen.h"
#include "screens/store/calendar_sheet.h"
#include "screens/store/clima_sheet.h"
#include "screens/store/confirmar_desconexion.h"
#include "screens/store/finanzas_sheet.h"
#include "screens/store/integraciones_view.h"
#include "screens/store/mail_sheet.h"
#include "screens/store/musica_sheet.h"
#include "screens/store/nota_card.h"
#include "screens/store/noticias_sheet.h"
#include "screens/store/notificaciones_sheet.h"
#include "screens/store/phone_calendar_sheet.h"
#include "screens/store/redactar_sheet.h"
#include "screens/store/sheet_button.h"
#include "screens/store/store_banner.h"
#include "screens/store/store_catalogo.h"
#include "screens/store/store_sheets.h"
#include "screens/store/workspace_sheet.h"
#include "services/controller/tavik_controller.h"
#include "services/mail/correo_web.h"
#include "services/mail/mail_service.h"
#include "services/music/musica_service.h"
#include "services/pairing/vinculo.h"
#include "services/workspace/workspace_service.h"
#include "theme/tavik_theme.h"
#include "widgets/bottom_sheet.h"
#include "widgets/chip.h"
#include "widgets/icon_button.h"
#include "widgets/notice.h"
#include "widgets/page_stack.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_text_field.h"
#include "widgets/text_button.h"
#include "tests/support/data_test_helpers.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/fake_workspace_canal.h"
#include "tests/support/temp_preferences.h"
#include "tests/support/test_env.h"
#include "tests/test_store_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace tavik;
using namespace Qt::StringLiterals;
using tavik::testing::CannedAnswer;
using tavik::testing::ControllerFixture;
using tavik::testing::FakeMail;
using tavik::testing::FakeUrlLauncher;
using tavik::testing::pairedController;

namespace {

// The same id is written out as tavik-0a1b2c in the expected addresses and request bodies further
// down, so a change to the fixture's robot must be carried into those literals too.
const QString kRobot = tavik::testing::kStoreRobot;

// Builds the whole catalogue for the given state and removed list and picks one entry from it, so
// the rules are tested through the same call the filter tests use. An id that is not in the
// catalogue gives a default-constructed entry and reports nothing here.
IntegracionDef entrada(const QString &id, const QStringList &quitados = {}, const EstadoIntegraciones &e = {})
{
    for (const IntegracionDef &d : store::integraciones(e, quitados))
        if (d.id == id)
            return d;
    return {};
}

// What keeps a sheet from showing all of its content, or empty when nothing does: the content
// shorter than it needs at its width, a wrapped text cut short, or a part outside the content.
QString sheetFault(BottomSheet *sheet)
{
    // Returns the first fault as text instead of asserting, so callers can poll it with
    // QTRY_COMPARE against an empty string: the layout gets time to settle, and a real failure
    // prints which part was cut and by how much.
    QWidget *content = sheet->content();
    // heightForWidth answers -1 for a widget whose height does not depend on its width, so such a
    // content passes this check without a special case.
    if (content->height() < content->heightForWidth(content->width()))
        return u"content %1 high, needs %2"_s.arg(content->height()).arg(content->heightForWidth(content->width()));
    const QRect inside = content->rect();
    for (QWidget *w : content->findChildren<QWidget *>()) {
        // Visibility is asked relative to the content, so parts hidden on purpose are skipped
        // whatever the state of the windows above. A part of zero width shows nothing that could
        // be cut.
        if (!w->isVisibleTo(content) || w->width() == 0)
            continue;
        // Nested parts have positions relative to their own parent, so each one is mapped into the
        // content's coordinates before the rectangles are compared.
        const QRect where(w->mapTo(content, QPoint(0, 0)), w->size());
        if (!inside.contains(where))
            return u"%1 outside the content"_s.arg(w->accessibleName());
        auto *label = qobject_cast<StyledLabel *>(w);
        // Only labels that wrap and have no line limit (maxLines of 0) must show everything. A
        // label with a limit may be elided by design, and a label that does not wrap is checked
        // only for lying inside the content.
        if (label && label->wraps() && label->maxLines() == 0
            && (label->height() < label->heightForWidth(label->width()) || label->isElided()))
            return u"\"%1\" cut: %2 high, needs %3"_s.arg(label->text())
                .arg(label->height())
                .arg(label->heightForWidth(label->width()));
    }
    // Unless it scrolls, the whole content is on the panel.
    auto *scroll = sheet->findChild<QScrollArea *>();
    // The content starts some way below the panel's top edge, so that offset is added to the
    // height it needs: a content 500 high that starts 40 below the top needs a panel of at least
    // 540. With the scroll bar showing, the panel may be shorter. Relies on the sheet holding a
    // QScrollArea.
    if (!scroll->verticalScrollBar()->isVisible()
        && sheet->panelGeometry().height() < content->height() + (content->mapTo(sheet, QPoint(0, 0)).y() - sheet->panelGeometry().top()))
        return u"panel %1 high for content %2"_s.arg(sheet->panelGeometry().height()).arg(content->height());
    return {};
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and feeds each slot the rows of
// its _data twin, if it has one. The tests share no window: each one that needs the page opens its
// own Setup, and init and cleanup give it a fresh environment.
class TestStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void filtro_data();
    void filtro();
    void categoriasEnOrden();
    void reglas_data();
    void reglas();
    void columnas_data();
    void columnas();
    void quitadosAcrossReopen();

    void viewFiltersAndSearch();
    void gridWidths_data();
    void gridWidths();
    void installAndUninstall();
    void porConfigurarOnCards();

    void calendarAddress_data();
    void calendarAddress();
    void calendarPollEndsAtFirstLarger();
    void calendarPollSilentOnceClosed();
    void calendarNoRobot();
    void calendarUnlink_data();
    void calendarUnlink();
    void phoneCalendarOnDesktop();
    void phoneCalendarWithHost_data();
    void phoneCalendarWithHost();
    void mailSheet_data();
    void mailSheet();
    void webMailSheet();
    void weather_data();
    void weather();
    void weatherBlankSendsNothing();
    void news();
    void finance();
    void financeOpensThePage();
    void notificationsOpensPage();
    void workspaceWithoutService();
    void workspaceSheet();
    void musicSheet();
    void banner();
    void sheetsShowAllTheirText_data();
    void sheetsShowAllTheirText();

private:
    using Setup = tavik::testing::StoreSetup;
    // Opens the store in a window of the given size. An empty robot stands for an app without a
    // paired device, and an empty token for a robot with no pairing token stored. Each caller
    // checks the fixture pointer f before it touches anything else in the result.
    static Setup open(const QString &robot = kRobot, QSize size = QSize(1200, 860), const QString &token = {})
    {
        return tavik::testing::openStore(robot, size, token);
    }
    // T is the class of the sheet's body, which is what gets returned. The frame around it, with
    // the uninstall button, comes back through the optional last argument.
    template<typename T>
    static T *openSheet(Setup &s, const QString &id, ModalAjustesIntegracion **frame = nullptr)
    {
        return tavik::testing::openStoreSheet<T>(s, id, frame);
    }

    // Lives for one test, or for one row of a table, since Qt Test calls init and cleanup around
    // each row as well.
    std::unique_ptr<tavik::testing::TestEnv> m_env;
};

// Runs once before all tests. The theme is applied to qApp, so the application object must already
// exist, which main sees to.
void TestStore::initTestCase()
{
    QVERIFY(applyTavikTheme(*qApp));
    // A minute is far longer than a test waits, so a notice cannot expire between the action that
    // raises it and the check that reads its text.
    Notice::setDefaultDurationMs(60000);
    // With a tick every 40 ms, a wait of 200 ms covers about five ticks. The poll tests rely on
    // this ratio both to see ticks arrive and to show that they have stopped, so a longer interval
    // would empty those waits of meaning.
    CalendarModalContent::setPollMs(40);
}

void TestStore::init()
{
    m_env = std::make_unique<tavik::testing::TestEnv>();
    // The removed list sits in a single instance shared by the whole process. Without this reset,
    // a plugin uninstalled in one test would still be missing in the next.
    Plugins::instancia().reiniciar();
}

void TestStore::cleanup()
{
    m_env.reset();
}

// --- The catalogue -----------------------------------------------------------------------------

void TestStore::filtro_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("categoria");
    QTest::addColumn<QString>("precio");
    QTest::addColumn<QStringList>("ids");
    // The text for an empty result. It is compared only when the row expects no ids, so rows with
    // results leave it null.
    QTest::addColumn<QString>("empty");
    // Listed in catalogue order, which the filter must keep: the string lists are compared element
    // by element, so the right ids in another order would fail.
    const QStringList all{u"google_calendar"_s, u"outlook_calendar"_s, u"correo_web"_s, u"apple_mail"_s,
                          u"workspace"_s, u"notificaciones_celular"_s, u"calendario_movil"_s, u"clima_local"_s,
                          u"noticias_actualidad"_s, u"finanzas"_s, u"musica_streaming"_s};
    QTest::newRow("nothing: all eleven") << QString() << u"Todas"_s << u"Todos"_s << all << QString();
    QTest::newRow("Gratis lets all through") << QString() << u"Todas"_s << u"Gratis"_s << all << QString();
    // No entry is premium, so this price always gives an empty result. What changes between this
    // row and the next is the text: without a query it says there are no premium plugins yet, with
    // one it blames the filter.
    QTest::newRow("Premium, empty query") << QString() << u"Todas"_s << u"Premium"_s << QStringList{}
                                          << u"Todavía no hay plugins premium"_s;
    QTest::newRow("Premium with a query") << u"google"_s << u"Todas"_s << u"Premium"_s << QStringList{}
                                          << u"No encontramos plugins con ese filtro"_s;
    // Surrounding blanks are dropped and capitals ignored, so this must give the same result as a
    // plain "out".
    QTest::newRow("OUT in capitals, blanks around")
        << u"  OUT  "_s << u"Todas"_s << u"Todos"_s
        << QStringList{u"outlook_calendar"_s, u"correo_web"_s, u"musica_streaming"_s} << QString();
    QTest::newRow("musica: keyword only") << u"musica"_s << u"Todas"_s << u"Todos"_s
                                          << QStringList{u"musica_streaming"_s} << QString();
    QTest::newRow("música: the name") << u"música"_s << u"Todas"_s << u"Todos"_s << QStringList{u"musica_streaming"_s}
                                      << QString();
    // The two spellings must differ: "telefono" finds one entry, "teléfono" finds two. If the
    // filter folded accents, both rows would return the same ids and one of them would fail.
    QTest::newRow("no accent folding: telefono is a keyword") << u"telefono"_s << u"Todas"_s << u"Todos"_s
                                                              << QStringList{u"notificaciones_celular"_s} << QString();
    QTest::newRow("teléfono: the name") << u"teléfono"_s << u"Todas"_s << u"Todos"_s
                                        << QStringList{u"notificaciones_celular"_s, u"calendario_movil"_s} << QString();
    QTest::newRow("Finanzas category") << QString() << u"Finanzas"_s << u"Todos"_s << QStringList{u"finanzas"_s}
                                       << QString();
    // Category and query must both hold. The query narrows Productividad, which has five entries,
    // down to three.
    QTest::newRow("category and query") << u"agenda"_s << u"Productividad"_s << u"Todos"_s
                                        << QStringList{u"google_calendar"_s, u"outlook_calendar"_s,
                                                       u"calendario_movil"_s}
                                        << QString();
    QTest::newRow("keyword with a blank") << u"agenda local"_s << u"Todas"_s << u"Todos"_s
                                          << QStringList{u"calendario_movil"_s} << QString();
    QTest::newRow("nothing matches") << u"zzz"_s << u"Todas"_s << u"Todos"_s << QStringList{}
                                     << u"No encontramos plugins con ese filtro"_s;
}

void TestStore::filtro()
{
    QFETCH(QString, text);
    QFETCH(QString, categoria);
    QFETCH(QString, precio);
    QFETCH(QStringList, ids);
    QFETCH(QString, empty);
    // The typed text goes through store::consulta first, as filtrar and textoVacio both take the
    // prepared query and not the raw text.
    const QString query = store::consulta(text);
    QStringList got;
    // Default state and an empty removed list: the catalogue is complete here, so whatever is
    // missing from the result was dropped by the filter.
    for (const IntegracionDef &d : store::filtrar(store::integraciones({}, {}), categoria, query, precio))
        got.append(d.id);
    QCOMPARE(got, ids);
    if (ids.isEmpty())
        QCOMPARE(store::textoVacio(query, precio), empty);
}

void TestStore::categoriasEnOrden()
{
    // The order matters beyond this test, since viewFiltersAndSearch clicks the category chips by
    // index: 1 is Productividad and 4 is Finanzas. The parentheses keep the preprocessor from
    // splitting the braced list at its commas into extra macro arguments.
    QCOMPARE(store::categorias(store::integraciones({}, {})),
             (QStringList{u"Todas"_s, u"Productividad"_s, u"Comunicación"_s, u"Sistema & Móvil"_s, u"Finanzas"_s}));
    // The expected results for Gratis (all entries) and Premium (none) rest on this. The first
    // premium entry would change those rows of the filter table as well.
    for (const IntegracionDef &d : store::integraciones({}, {}))
        QVERIFY(!d.premium);
}

void TestStore::reglas_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<EstadoIntegraciones>("estado");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("status");
    EstadoIntegraciones nada;
    // Cleared by hand so that the state is unconfigured whatever country a default one starts
    // with; the news row below needs it empty.
    nada.country.clear();
    EstadoIntegraciones todo;
    todo.workspacePresente = todo.workspaceListo = todo.workspaceSinError = todo.ancsReady = true;
    todo.city = u"Pereira"_s;
    todo.country = u"chile"_s;
    todo.deviceId = kRobot;
    // A copy of the complete state with a single flag turned off, so the row that uses it can fail
    // for no other reason than the workspace error.
    EstadoIntegraciones wsError = todo;
    wsError.workspaceSinError = false;
    QTest::newRow("google always active") << u"google_calendar"_s << nada << false << u"PC y móvil"_s;
    QTest::newRow("mail, pc") << u"apple_mail"_s << nada << false << u"PC"_s;
    // Even the complete state leaves this entry unconfigured. The next row removes it under the
    // same state, and then the text changes to its platform.
    QTest::newRow("phone calendar never active") << u"calendario_movil"_s << todo << false << u"Por configurar"_s;
    QTest::newRow("phone calendar removed") << u"calendario_movil"_s << todo << true << u"Móvil"_s;
    QTest::newRow("finance without any device id") << u"finanzas"_s << nada << false << u"Por configurar"_s;
    QTest::newRow("finance with a device id") << u"finanzas"_s << todo << false << u"PC y móvil"_s;
    QTest::newRow("weather without a city") << u"clima_local"_s << nada << false << u"Por configurar"_s;
    QTest::newRow("weather with a city") << u"clima_local"_s << todo << false << u"PC y móvil"_s;
    QTest::newRow("news without a country") << u"noticias_actualidad"_s << nada << false << u"Por configurar"_s;
    QTest::newRow("notifications without ANCS") << u"notificaciones_celular"_s << nada << false << u"Por configurar"_s;
    QTest::newRow("notifications with ANCS") << u"notificaciones_celular"_s << todo << false << u"Móvil"_s;
    QTest::newRow("workspace absent") << u"workspace"_s << nada << false << u"Por configurar"_s;
    QTest::newRow("workspace in error") << u"workspace"_s << wsError << false << u"Por configurar"_s;
    QTest::newRow("workspace ready") << u"workspace"_s << todo << false << u"PC"_s;
    // Removal wins over missing setup. Under the same empty state finance reads "Por configurar"
    // while installed, but once removed it shows only where it would run.
    QTest::newRow("removed: platform, never Por configurar") << u"finanzas"_s << nada << true << u"PC y móvil"_s;
}

void TestStore::reglas()
{
    QFETCH(QString, id);
    QFETCH(EstadoIntegraciones, estado);
    QFETCH(bool, removed);
    QFETCH(QString, status);
    // A removed row puts its own id in the removed list, which is the sole source of the installed
    // flag; the state plays no part in it.
    const IntegracionDef d = entrada(id, removed ? QStringList{id} : QStringList{}, estado);
    QCOMPARE(d.instalada, !removed);
    QCOMPARE(store::estadoTexto(d), status);
    // Checked in one direction only: a removed entry must not be active, while for installed ones
    // the status text already tells active from unconfigured.
    if (removed)
        QVERIFY(!d.activa);
}

void TestStore::columnas_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("cols");
    QTest::addColumn<qreal>("card");
    // The gaps of 10 come off the width before it is divided. At 1000 there are three columns and
    // two gaps, (1000 - 20) / 3 or about 326.67; one pixel less gives two columns and one gap,
    // (999 - 10) / 2 = 494.5. Both sides of the threshold are in the table.
    QTest::newRow("1000") << 1000.0 << 3 << (1000.0 - 20) / 3;
    QTest::newRow("999") << 999.0 << 2 << 494.5;
    QTest::newRow("1400") << 1400.0 << 3 << (1400.0 - 20) / 3;
    QTest::newRow("400") << 400.0 << 2 << 195.0;
}

void TestStore::columnas()
{
    QFETCH(qreal, width);
    QFETCH(int, cols);
    QFETCH(qreal, card);
    QCOMPARE(store::columnas(width), cols);
    // QCOMPARE compares floating-point values with a tolerance, so the thirds need no rounding
    // here.
    QCOMPARE(store::anchoCarta(width), card);
}

void TestStore::quitadosAcrossReopen()
{
    tavik::testing::TempPreferences prefs;
    // Seeds the stored list with an id the catalogue does not know. It must survive loading,
    // editing and saving untouched, and keep its place.
    prefs->setStringList(store::kClaveQuitados, {u"desconocido"_s, u"finanzas"_s});
    Plugins &p = Plugins::instancia();
    p.cargar(&prefs.prefs());
    QCOMPARE(p.quitados(), (QStringList{u"desconocido"_s, u"finanzas"_s}));
    // Trace of the list: it starts as desconocido, finanzas; clima_local and google_calendar are
    // appended; installing finanzas takes it out of second place; removing it again appends it. So
    // finanzas ends up last, which shows that the list keeps the order of removal.
    p.poner(&prefs.prefs(), u"clima_local"_s, false);
    p.poner(&prefs.prefs(), u"google_calendar"_s, false);
    p.poner(&prefs.prefs(), u"finanzas"_s, true);
    p.poner(&prefs.prefs(), u"finanzas"_s, false);
    const QStringList expected{u"desconocido"_s, u"clima_local"_s, u"google_calendar"_s, u"finanzas"_s};
    QCOMPARE(p.quitados(), expected);
    auto reopened = prefs.reopen();
    QCOMPARE(reopened->stringList(store::kClaveQuitados).value_or(QStringList{}), expected);
    // Emptied before loading, so the list compared next can only have come from the reopened file
    // and not from memory.
    p.reiniciar();
    p.cargar(reopened.get());
    QCOMPARE(p.quitados(), expected);
    // The unknown id changes nothing in the catalogue.
    int installed = 0;
    for (const IntegracionDef &d : store::integraciones({}, expected))
        installed += d.instalada ? 1 : 0;
    // Eleven entries less the three known ids in the list. The fourth id matches no entry and
    // takes nothing away.
    QCOMPARE(installed, 8);
}

// --- The page ----------------------------------------------------------------------------------

void TestStore::viewFiltersAndSearch()
{
    Setup s = open();
    QVERIFY(s.f);
    QCOMPARE(s.view->cards().size(), 11);
    QVERIFY(!s.view->searchField()->isVisible());
    QTest::mouseClick(s.view->searchButton(), Qt::LeftButton);
    QVERIFY(s.view->searchOpen());
    QVERIFY(s.view->searchField()->isVisible());
    QCOMPARE(s.view->searchButton()->iconName(), u"close"_s);
    // Waited for, because focus reaches the field through the event loop and not within the click
    // itself. The keys typed next are sent to this same line edit.
    QTRY_VERIFY(s.view->searchField()->lineEdit()->hasFocus());
    QTest::keyClicks(s.view->searchField()->lineEdit(), u" OUT "_s);
    QCOMPARE(s.view->visibleIds(), (QStringList{u"outlook_calendar"_s, u"correo_web"_s, u"musica_streaming"_s}));
    s.view->setSearchText(QString());
    QCOMPARE(s.view->categoryChips().size(), 5);
    // Every category chip is as wide as its label needs (none cut with an ellipsis).
    for (Chip *c : s.view->categoryChips())
        QVERIFY2(c->isVisible() && c->width() >= c->sizeHint().width(), qPrintable(c->label()));
    // The index follows the order of store::categorias, with "Todas" at 0.
    QTest::mouseClick(s.view->categoryChips()[4], Qt::LeftButton);  // Finanzas
    QCOMPARE(s.view->visibleIds(), QStringList{u"finanzas"_s});
    QTest::mouseClick(s.view->categoryChips()[1], Qt::LeftButton);  // Productividad
    QTest::mouseClick(s.view->categoryChips()[1], Qt::LeftButton);  // again: stays selected
    QVERIFY(s.view->categoryChips()[1]->isSelected());
    // All five entries of the category are still there: a second click on a chosen chip neither
    // clears it nor falls back to "Todas".
    QCOMPARE(s.view->visibleIds().size(), 5);
    QTest::mouseClick(s.view->priceChips()[2], Qt::LeftButton);  // Premium
    // Productividad is still chosen at this point, yet the premium text appears: the empty text
    // depends on the query and the price, not on the category.
    QCOMPARE(s.view->emptyText(), u"Todavía no hay plugins premium"_s);
    // Closing the search clears text and category, keeps the price filter.
    QTest::mouseClick(s.view->searchButton(), Qt::LeftButton);
    QCOMPARE(s.view->categoria(), u"Todas"_s);
    QCOMPARE(s.view->precio(), u"Premium"_s);
    QVERIFY(s.view->priceChips()[2]->isSelected());
    // With the price back on its first chip all eleven cards return, which also proves that
    // closing the search really dropped the text and category, not just their display.
    QTest::mouseClick(s.view->priceChips()[0], Qt::LeftButton);
    QCOMPARE(s.view->cards().size(), 11);
    QVERIFY(s.view->emptyText().isEmpty());
}

void TestStore::gridWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("cols");
    // Left edge and width of each card of the first row: (width - 10 * (cols - 1)) / cols each,
    // 10 apart, on whole pixels.
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<QList<int>>("widths");
    // The edges are rounded, not the widths. The exact left edges 0, 336.67 and 673.33 become 0,
    // 337 and 673, and the right edges 326.67, 663.33 and 1000 become 327, 663 and 1000, so the
    // widths are 327, 326 and 327. With two gaps of 10 that adds up to exactly 1000; rounding each
    // width to 327 would overshoot by one.
    QTest::newRow("1000: three columns of 326.67") << 1000 << 3 << QList<int>{0, 337, 673} << QList<int>{327, 326, 327};
    // Here the second card starts at 504.5, rounded to 505, and the first ends at 494.5, rounded
    // to 495. The widths are therefore 495 and 494, and the gap stays 10.
    QTest::newRow("999: two columns of 494.5") << 999 << 2 << QList<int>{0, 505} << QList<int>{495, 494};
}

void TestStore::gridWidths()
{
    QFETCH(int, width);
    QFETCH(int, cols);
    QFETCH(QList<int>, lefts);
    QFETCH(QList<int>, widths);
    Setup s = open();
    QVERIFY(s.f);
    // Size the window so that the grid itself, laid out by the page, is `width` wide.
    QCoreApplication::processEvents();
    // What the window needs beside the grid, measured once the pending layout events have run. It
    // is taken to stay the same when the window is resized, and the wait below confirms that the
    // grid got the wanted width.
    const int around = s.window->width() - s.view->grid()->width();
    s.window->resize(width + around, s.window->height());
    QTRY_COMPARE(s.view->grid()->width(), width);
    QCOMPARE(s.view->grid()->columns(), cols);
    const auto cards = s.view->cards();
    QCOMPARE(cards.size(), 11);
    for (int c = 0; c < cols; ++c) {
        QCOMPARE(cards[c]->y(), 0);
        QCOMPARE(cards[c]->x(), lefts[c]);
        QCOMPARE(cards[c]->width(), widths[c]);
    }
    // QRect::right() is the last pixel inside the rectangle, hence one less than the width.
    QCOMPARE(cards[cols - 1]->geometry().right(), width - 1);  // the row fills the grid
    // The next row starts at the left, 10 below.
    QCOMPARE(cards[cols]->x(), 0);
    QCOMPARE(cards[cols]->y(), cards[0]->height() + 10);
    // Rounds up so that a part-filled last row counts: eleven cards make (11 + 2) / 3 = 4 rows in
    // three columns and (11 + 1) / 2 = 6 in two. There is one gap fewer than rows.
    const int rows = (11 + cols - 1) / cols;
    QCOMPARE(s.view->grid()->height(), rows * IntegracionCard::kAlto + (rows - 1) * 10);
}

// Goes full circle through the page: uninstall from the sheet, see the card change, install again
// from the card. The list is checked in memory and in the preferences, since the two could drift
// apart.
void TestStore::installAndUninstall()
{
    Setup s = open();
    QVERIFY(s.f);
    ModalAjustesIntegracion *frame = nullptr;
    QVERIFY(openSheet<FinanzasModalContent>(s, u"finanzas"_s, &frame));
    QVERIFY(frame->desinstalar());
    QTest::mouseClick(frame->desinstalar(), Qt::LeftButton);
    QTRY_VERIFY(!BottomSheet::current(s.window.get()));
    QCOMPARE(Plugins::instancia().quitados(), QStringList{u"finanzas"_s});
    QCOMPARE(s.f->prefs->stringList(store::kClaveQuitados).value_or(QStringList{}), QStringList{u"finanzas"_s});
    IntegracionCard *card = nullptr;
    // The card is searched for after the change instead of being kept from before, so the test
    // does not depend on whether the view rebuilds its cards or updates them.
    for (IntegracionCard *c : s.view->cards())
        if (c->entry().id == u"finanzas"_s)
            card = c;
    QVERIFY(card);
    QCOMPARE(card->boton()->label(), u"Instalar"_s);
    QCOMPARE(card->boton()->colorActual(), color(ColorRole::Sky));
    // The fixture has a robot, so an installed finance card would read the same; the button's
    // label and colour are what tell the two states apart here.
    QCOMPARE(card->estado()->text(), u"PC y móvil"_s);
    // Installing opens the sheet with the card's (uninstalled) entry: no "Desinstalar".
    QTest::mouseClick(card->boton(), Qt::LeftButton);
    QTRY_VERIFY(BottomSheet::current(s.window.get()));
    auto *opened = qobject_cast<ModalAjustesIntegracion *>(BottomSheet::current(s.window.get())->content());
    QVERIFY(opened);
    QCOMPARE(opened->entry().id, u"finanzas"_s);
    QVERIFY(!opened->desinstalar());
    // The install took effect before the sheet was looked at, even though the sheet still shows
    // the entry as it was on the card.
    QVERIFY(Plugins::instancia().quitados().isEmpty());
    QVERIFY(BottomSheet::current(s.window.get())->options().maxHeightFactor == 0.85);
}

void TestStore::porConfigurarOnCards()
{
    // An empty robot leaves the entries that need a device id unconfigured, while those that do
    // not depend on one keep their platform text.
    Setup s = open(QString());
    QVERIFY(s.f);
    QHash<QString, QString> status;
    for (IntegracionCard *c : s.view->cards())
        status.insert(c->entry().id, c->estado()->text());
    QCOMPARE(status.value(u"finanzas"_s), u"Por configurar"_s);
    QCOMPARE(status.value(u"calendario_movil"_s), u"Por configurar"_s);
    QCOMPARE(status.value(u"workspace"_s), u"Por configurar"_s);  // no workspace service
    QCOMPARE(status.value(u"google_calendar"_s), u"PC y móvil"_s);
    // A live status with a device id makes finance active at once.
    DeviceStatus st;
    st.deviceId = kRobot;
    s.f->device.emitStatus(st);
    // The lambda fetches the cards anew on each retry, so it also sees cards replaced by the
    // status update. If no finance card is found it returns false and the wait goes on.
    QTRY_VERIFY([&] {
        for (IntegracionCard *c : s.view->cards())
            if (c->entry().id == u"finanzas"_s)
                return c->estado()->text() == u"PC y móvil"_s;
        return false;
    }());
}

// --- Calendar sheets ---------------------------------------------------------------------------

void TestStore::calendarAddress_data()
{
    // The expected query is kept encoded, so the table fixes the exact bytes sent: the characters
    // +, / and = of a token must travel as %2B, %2F and %3D. A bare + in particular is read as a
    // blank by many form decoders.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("prov");
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("google, no token") << u"google_calendar"_s << QString() << u"/gcal/start"_s << u"google"_s
                                      << QByteArray("device=tavik-0a1b2c");
    QTest::newRow("google, token") << u"google_calendar"_s << u"tok+/=="_s << u"/gcal/start"_s << u"google"_s
                                   << QByteArray("device=tavik-0a1b2c&t=tok%2B%2F%3D%3D");
    // Outlook has its own start path and provider name, but its accounts are asked from the same
    // /gcal/accounts address, told apart only by the prov parameter.
    QTest::newRow("outlook, token") << u"outlook_calendar"_s << u"abc"_s << u"/ms/start"_s << u"ms"_s
                                    << QByteArray("device=tavik-0a1b2c&t=abc");
}

void TestStore::calendarAddress()
{
    QFETCH(QString, id);
    QFETCH(QString, token);
    QFETCH(QString, path);
    QFETCH(QString, prov);
    QFETCH(QByteArray, query);
    // The address itself, with and without a stored token.
    const QUrl built = CalendarModalContent::direccion(u"https://svc.example:8443"_s, path, kRobot,
                                                       token.isEmpty() ? std::nullopt : std::optional(token));
    QCOMPARE(built.toString(QUrl::FullyEncoded), u"https://svc.example:8443"_s + path + u"?"_s + QString::fromLatin1(query));
    if (!token.isEmpty())
        QCOMPARE(QUrlQuery(built).queryItemValue(u"t"_s, QUrl::FullyDecoded), token);
    // Through the sheet, with the pairing token stored for the robot (or none), while every
    // message the app logs is kept to look for the token in.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { logged.append(message); });
    // Puts the earlier handler back on every way out, including the early return of a failed
    // check. Until then the messages are collected and not passed on.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    Setup s = open(kRobot, QSize(1200, 860), token);
    QVERIFY(s.f);
    QCOMPARE(s.f->vinculo->llaveDe(kRobot).has_value(), !token.isEmpty());
    auto *cal = openSheet<CalendarModalContent>(s, id);
    QVERIFY(cal);
    // The first load must be complete before connecting, as the account count it gives is what the
    // poll later measures growth against.
    QTRY_VERIFY(cal->cuentas().has_value());
    QCOMPARE(s.f->service.requestsTo(u"/gcal/accounts"_s)[0].queryValue(u"prov"_s), prov);
    QCOMPARE(cal->notas(), QStringList{u"No hay cuentas conectadas todavía."_s});
    QTest::mouseClick(cal->conectarButton(), Qt::LeftButton);
    QCOMPARE(s.urls->opened.size(), 1);
    const QUrl url = s.urls->opened[0];
    // Only the service's own address and the start path carry the token.
    QCOMPARE(url.scheme() + u"://"_s + url.authority(), s.f->service.baseUrl());
    QCOMPARE(url.path(), path);
    QCOMPARE(url.query(QUrl::FullyEncoded).toLatin1(), query);
    const QUrlQuery sent(url);
    QCOMPARE(sent.queryItems(QUrl::FullyDecoded).value(0).first, u"device"_s);
    QCOMPARE(sent.queryItemValue(u"device"_s, QUrl::FullyDecoded), kRobot);
    QCOMPARE(sent.hasQueryItem(u"t"_s), !token.isEmpty());
    if (!token.isEmpty())
        QCOMPARE(sent.queryItemValue(u"t"_s, QUrl::FullyDecoded), token);
    QVERIFY(cal->esperando());
    QCOMPARE(cal->conectarButton()->label(), u"Esperando autorización…"_s);
    // The button is disabled for as long as the sheet waits, so further clicks cannot open the
    // browser a second time.
    QVERIFY(!cal->conectarButton()->isEnabled());
    QTRY_VERIFY(s.f->service.requestsTo(u"/gcal/accounts"_s).size() >= 2);  // the poll runs
    // Without a token there is nothing to look for, and contains() is true of every string when
    // asked for an empty one, so the checks below would fail.
    if (token.isEmpty())
        return;
    // The token is never shown (texts, accessible names, tooltips) nor logged.
    for (QWidget *w : s.window->findChildren<QWidget *>()) {
        QVERIFY(!w->accessibleName().contains(token));
        QVERIFY(!w->toolTip().contains(token));
        if (auto *l = qobject_cast<StyledLabel *>(w))
            QVERIFY(!l->text().contains(token));
    }
    for (const QString &line : std::as_const(logged)) {
        QVERIFY2(!line.contains(token), qPrintable(line));
        // An address written to the log would hold the token in its encoded form, which the plain
        // search would miss: "tok+/==" would appear there as "tok%2B%2F%3D%3D".
        QVERIFY2(!line.contains(QString::fromLatin1(QUrl::toPercentEncoding(token))), qPrintable(line));
    }
}

void TestStore::calendarPollEndsAtFirstLarger()
{
    Setup s = open();
    QVERIFY(s.f);
    int calls = 0;
    // Set before the sheet opens so that the first load is counted too. Call 1 is that load and
    // gives the baseline of two; calls 2 and 3 are ticks with the same two accounts, which must
    // not end the poll; call 4 brings three and does.
    s.f->service.setHandler("GET", u"/gcal/accounts"_s, [&](const tavik::testing::RecordedRequest &) {
        ++calls;
        // Two linked; the third appears on the fourth call (the third tick).
        Json list = Json::array({"a@x.com", "b@x.com"});
        if (calls >= 4)
            list.push_back("c@x.com");
        return CannedAnswer::json({{"accounts", list}});
    });
    auto *cal = openSheet<CalendarModalContent>(s, u"google_calendar"_s);
    QTRY_COMPARE(cal->cuentas().value_or(QStringList{}).size(), 2);
    QCOMPARE(cal->quitarButtons().size(), 2);
    QTest::mouseClick(cal->conectarButton(), Qt::LeftButton);
    QVERIFY(cal->pollActivo());
    QVERIFY(cal->notas().contains(u"Completa la autorización en tu navegador. Tavik se actualizará automáticamente."_s));
    QTRY_VERIFY(!cal->esperando());
    QVERIFY(!cal->pollActivo());
    QCOMPARE(cal->cuentas()->size(), 3);
    // A newly linked account makes the app fetch the agenda again, exactly once.
    QTRY_COMPARE(s.f->service.requestsTo(u"/gcal/agenda"_s).size(), 1);
    // The poll has already reported itself stopped, so this count must be final. The 200 ms that
    // follow would hold about five more ticks if the timer were still running.
    const int after = calls;
    QTest::qWait(200);
    QCOMPARE(calls, after);
    QCOMPARE(cal->conectarButton()->label(), u"Conectar cuenta de Google"_s);
}

void TestStore::calendarPollSilentOnceClosed()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *cal = openSheet<CalendarModalContent>(s, u"outlook_calendar"_s);
    QTRY_VERIFY(cal->cuentas().has_value());
    QTest::mouseClick(cal->conectarButton(), Qt::LeftButton);
    QTRY_VERIFY(s.f->service.requestsTo(u"/gcal/accounts"_s).size() >= 3);  // first load + ticks
    // Covers the ticks as well as the first load: a tick that lost its provider would compare
    // Outlook's accounts with those of another service.
    for (const auto &r : s.f->service.requestsTo(u"/gcal/accounts"_s))
        QCOMPARE(r.queryValue(u"prov"_s), u"ms"_s);
    BottomSheet::current(s.window.get())->dismiss();
    QTRY_VERIFY(!BottomSheet::current(s.window.get()));
    QCoreApplication::processEvents();
    // Counted only after the sheet is gone and the pending events have run. About six ticks would
    // fit into the wait below, so a poll that outlived its sheet would clearly exceed the one
    // extra request allowed.
    const int n = s.f->service.requestsTo(u"/gcal/accounts"_s).size();
    QTest::qWait(250);
    QVERIFY(s.f->service.requestsTo(u"/gcal/accounts"_s).size() <= n + 1);  // at most one already in flight
    // The list of accounts never grew, so closing the sheet must not pass for a completed link and
    // refresh the agenda.
    QCOMPARE(s.f->service.requestsTo(u"/gcal/agenda"_s).size(), 0);
}

void TestStore::calendarNoRobot()
{
    Setup s = open(QString());
    QVERIFY(s.f);
    auto *cal = openSheet<CalendarModalContent>(s, u"google_calendar"_s);
    QVERIFY(cal);
    QCOMPARE(cal->notas(), QStringList{u"Falta el ID del robot. Configúralo en Ajustes."_s});
    QVERIFY(!cal->conectarButton()->isEnabled());
    // Called directly because a disabled button ignores clicks: the method itself must refuse to
    // start without a robot, not just the button.
    cal->conectar();
    QVERIFY(s.urls->opened.isEmpty());
    // Longer than one poll tick, so a poll started by mistake would have sent a request by now.
    QTest::qWait(50);
    QVERIFY(s.f->service.requestsTo(u"/gcal/accounts"_s).isEmpty());
}

void TestStore::calendarUnlink_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("cancelled") << false;
    QTest::newRow("confirmed") << true;
}

void TestStore::calendarUnlink()
{
    QFETCH(bool, confirm);
    Setup s = open();
    QVERIFY(s.f);
    s.f->service.setJson("GET", u"/gcal/accounts"_s, {{"accounts", {"a+b@x.com"}}});
    s.f->service.setJson("POST", u"/gcal/unlink"_s, {{"ok", true}});
    auto *cal = openSheet<CalendarModalContent>(s, u"google_calendar"_s);
    QTRY_COMPARE(cal->quitarButtons().size(), 1);
    QCOMPARE(cal->quitarButtons()[0]->toolTip(), u"Desconectar"_s);
    QTest::mouseClick(cal->quitarButtons()[0], Qt::LeftButton);
    // The confirmation is a bottom sheet of its own and becomes the current one, while the
    // calendar sheet stays alive beneath it; cal is still used afterwards.
    auto *dialog = qobject_cast<ConfirmarDesconexion *>(BottomSheet::current(s.window.get())->content());
    QVERIFY(dialog);
    QCOMPARE(dialog->titulo(), u"¿Desconectar a+b@x.com?"_s);
    // Connected before the click so that no reload can slip past between the answer and the spy.
    QSignalSpy reloaded(cal, &CalendarModalContent::recargado);
    QTest::mouseClick(confirm ? dialog->desconectar() : dialog->cancelar(), Qt::LeftButton);
    if (!confirm) {
        // Nothing signals that a request was not sent, so the cancelled case gives a stray one
        // some time to show up before checking.
        QTest::qWait(100);
        QVERIFY(s.f->service.requestsTo(u"/gcal/unlink"_s).isEmpty());
        QCOMPARE(reloaded.size(), 0);
        return;
    }
    QTRY_COMPARE(reloaded.size(), 1);
    const auto sent = s.f->service.requestsTo(u"/gcal/unlink"_s);
    QCOMPARE(sent.size(), 1);
    // Parsed and decoded as a form instead of compared as bytes, so the check depends neither on
    // the order of the fields nor on how the address was escaped.
    QUrlQuery form(QString::fromLatin1(sent[0].body));
    QCOMPARE(form.queryItemValue(u"email"_s, QUrl::FullyDecoded), u"a+b@x.com"_s);
    QCOMPARE(form.queryItemValue(u"device"_s, QUrl::FullyDecoded), kRobot);
    QTRY_COMPARE(s.f->service.requestsTo(u"/gcal/agenda"_s).size(), 1);
}

// No handler is registered for the calendar channel here, unlike in phoneCalendarWithHost, so the
// sheet must settle on "not permitted" instead of loading for ever. Asking for permission runs the
// check again and ends in the same state.
void TestStore::phoneCalendarOnDesktop()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *ph = openSheet<PhoneCalendarModalContent>(s, u"calendario_movil"_s);
    // Still loading at this point, which guarantees that the spy on the next line is connected
    // before the first check reports back.
    QVERIFY(ph->loading());
    QSignalSpy done(ph, &PhoneCalendarModalContent::comprobado);
    QTRY_COMPARE(done.size(), 1);
    QVERIFY(!ph->permitido());
    QVERIFY(ph->permisosButton());
    QCOMPARE(ph->permisosButton()->label(), u"Conceder permisos de calendario"_s);
    QTest::mouseClick(ph->permisosButton(), Qt::LeftButton);
    QTRY_COMPARE(done.size(), 2);
    QVERIFY(!ph->permitido());
    QVERIFY(!ph->loading());
}

void TestStore::phoneCalendarWithHost_data()
{
    // The calendars the host answers and the rows the sheet shows: the first two, a calendar
    // without a usable name as "Calendario".
    QTest::addColumn<QVariantList>("calendarios");
    QTest::addColumn<QStringList>("filas");
    // Three calendars come in and two rows go out. The one without a name still takes a row, as
    // "Calendario", so "Casa" falls off the end.
    QTest::newRow("no name, then two named")
        << QVariantList{QVariantMap{{u"id"_s, 1}}, QVariantMap{{u"name"_s, u"Trabajo"_s}},
                        QVariantMap{{u"name"_s, u"Casa"_s}}}
        << QStringList{u"Calendario"_s, u"Trabajo"_s};
    QTest::newRow("null name") << QVariantList{QVariantMap{{u"name"_s, QVariant::fromValue(nullptr)}},
                                               QVariantMap{{u"name"_s, u"Casa"_s}}}
                               << QStringList{u"Calendario"_s, u"Casa"_s};
    QTest::newRow("empty and blank names") << QVariantList{QVariantMap{{u"name"_s, QString()}},
                                                           QVariantMap{{u"name"_s, u"  "_s}}}
                                           << QStringList{u"Calendario"_s, u"Calendario"_s};
    // A name that is not text is converted to it and does not count as missing.
    QTest::newRow("a number for a name") << QVariantList{QVariantMap{{u"name"_s, 7}}} << QStringList{u"7"_s};
}

void TestStore::phoneCalendarWithHost()
{
    QFETCH(QVariantList, calendarios);
    QFETCH(QStringList, filas);
    Setup s = open();
    QVERIFY(s.f);
    // Registered before the sheet opens, because the sheet asks its questions on opening. Any
    // method other than hasPermissions gets the list of calendars.
    s.channels->setHandler(u"tavik.calendar"_s,
                           [calendarios](const QString &m, const QVariant &, engine::ReplyCallback reply) {
                               if (m == u"hasPermissions"_s)
                                   reply(engine::MethodReply::success(true));
                               else
                                   reply(engine::MethodReply::success(calendarios));
                           });
    auto *ph = openSheet<PhoneCalendarModalContent>(s, u"calendario_movil"_s);
    QTRY_VERIFY(!ph->loading());
    QVERIFY(ph->permitido());
    QCOMPARE(ph->filas(), filas);
}

// --- Mail sheets -------------------------------------------------------------------------------

void TestStore::mailSheet_data()
{
    // The button to the system settings belongs to a denied permission only; in the other cases
    // the settings could not help. An account without a name is shown as its address alone,
    // without the separator.
    QTest::addColumn<int>("kind");  // 0 accounts, 1 permission denied, 2 not running, 3 Linux
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<bool>("button");
    QTest::newRow("accounts") << 0 << QStringList{u"yo@x.com · Trabajo"_s, u"sin@x.com"_s} << QStringList{} << false;
    QTest::newRow("permission denied") << 1 << QStringList{} << QStringList{u"Permiso denegado."_s} << true;
    QTest::newRow("Mail not running") << 2 << QStringList{} << QStringList{u"Mail no está abierto."_s} << false;
    QTest::newRow("Linux") << 3 << QStringList{} << QStringList{u"Solo disponible en macOS."_s} << false;
}

void TestStore::mailSheet()
{
    QFETCH(int, kind);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, notes);
    QFETCH(bool, button);
    Setup s = open();
    QVERIFY(s.f);
    using R = MailRespuesta<QList<CuentaCorreo>>;
    // The second argument of MailNoDisponible marks a lack of permission. It is true for the
    // denied case alone, and that is what decides whether the settings button is there.
    if (kind == 0)
        s.mail->answer = R::exito({CuentaCorreo{u"Trabajo"_s, u"yo@x.com"_s}, CuentaCorreo{QString(), u"sin@x.com"_s}});
    else if (kind == 1)
        s.mail->answer = R::noDisp(MailNoDisponible(u"Permiso denegado."_s, true));
    else if (kind == 2)
        s.mail->answer = R::noDisp(MailNoDisponible(u"Mail no está abierto."_s, false));
    else
        s.mail->answer = R::noDisp(MailNoDisponible(MailService::kSoloMacOS, false));
    auto *m = openSheet<MailModalContent>(s, u"apple_mail"_s);
    QVERIFY(m);
    QTRY_COMPARE(m->notas(), notes);
    QCOMPARE(m->filas(), rows);
    QCOMPARE(m->notas(), notes);
    QCOMPARE(m->ajustesButton() != nullptr, button);
    if (button) {
        QTest::mouseClick(m->ajustesButton(), Qt::LeftButton);
        // The fake counts the calls that open the settings, so this shows that one click makes one
        // call.
        QCOMPARE(s.mail->ajustes, 1);
    }
}

void TestStore::webMailSheet()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *w = openSheet<RedactarModalContent>(s, u"correo_web"_s);
    QVERIFY(w);
    QCOMPARE(w->chips().size(), 4);
    QCOMPARE(w->chips()[0]->label(), u"App de correo del sistema"_s);
    QTest::mouseClick(w->chips()[0], Qt::LeftButton);
    // The choice lands in the shared mail service at the click itself; there is no save button to
    // press.
    QCOMPARE(s.correo->proveedor(), ProveedorCorreo::sistema);
    QVERIFY(w->chips()[0]->isSelected());
    QVERIFY(w->nota()->text().startsWith(u"Abre el programa que ya usas"_s));
    QTest::mouseClick(w->chips()[0], Qt::LeftButton);  // already chosen: stays
    QVERIFY(w->chips()[0]->isSelected());
    QTest::mouseClick(w->chips()[2], Qt::LeftButton);
    QVERIFY(w->nota()->text().startsWith(u"Abre la ventana de redactar en el navegador"_s));
    // The chips exclude one another: choosing the third releases the first, though clicking a
    // chosen chip again does not release it.
    QVERIFY(!w->chips()[0]->isSelected());
}

// --- Other sheets ------------------------------------------------------------------------------

void TestStore::weather_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("notice");
    QTest::newRow("accepted") << 200 << u"Ciudad \"Medellín\" guardada. Tavik ya conoce el clima de tu ubicación."_s;
    QTest::newRow("unknown city") << 400 << u"No encontré esa ciudad en el servidor. Revisa cómo está escrita."_s;
}

void TestStore::weather()
{
    QFETCH(int, status);
    QFETCH(QString, notice);
    Setup s = open();
    QVERIFY(s.f);
    // The same address answers both rows; only the status and the ok flag differ, so the notice
    // must follow from the service's answer.
    s.f->service.setJson("POST", u"/device/config"_s, {{"ok", status == 200}}, status);
    auto *c = openSheet<ClimaModalContent>(s, u"clima_local"_s);
    QVERIFY(c);
    c->campo()->setText(u"  Medellín  "_s);
    QTest::mouseClick(c->guardarButton(), Qt::LeftButton);
    QVERIFY(c->guardando());
    // The sheet closes on a refusal too. The notice belongs to the window and not to the sheet, so
    // it is still there to be read afterwards.
    QTRY_VERIFY(!BottomSheet::current(s.window.get()));
    QTRY_VERIFY(Notice::current(s.window.get()));
    QCOMPARE(Notice::current(s.window.get())->text(), notice);
    const auto sent = s.f->service.requestsTo(u"/device/config"_s);
    QCOMPARE(sent.size(), 1);
    // Compared byte for byte: the city goes without its surrounding blanks and as plain UTF-8, and
    // the country is sent along although only the city was typed.
    QCOMPARE(sent[0].body, QByteArray(R"({"device":"tavik-0a1b2c","country":"colombia","city":"Medellín"})"));
}

void TestStore::weatherBlankSendsNothing()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *c = openSheet<ClimaModalContent>(s, u"clima_local"_s);
    c->campo()->setText(u"   "_s);
    QTest::mouseClick(c->guardarButton(), Qt::LeftButton);
    // Checked without waiting, since a blank city is turned down inside the click and never
    // reaches the service. The sheet stays open so that the user can correct it.
    QVERIFY(Notice::current(s.window.get()));
    QCOMPARE(Notice::current(s.window.get())->text(), u"Escribe el nombre de una ciudad."_s);
    QVERIFY(BottomSheet::current(s.window.get()));
    QTest::qWait(50);
    QVERIFY(s.f->service.requestsTo(u"/device/config"_s).isEmpty());
}

void TestStore::news()
{
    Setup s = open();
    QVERIFY(s.f);
    // The service accepts the request and never answers, so whatever changes on the sheet cannot
    // be the effect of a reply.
    s.f->service.setAnswer("POST", u"/device/config"_s, CannedAnswer::silence());
    auto *n = openSheet<NoticiasModalContent>(s, u"noticias_actualidad"_s);
    QVERIFY(n);
    QCOMPARE(n->chips().size(), 5);
    QVERIFY(n->chips()[0]->isSelected());
    QCOMPARE(n->nota()->text(), u"Noticias configuradas para Colombia."_s);
    QTest::mouseClick(n->chips()[4], Qt::LeftButton);
    // At once, before the service answers.
    QVERIFY(n->chips()[4]->isSelected());
    QVERIFY(!n->chips()[0]->isSelected());
    QCOMPARE(n->nota()->text(), u"Noticias configuradas para Chile."_s);
    QTRY_COMPARE(s.f->service.requestsTo(u"/device/config"_s).size(), 1);
    QCOMPARE(s.f->service.requestsTo(u"/device/config"_s)[0].body,
             QByteArray(R"({"device":"tavik-0a1b2c","country":"chile"})"));
    QVERIFY(BottomSheet::current(s.window.get()));
}

void TestStore::finance()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *fz = openSheet<FinanzasModalContent>(s, u"finanzas"_s);
    QVERIFY(fz);
    // No summary loaded: the texts and the button, no "Este mes" line.
    QCOMPARE(fz->esteMes(), QString());
    QVERIFY(fz->abrirButton());
    QCOMPARE(fz->abrirButton()->label(), u"Abrir Finanzas"_s);
    QVERIFY(fz->abrirButton()->isEnabled());
    QVERIFY(!fz->abrirButton()->busy());
    // Amounts are plain integers in the answer and get dots between the thousands on the sheet:
    // 1250000 is shown as $1.250.000.
    s.f->service.setJson("GET", u"/finanzas/resumen"_s,
                         {{"mes", {{"gastos", 1250000}, {"ingresos", 3000000}, {"n", 4}}}, {"cats_mes", Json::array()}});
    // Fetched through the controller and not through the sheet, which shows that an open sheet
    // follows data loaded elsewhere.
    s.f->controller->fetchFinanzas();
    QTRY_VERIFY(!fz->esteMes().isEmpty());
    QCOMPARE(fz->esteMes(), u"Este mes: $1.250.000 gastados · $3.000.000 de ingresos"_s);
}

void TestStore::financeOpensThePage()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *fz = openSheet<FinanzasModalContent>(s, u"finanzas"_s);
    QVERIFY(fz);
    // The store itself is the first page of the stack, so a depth of 1 means that nothing is open
    // over it.
    QCOMPARE(s.view->ownPages()->depth(), 1);
    QTest::mouseClick(fz->abrirButton(), Qt::LeftButton);
    // The sheet closes first, then the finance page opens over the store with its back arrow.
    QTRY_VERIFY(!BottomSheet::current(s.window.get()));
    // Not waited for: once the sheet is gone, the page must already be on the stack.
    QCOMPARE(s.view->ownPages()->depth(), 2);
    auto *page = qobject_cast<FinanzasScreen *>(s.view->ownPages()->top());
    QVERIFY(page);
    QVERIFY(page->conVolver());
    QTRY_VERIFY(page->isVisible());
    // Going back shows the store again.
    s.view->ownPages()->pop();
    QCOMPARE(s.view->ownPages()->depth(), 1);
    QCOMPARE(s.view->ownPages()->top(), s.view->scroll());
}

void TestStore::notificationsOpensPage()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *n = openSheet<NotificacionesModalContent>(s, u"notificaciones_celular"_s);
    QVERIFY(n);
    DeviceStatus st;
    st.ancsReady = true;
    s.f->device.emitStatus(st);
    // The same open sheet is followed through both changes of status, so the note has to listen to
    // the device and not just read its state on opening.
    QTRY_COMPARE(n->nota()->colorRole(), ColorRole::Success);
    st.ancsReady = false;
    s.f->device.emitStatus(st);
    QTRY_COMPARE(n->nota()->colorRole(), ColorRole::Warning);
    QTest::mouseClick(n->elegirButton(), Qt::LeftButton);
    QTRY_VERIFY(!BottomSheet::current(s.window.get()));
    QCOMPARE(s.view->ownPages()->depth(), 2);
    QVERIFY(qobject_cast<AppNotificationsScreen *>(s.view->ownPages()->top()));
}

void TestStore::workspaceWithoutService()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *w = openSheet<WorkspaceModalContent>(s, u"workspace"_s);
    QVERIFY(w);
    // Without the service the buttons are not created at all. That differs from a service whose
    // folder is not set up yet, where they exist but are disabled, as workspaceSheet checks.
    QVERIFY(!w->abrirButton());
    QVERIFY(!w->anclarButton());
}

void TestStore::workspaceSheet()
{
    Setup s = open();
    QVERIFY(s.f);
    // These three are declared after the setup and so are destroyed before it. The context holds a
    // plain pointer to ws, which is why it is cleared at the end of the test, after the sheet has
    // closed.
    engine::ChannelRegistry registry;
    tavik::testing::FakeWorkspaceCanal canal(registry);
    canal.answerValue(u"reveal"_s, true);
    canal.answerValue(u"addToSidebar"_s, u"ok"_s);
    WorkspaceService ws(nullptr, CanalWorkspace(&registry), nullptr);
    s.ctx->workspace = &ws;

    // Before the folder is set up: no path, both buttons disabled.
    auto *w = openSheet<WorkspaceModalContent>(s, u"workspace"_s);
    QVERIFY(w);
    QCOMPARE(w->rutaTexto(), u"Sin ruta asignada"_s);
    QCOMPARE(w->conteoTexto(), u"0 archivos organizados"_s);
    QVERIFY(!w->abrirButton()->isEnabled());
    QVERIFY(!w->anclarButton()->isEnabled());

    bool ready = false;
    // Finishes through a callback, so the flag is waited for before the root is read.
    ws.init([&] { ready = true; });
    QTRY_VERIFY(ready);
    QVERIFY(!ws.root().isEmpty());
    // Files at any depth count, folders do not.
    const QDir root(ws.root());
    // The service's own readme would count as a file. With it gone, the three files written below
    // are the whole count.
    QFile::remove(root.filePath(WorkspaceService::kLeeme));
    QVERIFY(root.mkpath(u"Proyectos/Casa/Planos"_s));
    // One file at the root, one two folders down and one three folders down. The three folders
    // that hold them must not raise the count.
    for (const QString &name : {u"nota.txt"_s, u"Proyectos/Casa/lista.md"_s, u"Proyectos/Casa/Planos/sala.pdf"_s}) {
        QFile f(root.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    bool again = false;
    // The files were written behind the service's back, so it has to be told to count again before
    // the sheet can show them.
    ws.refrescar([&] { again = true; });
    QTRY_VERIFY(again);
    // The open sheet follows the service.
    QTRY_COMPARE(w->rutaTexto(), ws.root());
    QCOMPARE(w->conteoTexto(), u"3 archivos organizados"_s);
    QVERIFY(w->abrirButton()->isEnabled());
    QTest::mouseClick(w->abrirButton(), Qt::LeftButton);
    QTRY_COMPARE(canal.callsOf(u"reveal"_s).size(), 1);
    QCOMPARE(canal.callsOf(u"reveal"_s)[0].arguments.toMap().value(u"path"_s).toString(), ws.root());
    QTest::mouseClick(w->anclarButton(), Qt::LeftButton);
    QTRY_COMPARE(canal.callsOf(u"addToSidebar"_s).size(), 1);
    // Neither answer shows anything; the sheet stays.
    QTest::qWait(20);
    QVERIFY(!Notice::current(s.window.get()));
    QVERIFY(BottomSheet::current(s.window.get()));
    BottomSheet::current(s.window.get())->dismiss();
    QTRY_VERIFY(!BottomSheet::current(s.window.get()));
    // The service goes out of scope before the context does, so the pointer must not be left
    // behind for the teardown of the window.
    s.ctx->workspace = nullptr;
}

void TestStore::musicSheet()
{
    Setup s = open();
    QVERIFY(s.f);
    auto *m = openSheet<MusicaModalContent>(s, u"musica_streaming"_s);
    QVERIFY(m);
    QVERIFY(m->abrirButton());
    QCOMPARE(m->abrirButton()->label(), u"Abrir YouTube Music"_s);
    QTest::mouseClick(m->abrirButton(), Qt::LeftButton);
    QCOMPARE(s.urls->opened.size(), 1);
    QCOMPARE(s.urls->opened[0], QUrl(MusicaService::kYoutubeMusic));
    QVERIFY(BottomSheet::current(s.window.get()));  // the sheet stays open
    BottomSheet::current(s.window.get())->dismiss();
    QTRY_VERIFY(!BottomSheet::current(s.window.get()));
    // Without the music service the body is empty.
    s.ctx->musica = nullptr;
    m = openSheet<MusicaModalContent>(s, u"musica_streaming"_s);
    QVERIFY(m);
    QVERIFY(!m->abrirButton());
    QVERIFY(m->findChildren<StyledLabel *>().isEmpty());
}

void TestStore::banner()
{
    Setup s = open();
    QVERIFY(s.f);
    BannerDestacado *b = s.view->banner();
    QCOMPARE(b->index(), 0);
    // A drag of 200 pixels to the left moves on to the next slide. The steps are sent one by one
    // because the banner has to see the movement between press and release.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(400, 100));
    QTest::mouseMove(b, QPoint(200, 100));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(200, 100));
    QCOMPARE(b->index(), 1);
    QTest::qWait(50);
    QCOMPARE(b->index(), 1);  // nothing turns it by itself
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Left);
    QCOMPARE(b->index(), 0);
    // "Próximamente" (bottom left of the slide) and "Ver pack" only announce: a tap changes
    // nothing, opens nothing.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(60, BannerDestacado::kAlto - 30));
    auto *packs = s.view->findChild<RejillaPacks *>();
    QVERIFY(packs);
    QVERIFY(!packs->botones().isEmpty());
    for (BotonPack *pill : packs->botones()) {
        QCOMPARE(pill->label(), u"Ver pack"_s);
        QTest::mouseClick(pill, Qt::LeftButton);
    }
    // A press and release on the same point must not count as a drag, so the slide is still the
    // first one.
    QCOMPARE(b->index(), 0);
    QVERIFY(!BottomSheet::current(s.window.get()));
    QVERIFY(s.urls->opened.isEmpty());
    QCOMPARE(s.view->ownPages()->depth(), 1);
}

// Every sheet, at a narrow and a wide window, gets the height its wrapped texts and notes need,
// also after an answer changes it (accounts loaded, waiting for the browser).
void TestStore::sheetsShowAllTheirText_data()
{
    // The height is the same in both rows, so only the width, and with it the wrapping of the
    // texts, changes between them.
    QTest::addColumn<QSize>("window");
    QTest::newRow("narrow") << QSize(400, 1400);
    QTest::newRow("wide") << QSize(1100, 1400);
}

void TestStore::sheetsShowAllTheirText()
{
    QFETCH(QSize, window);
    Setup s = open(kRobot, window);
    QVERIFY(s.f);
    // A long address next to a short one tries the account rows with text that hardly fits the
    // narrow window.
    s.f->service.setJson("GET", u"/gcal/accounts"_s, {{"accounts", {"ana.maria.restrepo@gmail.com", "b@x.com"}}});
    s.mail->answer = MailRespuesta<QList<CuentaCorreo>>::noDisp(MailNoDisponible(
        u"Tavik no tiene permiso para controlar Mail. Ábrelo en Ajustes del Sistema, Privacidad, Automatización."_s,
        true));
    for (const IntegracionDef &d : s.view->entradas()) {
        BottomSheet *sheet = s.view->abrirModal(d);
        QVERIFY(sheet);
        // Retried for up to two seconds, as the sheet may still be opening or waiting for an
        // answer. On failure the text of the fault is printed next to the expected empty string.
        QTRY_COMPARE_WITH_TIMEOUT(sheetFault(sheet), QString(), 2000);
        auto *frame = qobject_cast<ModalAjustesIntegracion *>(sheet->content());
        // True for Google and Outlook alike, since both use the same body class.
        if (auto *cal = qobject_cast<CalendarModalContent *>(frame->body())) {
            QTRY_COMPARE(cal->quitarButtons().size(), 2);
            // Adds the waiting note to a sheet that is already laid out, so the panel has to grow
            // after opening and not just be measured right once.
            cal->conectar();
            QVERIFY(cal->esperando());
            QTRY_COMPARE(sheetFault(sheet), QString());
        }
        sheet->dismiss();
        // Each sheet must be gone before the next opens; otherwise two would overlap and the
        // current one would be ambiguous.
        QTRY_VERIFY(!BottomSheet::current(s.window.get()));
    }
}

// The application is created before the test and outlives it, since the widgets and the theme need
// it throughout. qExec returns the number of failed tests, so an exit code of 0 means that all
// passed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_store.moc"
