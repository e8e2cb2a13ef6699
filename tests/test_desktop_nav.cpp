// Navigation requests (the robot's open-screen order) and the short robot id.

#include "utils/desktop_nav.h"
#include "utils/json.h"
#include "utils/tavik_id.h"

#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <optional>

using tavik::DesktopNav;
using tavik::Json;

// Lets QVariant hold this type, which addColumn and QFETCH need to carry expected dates from a
// data row to its test. It has to stand at global scope, ahead of the first use of the type as a
// column.
Q_DECLARE_METATYPE(std::optional<QDateTime>)

class TestDesktopNav : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once, before any data function or test, so the zone it sets is already in
    // force when the rows compute their expected local times.
    void initTestCase();
    // Qt Test calls this before each test function, and again before each row of a data-driven
    // one.
    void init();
    // Qt Test pairs a slot with its table by the _data suffix, so both names have to be changed
    // together.
    void requests_data();
    void requests();
    void fechaForms_data();
    void fechaForms();
    void plannerConsumesTheDateOnce();
    void sameInstanceEverywhere();
    void tavikIdCorto_data();
    void tavikIdCorto();
};

// POSIX offsets count westwards, so the 5 in the rule means five hours behind UTC. The closing
// check proves that the zone took effect: 12:00 UTC has to read 07:00 local.
void TestDesktopNav::initTestCase()
{
    // A local zone away from UTC (a POSIX rule: needs no zone files), so that conversions show.
    qputenv("TZ", "<-05>5");
    // Makes the C library reread TZ, since changing the environment variable alone need not affect
    // a zone that was already loaded.
    tzset();
    QCOMPARE(QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC).toLocalTime().time(), QTime(7, 0));
}

// All tests share the one DesktopNav instance. Resetting it gives each row a counter of 0, which
// the absolute tick values in the tables rely on.
void TestDesktopNav::init()
{
    DesktopNav::instancia().reiniciar();
}

namespace {
// No time spec is passed, so the result is in local time, at midnight unless a time is given.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}
}  // namespace

// Each row is a previous request (to show what a new one replaces) and a new one.
void TestDesktopNav::requests_data()
{
    // The columns must match the order and exact types of the values streamed into each row below.
    QTest::addColumn<QString>("firstDestino");
    QTest::addColumn<QByteArray>("firstArgs");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QByteArray>("args");   // JSON; empty: abrir without args
    QTest::addColumn<qint64>("tick");
    QTest::addColumn<QString>("expectedDestino");
    QTest::addColumn<std::optional<QDateTime>>("expectedFecha");
    QTest::addColumn<QString>("expectedVista");

    const QString none;
    // A typed empty value, because the row's stream operator checks the type against the column
    // and a bare std::nullopt would not match.
    const std::optional<QDateTime> noDate;
    QTest::newRow("empty destination ignored")
        << none << QByteArray() << QString() << QByteArray(R"({"fecha":"2025-03-04","vista":"semana"})") << qint64(0)
        << QString() << noDate << QString();
    // The first request moves the counter to 1. The second has no destination, so the counter
    // stays at 1 and the first date and vista survive, although the new args carry a vista.
    QTest::newRow("empty destination after a request changes nothing")
        << QStringLiteral("planner") << QByteArray(R"({"fecha":"2025-03-04","vista":"dia"})") << QString()
        << QByteArray(R"({"vista":"mes"})") << qint64(1) << QStringLiteral("planner")
        << std::optional<QDateTime>(local(2025, 3, 4)) << QStringLiteral("dia");
    QTest::newRow("date without time is local midnight, no vista empties it")
        << none << QByteArray() << QStringLiteral("planner") << QByteArray(R"({"fecha":"2025-03-04"})") << qint64(1)
        << QStringLiteral("planner") << std::optional<QDateTime>(local(2025, 3, 4)) << QString();
    QTest::newRow("unparsable date gives none, still counted")
        << none << QByteArray() << QStringLiteral("planner") << QByteArray(R"({"fecha":"mañana","vista":"dia"})")
        << qint64(1) << QStringLiteral("planner") << noDate << QStringLiteral("dia");
    QTest::newRow("request without vista after one with vista")
        << QStringLiteral("planner") << QByteArray(R"({"vista":"semana"})") << QStringLiteral("finanzas")
        << QByteArray(R"({})") << qint64(2) << QStringLiteral("finanzas") << noDate << QString();
    // The empty args select the one-argument abrir, which must clear the earlier date just as a
    // JSON object without fecha does.
    QTest::newRow("request without fecha after one with fecha")
        << QStringLiteral("planner") << QByteArray(R"({"fecha":"2025-03-04"})") << QStringLiteral("planner")
        << QByteArray() << qint64(2) << QStringLiteral("planner") << noDate << QString();
    QTest::newRow("destination kept unchanged")
        << none << QByteArray() << QStringLiteral(" Ideas ") << QByteArray() << qint64(1) << QStringLiteral(" Ideas ")
        << noDate << QString();
    QTest::newRow("null members count as missing")
        << QStringLiteral("planner") << QByteArray(R"({"fecha":"2025-03-04","vista":"dia"})")
        << QStringLiteral("planner") << QByteArray(R"({"fecha":null,"vista":null})") << qint64(2)
        << QStringLiteral("planner") << noDate << QString();
    QTest::newRow("vista as text form of a number") << none << QByteArray() << QStringLiteral("planner")
                                                    << QByteArray(R"({"vista":3})") << qint64(1)
                                                    << QStringLiteral("planner") << noDate << QStringLiteral("3");
    QTest::newRow("a number as fecha does not parse") << none << QByteArray() << QStringLiteral("planner")
                                                      << QByteArray(R"({"fecha":20250304})") << qint64(1)
                                                      << QStringLiteral("planner") << noDate << QString();
    QTest::newRow("args that are not an object count as empty")
        << QStringLiteral("planner") << QByteArray(R"({"vista":"dia"})") << QStringLiteral("planner")
        << QByteArray(R"(["fecha","2025-03-04"])") << qint64(2) << QStringLiteral("planner") << noDate << QString();
}

