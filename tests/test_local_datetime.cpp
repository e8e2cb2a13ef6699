// Zone-less local date-times in the hour the clocks skip, in two zones (POSIX rules, so no zone
// files are needed): the shared reader and the readers that use it.

#include "models/correo.h"
#include "tests/support/zona_guardada.h"
#include "utils/desktop_nav.h"
#include "utils/json.h"
#include "utils/local_datetime.h"

#include <QTest>

#include <ctime>
#include <optional>

using tavik::leerFechaHoraLocal;

namespace {

// Summer time starts at midnight on the first Sunday of October (2025-10-05: 00:00 → 01:00).
const char *const kMidnightJump = "<-04>4<-03>,M10.1.0/0,M3.4.0/0";
// Central Europe: 2025-03-30 02:00 → 03:00, and back on 2025-10-26 03:00 → 02:00.
const char *const kEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Marks a row where either offset will do. It can't clash with a real value, since the offsets
// listed in the rows are multiples of 3600.
constexpr int kAny = 1;

// The zone belongs to the whole process, so each row sets its own before it reads any text, and no
// row may rely on the one before.
void setZone(const QByteArray &zone)
{
    // Changing TZ alone isn't enough: tzset makes the C library read the variable again instead of
    // keeping the previous row's rules.
    qputenv("TZ", zone);
    tzset();
}

}  // namespace

class TestLocalDateTime : public QObject {
    Q_OBJECT

private:
    // setZone puts nothing back. This member lives as long as the test object, so its lifetime
    // spans every zone change made by the slots.
    tavik::testing::ZonaGuardada m_zona;

private Q_SLOTS:

    void reading_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("local");  // "yyyy-MM-ddTHH:mm:ss.zzz" as the clock shows it; empty: nothing
        QTest::addColumn<int>("offset");     // seconds east of UTC at that time; kAny: either

