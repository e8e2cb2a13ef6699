// Chip widths measured many at a time (on workers of the global pool as well as here) are the
// very widths each chip asks for when measured alone on the GUI thread, whatever the script, and
// the answer comes even when every worker of the pool is busy.

#include "theme/tavik_theme.h"
#include "widgets/chip.h"

#include <QApplication>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

using namespace tavik;
using namespace Qt::StringLiterals;

namespace {

// `n` labels cycling through `samples`, each made unique by its number.
QList<QPair<QString, QString>> labels(const QStringList &samples, int n, const QString &icon)
{
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < n; ++i)
        out.append({samples.at(i % samples.size()) + QString::number(i), i % 3 == 0 ? QString() : icon});
    return out;
}

}  // namespace

class TestChipWidths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void manyAtOnceAreTheWidthsAlone_data();
    void manyAtOnceAreTheWidthsAlone();
    void answersWhileThePoolIsBusy();
};

void TestChipWidths::initTestCase()
{
    QVERIFY(applyTavikTheme(*qApp));
}

void TestChipWidths::manyAtOnceAreTheWidthsAlone_data()
{
    QTest::addColumn<QStringList>("samples");
    QTest::addColumn<int>("n");
    QTest::newRow("none") << QStringList{u"x"_s} << 0;
    QTest::newRow("one") << QStringList{u"Rock"_s} << 1;
    QTest::newRow("folders") << QStringList{u"Carpeta "_s, u"Carpeta de viaje "_s, u"Música "_s} << 4096;
    QTest::newRow("scripts and symbols")
        << QStringList{u"Ñandú ávido "_s, u"日本語のうた "_s, u"موسيقى "_s, u"🎵🎶 fiesta "_s, u"Ελληνικά "_s,
                       u"fi ffl ligatures "_s, u"  spaced  "_s, u"W"_s.repeated(80)}
        << 1500;
}

void TestChipWidths::manyAtOnceAreTheWidthsAlone()
{
    QFETCH(QStringList, samples);
    QFETCH(int, n);
    Chip chip;
    const QList<QPair<QString, QString>> chips = labels(samples, n, u"folder"_s);
    const QList<int> widths = Chip::widthsFor(chip.font(), chips);
    QCOMPARE(widths.size(), chips.size());
    for (qsizetype i = 0; i < chips.size(); ++i)
        QCOMPARE(widths.at(i), chip.widthFor(chips.at(i).first, chips.at(i).second));
    // A chip showing the label asks for that width too.
    if (n > 0) {
        Chip shown(chips.last().first);
        shown.setIconName(chips.last().second);
        QCOMPARE(widths.last(), shown.sizeHint().width());
    }
}

void TestChipWidths::answersWhileThePoolIsBusy()
{
    // Every thread of the global pool held: the measuring is all done here.
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore held;
    QSemaphore release;
    const int threads = pool->maxThreadCount();
    for (int k = 0; k < threads; ++k)
        pool->start([&held, &release]() {
            held.release();
            release.acquire();
        });
    held.acquire(threads);
    Chip chip;
    const QList<QPair<QString, QString>> chips = labels({u"Carpeta "_s}, 1000, u"folder"_s);
    const QList<int> widths = Chip::widthsFor(chip.font(), chips);
    release.release(threads);
    pool->waitForDone();
    QCOMPARE(widths.size(), chips.size());
    for (qsizetype i = 0; i < chips.size(); i += 97)
        QCOMPARE(widths.at(i), chip.widthFor(chips.at(i).first, chips.at(i).second));
}

QTEST_MAIN(TestChipWidths)
#include "test_chip_widths.moc"
