// Screens at rest: every section of the shell, shown with its data loaded, is left exactly as it
// is by a status push that brings nothing new (no widget created or deleted, in any section), a
// report that only carries a newer time lays out and paints nothing, and controller changes
// reach a screen at most once per turn of the event loop.

#include "screens/shell/desktop_shell.h"
#include "widgets/robot_figure.h"
#include "screens/shell/shell_sections.h"
#include "services/controller/tavik_controller.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_env.h"
#include "theme/tavik_theme.h"
#include "utils/clock.h"
#include "utils/coalesced_update.h"
#include "utils/desktop_nav.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tavik;
using namespace tavik::testing;

namespace {

// Stored in its canonical form: no canonicalisation answer comes late to restart the link.
const QString kDevice = u"tavik-00d9b4"_s;
const QDateTime kNow(QDate(2025, 3, 5), QTime(10, 0));

qint64 secs(int day, int hour)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0)).toSecsSinceEpoch();
}

Json reminder(const std::string &id, const std::string &titulo, qint64 nextS)
{
    return {{"id", id},          {"titulo", titulo},        {"at_s", nextS},   {"next_s", nextS},
            {"enabled", true},   {"dia_completo", false},   {"recurrencia", ""}};
}

Json event(const std::string &id, const std::string &title, int day, int hour)
{
    const qint64 start = secs(day, hour) * 1000;
    return {{"id", id}, {"title", title}, {"startMs", start}, {"endMs", start + 3600000}, {"allDay", false},
            {"prov", "google"}};
}

// Data for every list: the planner's, the ideas and the mail alerts.
void seed(FakeService &service)
{
    service.setJson("GET", u"/reminders"_s,
                    {{"reminders", Json::array({reminder("1", "Pagar la luz", secs(6, 18)),
                                                reminder("2", "Llamar al médico", secs(7, 9)),
                                                reminder("3", "Regar las plantas", secs(8, 9))})}});
    service.setJson("GET", u"/gcal/agenda"_s,
                    {{"events", Json::array({event("a", "Reunión de equipo", 5, 11), event("b", "Dentista", 6, 16)})}});
    service.setJson("GET", u"/agenda/recomendaciones"_s,
                    {{"recos", Json::array({{{"id", 1}, {"tipo", "libre"}, {"etiqueta", "Tiempo libre"},
                                             {"texto", "Tienes la tarde libre."}, {"vence_s", secs(5, 10) + 3600}}})}});
    service.setJson("GET", u"/notas"_s,
                    {{"notas", Json::array({{{"id", 1}, {"texto", "Comprar bombillas"}, {"tema", "casa"},
                                             {"fuente", "voz"}, {"created_s", secs(5, 9)}},
                                            {{"id", 2}, {"texto", "Regalo para Marta"}, {"fuente", "app"},
                                             {"created_s", secs(4, 9)}}})}});
    service.setJson("GET", u"/correo/avisos"_s,
                    {{"avisos", Json::array({{{"id", 1}, {"tipo", "remitente"}, {"valor", "banco"}, {"activo", true}},
                                             {{"id", 2}, {"tipo", "asunto"}, {"valor", "factura"}, {"activo", true}}})}});
}

DeviceStatus connectedStatus()
{
    DeviceStatus s;
    s.conn = ConnState::connected;
    s.deviceId = kDevice;
    s.name = u"Rocco"_s;
    s.battery = 80;
    s.wifiConnected = true;
    s.reportedAt = kNow;
    return s;
}

// Every request made so far has been answered and handled by the app.
bool quiet(const ControllerFixture &f)
{
    QSet<QString> paths;
    for (const RecordedRequest &r : f.service.requests())
        paths.insert(r.path);
    int finished = 0;
    for (const QString &p : paths)
        finished += f.finishedCount(p);
    return finished >= f.service.requests().size();
}

// Runs the event loop until the requests are answered and a few turns pass without new ones.
bool settle(const ControllerFixture &f)
{
    for (int round = 0; round < 50; ++round) {
        if (!QTest::qWaitFor([&] { return quiet(f); }, 5000))
            return false;
        const qsizetype before = f.service.requests().size();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (f.service.requests().size() == before && quiet(f))
            return true;
    }
    return false;
}