void TestDesktopNav::requests()
{
    QFETCH(QString, firstDestino);
    QFETCH(QByteArray, firstArgs);
    QFETCH(QString, destino);
    QFETCH(QByteArray, args);
    QFETCH(qint64, tick);
    QFETCH(QString, expectedDestino);
    QFETCH(std::optional<QDateTime>, expectedFecha);
    QFETCH(QString, expectedVista);

    DesktopNav &nav = DesktopNav::instancia();
    // Rows without a first destination start from the freshly reset state.
    if (!firstDestino.isEmpty())
        nav.abrir(firstDestino, firstArgs.isEmpty() ? Json::object() : tavik::json::parse(firstArgs));
    // Taken after the first request, and the spy is attached later still, so only the request
    // under test is counted. With a previous request, before is 1: an accepted request gives tick
    // 2 and one signal, an ignored one leaves 1 and none.
    const qint64 before = nav.tick();
    QSignalSpy ticks(&nav, &DesktopNav::tickChanged);
    if (args.isEmpty())
        nav.abrir(destino);
    else
        nav.abrir(destino, tavik::json::parse(args));

    QCOMPARE(nav.tick(), tick);
    // Notified exactly when the counter moved, with the new value, after the fields were set.
    QCOMPARE(ticks.size(), tick == before ? 0 : 1);
    // The spy is empty for an ignored request, and constFirst needs at least one element.
    if (!ticks.isEmpty())
        QCOMPARE(ticks.constFirst().constFirst().toLongLong(), tick);
    QCOMPARE(nav.destino(), expectedDestino);
    QCOMPARE(nav.fecha(), expectedFecha);
    // QDateTime equality compares instants, so a UTC value for the same moment would pass the
    // comparison above. The time spec therefore gets its own check.
    if (nav.fecha())
        QCOMPARE(nav.fecha()->timeSpec(), Qt::LocalTime);
    QCOMPARE(nav.vista(), expectedVista);
}

