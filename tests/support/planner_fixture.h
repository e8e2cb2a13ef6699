#pragma once

// The common ground of the planner-area screen tests: Bogotá's time zone (five hours behind UTC
// all year, set before the application starts), "now" Wednesday 5 March 2025 10:00 on a manual
// clock installed as the process clock for each test, a private home and the navigation
// requests cleared for each test; and per test, a controller paired with a robot over the fake
// service, the context that holds it and a window with a bare vertical layout for the screen.
//
//   class TestX : public QObject { ... tavik::testing::PlannerFixture m_planner; };
//   void TestX::initTestCase() { m_planner.initTestCase(); }   // theme, and the zone checked
//   void TestX::init() { m_planner.init(); }
//   void TestX::cleanup() { m_planner.cleanup(); }
//   struct Setup : PlannerRig { PlannerView *view = nullptr; };
//   Setup s;
//   if (!PlannerFixture::open(s, u"D9B4"_s, QSize(1440, 900))) return s;   // s.f, s.context, s.window
//   ...
//   TAVIK_PLANNER_TEST_MAIN(TestX)

#include "app_context.h"
#include "utils/clock.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDateTime>
#include <QSize>
#include <QTest>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace tavik::testing {

// What a planner-area test opens its screen over.
struct PlannerRig {
    std::unique_ptr<ControllerFixture> f;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<QWidget> window;
    QVBoxLayout *layout = nullptr;  // the window's, without margins
};

class PlannerFixture {
public:
    // Wednesday 5 March 2025 10:00, local time.
    static QDateTime ahora();

    // initTestCase: applies the theme and checks that the zone is Bogotá's.
    void initTestCase();
    // init: a private home, the clock at ahora() as the process clock, no pending navigation.
    void init();
    // cleanup: the process clock back to the system's, navigation cleared, the home removed.
    void cleanup();

    ManualClock &clock() { return m_clock; }

    // A controller paired with `robot` over the fake service (loaded, requests cleared), the
    // context holding it and a window of `size` (not shown). False, with `rig.f` null, when the
    // fake service could not start.
    static bool open(PlannerRig &rig, const QString &robot, QSize size);

    // Sets the process's zone to Bogotá's; main() calls it before the application starts.
    static void useBogotaTime();

private:
    ManualClock m_clock{ahora()};
    std::unique_ptr<TestEnv> m_env;
};

}  // namespace tavik::testing

// main() of a planner-area test: Bogotá's zone, then the application and the test object.
#define TAVIK_PLANNER_TEST_MAIN(TestObject)                \
    int main(int argc, char **argv)                        \
    {                                                      \
        tavik::testing::PlannerFixture::useBogotaTime();   \
        QApplication app(argc, argv);                      \
        TestObject test;                                   \
        return QTest::qExec(&test, argc, argv);            \
    }