QList<QPointer<QWidget>> widgetsOf(QWidget *root)
{
    QList<QPointer<QWidget>> out;
    for (QWidget *w : root->findChildren<QWidget *>())
        out << w;
    return out;
}

}  // namespace

class TestScreensAtRest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(applyTavikTheme(*qApp)); }
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        Clock::setCurrent(&m_clock);
        DesktopNav::instancia().reiniciar();
    }
    void cleanup()
    {
        Clock::setCurrent(nullptr);
        m_env.reset();
    }
    void identicalStatusCreatesNoWidget_data();
    void identicalStatusCreatesNoWidget();
    void newlyDatedReportPaintsNothing_data() { identicalStatusCreatesNoWidget_data(); }
    void newlyDatedReportPaintsNothing();
    void changesInOneTurnGiveOneUpdate_data();
    void changesInOneTurnGiveOneUpdate();
    void updateRunsLaterAndOnlyWhileItsOwnerLives();

private:
    // The shell on `section`, with every list's data loaded and the robot's status in force;
    // null when it could not be brought there.
    std::unique_ptr<DesktopShell> openSection(ScreenFixture &s, const QString &section, int height);

    ManualClock m_clock{kNow};
    std::unique_ptr<TestEnv> m_env;
};

void TestScreensAtRest::identicalStatusCreatesNoWidget_data()
{
    QTest::addColumn<QString>("section");
    for (const ShellSection &s : shellSections())
        QTest::newRow(qPrintable(s.label)) << s.label;
}

std::unique_ptr<DesktopShell> TestScreensAtRest::openSection(ScreenFixture &s, const QString &section, int height)
{
    s.f.prefs->setString(u"robotDeviceId"_s, kDevice);
    seed(s.f.service);
    if (!s.start())
        return nullptr;
    auto shell = std::make_unique<DesktopShell>(s.ctx);
    shell->resize(1280, height);
    shell->show();
    if (!QTest::qWaitForWindowExposed(shell.get()))
        return nullptr;
    shell->select(shellSectionIndex(section));
    if (shell->selectedLabel() != section)
        return nullptr;
    // The section may restart the link when it opens (the link then reports "connecting"): the
    // robot's status is pushed until it is the one in force.
    for (int i = 0; i < 3 && s.f.controller->status() != connectedStatus(); ++i) {
        s.f.device.emitStatus(connectedStatus());
        if (!settle(s.f))
            return nullptr;
    }
    if (s.f.controller->status() != connectedStatus())
        return nullptr;
    return shell;
}

void TestScreensAtRest::identicalStatusCreatesNoWidget()
{
    QFETCH(QString, section);
    ScreenFixture s;
    const std::unique_ptr<DesktopShell> opened = openSection(s, section, 860);
    QVERIFY(opened);
    DesktopShell &shell = *opened;

    // Every widget is compared; a widget already on its way out (hidden, deleted on a later
    // turn) is not one the owner sees.
    const QList<QPointer<QWidget>> before = widgetsOf(&shell);
    QStringList names;
    QList<bool> shown;
    for (const QPointer<QWidget> &w : before) {
        names << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
        shown << w->isVisibleTo(&shell);
    }
    QVERIFY(!before.isEmpty());

    // The robot reports the same state again (as it does every few seconds).
    s.f.device.emitStatus(connectedStatus());
    s.f.device.emitStatus(connectedStatus());
    QVERIFY(settle(s.f));

    QStringList gone;
    for (qsizetype i = 0; i < before.size(); ++i)
        if (!before[i] && shown[i])
            gone << names[i];
    QVERIFY2(gone.isEmpty(), qPrintable(u"deleted: "_s + gone.join(u", "_s)));
    QStringList added;
    const QList<QPointer<QWidget>> after = widgetsOf(&shell);
    for (const QPointer<QWidget> &w : after)
        if (!before.contains(w))
            added << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    QVERIFY2(added.isEmpty(), qPrintable(u"created: "_s + added.join(u", "_s)));
}

