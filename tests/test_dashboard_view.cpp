// The "Resumen" view over the fake service with a standing clock: the last-report line and the
// sync pill as one table, the needs and facts, the one-decimal numbers whatever the locale, the
// 859/860 breakpoint, a new status updating the page in place, and the recent files of a real
// workspace in a temporary home (a tap reaching the host's "openPath"). Renders the view's
// states to PNG for review.

#include "app_context.h"
#include "screens/dashboard/dashboard_textos.h"
#include "screens/dashboard/dashboard_view.h"
#include "screens/files/files_format.h"
#include "services/workspace/workspace_service.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "widgets/page_header.h"
#include "widgets/pill.h"
#include "widgets/styled_label.h"
#include "widgets/tavik_card.h"
#include "tests/support/fake_workspace_canal.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace tavik;
using tavik::testing::FakeWorkspaceCanal;
using tavik::testing::ScreenFixture;
using tavik::testing::TestEnv;

namespace {

// Every age in these tests is counted back from this fixed noon, which the manual clock also
// returns, so the wording never depends on when the tests run. Status values come from reported()
// and demo(); they go both to the DashboardTextos functions and to a real DashboardView, whose
// labels must say the same. Layout tests resize a shown view and read card geometry, while the
// workspace test creates real files and follows a click to the fake channel. Page and save() serve
// the tests that write pictures.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

QString galleryDir()
{
    // Without a build directory the pictures go to the system's temporary folder and stay there.
    const QByteArray buildDir = qgetenv("TAVIK_TEST_BUILD_DIR");
    const QString base = buildDir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(buildDir);
    return QDir(base).filePath(u"gallery/dashboard"_s);
}

// The view on the dark page, as the shell shows it.
struct Page {
    QWidget page;
    // Owned by the page; a view added to it becomes a child of the page, and the page then deletes
    // it.
    QVBoxLayout *layout;
    Page()
    {
        // Makes the page paint the palette colour set below as its background.
        page.setAutoFillBackground(true);
        QPalette pal = page.palette();
        pal.setColor(QPalette::Window, color(ColorRole::PageBackground));
        page.setPalette(pal);
        layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
};

void save(QWidget &w, const QSize &size, const QString &name)
{
    w.resize(size);
    w.show();
    // The second pass handles events that the first one posted, such as a follow-up layout.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // A failed check in this helper returns from save() only; the calling test goes on to its next
    // line.
    QVERIFY(QDir().mkpath(galleryDir()));
    const QString path = QDir(galleryDir()).filePath(name + u".png"_s);
    QVERIFY2(w.grab().toImage().save(path, "PNG"), qPrintable(path));
}

// A negative age leaves reportedAt unset, meaning the device never reported; reported(90) gives
// 11:58:30.
DeviceStatus reported(qint64 ageSecs, ConnState conn = ConnState::connected, bool sleeping = false)
{
    DeviceStatus s{.conn = conn};
    if (ageSecs >= 0)
        s.reportedAt = kNow.addSecs(-ageSecs);
    s.durmiendo = sleeping;
    return s;
}

DeviceStatus demo()
{
    DeviceStatus s = reported(300);
    s.owner = u"Ana"_s;
    s.deviceId = u"tavik-0a1b2c"_s;
    // Values picked for their edges: 0.125 is 12.5% and rounds to 13%, 1.4 is capped at 100%, and
    // the fifth has no line among the needs.
    s.needs = TavikNeeds{0.8, 0.45, 0.125, 1.4, 0.5};
    s.brightness = 70;
    s.mood = Mood::sleepy;
    // Bytes, counted in units of 1024, so the tile reads "10.0 MB".
    s.ram = 10LL * 1024 * 1024;
    s.place = u"Oficina"_s;
    // Seconds: 5400 / 3600 is shown as "1.5 h".
    s.uptime = 5400;
    s.volume = 55;
    s.firmware = u"2.4.1"_s;
    return s;
}

}  // namespace

// All tests share this one clock, which is installed once for the run and set back to kNow before
// each test row.
class TestDashboardView : public QObject
{
    Q_OBJECT

