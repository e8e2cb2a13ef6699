// The system's zone pinned at start: the same local times as without it, a changed zone file
// read again (asked, and seen by the watch), an owner's TZ left alone. Zone files are compiled
// here with zic from two fixed zones, so no zone database is needed.

#include "screens/planner/planner_items.h"
#include "tests/support/zona_guardada.h"
#include "utils/zona_del_sistema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <ctime>

namespace zona = tavik::zona;

namespace {

// A summer day, and a winter one, as instants.
const qint64 kJulio = QDateTime(QDate(2025, 7, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
const qint64 kEnero = QDateTime(QDate(2025, 1, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

int desfaseEn(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
}

}  // namespace

class TestZonaDelSistema : public QObject {
    Q_OBJECT

private:
    tavik::testing::ZonaGuardada m_zona;
    QTemporaryDir m_dir;
    QString m_mas2;    // a zone file: UTC+2 all year
    QString m_menos4;  // UTC-4 all year

    // Points `enlace` at `destino` by replacing the link, as the system does when a zone is picked.
    static void apuntar(const QString &enlace, const QString &destino)
    {
        const QString nuevo = enlace + QStringLiteral(".nuevo");
        QFile::remove(nuevo);
        QVERIFY(QFile::link(destino, nuevo));
        QVERIFY(::rename(QFile::encodeName(nuevo).constData(), QFile::encodeName(enlace).constData()) == 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString zic = QStandardPaths::findExecutable(QStringLiteral("zic"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
        if (zic.isEmpty())
            QSKIP("zic is not installed");
        QFile fuente(m_dir.filePath(QStringLiteral("zonas.txt")));
        QVERIFY(fuente.open(QIODevice::WriteOnly));
        fuente.write("Zone Prueba/Mas2 2:00 - X2\nZone Prueba/Menos4 -4:00 - X4\n");
        fuente.close();
        QProcess p;
        p.start(zic, {QStringLiteral("-d"), m_dir.filePath(QStringLiteral("zoneinfo")), fuente.fileName()});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        m_mas2 = m_dir.filePath(QStringLiteral("zoneinfo/Prueba/Mas2"));
        m_menos4 = m_dir.filePath(QStringLiteral("zoneinfo/Prueba/Menos4"));
        QVERIFY(QFile::exists(m_mas2));
        QVERIFY(QFile::exists(m_menos4));
    }

    // The machine's own zone: pinned, it converts and names itself exactly as unpinned.
    void theSystemsZoneConvertsAsBefore()
    {
        qunsetenv("TZ");
        tzset();
        QList<int> antes;
        for (qint64 ms = kEnero - 400LL * 86400000; ms < kJulio + 400LL * 86400000; ms += 86400000LL * 3 + 3600000)
            antes << desfaseEn(ms);
        const QByteArray nombreAntes = QTimeZone::systemTimeZoneId();

        zona::fijar();
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        QCOMPARE(zona::valorFijado(), QByteArray(":/etc/localtime"));
        QList<int> despues;
        for (qint64 ms = kEnero - 400LL * 86400000; ms < kJulio + 400LL * 86400000; ms += 86400000LL * 3 + 3600000)
            despues << desfaseEn(ms);
        QCOMPARE(despues, antes);
        QCOMPARE(QTimeZone::systemTimeZoneId(), nombreAntes);
        QVERIFY(!zona::releerSiCambio());
    }

    // Another zone picked while the program runs: read again when asked, and the planner's idea
    // of the zone follows.
    void aZoneChangedIsReadAgain()
    {
        const QString enlace = m_dir.filePath(QStringLiteral("localtime"));
        apuntar(enlace, m_mas2);
        qunsetenv("TZ");
        zona::fijar(enlace);
        const QByteArray fijado = ':' + QFile::encodeName(enlace);
        QCOMPARE(qgetenv("TZ"), fijado);
        QCOMPARE(desfaseEn(kJulio), 2 * 3600);
        QCOMPARE(tavik::ZonaLocal::actual().desfase, 2 * 3600);

        QVERIFY(!zona::releerSiCambio());
        apuntar(enlace, m_menos4);
        QVERIFY(zona::releerSiCambio());
        QCOMPARE(desfaseEn(kJulio), -4 * 3600);
        QCOMPARE(desfaseEn(kEnero), -4 * 3600);
        QCOMPARE(qgetenv("TZ"), fijado);
        QVERIFY(!zona::releerSiCambio());

        // The planner asks through ZonaLocal, which reads a change itself.
        apuntar(enlace, m_mas2);
        QCOMPARE(tavik::ZonaLocal::actual().desfase, 2 * 3600);
        QCOMPARE(desfaseEn(kEnero), 2 * 3600);
    }

    // Nobody asks: the watch on the file's folder sees the new link.
    void theWatchReadsAChangeByItself()
    {
        const QString enlace = m_dir.filePath(QStringLiteral("vigilado/localtime"));
        QVERIFY(QDir().mkpath(QFileInfo(enlace).absolutePath()));
        apuntar(enlace, m_menos4);
        qunsetenv("TZ");
        zona::fijar(enlace);
        QCOMPARE(desfaseEn(kJulio), -4 * 3600);
        apuntar(enlace, m_mas2);
        QTRY_COMPARE(desfaseEn(kJulio), 2 * 3600);
        // The file's contents rewritten in place (a copied zone rather than a link).
        QFile::remove(enlace);
        QVERIFY(QFile::copy(m_menos4, enlace));
        QTRY_COMPARE(desfaseEn(kJulio), -4 * 3600);
    }

    // A zone the owner set in TZ is theirs: untouched, and nothing is pinned.
    void anOwnersZoneIsLeftAlone()
    {
        qputenv("TZ", "<+09>-9");
        tzset();
        zona::fijar();
        QCOMPARE(qgetenv("TZ"), QByteArray("<+09>-9"));
        QVERIFY(zona::valorFijado().isEmpty());
        QVERIFY(!zona::releerSiCambio());
        QCOMPARE(desfaseEn(kJulio), 9 * 3600);
    }
};

QTEST_GUILESS_MAIN(TestZonaDelSistema)
#include "test_zona_del_sistema.moc"
