// The desktop shell: what the sidebar shows for a status (tables), the section table and its
// lookups, selecting a section by click and through DesktopNav with only the selected view
// alive, a pushed status updating the sidebar without touching the section view, the figure's
// size by the window's height, and the footer's pages through the URL launcher.

#include "screens/shell/desktop_shell.h"
#include "screens/shell/shell_nav_item.h"
#include "screens/shell/shell_placeholder.h"
#include "screens/shell/shell_sections.h"
#include "screens/shell/shell_sidebar.h"
#include "screens/shell/sidebar_footer.h"
#include "screens/shell/sidebar_model.h"
#include "screens/shell/status_chip.h"
#include "services/controller/tavik_controller.h"
#include "services/http/tavik_http.h"
#include "tests/support/screen_fixture.h"
#include "theme/material_icon.h"
#include "theme/page_metrics.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/desktop_nav.h"
#include "widgets/pill.h"
#include "widgets/robot_figure.h"
#include "widgets/styled_label.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QTest>

using namespace tavik;
using namespace tavik::testing;

// QtTest matches a table column to its QFETCH by metatype, so the project's own types that travel
// in the tables are declared here. The macro has to stand outside any namespace, hence the full
// tavik:: names.
Q_DECLARE_METATYPE(tavik::Mood)
Q_DECLARE_METATYPE(tavik::ColorRole)
Q_DECLARE_METATYPE(tavik::DeviceStatus)

namespace {

// One fixed instant for the tests that depend on time, so a report's age comes out as an exact
// number of seconds instead of drifting with the real clock.
const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 0), Qt::LocalTime);

// Puts a hand-driven clock in place for the length of a scope. The destructor's body runs before
// the member is destroyed, so the current clock is reset while the object it pointed to still
// exists. Declare it before whatever reads the time, since locals are destroyed in reverse order.
struct ClockGuard {
    ManualClock clock{kNow};
    ClockGuard() { Clock::setCurrent(&clock); }
    ~ClockGuard() { Clock::setCurrent(nullptr); }
};

// Every section view of the shell that exists now (deleted ones gone).
// The label of the section whose view is shown.
QString sectionLabel(const DesktopShell &shell)
{
    // Reads the label from a property on the view itself, so it checks what is really displayed
    // and not just the index the shell reports. With no view the result is an empty string, which
    // fails a comparison with any section's label.
    return shell.sectionView() ? shell.sectionView()->property(kShellSectionProperty).toString() : QString();
}

// Counts the widgets at any depth under the shell that carry the section property. Together with
// selectedIndex and sectionLabel it shows that switching sections leaves exactly one view behind.
int liveSectionViews(const DesktopShell &shell)
{
    // A view dropped with deleteLater stays a child of the shell until its deferred delete event
    // is handled. Flushing those events first keeps a replaced view out of the count, and also
    // clears any QPointer a test holds to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int live = 0;
    // Only the presence of the property matters here, not its value: a widget without it returns
    // an invalid QVariant and adds 0.
    for (const QWidget *w : shell.findChildren<QWidget *>())
        live += w->property(kShellSectionProperty).isValid() ? 1 : 0;
    return live;
}

}  // namespace

// Each slot ending in _data fills the table for the slot of the same name, which then runs once
// per row. The tests that show a shell build their own fixture before it, so the shell is
// destroyed first, while the context it was given is still alive.
class TestDesktopShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Colours and icon fonts are compared throughout, so the theme must be applied before the
    // first test. A failure here stops the whole run instead of producing many misleading
    // mismatches.
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }
    // DesktopNav is one instance shared by the whole process and keeps the last date and view it
    // was given. QtTest calls init before every test and every table row, so a request left by one
    // row can't satisfy the checks of the next.
    void init() { DesktopNav::instancia().reiniciar(); }
    void figureSize_data();
    void figureSize();
    void figureMoodAndName_data();
    void figureMoodAndName();
    void linkLine_data();
    void linkLine();
    void chips_data();
    void chips();
    void footer_data();
    void footer();
    void sectionTable();
    void sectionLookup_data();
    void sectionLookup();
    void startsOnResumen();
    void selectingByClick();
    void selectingThroughDesktopNav_data();
    void selectingThroughDesktopNav();
    void requestsThatChangeNothing();
    void viewsAskForASection();
    void statusPushUpdatesTheSidebarOnly();
    void staleLinkTurnsOnByTime();
    void figureFollowsTheWindowHeight_data();
    void figureFollowsTheWindowHeight();
    void footerOpensServicePages();
    void footerOpensOnlyWebPages();
    void keyboardReachesEverySection();
    void sidebarFitsAtTheDefaultSize();
    void everySectionSharesThePageEdge_data();
    void everySectionSharesThePageEdge();
    void everySectionFitsANarrowWindow();
    void financeColumnTakesItsWidth();
};

// The rows sit on both sides of each threshold: 640 is the least room that gives 165 and 639 drops
// to 120, while 520 is the least that gives 120 and 519 gives 0, meaning no figure at all.
void TestDesktopShell::figureSize_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("size");
    QTest::newRow("900") << 900 << 165;
    QTest::newRow("640") << 640 << 165;
    QTest::newRow("639") << 639 << 120;
    QTest::newRow("520") << 520 << 120;
    QTest::newRow("519") << 519 << 0;
}