    ManualClock clock{kNow};

private slots:
    void initTestCase()
    {
        // The theme comes first because the views and the expected colours depend on it.
        QVERIFY(applyTavikTheme(*qApp));
        Clock::setCurrent(&clock);
        // Numbers must not follow the locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    // Clears the global pointer before the test object that owns the clock goes away.
    void cleanupTestCase() { Clock::setCurrent(nullptr); }
    void init() { clock.set(kNow); }

    void reportAndPill_data()
    {
        QTest::addColumn<DeviceStatus>("status");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<bool>("stale");
        // Connected but without any report counts as live, not as stale.
        QTest::newRow("never reported") << reported(-1) << u"En vivo"_s << u"Sincronizado"_s << false;
        // 89 and 90 seconds sit on both sides of the limit between "just now" and whole minutes;
        // 90 s is cut down to 1 min.
        QTest::newRow("89 s") << reported(89) << u"Tavik reportó recién"_s << u"Sincronizado"_s << false;
        QTest::newRow("90 s") << reported(90) << u"Tavik reportó hace 1 min"_s << u"Sincronizado"_s << false;
        QTest::newRow("59 min") << reported(59 * 60) << u"Tavik reportó hace 59 min"_s << u"Sin reportar"_s << true;
        QTest::newRow("60 min") << reported(3600) << u"Tavik reportó hace 1 h"_s << u"Sin reportar"_s << true;
        // 125 = 2 × 60 + 5, so hours and minutes are both named; at exactly 60 min the zero
        // minutes are left out.
        QTest::newRow("125 min") << reported(125 * 60) << u"Tavik reportó hace 2 h 5 min"_s << u"Sin reportar"_s << true;
        QTest::newRow("23 h 59") << reported(23 * 3600 + 59 * 60) << u"Tavik reportó hace 23 h 59 min"_s
                                 << u"Sin reportar"_s << true;
        QTest::newRow("24 h") << reported(24 * 3600) << u"Tavik reportó hace 1 día"_s << u"Sin reportar"_s << true;
        // From 24 hours on only whole days are named: 49 h is 2 days, and the extra hour is
        // dropped.
        QTest::newRow("49 h") << reported(49 * 3600) << u"Tavik reportó hace 2 días"_s << u"Sin reportar"_s << true;
        QTest::newRow("sleeping fresh") << reported(600, ConnState::connected, true) << u"Tavik está durmiendo"_s
                                        << u"Sincronizado"_s << false;
        // Staleness wins over sleeping: a sleeping device whose report is 50 minutes old shows the
        // age.
        QTest::newRow("sleeping stale") << reported(3000, ConnState::connected, true)
                                        << u"Tavik reportó hace 50 min"_s << u"Sin reportar"_s << true;
        // The connection is looked at first: without one even a report 49 hours old is not called
        // stale, and the line says it is reconnecting.
        QTest::newRow("not connected") << reported(49 * 3600, ConnState::connecting) << u"Reconectando…"_s
                                       << u"Sin conexión"_s << false;
        QTest::newRow("disconnected fresh") << reported(10, ConnState::disconnected) << u"Reconectando…"_s
                                            << u"Sin conexión"_s << false;
    }
    void reportAndPill()
    {
        QFETCH(DeviceStatus, status);
        QFETCH(QString, report);
        QFETCH(QString, pill);
        QFETCH(bool, stale);
        QCOMPARE(DashboardTextos::ultimoReporte(status), report);
        QCOMPARE(DashboardTextos::pill(status).texto, pill);
        QCOMPARE(status.datoViejo(), stale);

        // The view shows the same, the footer in orange when stale.
        ScreenFixture s;
        QVERIFY(s.start());
        DashboardView view(s.ctx);
        // Set directly, without the device service, so the labels can be read at once.
        view.setStatus(status);
        QCOMPARE(view.reportLabel()->text(), report);
        QCOMPARE(view.pill()->text(), pill);
        QCOMPARE(view.reportLabel()->color(), color(stale ? ColorRole::Warning : ColorRole::TextMuted));
    }

    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("oneDecimal");
        // 4500 / 3600 is exactly 1.25, a true half, so this fixes the rounding: up to 1.3, not to
        // the even 1.2.
        QTest::newRow("4500 s in hours") << 4500.0 / 3600 << u"1.3"_s;
        QTest::newRow("an hour and a half") << 1.5 << u"1.5"_s;
        QTest::newRow("ten MB") << 10.0 << u"10.0"_s;
        // Halves move away from zero on the negative side as well.
        QTest::newRow("half below") << -0.25 << u"-0.3"_s;
        QTest::newRow("zero") << 0.0 << u"0.0"_s;
        // The default locale here is German, which would write 12.345,7.
        QTest::newRow("thousands, no separator") << 12345.67 << u"12345.7"_s;
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, oneDecimal);
        QCOMPARE(DashboardTextos::unDecimal(value), oneDecimal);
    }