void TestDesktopNav::fechaForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QDateTime>>("expected");
    const std::optional<QDateTime> noDate;
    // 2024 is a leap year, so 29 February exists.
    QTest::newRow("date") << QStringLiteral("2024-02-29") << std::optional<QDateTime>(local(2024, 2, 29));
    QTest::newRow("date and time") << QStringLiteral("2025-03-04T15:30")
                                   << std::optional<QDateTime>(local(2025, 3, 4, 15, 30));
    QTest::newRow("seconds, space separator") << QStringLiteral("2025-03-04 15:30:45")
                                              << std::optional<QDateTime>(local(2025, 3, 4, 15, 30, 45));
    // QDateTime resolves milliseconds, so of .123456 only 123 ms are expected to remain.
    QTest::newRow("fraction") << QStringLiteral("2025-03-04T15:30:45.123456")
                              << std::optional<QDateTime>(local(2025, 3, 4, 15, 30, 45).addMSecs(123));
    QTest::newRow("UTC to local")
        << QStringLiteral("2025-03-04T12:00:00Z")
        << std::optional<QDateTime>(QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC).toLocalTime());
    // 12:00 at five hours behind UTC is 17:00 UTC, which is 12:00 again in the zone set by
    // initTestCase.
    QTest::newRow("offset to local")
        << QStringLiteral("2025-03-04T12:00:00-05:00")
        << std::optional<QDateTime>(QDateTime(QDate(2025, 3, 4), QTime(17, 0), Qt::UTC).toLocalTime());
    QTest::newRow("surrounding blanks") << QStringLiteral(" 2025-03-04 ") << std::optional<QDateTime>(local(2025, 3, 4));
    // The date has a valid shape but names no real day; it must give no value instead of rolling
    // over into March.
    QTest::newRow("impossible day") << QStringLiteral("2025-02-30") << noDate;
    QTest::newRow("impossible hour") << QStringLiteral("2025-03-04T25:00") << noDate;
    QTest::newRow("words") << QStringLiteral("hoy") << noDate;
    QTest::newRow("trailing junk") << QStringLiteral("2025-03-04x") << noDate;
    QTest::newRow("empty") << QString() << noDate;
}

void TestDesktopNav::fechaForms()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QDateTime>, expected);
    const auto parsed = DesktopNav::leerFecha(text);
    // A failed QCOMPARE leaves the function, so past this line both optionals are filled or both
    // are empty, and expected can be dereferenced whenever parsed holds a value.
    QCOMPARE(parsed.has_value(), expected.has_value());
    if (parsed) {
        QCOMPARE(*parsed, *expected);
        QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
    }
}

// tomarFecha hands out the pending date and clears it, so a second call gets nothing. Taking the
// date is not a request, so the counter stays at 1.
void TestDesktopNav::plannerConsumesTheDateOnce()
{
    DesktopNav &nav = DesktopNav::instancia();
    nav.abrir(QStringLiteral("planner"), Json{{"fecha", "2025-03-04"}, {"vista", "semana"}});
    QCOMPARE(nav.tomarFecha(), std::optional<QDateTime>(local(2025, 3, 4)));
    QCOMPARE(nav.tomarFecha(), std::optional<QDateTime>());
    // destino and vista stay.
    QCOMPARE(nav.destino(), QStringLiteral("planner"));
    QCOMPARE(nav.vista(), QStringLiteral("semana"));
    QCOMPARE(nav.tick(), qint64(1));
}

void TestDesktopNav::sameInstanceEverywhere()
{
    // Compares addresses, so two equal but separate objects would fail.
    QCOMPARE(&DesktopNav::instancia(), &DesktopNav::instancia());
    QCOMPARE(DesktopNav::instancia().property("tick").toLongLong(), qint64(0));
}

// The expected form is the prefix plus the last four characters in upper case, or fewer when the
// id is shorter: tavik-0a1b2c gives 1B2C and abc gives ABC.
void TestDesktopNav::tavikIdCorto_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("canonical") << QStringLiteral("tavik-0a1b2c") << QStringLiteral("Tavik-1B2C");
    QTest::newRow("three letters") << QStringLiteral("abc") << QStringLiteral("Tavik-ABC");
    QTest::newRow("four") << QStringLiteral("wxyz") << QStringLiteral("Tavik-WXYZ");
    QTest::newRow("five") << QStringLiteral("vwxyz") << QStringLiteral("Tavik-WXYZ");
    QTest::newRow("empty") << QString() << QStringLiteral("Tavik-");
    QTest::newRow("accents") << QStringLiteral("robot-ñandú") << QStringLiteral("Tavik-ANDÚ");
    // This character takes two UTF-16 units, so the id has five characters but six units. Counting
    // units would keep only three characters and lose the B; the expected text counts the pair as
    // one.
    QTest::newRow("character outside the basic plane") << QStringLiteral("ab\U0001D49Ccd")
                                                       << QStringLiteral("Tavik-B\U0001D49CCD");
}

void TestDesktopNav::tavikIdCorto()
{
    QFETCH(QString, id);
    QFETCH(QString, expected);
    QCOMPARE(tavik::tavikIdCorto(id), expected);
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDesktopNav)
#include "test_desktop_nav.moc"