void TestDesktopShell::figureSize()
{
    QFETCH(int, available);
    QFETCH(int, size);
    QCOMPARE(SidebarModel::figureSize(available), size);
}

// Sleep wins over the mood, so a happy robot that sleeps is shown sleepy. The reverse also holds:
// an awake robot never looks asleep, so a sleepy mood is shown as neutral. Other moods pass
// through, as the love and happy rows show.
void TestDesktopShell::figureMoodAndName_data()
{
    QTest::addColumn<bool>("durmiendo");
    QTest::addColumn<Mood>("mood");
    QTest::addColumn<Mood>("shown");
    QTest::newRow("asleep, happy") << true << Mood::happy << Mood::sleepy;
    QTest::newRow("awake, sleepy mood") << false << Mood::sleepy << Mood::neutral;
    QTest::newRow("awake, love") << false << Mood::love << Mood::love;
    QTest::newRow("awake, happy") << false << Mood::happy << Mood::happy;
}

void TestDesktopShell::figureMoodAndName()
{
    QFETCH(bool, durmiendo);
    QFETCH(Mood, mood);
    QFETCH(Mood, shown);
    DeviceStatus s;
    s.durmiendo = durmiendo;
    s.mood = mood;
    QCOMPARE(SidebarModel::figureMood(s), shown);
    // An empty name falls back to "Tavik", which the sidebar test relies on later when a status
    // arrives without a name.
    s.name = QString();
    QCOMPARE(SidebarModel::nombre(s), QStringLiteral("Tavik"));
    s.name = QStringLiteral("Rocco");
    QCOMPARE(SidebarModel::nombre(s), QStringLiteral("Rocco"));
}

// The connection is judged first: without it the line is "Sin conexión" whatever the report's age,
// even 99999 s. When connected, a report may be up to 2400 s old by default, with 2400 still
// online and 2401 stale. A longer reporting interval stretches that limit: with 1500 s, an age of
// 3000 is still online and 3061 is stale.
void TestDesktopShell::linkLine_data()
{
    QTest::addColumn<ConnState>("conn");
    QTest::addColumn<qint64>("ageS");  // -1: never reported
    QTest::addColumn<qint64>("proximoS");
    QTest::addColumn<QString>("text");
    QTest::addColumn<ColorRole>("color");
    const QString online = QStringLiteral("En línea");
    const QString stale = QStringLiteral("Sin señal de Tavik");
    // Connected without any report yet counts as online, so a fresh link isn't announced as lost
    // before the first report has had time to come.
    QTest::newRow("connected, never reported") << ConnState::connected << qint64(-1) << qint64(0) << online << ColorRole::Gold;
    QTest::newRow("connected, fresh") << ConnState::connected << qint64(60) << qint64(0) << online << ColorRole::Gold;
    QTest::newRow("connected, 2400 s") << ConnState::connected << qint64(2400) << qint64(0) << online << ColorRole::Gold;
    QTest::newRow("connected, 2401 s") << ConnState::connected << qint64(2401) << qint64(0) << stale << ColorRole::Warning;
    QTest::newRow("long interval, inside") << ConnState::connected << qint64(3000) << qint64(1500) << online << ColorRole::Gold;
    QTest::newRow("long interval, past") << ConnState::connected << qint64(3061) << qint64(1500) << stale << ColorRole::Warning;
    QTest::newRow("disconnected, old report") << ConnState::disconnected << qint64(99999) << qint64(0)
                                              << QStringLiteral("Sin conexión") << ColorRole::TextMuted;
    QTest::newRow("connecting") << ConnState::connecting << qint64(10) << qint64(0) << QStringLiteral("Sin conexión")
                                << ColorRole::TextMuted;
}

void TestDesktopShell::linkLine()
{
    QFETCH(ConnState, conn);
    QFETCH(qint64, ageS);
    QFETCH(qint64, proximoS);
    QFETCH(QString, text);
    QFETCH(ColorRole, color);
    // linkLine takes no time argument and measures the age against the current clock, so the clock
    // must be fixed at kNow before the call. An age of 2401 then means a report stamped exactly
    // 2401 s before nine o'clock.
    ClockGuard time;
    DeviceStatus s;
    s.conn = conn;
    s.proximoReporteS = proximoS;
    // A negative age leaves reportedAt at its default, which is how a status that never carried a
    // report looks. Subtracting -1 here would instead make a report from the future.
    if (ageS >= 0)
        s.reportedAt = kNow.addSecs(-ageS);
    const SidebarLinkLine line = SidebarModel::linkLine(s);
    QCOMPARE(line.text, text);
    QCOMPARE(line.color, color);
}