// Paint events and layout requests in the shell, except what the robot figures' own frames
// repaint (they breathe on their own; the planner's cards show one too).
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *root) : m_root(root) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    QStringList painted;
    QStringList laidOut;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || (w != m_root && !m_root->isAncestorOf(w)))
            return false;
        const QString name = QString::fromLatin1(w->metaObject()->className()) + u' ' + w->accessibleName();
        if (e->type() == QEvent::LayoutRequest)
            laidOut << name;
        if (e->type() != QEvent::Paint || qobject_cast<RobotFigure *>(w))
            return false;
        QRegion left = static_cast<QPaintEvent *>(e)->region();
        for (RobotFigure *figure : m_root->findChildren<RobotFigure *>())
            if (w->isAncestorOf(figure))
                left -= QRect(figure->mapTo(w, QPoint(0, 0)), figure->size());
        if (!left.isEmpty())
            painted << name;
        return false;
    }

private:
    QWidget *m_root;
};

void TestScreensAtRest::newlyDatedReportPaintsNothing()
{
    QFETCH(QString, section);
    ScreenFixture s;
    const std::unique_ptr<DesktopShell> opened = openSection(s, section, 860);
    QVERIFY(opened);
    DesktopShell &shell = *opened;
    QTest::qWait(50);
    QVERIFY(settle(s.f));

    // The robot reports the same state two seconds later, as it does all day.
    PaintCounter counter(&shell);
    m_clock.advanceSecs(2);
    DeviceStatus later = connectedStatus();
    later.reportedAt = kNow.addSecs(2);
    s.f.device.emitStatus(later);
    QVERIFY(settle(s.f));
    QTest::qWait(50);
    QVERIFY2(counter.laidOut.isEmpty(), qPrintable(u"laid out: "_s + counter.laidOut.join(u", "_s)));
    QVERIFY2(counter.painted.isEmpty(), qPrintable(u"painted: "_s + counter.painted.join(u", "_s)));
}

void TestScreensAtRest::changesInOneTurnGiveOneUpdate_data()
{
    QTest::addColumn<int>("changes");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("a burst") << 25;
}

void TestScreensAtRest::changesInOneTurnGiveOneUpdate()
{
    QFETCH(int, changes);
    ScreenFixture s;
    s.f.prefs->setString(u"robotDeviceId"_s, kDevice);
    QVERIFY(s.start());
    s.f.device.emitStatus(connectedStatus());
    QVERIFY(settle(s.f));
    QObject screen;
    QList<int> seen;  // the battery each update read
    coalesce(s.f.controller.get(), &TavikController::changed, &screen,
             [&] { seen << s.f.controller->status().battery; });

    // N status pushes in one turn: nothing yet, then one update that reads the last one.
    for (int i = 1; i <= changes; ++i) {
        DeviceStatus st = connectedStatus();
        st.battery = i;
        s.f.device.emitStatus(st);
    }
    QCOMPARE(seen, QList<int>());
    QTRY_VERIFY(!seen.isEmpty());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // No update saw a state in between (each would have, one update per change).
    for (int battery : std::as_const(seen))
        QCOMPARE(battery, changes);

    // A change in a later turn is a later update.
    DeviceStatus st = connectedStatus();
    st.battery = 99;
    s.f.device.emitStatus(st);
    QTRY_COMPARE(seen.last(), 99);
}

void TestScreensAtRest::updateRunsLaterAndOnlyWhileItsOwnerLives()
{
    int runs = 0;
    auto owner = std::make_unique<QObject>();
    CoalescedUpdate *update = nullptr;
    update = new CoalescedUpdate(owner.get(), [&] {
        ++runs;
        if (runs == 1)
            update->request();  // a change made by the update itself: one more, on a later turn
    });
    update->request();
    update->request();
    QVERIFY(update->pending());
    QTRY_COMPARE(runs, 2);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(runs, 2);

    // flush() runs a pending update at once; the turn after finds nothing left.
    update->request();
    update->flush();
    QCOMPARE(runs, 3);
    QVERIFY(!update->pending());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(runs, 3);

    // Requested, then its owner goes: it never runs.
    update->request();
    owner.reset();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(runs, 3);
}

QTEST_MAIN(TestScreensAtRest)
#include "test_screens_at_rest.moc"
