// The application object's backstop: an exception thrown by an event handler is reported and the
// application goes on delivering events.

#include "host/guarded_application.h"
#include "utils/unhandled.h"

#include <QEvent>
#include <QTest>

#include <stdexcept>

namespace {

// Gives the test one event for each case: User throws a std::exception, User + 1 throws an int,
// which has no message to report, and User + 2 is counted as proof of delivery.
class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("fallo en un evento");
        if (event->type() == QEvent::Type(QEvent::User + 1))
            throw 7;
        if (event->type() == QEvent::Type(QEvent::User + 2)) {
            ++handled;
            return true;
        }
        return QObject::event(event);
    }
};

}  // namespace

class TestGuardedApplication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The observer holds a reference to a list local to the test, so it must not outlive it.
    void cleanup() { tavik::setUnhandledObserver({}); }

    void thrownEventsAreReportedAndDeliveryGoesOn()
    {
        QStringList seen;
        tavik::setUnhandledObserver([&](const QString &e) { seen.append(e); });
        Thrower thrower;

        // Announced before the event is sent; QTest also fails the test if the warning does not
        // come.
        QTest::ignoreMessage(QtWarningMsg, "Unhandled async error: fallo en un evento");
        QEvent direct(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &direct));

        QTest::ignoreMessage(QtWarningMsg, "Unhandled async error: unknown error");
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 2)));
        // Posted events arrive in order, so this count shows that delivery survived the int thrown
        // just before.
        QTRY_COMPARE(thrower.handled, 1);

        QCOMPARE(seen, (QStringList{QStringLiteral("fallo en un evento"), QStringLiteral("unknown error")}));
    }
};

int main(int argc, char **argv)
{
    // Takes the place of QTEST_MAIN, which would create a plain application without the backstop.
    tavik::GuardedApplication app(argc, argv);
    TestGuardedApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_guarded_application.moc"
