// The folder watch names what changed in the folders it watches: entries created, removed,
// moved in and out, written and closed, or touched; a watched folder removed or moved names
// itself. It watches exactly the folders it was last given (one moved keeps being watched under
// its new path), and a file still being written is named once it is closed.

#include "platform/vigia_carpetas.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using tavik::VigiaCarpetas;

namespace {

bool escribir(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Everything the watch named so far, sorted, relative to `base`.
QStringList nombradas(const QSignalSpy &spy, const QString &base)
{
    QStringList out;
    for (const QList<QVariant> &signal : spy)
        for (const QString &ruta : signal.at(0).toStringList())
            out.append(ruta.startsWith(base + u'/') ? ruta.mid(base.size() + 1) : ruta);
    out.removeDuplicates();
    out.sort();
    return out;
}

}  // namespace

class TestVigiaCarpetas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesWhatChanged_data();
    void namesWhatChanged();
    void watchesWhatItWasGiven();
    void fileNamedWhenClosed();
};

void TestVigiaCarpetas::namesWhatChanged_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<QStringList>("esperadas");
    QTest::newRow("file created") << 0 << QStringList{u"A/nuevo.md"_s};
    QTest::newRow("file rewritten") << 1 << QStringList{u"A/uno.md"_s};
    QTest::newRow("file removed") << 2 << QStringList{u"A/uno.md"_s};
    QTest::newRow("file moved to another folder") << 3 << QStringList{u"A/uno.md"_s, u"B/otro nombre.md"_s};
    QTest::newRow("file touched") << 4 << QStringList{u"A/uno.md"_s};
    QTest::newRow("folder created") << 5 << QStringList{u"A/sub"_s};
    QTest::newRow("watched folder removed") << 6 << QStringList{u"B"_s, u"B/dos.md"_s};
    QTest::newRow("watched folder moved") << 7 << QStringList{u"B"_s, u"Bé"_s};
}

void TestVigiaCarpetas::namesWhatChanged()
{
    if (!VigiaCarpetas::nombraEntradas())
        QSKIP("this system's watch names folders only");
    QFETCH(int, caso);
    QFETCH(QStringList, esperadas);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString r = dir.path();
    QVERIFY(QDir(r).mkpath(u"A"_s) && QDir(r).mkpath(u"B"_s));
    QVERIFY(escribir(r + u"/A/uno.md"_s, "uno") && escribir(r + u"/B/dos.md"_s, "dos"));

    VigiaCarpetas vigia;
    vigia.vigilar({r, r + u"/A"_s, r + u"/B"_s});
    QSignalSpy spy(&vigia, &VigiaCarpetas::entradas);
    QSignalSpy carpetas(&vigia, &VigiaCarpetas::carpeta);
    switch (caso) {
    case 0:
        QVERIFY(escribir(r + u"/A/nuevo.md"_s, "x"));
        break;
    case 1:
        QVERIFY(escribir(r + u"/A/uno.md"_s, "otro contenido"));
        break;
    case 2:
        QVERIFY(QFile::remove(r + u"/A/uno.md"_s));
        break;
    case 3:
        QVERIFY(QFile::rename(r + u"/A/uno.md"_s, r + u"/B/otro nombre.md"_s));
        break;
    case 4:
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(r + u"/A/uno.md"_s).constData(), nullptr, 0) == 0);
        break;
    case 5:
        QVERIFY(QDir(r).mkdir(u"A/sub"_s));
        break;
    case 6:
        QVERIFY(QDir(r + u"/B"_s).removeRecursively());
        break;
    case 7:
        QVERIFY(QDir(r).rename(u"B"_s, u"Bé"_s));
        break;
    }
    QTRY_COMPARE(nombradas(spy, r), esperadas);
    QCOMPARE(carpetas.size(), 0);
}

void TestVigiaCarpetas::watchesWhatItWasGiven()
{
    if (!VigiaCarpetas::nombraEntradas())
        QSKIP("this system's watch names folders only");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString r = dir.path();
    QVERIFY(QDir(r).mkpath(u"A/hondo"_s) && QDir(r).mkpath(u"B"_s));
    VigiaCarpetas vigia;
    // A folder that is not there is left out.
    vigia.vigilar({r + u"/A"_s, r + u"/B"_s, r + u"/no está"_s});
    QStringList dadas = vigia.carpetas();
    dadas.sort();
    QCOMPARE(dadas, (QStringList{r + u"/A"_s, r + u"/B"_s}));

    // B no longer watched: what happens in it is not named.
    vigia.vigilar({r, r + u"/A"_s, r + u"/A/hondo"_s});
    QSignalSpy spy(&vigia, &VigiaCarpetas::entradas);
    QVERIFY(escribir(r + u"/B/fuera.md"_s, "x"));
    QVERIFY(escribir(r + u"/A/dentro.md"_s, "x"));
    QTRY_COMPARE(nombradas(spy, r), (QStringList{u"A/dentro.md"_s}));

    // A moved to Z: until it is given again, what happens in it cannot be named (its old path
    // would name nothing); then its entries are named by the new path.
    QSignalSpy todo(&vigia, &VigiaCarpetas::carpeta);
    QVERIFY(QDir(r).rename(u"A"_s, u"Z"_s));
    QTRY_VERIFY(nombradas(spy, r).contains(u"Z"_s));
    QVERIFY(escribir(r + u"/Z/antes.md"_s, "x"));
    QTRY_COMPARE(todo.size(), 1);
    QVERIFY(escribir(r + u"/Z/hondo/antes.md"_s, "x"));
    QTRY_COMPARE(todo.size(), 2);
    QCOMPARE(todo.at(0).at(0).toString(), QString());
    QCOMPARE(todo.at(1).at(0).toString(), QString());
    QVERIFY(!nombradas(spy, r).contains(u"A/antes.md"_s));
    QVERIFY(!nombradas(spy, r).contains(u"A/hondo/antes.md"_s));
    vigia.vigilar({r, r + u"/Z"_s, r + u"/Z/hondo"_s});
    dadas = vigia.carpetas();
    dadas.sort();
    QCOMPARE(dadas, (QStringList{r, r + u"/Z"_s, r + u"/Z/hondo"_s}));
    spy.clear();
    QVERIFY(escribir(r + u"/Z/otro.md"_s, "x"));
    QVERIFY(escribir(r + u"/Z/hondo/otro.md"_s, "x"));
    QTRY_COMPARE(nombradas(spy, r), (QStringList{u"Z/hondo/otro.md"_s, u"Z/otro.md"_s}));
}

void TestVigiaCarpetas::fileNamedWhenClosed()
{
    if (!VigiaCarpetas::nombraEntradas())
        QSKIP("this system's watch names folders only");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString r = dir.path();
    QVERIFY(escribir(r + u"/largo.log"_s, "inicio\n"));
    VigiaCarpetas vigia;
    vigia.vigilar({r});
    QSignalSpy spy(&vigia, &VigiaCarpetas::entradas);
    {
        QFile f(r + u"/largo.log"_s);
        QVERIFY(f.open(QIODevice::Append));
        for (int i = 0; i < 5; ++i) {
            QVERIFY(f.write("una línea más\n") > 0);
            QVERIFY(f.flush());
            QTest::qWait(20);
        }
        QCOMPARE(spy.size(), 0);
    }
    QTRY_COMPARE(nombradas(spy, r), QStringList{u"largo.log"_s});
}

QTEST_GUILESS_MAIN(TestVigiaCarpetas)
#include "test_vigia_carpetas.moc"
