/*
 * Pins zone, clock, home and navigation state around each test, then builds the objects a screen
 * needs. The zone must be set before the check in initTestCase; init and cleanup work as a pair,
 * since the process clock points into this fixture between them.
 */
#include "tests/support/planner_fixture.h"

#include "theme/tavik_theme.h"
#include "utils/desktop_nav.h"
#include "tests/support/data_test_helpers.h"

#include <QVBoxLayout>

#include <ctime>

namespace tavik::testing {

QDateTime PlannerFixture::ahora()
{
    return QDateTime(QDate(2025, 3, 5), QTime(10, 0));
}

void PlannerFixture::useBogotaTime()
{
    // The planner reads local time: Bogotá, five hours behind UTC all year.
    qputenv("TZ", "America/Bogota");
    tzset();
}

void PlannerFixture::initTestCase()
{
    QVERIFY(applyTavikTheme(*qApp));
    QCOMPARE(ahora().offsetFromUtc(), -5 * 3600);
}

void PlannerFixture::init()
{
    m_env = std::make_unique<TestEnv>();
    m_clock.set(ahora());
    Clock::setCurrent(&m_clock);
    DesktopNav::instancia().reiniciar();
}

void PlannerFixture::cleanup()
{
    Clock::setCurrent(nullptr);
    DesktopNav::instancia().reiniciar();
    m_env.reset();
}

bool PlannerFixture::open(PlannerRig &rig, const QString &robot, QSize size)
{
    // The context keeps a bare pointer to the controller that `rig.f` owns, so `rig.f` has to
    // outlive its use.
    rig.f = pairedController(robot);
    if (!rig.f)
        return false;
    rig.context = std::make_unique<AppContext>();
    rig.context->controller = rig.f->controller.get();
    rig.window = std::make_unique<QWidget>();
    rig.window->resize(size);
    // The window owns the layout.
    rig.layout = new QVBoxLayout(rig.window.get());
    rig.layout->setContentsMargins(0, 0, 0, 0);
    return true;
}

}  // namespace tavik::testing
