// Errors that escape an asynchronous step: one log line and the installed observer.

#include "utils/unhandled.h"

#include <QTest>

#include <stdexcept>

// Reports errors and checks that each leaves one warning line and reaches the observer installed
// at that moment. The observer is process-wide state shared by the tests: setUnhandledObserver()
// hands back the one it replaces, and cleanup() clears it. ignoreMessage() has to come before each
// report; it hides the expected line and fails the test if that line never appears.
class TestUnhandled : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void logsAndTellsTheObserver();
    void guardedCatchesEverything();
    void observerCanBeReplacedFromInsideItself();
};

void TestUnhandled::cleanup()
{
    // The observers capture a test's locals by reference, so none may outlive its test.
    tavik::setUnhandledObserver({});
}

void TestUnhandled::logsAndTellsTheObserver()
{
    QStringList seen;
    const auto previous = tavik::setUnhandledObserver([&](const QString &e) { seen.append(e); });
    QVERIFY(!previous);
    QTest::ignoreMessage(QtWarningMsg, "Unhandled async error: sin conexión");
    tavik::reportUnhandled(QStringLiteral("sin conexión"));
    QTest::ignoreMessage(QtWarningMsg, "Unhandled async error: bad args");
    tavik::reportUnhandled(std::invalid_argument("bad args"));
    QCOMPARE(seen, (QStringList{QStringLiteral("sin conexión"), QStringLiteral("bad args")}));

    // Without an observer the line is still written.
    QVERIFY(tavik::setUnhandledObserver({}));
    QTest::ignoreMessage(QtWarningMsg, "Unhandled async error: nadie mira");
    tavik::reportUnhandled(QStringLiteral("nadie mira"));
    QCOMPARE(seen.size(), 2);
}

void TestUnhandled::guardedCatchesEverything()
{
    QStringList seen;
    tavik::setUnhandledObserver([&](const QString &e) { seen.append(e); });
    QTest::ignoreMessage(QtWarningMsg, "Unhandled async error: roto");
    tavik::guarded([] { throw std::runtime_error("roto"); });
    QTest::ignoreMessage(QtWarningMsg, "Unhandled async error: unknown error");
    // Not a std::exception, so there is no what() to quote and a fixed text is reported.
    tavik::guarded([] { throw 42; });
    bool ran = false;
    tavik::guarded([&] { ran = true; });
    QVERIFY(ran);
    QCOMPARE(seen, (QStringList{QStringLiteral("roto"), QStringLiteral("unknown error")}));
}

void TestUnhandled::observerCanBeReplacedFromInsideItself()
{
    int first = 0;
    int second = 0;
    // Replaces itself while it is still running: report a counts in `first`, and only b reaches
    // the new observer, giving 1 and 1.
    tavik::setUnhandledObserver([&](const QString &) {
        ++first;
        // Start-up finished: the error screen stops listening.
        tavik::setUnhandledObserver([&](const QString &) { ++second; });
    });
    QTest::ignoreMessage(QtWarningMsg, "Unhandled async error: a");
    tavik::reportUnhandled(QStringLiteral("a"));
    QTest::ignoreMessage(QtWarningMsg, "Unhandled async error: b");
    tavik::reportUnhandled(QStringLiteral("b"));
    QCOMPARE(first, 1);
    QCOMPARE(second, 1);
}

QTEST_GUILESS_MAIN(TestUnhandled)
#include "test_unhandled.moc"