// The index column is the chip's fixed place in the list: 0 WiFi, 1 Bluetooth, 2 place, 3 battery.
// Each row sets only the fields its chip depends on and leaves the rest of the status at its
// defaults.
void TestDesktopShell::chips_data()
{
    QTest::addColumn<DeviceStatus>("status");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("label");
    QTest::addColumn<ColorRole>("color");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("struck");
    QTest::newRow("wifi on") << DeviceStatus{.wifiConnected = true} << 0 << QStringLiteral("wifi") << QStringLiteral("WiFi")
                             << ColorRole::Gold << true << false;
    QTest::newRow("wifi off") << DeviceStatus{.wifiConnected = false} << 0 << QStringLiteral("wifi_off")
                              << QStringLiteral("WiFi") << ColorRole::TextMuted << false << true;
    QTest::newRow("bluetooth on") << DeviceStatus{.ancsReady = true} << 1 << QStringLiteral("bluetooth")
                                  << QStringLiteral("Bluetooth") << ColorRole::Gold << true << false;
    QTest::newRow("bluetooth off") << DeviceStatus{.ancsReady = false} << 1 << QStringLiteral("bluetooth_disabled")
                                   << QStringLiteral("Bluetooth") << ColorRole::TextMuted << false << true;
    QTest::newRow("place away") << DeviceStatus{.place = QStringLiteral("Oficina"), .atHome = false} << 2
                                << QStringLiteral("home") << QStringLiteral("Oficina") << ColorRole::Gold << true << false;
    // Being at home replaces the place's own name with "Casa", so "Oficina" is not shown here
    // although it is set.
    QTest::newRow("place at home") << DeviceStatus{.place = QStringLiteral("Oficina"), .atHome = true} << 2
                                   << QStringLiteral("home") << QStringLiteral("Casa") << ColorRole::Gold << true << false;
    // An empty place is checked before atHome: with no place known the chip is off and struck,
    // even though the flag says the robot is at home.
    QTest::newRow("no place, at home") << DeviceStatus{.place = QString(), .atHome = true} << 2
                                       << QStringLiteral("location_off") << QStringLiteral("Lugar") << ColorRole::TextMuted
                                       << false << true;
    // A low battery outranks charging. At 20 the chip shows the alert in the error colour although
    // it is charging, and at 21 the same status shows the bolt. This is also the one row that is
    // neither on nor struck, so the two flags can't be derived from each other.
    QTest::newRow("battery 20 charging") << DeviceStatus{.battery = 20, .charging = true} << 3
                                         << QStringLiteral("battery_alert") << QStringLiteral("20%") << ColorRole::Error
                                         << false << false;
    QTest::newRow("battery 21 charging") << DeviceStatus{.battery = 21, .charging = true} << 3 << QStringLiteral("bolt")
                                         << QStringLiteral("21%") << ColorRole::Success << true << false;
    QTest::newRow("battery 80") << DeviceStatus{.battery = 80, .charging = false} << 3
                                << QStringLiteral("battery_full") << QStringLiteral("80%") << ColorRole::Gold << true << false;
}

void TestDesktopShell::chips()
{
    QFETCH(DeviceStatus, status);
    QFETCH(int, index);
    QFETCH(QString, icon);
    QFETCH(QString, label);
    QFETCH(ColorRole, color);
    QFETCH(bool, on);
    QFETCH(bool, struck);
    const QList<SidebarChip> chips = SidebarModel::chips(status);
    // The count is checked before indexing, so a shorter list ends the row with a failure instead
    // of reading past its end.
    QCOMPARE(chips.size(), 4);
    const SidebarChip &c = chips[index];
    QCOMPARE(c.icon, icon);
    QCOMPARE(c.label, label);
    QCOMPARE(c.color, color);
    QCOMPARE(c.on, on);
    QCOMPARE(c.struck, struck);
    // An icon name missing from the font would still compare equal as text, so this makes sure the
    // name can really be drawn.
    QVERIFY2(hasIcon(icon), qPrintable(icon));
    // The pill's tints follow the state.
    StatusChip chip(c);
    // Both tints come from the chip's own colour at a different strength. An active chip fills at
    // 0.14 with a border of 0.30, and an inactive one at 0.07 and 0.18, so a low battery keeps its
    // error colour but in the fainter tint.
    QCOMPARE(chip.fillColor(), tavik::color(color, on ? 0.14 : 0.07));
    QCOMPARE(chip.borderColor(), tavik::color(color, on ? 0.30 : 0.18));
}

void TestDesktopShell::footer_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("update");  // empty: none
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<QString>("state");
    QTest::newRow("up to date") << QStringLiteral("2.0.3") << QString() << QStringLiteral("Tavik 2.0.3") << QString()
                                << QStringLiteral("Firmware al día");
    // Without a firmware version the line keeps its shape with a dash. The state line depends only
    // on a waiting update, so it still says the firmware is up to date.
    QTest::newRow("empty firmware") << QString() << QString() << QStringLiteral("Tavik —") << QString()
                                    << QStringLiteral("Firmware al día");
    QTest::newRow("update waiting") << QStringLiteral("2.0.3") << QStringLiteral("2.1.0") << QStringLiteral("Tavik 2.0.3")
                                    << QStringLiteral("v2.1.0") << QStringLiteral("Hay una actualización lista");
}

void TestDesktopShell::footer()
{
    QFETCH(QString, firmware);
    QFETCH(QString, update);
    QFETCH(QString, line);
    QFETCH(QString, pill);
    QFETCH(QString, state);
    DeviceStatus s;
    s.firmware = firmware;
    // The update is optional in the status. It is left unset for an empty column, because an
    // optional holding an empty string would be a different input from no update.
    if (!update.isEmpty())
        s.updateAvailable = update;
    const SidebarFooterInfo info = SidebarModel::footer(s);
    QCOMPARE(info.firmwareLine, line);
    QCOMPARE(info.updatePill.value_or(QString()), pill);
    // The comparison above reads a missing pill and an empty one alike. This one tells them apart:
    // without an update the optional must hold nothing.
    QCOMPARE(info.updatePill.has_value(), !pill.isEmpty());
    QCOMPARE(info.stateLine, state);
}