        const QByteArray a = kMidnightJump;
        const QByteArray b = kEurope;
        // A skipped time moves forward by the length of the gap, not to its end: 00:30 counted at
        // the old offset of -4 h is 04:30 UTC, which the clock shows as 01:30 at -3 h.
        QTest::newRow("A: in the gap") << a << QStringLiteral("2025-10-05T00:30:00")
                                       << QStringLiteral("2025-10-05T01:30:00.000") << -3 * 3600;
        // The first skipped minute lands on 01:00, the same local time that the "just after" row
        // reads directly.
        QTest::newRow("A: start of the gap") << a << QStringLiteral("2025-10-05T00:00:00")
                                             << QStringLiteral("2025-10-05T01:00:00.000") << -3 * 3600;
        QTest::newRow("A: end of the gap, with ms") << a << QStringLiteral("2025-10-05T00:59:59.250")
                                                    << QStringLiteral("2025-10-05T01:59:59.250") << -3 * 3600;
        QTest::newRow("A: just after") << a << QStringLiteral("2025-10-05T01:00:00")
                                       << QStringLiteral("2025-10-05T01:00:00.000") << -3 * 3600;
        QTest::newRow("A: just before") << a << QStringLiteral("2025-10-04T23:59:00")
                                        << QStringLiteral("2025-10-04T23:59:00.000") << -4 * 3600;
        // A text with Z already names an instant, so the gap plays no part: 00:30 UTC less 4 h is
        // 20:30 on the day before.
        QTest::newRow("A: with Z, an instant") << a << QStringLiteral("2025-10-05T00:30:00Z")
                                               << QStringLiteral("2025-10-04T20:30:00.000") << -4 * 3600;
        QTest::newRow("A: with an offset, an instant") << a << QStringLiteral("2025-10-05T00:30:00-04:00")
                                                       << QStringLiteral("2025-10-05T01:30:00.000") << -3 * 3600;
        // The same rule east of UTC: 02:30 at +1 h is 01:30 UTC, shown as 03:30 at +2 h.
        QTest::newRow("B: in the gap") << b << QStringLiteral("2025-03-30T02:30:00")
                                       << QStringLiteral("2025-03-30T03:30:00.000") << 2 * 3600;
        QTest::newRow("B: in the gap, minutes only") << b << QStringLiteral("2025-03-30T02:05")
                                                     << QStringLiteral("2025-03-30T03:05:00.000") << 2 * 3600;
        QTest::newRow("B: winter") << b << QStringLiteral("2025-01-15T02:30:00")
                                   << QStringLiteral("2025-01-15T02:30:00.000") << 3600;
        // In this zone the jump comes at 02:00, so midnight exists and keeps the winter offset.
        QTest::newRow("B: midnight of the jump day") << b << QStringLiteral("2025-03-30T00:00:00")
                                                     << QStringLiteral("2025-03-30T00:00:00.000") << 3600;
        // 02:30 happens twice that night, first at +2 h and then at +1 h. The clock time must stay
        // as written, but either offset is accepted.
        QTest::newRow("B: repeated hour stays") << b << QStringLiteral("2025-10-26T02:30:00")
                                                << QStringLiteral("2025-10-26T02:30:00.000") << kAny;
        // From here on the reader must give nothing. The offset of 0 only fills the column,
        // because reading() returns before comparing it.
        QTest::newRow("B: no such hour") << b << QStringLiteral("2025-03-30T25:00:00") << QString() << 0;
        QTest::newRow("B: no such day") << b << QStringLiteral("2025-02-30T02:30:00") << QString() << 0;
        QTest::newRow("B: bad offset") << b << QStringLiteral("2025-03-30T02:30:00+99:00") << QString() << 0;
        QTest::newRow("B: empty") << b << QString() << QString() << 0;
        QTest::newRow("B: words") << b << QStringLiteral("mañana a las dos") << QString() << 0;
    }
    void reading()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QString, local);
        QFETCH(int, offset);
        setZone(zone);
        const auto read = leerFechaHoraLocal(text);
        // An empty expectation means an empty optional, and the early return keeps the checks
        // below from dereferencing it.
        if (local.isEmpty()) {
            QVERIFY(!read);
            return;
        }
        QVERIFY(read);
        QVERIFY(read->isValid());
        // Texts with Z or an offset must also come back as local time, not as UTC or a fixed
        // offset.
        QCOMPARE(read->timeSpec(), Qt::LocalTime);
        QCOMPARE(read->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), local);
        if (offset != kAny)
            QCOMPARE(read->offsetFromUtc(), offset);
    }

    // The planner's navigation date and the mail alerts' times read through it.
    void readersUseIt_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("local");
        QTest::newRow("A") << QByteArray(kMidnightJump) << QStringLiteral("2025-10-05T00:30:00")
                           << QStringLiteral("2025-10-05T01:30");
        QTest::newRow("B") << QByteArray(kEurope) << QStringLiteral("2025-03-30T02:30:00")
                           << QStringLiteral("2025-03-30T03:30");
    }
    // Uses one skipped time per zone, enough to tell the shared rule from a reader that rejects
    // the hour or leaves it unmoved.
    void readersUseIt()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QString, local);
        setZone(zone);
        const QString format = QStringLiteral("yyyy-MM-ddTHH:mm");
        const auto nav = tavik::DesktopNav::leerFecha(text);
        QVERIFY(nav);
        QCOMPARE(nav->toString(format), local);
        QString spaced = text;
        // Index 10 is the T after the ten characters of yyyy-MM-dd. With a space there, the
        // navigation reader must give the same result.
        spaced[10] = QLatin1Char(' ');
        QCOMPARE(tavik::DesktopNav::leerFecha(spaced)->toString(format), local);
        const auto mail = tavik::fechaIsoLocal(text);
        QVERIFY(mail);
        QCOMPARE(mail->toString(format), local);
        // Goes through the JSON reader as well, so the field is checked as it arrives in a
        // message, not just the date helper on its own.
        const tavik::CorreoLlegado llegado =
            tavik::CorreoLlegado::fromJson(tavik::Json{{"id", 1}, {"llego", text.toStdString()}});
        QVERIFY(llegado.llego);
        QCOMPARE(llegado.llego->toString(format), local);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLocalDateTime)
#include "test_local_datetime.moc"
