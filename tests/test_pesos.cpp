/*
 * Checks how tavik::pesos turns a whole qint64 amount into text: a dollar sign, dots between
 * groups of three digits, and a minus ahead of the dollar sign. The data slot fills a table of
 * amounts and expected strings, and the test slot runs once for each row.
 */
#include "utils/pesos.h"

#include <QTest>

#include <limits>

class TestPesos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pesos_data();
    void pesos();
};

void TestPesos::pesos_data()
{
    QTest::addColumn<qint64>("monto");
    QTest::addColumn<QString>("texto");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("$0");
    QTest::newRow("one") << qint64(1) << QStringLiteral("$1");
    QTest::newRow("three digits") << qint64(999) << QStringLiteral("$999");
    QTest::newRow("first separator") << qint64(1000) << QStringLiteral("$1.000");
    QTest::newRow("five digits") << qint64(45000) << QStringLiteral("$45.000");
    QTest::newRow("six digits") << qint64(120000) << QStringLiteral("$120.000");
    QTest::newRow("millions") << qint64(1234567) << QStringLiteral("$1.234.567");
    QTest::newRow("13 digits") << qint64(1234567890123) << QStringLiteral("$1.234.567.890.123");
    QTest::newRow("13 digits round") << qint64(9000000000000) << QStringLiteral("$9.000.000.000.000");
    QTest::newRow("minus one") << qint64(-1) << QStringLiteral("-$1");
    QTest::newRow("negative thousands") << qint64(-5000) << QStringLiteral("-$5.000");
    QTest::newRow("negative 13 digits") << qint64(-1234567890123) << QStringLiteral("-$1.234.567.890.123");
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << QStringLiteral("$9.223.372.036.854.775.807");
    // The magnitude of this value, 9223372036854775808, is one more than the largest qint64, so a
    // plain negation in qint64 would overflow. The row holds only if the digits are worked out
    // another way.
    QTest::newRow("most negative") << std::numeric_limits<qint64>::min()
                                   << QStringLiteral("-$9.223.372.036.854.775.808");
}

void TestPesos::pesos()
{
    QFETCH(qint64, monto);
    QFETCH(QString, texto);
    QCOMPARE(tavik::pesos(monto), texto);
}

QTEST_GUILESS_MAIN(TestPesos)
#include "test_pesos.moc"