// The order is part of the contract. Other tests pick rows by number, such as 3 for "Finanzas" and
// 8 for "Ajustes", so moving or adding a section means updating those too.
void TestDesktopShell::sectionTable()
{
    const QStringList labels{QStringLiteral("Resumen"), QStringLiteral("Planner"), QStringLiteral("Correo"),
                             QStringLiteral("Finanzas"), QStringLiteral("Ideas"), QStringLiteral("Archivos"),
                             QStringLiteral("Multimedia"), QStringLiteral("Tavik Store"), QStringLiteral("Ajustes")};
    const auto &sections = shellSections();
    QCOMPARE(sections.size(), labels.size());
    for (int i = 0; i < sections.size(); ++i) {
        QCOMPARE(sections[i].label, labels[i]);
        // The icon is resolved together with its style, since a glyph has to exist in the style
        // the section asks for.
        QVERIFY2(resolveIcon(sections[i].icon, sections[i].iconStyle).isValid(), qPrintable(sections[i].icon));
        QCOMPARE(sections[i].dot, sections[i].label == QStringLiteral("Archivos"));
    }
    QCOMPARE(sections[3].iconStyle, IconStyle::Outlined);  // account_balance_wallet
    QCOMPARE(sections[5].iconStyle, IconStyle::Outlined);  // folder
}

// The lookup has two steps: shellDestino turns a requested destination into a section's name, and
// shellSectionIndex finds its row. "eventos" is a second name for the planner, so it gives 1 just
// as "planner" does. Case is ignored, but the whole name must match: "Tavik" doesn't find "Tavik
// Store", and unknown or empty names give -1.
void TestDesktopShell::sectionLookup_data()
{
    QTest::addColumn<QString>("destino");
    QTest::addColumn<int>("index");
    QTest::newRow("eventos") << QStringLiteral("eventos") << 1;
    QTest::newRow("EvEnToS") << QStringLiteral("EvEnToS") << 1;
    QTest::newRow("planner") << QStringLiteral("planner") << 1;
    QTest::newRow("tavik store") << QStringLiteral("tavik store") << 7;
    QTest::newRow("ajustes") << QStringLiteral("ajustes") << 8;
    QTest::newRow("RESUMEN") << QStringLiteral("RESUMEN") << 0;
    QTest::newRow("unknown") << QStringLiteral("calendario") << -1;
    QTest::newRow("partial") << QStringLiteral("Tavik") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestDesktopShell::sectionLookup()
{
    QFETCH(QString, destino);
    QFETCH(int, index);
    QCOMPARE(shellSectionIndex(shellDestino(destino)), index);
}

void TestDesktopShell::startsOnResumen()
{
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.resize(1200, 800);
    shell.show();
    QCOMPARE(shell.selectedIndex(), 0);
    QCOMPARE(shell.selectedLabel(), QStringLiteral("Resumen"));
    QWidget *view = shell.sectionView();
    QVERIFY(view);
    QCOMPARE(sectionLabel(shell), QStringLiteral("Resumen"));
    QVERIFY(view->isVisible());
    QCOMPARE(shell.sidebar()->width(), ShellSidebar::kWidth);
    QCOMPARE(view->mapTo(&shell, QPoint(0, 0)).x(), ShellSidebar::kWidth + 1);  // after the 1-unit divider
    QCOMPARE(liveSectionViews(shell), 1);
    // Position 0 is the selected row and shows the gold colours, and position 1 stands for an
    // unselected one with its dimmed label. Position 5 is "Archivos", the section with the dot in
    // the table.
    const auto items = shell.sidebar()->navItems();
    QCOMPARE(items.size(), 9);
    QVERIFY(items[0]->isSelected());
    QCOMPARE(items[0]->backgroundColor(), color(ColorRole::Gold, 0.16));
    QCOMPARE(items[0]->iconColor(), color(ColorRole::Gold));
    QCOMPARE(items[1]->labelColor(), color(ColorRole::TextPrimary, 0.72));
    QVERIFY(items[5]->hasDot());
    // The page of a section whose view is still to come.
    ShellPlaceholder placeholder(QStringLiteral("Resumen"));
    QStringList texts;
    for (auto *l : placeholder.findChildren<StyledLabel *>())
        texts << l->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("Resumen"), QStringLiteral("Próximamente")}));
}

void TestDesktopShell::selectingByClick()
{
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.resize(1200, 800);
    shell.show();
    // A QPointer turns null when its widget is destroyed, which a plain pointer couldn't show. It
    // is tested only after liveSectionViews has flushed the deferred deletes.
    QPointer<QWidget> first = shell.sectionView();
    QTest::mouseClick(shell.sidebar()->navItems()[3], Qt::LeftButton);
    QCOMPARE(shell.selectedIndex(), 3);
    QCOMPARE(sectionLabel(shell), QStringLiteral("Finanzas"));
    // Only the selected view exists: the old one is gone.
    QCOMPARE(liveSectionViews(shell), 1);
    QVERIFY(!first);
    // Exactly one row may be selected, so every row is checked: the new one must be on and the
    // first one, selected at the start, must be off again.
    const auto items = shell.sidebar()->navItems();
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(items[i]->isSelected(), i == 3);
    // Clicking the selected row again keeps its view.
    QPointer<QWidget> finanzas = shell.sectionView();
    QTest::mouseClick(items[3], Qt::LeftButton);
    QCOMPARE(liveSectionViews(shell), 1);
    QVERIFY(finanzas);
    QCOMPARE(shell.sectionView(), finanzas.data());
    // The rows are checkable buttons, and a plain checkable button would switch off on a second
    // click. The selected row has to stay on, or the sidebar would show no selection at all.
    QVERIFY(items[3]->isSelected());
}