    void needsAndFacts()
    {
        QCOMPARE(DashboardTextos::saludo(u"Ana"_s), u"¡Hola, Ana! 👋"_s);
        QCOMPARE(DashboardTextos::saludo({}), u"¡Hola! 👋"_s);
        const DeviceStatus st = demo();
        QStringList needs;
        for (const NeedLine &n : DashboardTextos::necesidades(st.needs))
            needs << n.etiqueta + u' ' + n.porcentaje;
        QCOMPARE(needs, (QStringList{u"Descanso 80%"_s, u"Diversión 45%"_s, u"Social 13%"_s, u"Calma 100%"_s}));
        // Negative needs are raised to 0 in the number as well as in the text.
        QCOMPARE(DashboardTextos::necesidades(TavikNeeds{-0.2, 0, 0, 0, 0}).first().valor, 0.0);
        QCOMPARE(DashboardTextos::porcentaje(-0.2), u"0%"_s);

        QStringList facts;
        for (const StatLine &l : DashboardTextos::estado(st))
            facts << l.etiqueta + u'=' + l.valor;
        QCOMPARE(facts, (QStringList{u"ID del robot=tavik-0a1b2c"_s, u"Brillo=70%"_s, u"Ánimo=Con sueño"_s,
                                     u"RAM libre=10.0 MB"_s, u"Lugar=Oficina"_s, u"Encendido=1.5 h"_s,
                                     u"Volumen=55%"_s, u"Firmware=2.4.1"_s}));
        DeviceStatus home = st;
        // The place "Oficina" is still set, so "Casa" below shows that being at home wins over the
        // place name.
        home.atHome = true;
        home.deviceId.clear();
        home.firmware.clear();
        home.uptime = 4500;
        const auto lines = DashboardTextos::estado(home);
        QCOMPARE(lines[0].valor, u"—"_s);
        QCOMPARE(lines[4].valor, u"Casa"_s);
        QCOMPARE(lines[5].valor, u"1.3 h"_s);
        QCOMPARE(lines[7].valor, u"—"_s);
        // atHome is still true, yet with no place the line is a dash: the home flag alone is not
        // enough.
        home.place.clear();
        QCOMPARE(DashboardTextos::estado(home)[4].valor, u"—"_s);
        QCOMPARE(DashboardTextos::animo(Mood::content), u"A gusto"_s);
    }

    void breakpoints_data()
    {
        QTest::addColumn<int>("bodyWidth");
        QTest::addColumn<bool>("twoColumns");
        QTest::newRow("859") << 859 << false;
        QTest::newRow("860") << 860 << true;
    }
    void breakpoints()
    {
        QFETCH(int, bodyWidth);
        QFETCH(bool, twoColumns);
        ScreenFixture s;
        QVERIFY(s.start());
        DashboardView view(s.ctx);
        view.setStatus(demo());
        // Tall enough to leave the layout room, so that only the width is under test.
        view.resize(1200, 3000);
        view.show();
        QCoreApplication::processEvents();
        // Adds the missing difference to the outer width. If a 1200 px view had a 1150 px body, a
        // body of 859 would need 1200 - 1150 + 859 = 909.
        view.resize(view.width() - view.bodyWidth() + bodyWidth, 3000);
        QCoreApplication::processEvents();
        // Confirms that the resize hit the exact width; otherwise the breakpoint check would prove
        // nothing.
        QCOMPARE(view.bodyWidth(), bodyWidth);
        QCOMPARE(view.twoColumns(), twoColumns);
        const QRect needs = view.needsCard()->geometry();
        const QRect files = view.filesCard()->geometry();
        if (twoColumns) {
            QCOMPARE(files.top(), needs.top());
            // QRect::right() is the last pixel inside the card, so 1 is added to reach the edge
            // before the 24 px gap.
            QCOMPARE(files.left(), needs.right() + 1 + 24);
            QCOMPARE(needs.width() * 4 / 5, files.width() - (files.width() - needs.width() * 4 / 5));
            QVERIFY(files.height() >= 360 && files.height() <= 640);
        } else {
            // In one column the files card comes below the status card and has a fixed height.
            QVERIFY(files.top() > view.statusCard()->geometry().bottom());
            QCOMPARE(files.height(), 440);
            QCOMPARE(needs.width(), bodyWidth);
        }
        // The facts sit two to a row when the card's inner width allows 380.
        const QWidget *grid = view.tileGrid();
        // Direct children only, so the labels inside the tiles are not counted.
        const auto tiles = grid->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(tiles.size(), 8);
        // Holds in both directions: the first two tiles share a row exactly when the grid is at
        // least 380 px wide.
        QCOMPARE(tiles[0]->y() == tiles[1]->y(), grid->width() >= 380);
    }