void TestDesktopShell::selectingThroughDesktopNav_data()
{
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("label");
    QTest::newRow("eventos") << QStringLiteral("eventos") << QStringLiteral("Planner");
    QTest::newRow("Eventos") << QStringLiteral("Eventos") << QStringLiteral("Planner");
    QTest::newRow("tavik store") << QStringLiteral("tavik store") << QStringLiteral("Tavik Store");
    QTest::newRow("ajustes") << QStringLiteral("ajustes") << QStringLiteral("Ajustes");
    QTest::newRow("Archivos") << QStringLiteral("Archivos") << QStringLiteral("Archivos");
}

// Sends each destination through the shared navigator while a shell is listening. The change is
// expected before abrir returns, which is why the checks follow without waiting.
void TestDesktopShell::selectingThroughDesktopNav()
{
    QFETCH(QString, destino);
    QFETCH(QString, label);
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.resize(1200, 800);
    shell.show();
    DesktopNav::instancia().abrir(destino, Json{{"fecha", "2026-03-20"}, {"vista", "semana"}});
    QCOMPARE(shell.selectedLabel(), label);
    QCOMPARE(sectionLabel(shell), label);
    QCOMPARE(liveSectionViews(shell), 1);
    // The shell leaves the date and view to the planner, which takes the date when it opens.
    QCOMPARE(DesktopNav::instancia().fecha().has_value(), label != QStringLiteral("Planner"));
    QCOMPARE(DesktopNav::instancia().vista(), QStringLiteral("semana"));
}

void TestDesktopShell::requestsThatChangeNothing()
{
    ScreenFixture s;
    QVERIFY(s.start());
    // A request made while no shell exists is not replayed.
    DesktopNav::instancia().abrir(QStringLiteral("Ideas"));
    DesktopShell shell(s.ctx);
    shell.show();
    QCOMPARE(shell.selectedIndex(), 0);
    QPointer<QWidget> view = shell.sectionView();
    // Three requests that must leave the view alone: the current section by its name, the same in
    // another case, and a name no section has. The pointer check matters as much as the index,
    // since rebuilding the view would lose its state while the index stayed at 0.
    for (const QString &d : {QStringLiteral("Resumen"), QStringLiteral("resumen"), QStringLiteral("calendario")}) {
        DesktopNav::instancia().abrir(d);
        QCOMPARE(shell.selectedIndex(), 0);
        QCOMPARE(liveSectionViews(shell), 1);
        QVERIFY(view);
        QCOMPARE(shell.sectionView(), view.data());
    }
}

void TestDesktopShell::viewsAskForASection()
{
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.show();
    // The dashboard's link to "Archivos" asks from inside its own view.
    QVERIFY(selectShellSection(shell.sectionView(), QStringLiteral("Archivos")));
    QCOMPARE(shell.selectedLabel(), QStringLiteral("Archivos"));
    QCOMPARE(liveSectionViews(shell), 1);
    // An unknown section is refused and the selection stays. The view is fetched again because the
    // previous request replaced the one it was made from.
    QVERIFY(!selectShellSection(shell.sectionView(), QStringLiteral("Nada")));
    // A widget outside any shell has nothing to ask, so the call returns false even though "Ideas"
    // is a real section. Only the widget's place decides here.
    QWidget outside;
    QVERIFY(!selectShellSection(&outside, QStringLiteral("Ideas")));
    QCOMPARE(shell.selectedLabel(), QStringLiteral("Archivos"));
}