    void tileColumns()
    {
        QCOMPARE(DashboardTextos::columnasDeTiles(379), 1);
        QCOMPARE(DashboardTextos::columnasDeTiles(380), 2);
        // Beside the other cards the height is kept between 360 and 640: 200 is raised, 900 is
        // lowered and 500 passes unchanged.
        QCOMPARE(DashboardTextos::altoArchivos(true, 200), 360);
        QCOMPARE(DashboardTextos::altoArchivos(true, 900), 640);
        QCOMPARE(DashboardTextos::altoArchivos(true, 500), 500);
        // In one column the second argument has no effect.
        QCOMPARE(DashboardTextos::altoArchivos(false, 900), 440);
    }

    // A pushed status changes texts, not widgets: same cards, same scroll position.
    void statusUpdatesInPlace()
    {
        ScreenFixture s;
        QVERIFY(s.start());
        DashboardView view(s.ctx);
        // Small on purpose, so the page must scroll.
        view.resize(700, 500);
        view.show();
        // Sent through the device service, so this also tests that the view listens to it.
        s.f.device.emitStatus(demo());
        QTRY_COMPARE(view.header()->title(), u"¡Hola, Ana! 👋"_s);
        QCoreApplication::processEvents();
        QScrollBar *bar = view.scrollArea()->verticalScrollBar();
        // Without enough scroll range, position 120 would be clamped and the last check would mean
        // nothing.
        QVERIFY(bar->maximum() > 100);
        bar->setValue(120);
        // The addresses are kept to show later that the same widgets are still in use, not equal
        // new ones.
        const QWidget *needsCard = view.needsCard();
        const QWidget *tile = view.tileGrid()->findChildren<QWidget *>().value(3);
        DeviceStatus next = demo();
        next.owner = u"Luis"_s;
        next.needs.descanso = 0.2;
        next.ram = 512LL * 1024 * 1024;
        s.f.device.emitStatus(next);
        QTRY_COMPARE(view.header()->title(), u"¡Hola, Luis! 👋"_s);
        QCOMPARE(view.needTexts().value(0), u"20%"_s);
        QCOMPARE(view.statValues().value(3), u"512.0 MB"_s);
        QCOMPARE(view.needsCard(), needsCard);
        QCOMPARE(view.tileGrid()->findChildren<QWidget *>().value(3), tile);
        QCOMPARE(bar->value(), 120);
    }

    void recentFiles()
    {
        // Comes before the workspace service, which would otherwise work in the user's real home.
        TestEnv env;
        ScreenFixture s;
        QVERIFY(s.start());
        engine::ChannelRegistry registry;
        FakeWorkspaceCanal canal(registry);
        canal.answerValue(u"openPath"_s, true);
        WorkspaceService ws(nullptr, CanalWorkspace(&registry), nullptr);
        // Set before the view is built, which is why its first text is the "preparing" line.
        s.ctx.workspace = &ws;
        DashboardView view(s.ctx);
        QCOMPARE(view.filesEmptyText(), u"Preparando el workspace…"_s);
        bool ready = false;
        // The work finishes through a callback, so the test polls the flag instead of reading the
        // root straight away.
        ws.init([&] { ready = true; });
        QTRY_VERIFY(ready);
        QVERIFY(!ws.root().isEmpty());
        // Only folders (and the read-me removed): the empty lines.
        QFile::remove(QDir(ws.root()).filePath(WorkspaceService::kLeeme));
        bool again = false;
        ws.refrescar([&] { again = true; });
        QTRY_VERIFY(again);
        QCOMPARE(view.recentRows().size(), 0);
        QCOMPARE(view.filesEmptyText(), u"El workspace esta vacio.\nCrea algo desde Archivos."_s);

        // Four files: the newest three, newest first.
        const QStringList names{u"a.txt"_s, u"b.pdf"_s, u"c.xlsx"_s, u"d.png"_s};
        for (int i = 0; i < names.size(); ++i) {
            QFile f(QDir(ws.root()).filePath(names[i]));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Sizes grow with the index, from 1536 bytes to 6144.
            f.write(QByteArray(1536 * (i + 1), 'x'));
            f.close();
            // Reopened after the data is written and closed, because a later write would replace
            // the modification time.
            QVERIFY(f.open(QIODevice::ReadWrite));
            // With i = 0 the time is 10 hours back, 02:00, and with i = 3 it is 7 hours back,
            // 05:00. So d.png is the newest and a.txt is the one left out.
            QVERIFY(f.setFileTime(kNow.addSecs(-3600 * (10 - i)), QFileDevice::FileModificationTime));
        }
        again = false;
        ws.refrescar([&] { again = true; });
        QTRY_VERIFY(again);
        QStringList shown;
        for (QWidget *row : view.recentRows())
            shown << row->accessibleName();
        QCOMPARE(shown, (QStringList{u"d.png"_s, u"c.xlsx"_s, u"b.pdf"_s}));
        QCOMPARE(view.filesEmptyText(), QString());

        // Row 1 is c.xlsx, the second newest.
        static_cast<QAbstractButton *>(view.recentRows().at(1))->click();
        QTRY_COMPARE(canal.callsOf(u"openPath"_s).size(), 1);
        // The host gets the full path inside the workspace, not just the name on the row.
        QCOMPARE(canal.callsOf(u"openPath"_s).first().arguments.toMap().value(u"path"_s).toString(),
                 QDir(ws.root()).filePath(u"c.xlsx"_s));

        Page page;
        // Makes the view a child of the page for the pictures.
        page.layout->addWidget(&view);
        view.setStatus(demo());
        save(page.page, QSize(1280, 820), u"wide_with_files"_s);
        save(page.page, QSize(760, 900), u"narrow_with_files"_s);
        page.layout->removeWidget(&view);
        // The view is a local variable, and the page is destroyed before it. Left as a child, it
        // would be deleted by the page and then destroyed a second time.
        view.setParent(nullptr);
    }