void TestDesktopShell::statusPushUpdatesTheSidebarOnly()
{
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.resize(1200, 800);
    shell.show();
    // Moves away from the starting section first, so a status update that reset the shell to
    // "Resumen" would be noticed.
    QTest::mouseClick(shell.sidebar()->navItems()[4], Qt::LeftButton);
    QPointer<QWidget> view = shell.sectionView();
    QVERIFY(view);
    QPointer<ShellSidebar> sidebar = shell.sidebar();

    // Goes in as the device's raw JSON, so the whole path is covered: the controller reads it into
    // a DeviceStatus and the sidebar redraws from that. The values differ from a default status in
    // the name, battery, firmware and update, which makes an ignored push visible.
    s.f.device.pushEstado(Json{{"name", "Rocco"}, {"batt", 15}, {"chg", 0}, {"wifi", 1},
                               {"mood", 1}, {"color", "rojo"}, {"fw", "2.0.3"}, {"ota", "2.1.0"}});
    // The push may arrive through the event loop, so the test waits for the name to change. Once
    // it has, the rest of the sidebar is expected to be up to date without further waiting.
    QTRY_COMPARE(shell.sidebar()->nameLabel()->text(), QStringLiteral("Rocco"));
    const DeviceStatus st = s.f.controller->status();
    QCOMPARE(shell.sidebar()->status(), st);
    // The sidebar follows the status ...
    QCOMPARE(shell.sidebar()->figure()->mood(), SidebarModel::figureMood(st));
    QCOMPARE(shell.sidebar()->figure()->colorName(), st.color);
    QCOMPARE(shell.sidebar()->linkLabel()->text(), SidebarModel::linkLine(st).text);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(shell.sidebar()->chips()[i]->chip(), SidebarModel::chips(st)[i]);
    QCOMPARE(shell.sidebar()->footer()->firmwareLabel()->text(), SidebarModel::footer(st).firmwareLine);
    // ... in place: the same sidebar, the same section view, the same selection.
    QVERIFY(sidebar);
    QCOMPARE(shell.sidebar(), sidebar.data());
    QVERIFY(view);
    QCOMPARE(shell.sectionView(), view.data());
    QCOMPARE(shell.selectedLabel(), QStringLiteral("Ideas"));
    QCOMPARE(liveSectionViews(shell), 1);

    // Other changes of the controller leave the sidebar as it is.
    s.f.device.emitStatus(DeviceStatus{.conn = ConnState::connected, .battery = 15, .name = QString(),
                                       .wifiConnected = false, .ancsReady = false});
    QTRY_COMPARE(shell.sidebar()->nameLabel()->text(), QStringLiteral("Tavik"));
    QCOMPARE(shell.sidebar()->chips()[3]->chip().label, QStringLiteral("15%"));
    QCOMPARE(shell.sidebar()->chips()[3]->chip().color, ColorRole::Error);
    QCOMPARE(shell.sidebar()->chips()[0]->chip().struck, true);
    QCOMPARE(shell.sectionView(), view.data());
}

void TestDesktopShell::staleLinkTurnsOnByTime()
{
    // Declared before the fixture so that it is destroyed last: the shell and the controller never
    // outlive the clock they read.
    ClockGuard time;
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.show();
    s.f.device.emitStatus(DeviceStatus{.conn = ConnState::connected, .reportedAt = kNow});
    QTRY_COMPARE(shell.sidebar()->linkLabel()->text(), QStringLiteral("En línea"));
    // Silence sends no event, so only this timer can notice that a report has grown old. It runs
    // while the shell is on screen and stops when it is minimised or hidden.
    const QTimer &recheck = shell.sidebar()->staleCheckTimer();
    QTRY_VERIFY(recheck.isActive());
    // The robot falls silent while the window is minimised: no re-check runs meanwhile, and one
    // runs as soon as the window is back.
    shell.setWindowState(Qt::WindowMinimized);
    QVERIFY(!recheck.isActive());
    // One second past the default limit of 2400 s. The manual clock jumps without any real
    // waiting, and since the timer is stopped, the text can change only once the window is
    // restored.
    time.clock.advanceSecs(2401);
    shell.setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(shell.sidebar()->linkLabel()->text(), QStringLiteral("Sin señal de Tavik"));
    QVERIFY(recheck.isActive());
    shell.hide();  // closed to the tray
    QVERIFY(!recheck.isActive());
    QCOMPARE(shell.sidebar()->linkLabel()->color(), color(ColorRole::Warning));
}

// The window heights lie 32 above the limits of figureSize: 672 leaves 640 for the figure's choice
// and 552 leaves 520. Changing the sidebar's vertical margins moves these numbers, while the table
// for figureSize stays as it is.
void TestDesktopShell::figureFollowsTheWindowHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("size");
    QTest::newRow("672") << 672 << 165;
    QTest::newRow("671") << 671 << 120;
    QTest::newRow("552") << 552 << 120;
    QTest::newRow("551") << 551 << 0;
}

void TestDesktopShell::figureFollowsTheWindowHeight()
{
    QFETCH(int, height);
    QFETCH(int, size);
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.resize(1100, height);
    shell.show();
    // The size reaches the sidebar through the layout, so the figure is checked only once the
    // sidebar has the full height of the window.
    QTRY_COMPARE(shell.sidebar()->height(), height);
    RobotFigure *figure = shell.sidebar()->figure();
    // A size of 0 must hide the figure and not just shrink it, so that its place in the column
    // closes up and the name moves to the top.
    QCOMPARE(figure->isVisible(), size > 0);
    if (size > 0)
        QCOMPARE(figure->height(), size);
    else  // the column begins with the name
        QVERIFY(shell.sidebar()->nameLabel()->y() < 40);
}

void TestDesktopShell::footerOpensServicePages()
{
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.show();
    SidebarFooter *footer = shell.sidebar()->footer();
    QCOMPARE(footer->soporteButton()->label(), QStringLiteral("Soporte"));
    QCOMPARE(footer->novedadesButton()->label(), QStringLiteral("Novedades"));
    QTest::mouseClick(footer->soporteButton(), Qt::LeftButton);
    QTest::mouseClick(footer->novedadesButton(), Qt::LeftButton);
    // The fixture's launcher records addresses instead of opening them. Both pages are built from
    // the service's base address, and the list keeps the order of the clicks.
    QCOMPARE(s.urls.opened, (QList<QUrl>{QUrl(s.f.service.baseUrl() + QStringLiteral("/soporte")),
                                         QUrl(s.f.service.baseUrl() + QStringLiteral("/novedades"))}));
    // A launcher that cannot open it: nothing else happens.
    s.urls.result = false;
    QTest::mouseClick(footer->soporteButton(), Qt::LeftButton);
    // The refused attempt is recorded as well, making three in all. The failure must not be
    // retried or move the shell to another section.
    QCOMPARE(s.urls.opened.size(), 3);
    QCOMPARE(shell.selectedIndex(), 0);
    // The update pill shows only with an update.
    QVERIFY(!footer->updatePill()->isVisible());
    s.f.device.emitStatus(DeviceStatus{.conn = ConnState::connected, .firmware = QStringLiteral("2.0.3"),
                                       .updateAvailable = QStringLiteral("2.1.0")});
    // isVisible is true only when every parent is shown too, so the pill can be tested this way
    // just because the shell is on screen.
    QTRY_VERIFY(footer->updatePill()->isVisible());
    QCOMPARE(footer->updatePill()->text(), QStringLiteral("v2.1.0"));
    QCOMPARE(footer->stateLabel()->text(), QStringLiteral("Hay una actualización lista"));
}

void TestDesktopShell::footerOpensOnlyWebPages()
{
    ScreenFixture s;
    QVERIFY(s.start());
    // Neither base address is http or https. The scheme has to be checked on the finished address,
    // because the path "/soporte" is the same one that works with the normal service.
    for (const QString &base : {QStringLiteral("ftp://files.example.com"), QStringLiteral("file:///etc")}) {
        // Declared before the footer in the same pass, so the footer, which gets its address
        // through the context, is destroyed first.
        TavikHttp other(ServiceConfig{base, QString()});
        AppContext ctx;
        ctx.controller = s.f.controller.get();
        ctx.http = &other;
        ctx.urls = &s.urls;
        SidebarFooter footer(ctx);
        QVERIFY(!footer.abrir(QStringLiteral("/soporte")));
    }
    // A false result alone could also mean that the launcher refused. The empty list proves that
    // the address was turned down before it got there.
    QVERIFY(s.urls.opened.isEmpty());
}

void TestDesktopShell::keyboardReachesEverySection()
{
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.resize(1200, 800);
    shell.show();
    const auto items = shell.sidebar()->navItems();
    for (ShellNavItem *item : items) {
        // Strong focus means a row can be reached by Tab as well as by click. The accessible name
        // has to repeat the label, so a screen reader announces the same section the user sees.
        QCOMPARE(item->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(item->accessibleName(), item->label());
        QVERIFY(item->isCheckable());
    }
    items[8]->setFocus();
    // Return and Space are tried on different rows, because a Qt button reacts to Space by itself
    // while Return needs its own handling outside a dialog.
    QTest::keyClick(items[8], Qt::Key_Return);
    QCOMPARE(shell.selectedLabel(), QStringLiteral("Ajustes"));
    items[2]->setFocus();
    QTest::keyClick(items[2], Qt::Key_Space);
    QCOMPARE(shell.selectedLabel(), QStringLiteral("Correo"));
}

void TestDesktopShell::sidebarFitsAtTheDefaultSize()
{
    // The window's first size (1200 x 800) with "Ajustes" chosen: the list of sections needs no
    // scroll bar and the last row shows whole.
    ScreenFixture s;
    QVERIFY(s.start());
    // Fills the name, the place and all the chips, so the sidebar is measured with its content
    // present. The status must have reached the controller before the shell is built, which the
    // wait below ensures.
    s.f.device.emitStatus(DeviceStatus{.conn = ConnState::connected, .battery = 82, .name = QStringLiteral("Rocco"),
                                       .wifiConnected = true, .place = QStringLiteral("Bogotá"), .atHome = true,
                                       .deviceId = QStringLiteral("tavik-0a1b2c"), .ancsReady = true});
    QTRY_COMPARE(s.f.controller->status().name, QStringLiteral("Rocco"));
    DesktopShell shell(s.ctx);
    shell.resize(1200, 800);
    shell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    shell.select(8);
    // Lets the pending layout work finish; the scroll range and the row's position would otherwise
    // be those from before the selection.
    QCoreApplication::processEvents();
    auto *scroll = shell.sidebar()->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // A maximum of 0 means the content is no taller than the viewport, so there is nothing to
    // scroll.
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    ShellNavItem *ajustes = shell.sidebar()->navItems().last();
    QCOMPARE(ajustes->label(), QStringLiteral("Ajustes"));
    // The row's rectangle in the viewport's coordinates. It must lie wholly inside, since a row
    // cut by a few pixels would still count as visible.
    const QRect shown(ajustes->mapTo(scroll->viewport(), QPoint()), ajustes->size());
    QVERIFY2(scroll->viewport()->rect().contains(shown),
             qPrintable(QStringLiteral("row %1..%2, room %3").arg(shown.top()).arg(shown.bottom()).arg(
                 scroll->viewport()->height())));
}

void TestDesktopShell::everySectionSharesThePageEdge_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("title");
    QTest::newRow("Planner") << QStringLiteral("Planner") << QStringLiteral("Planner");
    QTest::newRow("Correo") << QStringLiteral("Correo") << QStringLiteral("Correo");
    QTest::newRow("Finanzas") << QStringLiteral("Finanzas") << QStringLiteral("Mis finanzas");
    QTest::newRow("Ideas") << QStringLiteral("Ideas") << QStringLiteral("Ideas");
    QTest::newRow("Archivos") << QStringLiteral("Archivos") << QStringLiteral("Archivos");
    QTest::newRow("Multimedia") << QStringLiteral("Multimedia") << QStringLiteral("Multimedia");
    // The trailing space is part of the label's text: the title is matched exactly, so "Tavik"
    // without it would find nothing.
    QTest::newRow("Tavik Store") << QStringLiteral("Tavik Store") << QStringLiteral("Tavik ");
    QTest::newRow("Ajustes") << QStringLiteral("Ajustes") << QStringLiteral("Ajustes");
    // The greeting's text isn't fixed, so an empty title tells the test to take the topmost label
    // that has any text.
    QTest::newRow("Resumen") << QStringLiteral("Resumen") << QString();  // the greeting
}