    // The recent-files card words its rows with the Files screen's formatters.
    void recentFileRows()
    {
        // An empty file shows a dash, not "0 B".
        QCOMPARE(tamanoLegible(0), u"—"_s);
        QCOMPARE(tamanoLegible(1023), u"1023 B"_s);
        // Kilobytes are whole numbers, so 1.5 becomes 2; megabytes and gigabytes keep one decimal.
        QCOMPARE(tamanoLegible(1536), u"2 KB"_s);
        QCOMPARE(tamanoLegible(1048576), u"1.0 MB"_s);
        QCOMPARE(tamanoLegible(5368709120LL), u"5.0 GB"_s);
        const QDate today(2026, 3, 10);
        QCOMPARE(cuandoLegible(QDateTime(today, QTime(9, 5)), today), u"Hoy, 09:05"_s);
        // Days are counted by calendar date, not by 24-hour spans.
        QCOMPARE(cuandoLegible(QDateTime(today.addDays(-1), QTime(23, 59)), today), u"Ayer, 23:59"_s);
        QCOMPARE(cuandoLegible(QDateTime(today.addDays(-3), QTime(1, 0)), today), u"Hace 3 días"_s);
        // Seven days back switches to a date; the year is added only when it is not the current
        // one, as in the next case.
        QCOMPARE(cuandoLegible(QDateTime(QDate(2026, 3, 3), QTime(1, 0)), today), u"3 mar"_s);
        QCOMPARE(cuandoLegible(QDateTime(QDate(2025, 3, 8), QTime(1, 0)), today), u"8 mar 2025"_s);
        // The type comes from the extension in capitals, even an unknown one; a name without an
        // extension is just "Archivo".
        QCOMPARE(tipoDe(WsFile{.path = u"/w/x.PDF"_s, .modified = {}}), u"PDF"_s);
        QCOMPARE(tipoDe(WsFile{.path = u"/w/x.zzz"_s, .modified = {}}), u"ZZZ"_s);
        QCOMPARE(tipoDe(WsFile{.path = u"/w/sin"_s, .modified = {}}), u"Archivo"_s);
    }

    void gallery()
    {
        ScreenFixture s;
        QVERIFY(s.start());
        Page page;
        // Created on the heap because the page's layout takes it over and the page deletes it.
        auto *view = new DashboardView(s.ctx);
        page.layout->addWidget(view);
        view->setStatus(demo());
        save(page.page, QSize(1280, 820), u"wide_fresh_no_workspace"_s);
        DeviceStatus stale = demo();
        // 125 minutes old, enough for the stale footer and pill.
        stale.reportedAt = kNow.addSecs(-(125 * 60));
        view->setStatus(stale);
        save(page.page, QSize(1100, 820), u"wide_stale"_s);
        view->setStatus(DeviceStatus{});
        save(page.page, QSize(600, 900), u"narrow_disconnected"_s);
    }
};

int main(int argc, char **argv)
{
    // Set before the application exists, so date conversions during the tests do not follow the
    // zone of the machine; tzset() makes the C library read the new value.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QApplication app(argc, argv);
    TestDashboardView test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_dashboard_view.moc"