void TestDesktopShell::everySectionSharesThePageEdge()
{
    // The title of every section starts at the same x in the window, the shell's one page margin
    // after the divider, wide and narrow: switching sections never moves the page's edge.
    QFETCH(QString, section);
    QFETCH(QString, title);
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    // One shell goes through the three widths in turn, so the edge must also hold after a resize
    // in either direction and not only in a newly built window.
    for (const int width : {1200, 1700, 900}) {
        shell.resize(width, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        shell.select(shellSectionIndex(section));
        QTRY_COMPARE(shell.selectedLabel(), section);
        QCoreApplication::processEvents();
        QWidget *view = shell.sectionView();
        // The topmost visible label with the title's text (the first line of the greeting).
        StyledLabel *found = nullptr;
        // Runs again until a label turns up, as a section may fill in its content late. The result
        // is reset on each try, because a label found earlier may have been deleted by the view
        // since then.
        QTRY_VERIFY([&] {
            found = nullptr;
            for (StyledLabel *l : view->findChildren<StyledLabel *>()) {
                if (!l->isVisible() || (title.isEmpty() ? l->text().isEmpty() : l->text() != title))
                    continue;
                // The same text can appear again lower in a page, so the label with the smallest y
                // in the window is taken as the title.
                if (!found || l->mapTo(&shell, QPoint()).y() < found->mapTo(&shell, QPoint()).y())
                    found = l;
            }
            return found != nullptr;
        }());
        QCOMPARE(found->mapTo(&shell, QPoint()).x(), ShellSidebar::kWidth + 1 + kPageMargin);
    }
}

void TestDesktopShell::everySectionFitsANarrowWindow()
{
    // The window on a small screen (1440 x 900 at scale 2: 720 logical pixels wide): the sidebar
    // keeps its width and every section still fits beside it, nothing squeezed under its least size.
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    shell.resize(720, 400);
    shell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    for (const ShellSection &section : shellSections()) {
        shell.select(shellSectionIndex(section.label));
        QTRY_COMPARE(shell.selectedLabel(), section.label);
        QCoreApplication::processEvents();
        // The width asked for in resize isn't enough as proof, since a section with a larger
        // minimum would push the window wider or be squeezed. The shell's own minimum has to fit,
        // and it is read anew for each section because it depends on the current view.
        QVERIFY2(shell.minimumSizeHint().width() <= 720,
                 qPrintable(section.label + QStringLiteral(": %1").arg(shell.minimumSizeHint().width())));
        QCOMPARE(shell.sidebar()->width(), ShellSidebar::kWidth);
        // What remains after the sidebar and the divider of 1 must go to the section, so no room
        // is lost beside it.
        QVERIFY(shell.sectionView()->width() >= 720 - ShellSidebar::kWidth - 1);
    }
}

void TestDesktopShell::financeColumnTakesItsWidth()
{
    // At the page's left edge, the finance column still grows to its widest (760 at these widths),
    // or to the page's width less its margins where that is narrower.
    ScreenFixture s;
    QVERIFY(s.start());
    DesktopShell shell(s.ctx);
    for (const int width : {1200, 1000}) {
        shell.resize(width, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        shell.select(shellSectionIndex(QStringLiteral("Finanzas")));
        QTRY_COMPARE(shell.selectedLabel(), QStringLiteral("Finanzas"));
        // Found by its object name, so renaming "finColumna" in the finance view makes this test
        // fail even if the layout is right.
        QWidget *column = shell.sectionView()->findChild<QWidget *>(QStringLiteral("finColumna"));
        QVERIFY(column);
        // Measured from the column's parent and not from the window, so the sidebar and anything
        // else beside the page is already taken off. With a room of 900 the column would be 760
        // wide, and with 700 it would fill the 700.
        const int room = column->parentWidget()->width() - 2 * kPageMargin;
        QTRY_COMPARE(column->width(), std::min(760, room));
        QCOMPARE(column->mapTo(&shell, QPoint()).x(), ShellSidebar::kWidth + 1 + kPageMargin);
    }
}

// Supplies main with a QApplication, which the widgets and the qApp used in initTestCase need. The
// .moc file is included after it because a class with Q_OBJECT defined in a .cpp file gets its
// meta-object code that way.
QTEST_MAIN(TestDesktopShell)
#include "test_desktop_shell.moc"
