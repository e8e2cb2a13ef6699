// The workspace index and its name search give exactly what the first form of the walk and the
// search gave (kept below as the reference: a QDir listing with one QFileInfo per entry, a stable
// sort by QDateTime, and a search that lower-cases every name on every call), over a generated
// tree with accents in both normal forms, case, dots, long names, links of every kind, hidden
// entries, names that are not UTF-8, a FIFO, equal times, and folders deeper than the walk goes;
// for several depth and entry limits, walked on one thread and on several. Each folder's listing
// is the index's entries in that folder; a new index compared with the one it replaces keeps the
// lists of unchanged folders and records steps that turn a changed folder's older listing into
// the newer one. An index brought up to date from the paths that changed is the index a new walk
// gives (or none, where the change moves the point where the entry limit stops opening folders).

#include "services/workspace/workspace_service.h"
#include "services/workspace/ws_indice.h"
#include "tests/support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using tavik::WorkspaceService;
using tavik::WsCambio;
using tavik::WsFile;
using tavik::WsIndice;
using tavik::WsPaso;
using tavik::testing::TestEnv;

namespace referencia {

bool ignorado(const QString &name)
{
    return name.startsWith(QLatin1Char('.')) || name == QLatin1String("Icon\r") || name == QLatin1String("Icon");
}

QList<WsFile> recorrer(const QString &root, int profundidadMaxima, int limiteEntradas)
{
    QList<WsFile> out;
    if (!QFileInfo(root).isDir())
        return out;
    std::function<void(const QString &, int)> walk = [&](const QString &folder, int depth) {
        if (depth > profundidadMaxima || out.size() > limiteEntradas)
            return;
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &entry : entries) {
            if (ignorado(entry.fileName()) || !entry.exists())
                continue;
            WsFile f;
            f.path = entry.filePath();
            f.isDir = entry.isDir();
            f.size = f.isDir ? 0 : entry.size();
            f.modified = entry.lastModified();
            f.insideWorkspace = true;
            out.append(f);
            if (entry.isDir() && !entry.isSymLink())
                walk(entry.filePath(), depth + 1);
        }
    };
    walk(root, 0);
    std::stable_sort(out.begin(), out.end(), [](const WsFile &a, const WsFile &b) { return a.modified > b.modified; });
    return out;
}

QList<WsFile> buscar(const QList<WsFile> &archivos, const QString &texto)
{
    const QString needle = texto.trimmed().toLower();
    QList<WsFile> out;
    if (needle.isEmpty())
        return out;
    for (const WsFile &f : archivos)
        if (f.name().toLower().contains(needle))
            out.append(f);
    return out;
}

}  // namespace referencia

namespace {

bool make(const QByteArray &path, const QByteArray &bytes = "x")
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

bool makeDir(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

// Sets a time on an entry itself (not through a link).
void setTime(const QByteArray &path, qint64 seconds, long nanoseconds)
{
    const struct timespec times[2] = {{time_t(seconds), nanoseconds}, {time_t(seconds), nanoseconds}};
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// The tree; answers the root. Names go in as raw bytes, so some are not UTF-8 at all.
QString generate(const QString &base)
{
    const QByteArray root = QFile::encodeName(base) + "/Tavik";
    makeDir(root);
    const QList<QByteArray> names{
        "Canci\xc3\xb3n.md",            // ó composed
        "Cancio\xcc\x81n.txt",          // o + combining acute
        "INFORME FINAL.PDF",
        "informe final.pdf",
        "\xc3\x81rbol geneal\xc3\xb3gico.docx",
        "Stra\xc3\x9f" "e.txt",         // ß
        "\xc4\xb0stanbul.jpg",          // İ lower-cases to two code points
        "\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91\xce\xa3.md",  // ΣΟΦΙΑΣ
        "foto \xf0\x9f\x98\x80.png",    // an emoji (a surrogate pair)
        "a.b.c.txt",
        "archivo.",
        "sin extension",
        "..doble punto",
        ".oculto",
        "Icon",
        "Icon\r",
        "Icono",
        "mal \xff nombre.txt",          // not UTF-8
        "tab\tdentro.txt",
        "linea\nnueva.txt",
    };
    const QList<QByteArray> folders{"Documentos", "Notas", "Im\xc3\xa1genes", "Recibidos", "Proyecto X", ".git",
                                    "carpeta \xfe rara"};
    qint64 t = 1700000000;
    int n = 0;
    for (const QByteArray &folder : folders) {
        const QByteArray f = root + '/' + folder;
        makeDir(f);
        for (const QByteArray &name : names) {
            make(f + '/' + name, QByteArray::number(n));
            // Groups of equal times, some a few nanoseconds apart within one millisecond.
            setTime(f + '/' + name, t + (n / 7), (n % 3) * 100);
            ++n;
        }
        // Depth: six levels, each with a file.
        QByteArray deep = f;
        for (int level = 1; level <= 6; ++level) {
            deep += "/nivel " + QByteArray::number(level);
            makeDir(deep);
            make(deep + "/hondo " + QByteArray::number(level) + ".md", QByteArray(level * 10, 'h'));
            setTime(deep + "/hondo " + QByteArray::number(level) + ".md", t - level, 0);
        }
        setTime(f, t + 5, 0);
    }
    const QByteArray longName = QByteArray(200, 'l') + ".md";
    make(root + "/Notas/" + longName);
    make(root + "/antes de 1970.txt");
    setTime(root + "/antes de 1970.txt", -2, 500000000);
    make(root + "/vacio.txt", QByteArray());
    makeDir(root + "/vacia");
    ::mkfifo((root + "/tubo.mp3").constData(), 0600);
    // Links: to a file, to a folder inside and outside, dangling, to itself.
    makeDir(QFile::encodeName(base) + "/afuera");
    make(QFile::encodeName(base) + "/afuera/fuera.txt", "fuera");
    ::symlink((root + "/Notas/a.b.c.txt").constData(), (root + "/enlace a archivo.txt").constData());
    ::symlink((root + "/Documentos").constData(), (root + "/Enlace Documentos").constData());
    ::symlink((QFile::encodeName(base) + "/afuera").constData(), (root + "/Notas/enlace afuera").constData());
    ::symlink((root + "/no hay").constData(), (root + "/roto.md").constData());
    ::symlink((root + "/bucle").constData(), (root + "/bucle").constData());
    return QFile::decodeName(root);
}

QStringList texts(const QList<WsFile> &files)
{
    QStringList out;
    for (const WsFile &f : files)
        out.append(f.path + u" dir="_s + QString::number(f.isDir) + u" size="_s + QString::number(f.size)
                   + u" t="_s + QString::number(f.modified.toMSecsSinceEpoch()) + u" local="_s
                   + f.modified.toLocalTime().toString(Qt::ISODateWithMs));
    return out;
}

// A listing written compactly: "a b c:2" is files a, b and c (c with size 2), newest first.
QList<WsFile> listado(const QString &texto)
{
    QList<WsFile> out;
    qint64 ms = 1700000000000;
    for (const QString &item : texto.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList partes = item.split(u':');
        WsFile f;
        f.path = u"/w/"_s + partes[0];
        f.size = partes.size() > 1 ? partes[1].toLongLong() : 0;
        f.modified = QDateTime::fromMSecsSinceEpoch(ms--, Qt::UTC);
        f.insideWorkspace = true;
        out.append(f);
    }
    return out;
}

// The steps applied the way a list applies them, checking that every step makes sense where it
// is applied; answers the rows it ends with.
QList<WsFile> aplicar(QList<WsFile> filas, const QList<WsPaso> &pasos, const QList<WsFile> &despues)
{
    int fase = 0;  // the kinds come in order: removals, moves, changes, insertions
    int ultimaQuitada = std::numeric_limits<int>::max();
    int ultimaInsertada = -1;
    for (const WsPaso &p : pasos) {
        [&] {
            QVERIFY2(int(p.tipo) >= fase, "steps out of order");
            fase = int(p.tipo);
            switch (p.tipo) {
            case WsPaso::quitar:
                QVERIFY(0 <= p.desde && p.desde <= p.hasta && p.hasta < filas.size());
                QVERIFY2(p.hasta < ultimaQuitada, "removals not from the last");
                ultimaQuitada = p.desde;
                filas.remove(p.desde, p.hasta - p.desde + 1);
                break;
            case WsPaso::mover:
                QVERIFY(0 <= p.desde && p.desde < filas.size() && 0 <= p.hasta && p.hasta <= filas.size());
                QVERIFY2(p.hasta != p.desde && p.hasta != p.desde + 1, "a move that moves nothing");
                filas.move(p.desde, p.hasta > p.desde ? p.hasta - 1 : p.hasta);
                break;
            case WsPaso::cambiar:
                QVERIFY(0 <= p.desde && p.desde < filas.size() && 0 <= p.hasta && p.hasta < despues.size());
                QCOMPARE(filas[p.desde].path, despues[p.hasta].path);
                QVERIFY2(!(filas[p.desde] == despues[p.hasta]), "a change that changes nothing");
                filas[p.desde] = despues[p.hasta];
                break;
            case WsPaso::insertar:
                QVERIFY(0 <= p.desde && p.desde <= p.hasta && p.hasta < despues.size());
                QVERIFY(p.desde <= filas.size());
                QVERIFY2(p.desde > ultimaInsertada, "insertions not from the first");
                ultimaInsertada = p.hasta;
                filas.insert(p.desde, p.hasta - p.desde + 1, WsFile());
                for (int k = p.desde; k <= p.hasta; ++k)
                    filas[k] = despues[k];
                break;
            }
        }();
        if (QTest::currentTestFailed())
            return {};
    }
    return filas;
}

QStringList nombres(const QList<WsFile> &files)
{
    QStringList out;
    for (const WsFile &f : files)
        out.append(f.path.mid(3) + u':' + QString::number(f.size));
    return out;
}

// The same index, in everything a reader can see of it.
void mismoIndice(const WsIndice &dado, const WsIndice &esperado, const QString &root)
{
    QCOMPARE(texts(dado.archivos()), texts(esperado.archivos()));
    QCOMPARE(dado.archivos(), esperado.archivos());
    QStringList reales;
    QStringList realesEsperadas;
    for (const qsizetype i : dado.carpetasReales())
        reales.append(dado.archivos().at(i).path);
    for (const qsizetype i : esperado.carpetasReales())
        realesEsperadas.append(esperado.archivos().at(i).path);
    QCOMPARE(reales, realesEsperadas);
    QStringList carpetas{root};
    for (const WsFile &f : esperado.archivos()) {
        QVERIFY2(dado.contiene(f.path), qPrintable(f.path));
        if (f.isDir)
            carpetas.append(f.path);
    }
    for (const WsFile &f : dado.archivos())
        QVERIFY2(esperado.contiene(f.path), qPrintable(f.path));
    for (const QString &c : std::as_const(carpetas))
        QCOMPARE(texts(dado.contenidoDe(c)), texts(esperado.contenidoDe(c)));
    for (const QString &q : {u"a"_s, u"ó"_s, u"nueva"_s, u".md"_s})
        QCOMPARE(dado.buscar(q), esperado.buscar(q));
}

// What the watch says of a change: the entries it names, and the folders to read again.
struct Toques {
    QStringList tocadas;
    QStringList releer;
};

// Every path under `path` (itself included), as the watch names them when it all goes.
QStringList todoBajo(const QString &path)
{
    QStringList out{path};
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries)
        out += e.isDir() && !e.isSymLink() ? todoBajo(e.filePath()) : QStringList{e.filePath()};
    return out;
}

// Removes a tree whatever its names (QDir cannot name what is not UTF-8).
void borrarTodo(const QString &path)
{
    ::nftw(QFile::encodeName(path).constData(),
           [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p) == 0 ? 0 : 0; }, 16,
           FTW_DEPTH | FTW_PHYS);
}

// The generated tree for changes: without its second name equal but for case (a walk orders
// those two either way, by how the listing happens to find them).
QString generarParaCambios(const QString &base)
{
    const QString r = generate(base);
    for (const QFileInfo &f : QDir(r).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        QFile::remove(f.filePath() + u"/informe final.pdf"_s);
    return r;
}

qint64 ahora()
{
    return QDateTime::currentSecsSinceEpoch();
}

}  // namespace

class TestWorkspaceIndex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sameIndex_data();
    void sameIndex();
    void sameSearch_data();
    void sameSearch();
    void realFolders();
    void folderListings();
    void stepsBetweenListings_data();
    void stepsBetweenListings();
    void newIndexFollowsTheOlder();
    void updateIsAWalk_data();
    void updateIsAWalk();
    void updateAtTheEntryLimit();
    void successiveUpdates_data();
    void successiveUpdates();

private:
    TestEnv *m_env = nullptr;
    QString m_root;
};

void TestWorkspaceIndex::initTestCase()
{
    m_env = new TestEnv;
    m_root = generate(m_env->home());
    QVERIFY(QFileInfo(m_root).isDir());
}

void TestWorkspaceIndex::cleanupTestCase()
{
    delete m_env;
}

void TestWorkspaceIndex::sameIndex_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("threads");
    const QList<QPair<int, int>> limits{{4, 2000}, {4, 3}, {4, 30}, {4, 61}, {1, 2000}, {0, 2000},
                                        {6, 100000}, {2, 7}, {-1, 2000}, {4, -1}};
    for (const auto &[depth, limit] : limits)
        for (int threads : {0, 4})
            QTest::addRow("depth %d, limit %d, %d threads", depth, limit, threads) << depth << limit << threads;
}

void TestWorkspaceIndex::sameIndex()
{
    QFETCH(int, depth);
    QFETCH(int, limit);
    QFETCH(int, threads);
    const QList<WsFile> expected = referencia::recorrer(m_root, depth, limit);
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, threads));
    const WsIndice indice = WsIndice::recorrer(m_root, depth, limit, threads ? &pool : nullptr);
    QCOMPARE(texts(indice.archivos()), texts(expected));
    QCOMPARE(indice.archivos(), expected);
    // The same through the service's own entry point, and with the root written with a slash.
    QCOMPARE(WorkspaceService::recorrer(m_root, depth, limit), expected);
    QCOMPARE(texts(WsIndice::recorrer(m_root + u'/', depth, limit).archivos()),
             texts(referencia::recorrer(m_root + u'/', depth, limit)));
}

void TestWorkspaceIndex::sameSearch_data()
{
    QTest::addColumn<QString>("query");
    const QStringList queries{
        u""_s, u"   "_s, u"a"_s, u"A"_s, u"e"_s, u"ó"_s, u"Ó"_s, u"o\u0301"_s, u"canción"_s, u" CANCIÓN "_s,
        u"informe"_s, u"INFORME FINAL"_s, u".md"_s, u"."_s, u".."_s, u"ß"_s, u"ss"_s, u"STRASSE"_s,
        u"i\u0307"_s, u"İ"_s, u"istanbul"_s, u"σ"_s, u"Σοφιας"_s, u"ς"_s, u"😀"_s, QString(QChar(0xD83D)),
        u"\u0000"_s, u"/"_s, u"notas/"_s, u"txt"_s, u"\t"_s, u"\n"_s, u"\uFFFD"_s, u"mal"_s, u"lllllllllllll"_s,
        u"nivel"_s, u"hondo 3"_s, u"Icon"_s, u"enlace"_s, u"1970"_s, u"z"_s, u"archivo."_s, u"no está"_s};
    for (const QString &q : queries)
        QTest::addRow("%s", q.toUtf8().toPercentEncoding().constData()) << q;
}

void TestWorkspaceIndex::sameSearch()
{
    QFETCH(QString, query);
    const WsIndice indice = WsIndice::recorrer(m_root, 6, 100000);
    const QList<WsFile> expected = referencia::buscar(indice.archivos(), query);
    QCOMPARE(texts(indice.buscar(query)), texts(expected));
}

void TestWorkspaceIndex::realFolders()
{
    // The watch follows every folder of the index that is not a link.
    const WsIndice indice = WsIndice::recorrer(m_root, 4, 2000);
    QStringList expected;
    for (const WsFile &f : indice.archivos())
        if (f.isDir && !QFileInfo(f.path).isSymLink() && QFileInfo(f.path).isDir())
            expected.append(f.path);
    QStringList got;
    for (const qsizetype i : indice.carpetasReales())
        got.append(indice.archivos().at(i).path);
    QCOMPARE(got, expected);
}

void TestWorkspaceIndex::folderListings()
{
    // Each folder's listing is the index's entries in that folder, in index order.
    const WsIndice indice = WsIndice::recorrer(m_root, 4, 2000);
    QMap<QString, QList<WsFile>> esperado;
    for (const WsFile &f : indice.archivos())
        esperado[QFileInfo(f.path).path()].append(f);
    QVERIFY(esperado.size() > 5);
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
        QCOMPARE(texts(indice.contenidoDe(it.key())), texts(it.value()));
    QVERIFY(indice.contenidoDe(m_root + u"/no hay"_s).isEmpty());
    QVERIFY(indice.contenidoDe(m_root + u"/Notas/nivel 1/nivel 2/nivel 3/nivel 4"_s).isEmpty());  // not opened
}

void TestWorkspaceIndex::stepsBetweenListings_data()
{
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("despues");
    QTest::addColumn<int>("pasos");  // how many steps; -1: none can be given
    QTest::newRow("equal") << u"a b c"_s << u"a b c"_s << 0;
    QTest::newRow("both empty") << QString() << QString() << 0;
    QTest::newRow("from empty") << QString() << u"a b c"_s << 1;
    QTest::newRow("to empty") << u"a b c"_s << QString() << 1;
    QTest::newRow("one added on top") << u"a b c d"_s << u"n a b c d"_s << 1;
    QTest::newRow("one added in the middle") << u"a b c d"_s << u"a b n c d"_s << 1;
    QTest::newRow("one added at the end") << u"a b c d"_s << u"a b c d n"_s << 1;
    QTest::newRow("two runs added") << u"a b c d"_s << u"n m a b o c d"_s << 2;
    QTest::newRow("one removed") << u"a b c d"_s << u"a c d"_s << 1;
    QTest::newRow("two runs removed") << u"a b c d e f"_s << u"a d f"_s << 2;
    QTest::newRow("renamed in place") << u"a b c d"_s << u"a x c d"_s << 2;
    QTest::newRow("changed in place") << u"a b c d"_s << u"a b:5 c d"_s << 1;
    QTest::newRow("changed and moved to the top") << u"a b c d"_s << u"c:5 a b d"_s << 2;
    QTest::newRow("moved to the bottom") << u"a b c d"_s << u"b c d a"_s << 1;
    QTest::newRow("two swapped") << u"a b c d"_s << u"a c b d"_s << 1;
    QTest::newRow("reversed") << u"a b c d e"_s << u"e d c b a"_s << 4;
    QTest::newRow("all new") << u"a b c"_s << u"x y"_s << 2;
    QTest::newRow("everything at once") << u"a b c d e f g h"_s << u"n g:3 a c e:1 m d f o"_s << 9;
    QTest::newRow("a path twice before") << u"a b a"_s << u"a b"_s << -1;
    QTest::newRow("a path twice after") << u"a b"_s << u"a b b"_s << -1;
    QString muchas;
    QString alReves;
    for (int i = 0; i < 100; ++i) {
        muchas += u" f"_s + QString::number(i);
        alReves.prepend(u" f"_s + QString::number(i));
    }
    QTest::newRow("more moves than allowed") << muchas << alReves << -1;
    QTest::newRow("many rows, one added") << muchas << u"n"_s + muchas << 1;
}

void TestWorkspaceIndex::stepsBetweenListings()
{
    QFETCH(QString, antes);
    QFETCH(QString, despues);
    QFETCH(int, pasos);
    const QList<WsFile> a = listado(antes);
    const QList<WsFile> b = listado(despues);
    // The same names keep their times: a name's row differs only by its size.
    QList<WsFile> bConTiempos = b;
    for (WsFile &f : bConTiempos)
        for (const WsFile &g : a)
            if (g.path == f.path)
                f.modified = g.modified;
    const std::optional<QList<WsPaso>> dados = WsIndice::pasosEntre(a, bConTiempos);
    QCOMPARE(dados.has_value(), pasos >= 0);
    if (!dados)
        return;
    QCOMPARE(dados->size(), pasos);
    const QList<WsFile> final = aplicar(a, *dados, bConTiempos);
    QCOMPARE(nombres(final), nombres(bConTiempos));
    QCOMPARE(final, bConTiempos);
}

void TestWorkspaceIndex::newIndexFollowsTheOlder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    for (const char *folder : {"/A", "/B", "/B/sub"})
        makeDir(root + folder);
    qint64 t = 1700000000;
    for (int i = 0; i < 20; ++i) {
        for (const char *folder : {"/A/", "/B/", "/B/sub/"}) {
            const QByteArray path = root + folder + "f" + QByteArray::number(i);
            make(path, "x");
            setTime(path, t - i, 0);
        }
    }
    setTime(root + "/B/sub", t, 0);
    const WsIndice previo = WsIndice::recorrer(dir.path(), 4, 2000);
    const QString a = dir.path() + u"/A"_s;
    const QString b = dir.path() + u"/B"_s;
    const QString sub = dir.path() + u"/B/sub"_s;
    QCOMPARE(previo.contenidoDe(a).size(), 20);

    // In A: one file added on top, one removed, one made newer; B/sub gets a file (and keeps its
    // time, so B's listing stays the same); the root sees A's time change.
    make(root + "/A/nuevo", "y");
    setTime(root + "/A/nuevo", t + 10, 0);
    QVERIFY(::unlink((root + "/A/f7").constData()) == 0);
    make(root + "/A/f15", "más");
    setTime(root + "/A/f15", t + 5, 0);
    make(root + "/B/sub/otro", "z");
    setTime(root + "/B/sub/otro", t - 100, 0);
    setTime(root + "/B/sub", t, 0);
    WsIndice indice = WsIndice::recorrer(dir.path(), 4, 2000);
    indice.seguirA(previo);

    // Unchanged: the older list itself, and no change recorded.
    const QString raiz = dir.path();
    for (const QString &carpeta : {raiz, a, sub}) {
        const std::optional<WsCambio> cambio = indice.cambioDe(carpeta);
        QVERIFY2(cambio, qPrintable(carpeta));
        QVERIFY(cambio->antes.isSharedWith(previo.contenidoDe(carpeta)));
        QCOMPARE(aplicar(cambio->antes, cambio->pasos, indice.contenidoDe(carpeta)), indice.contenidoDe(carpeta));
    }
    QCOMPARE(indice.cambioDe(a)->pasos.size(), 4);  // removed, moved, changed, added
    QCOMPARE(indice.cambioDe(sub)->pasos.size(), 1);
    QVERIFY(!indice.cambioDe(b));
    QVERIFY(indice.contenidoDe(b).isSharedWith(previo.contenidoDe(b)));

    // Handed over, the changes leave the index.
    QCOMPARE(indice.soltarCambios().size(), 3);
    QVERIFY(!indice.cambioDe(a));
}

void TestWorkspaceIndex::updateIsAWalk_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("limit");
    const char *const casos[] = {
        "file added", "file added with an existing time", "file removed", "file rewritten in place",
        "folder added with its content", "folder removed with its content", "folder replaced by a file",
        "folder renamed", "file moved to another folder", "names the walk skips", "link to a folder added",
        "folder replaced by another of that name", "change below the depth limit", "paths outside the root",
        "file added past the entry limit", "file removed before the entry limit", "large folder added"};
    for (int i = 0; i < int(std::size(casos)); ++i) {
        const int depth = i == 12 ? 2 : 4;
        const int limit = i == 14 || i == 15 ? 61 : 2000;
        QTest::newRow(casos[i]) << i << depth << limit;
    }
}

void TestWorkspaceIndex::updateIsAWalk()
{
    QFETCH(int, caso);
    QFETCH(int, depth);
    QFETCH(int, limit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto limpiar = qScopeGuard([&] { borrarTodo(dir.path()); });
    const QString r = generarParaCambios(dir.path());
    const QByteArray rb = QFile::encodeName(r);
    const WsIndice previo = WsIndice::recorrer(r, depth, limit);
    QVERIFY(previo.archivos().size() > 50);

    Toques t;
    switch (caso) {
    case 0:
        QVERIFY(make(rb + "/Nueva canci\xc3\xb3n.txt", "hola"));
        t.tocadas = {r + u"/Nueva canción.txt"_s};
        break;
    case 1: {
        struct stat st;
        QVERIFY(::stat((rb + "/Notas/a.b.c.txt").constData(), &st) == 0);
        QVERIFY(make(rb + "/Notas/zeta.md"));
        setTime(rb + "/Notas/zeta.md", st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        t.tocadas = {r + u"/Notas/zeta.md"_s};
        break;
    }
    case 2:
        QVERIFY(::unlink((rb + "/Documentos/a.b.c.txt").constData()) == 0);
        t.tocadas = {r + u"/Documentos/a.b.c.txt"_s};
        break;
    case 3:
        QVERIFY(make(rb + "/Notas/sin extension", "otro contenido, más largo"));
        setTime(rb + "/Notas/sin extension", ahora() + 60, 0);
        t.tocadas = {r + u"/Notas/sin extension"_s};
        break;
    case 4:
        QVERIFY(makeDir(rb + "/Nueva"));
        QVERIFY(makeDir(rb + "/Nueva/sub"));
        QVERIFY(make(rb + "/Nueva/uno.md") && make(rb + "/Nueva/sub/dos.md") && make(rb + "/Nueva/.tres"));
        t.tocadas = {r + u"/Nueva"_s};
        break;
    case 5:
        t.tocadas = todoBajo(r + u"/Recibidos"_s);
        t.releer = {r + u"/Recibidos"_s};
        borrarTodo(r + u"/Recibidos"_s);
        break;
    case 6:
        borrarTodo(r + u"/Imágenes"_s);
        QVERIFY(make(rb + "/Im\xc3\xa1genes", "ya no es carpeta"));
        t.tocadas = {r + u"/Imágenes"_s};
        t.releer = {r + u"/Imágenes"_s};
        break;
    case 7:
        QVERIFY(::rename((rb + "/Notas").constData(), (rb + "/Apuntes").constData()) == 0);
        t.tocadas = {r + u"/Notas"_s, r + u"/Apuntes"_s};
        t.releer = {r + u"/Notas"_s};
        break;
    case 8:
        QVERIFY(::rename((rb + "/Documentos/a.b.c.txt").constData(), (rb + "/Proyecto X/movido.txt").constData()) == 0);
        t.tocadas = {r + u"/Documentos/a.b.c.txt"_s, r + u"/Proyecto X/movido.txt"_s};
        break;
    case 9:
        QVERIFY(make(rb + "/.nuevo oculto") && make(rb + "/Notas/Icon\r") && make(rb + "/Notas/Icon"));
        t.tocadas = {r + u"/.nuevo oculto"_s, r + u"/Notas/Icon\r"_s, r + u"/Notas/Icon"_s,
                     r + u"/.git/HEAD"_s};
        break;
    case 10:
        QVERIFY(::symlink((rb + "/Notas").constData(), (rb + "/Otro enlace").constData()) == 0);
        t.tocadas = {r + u"/Otro enlace"_s};
        break;
    case 11:
        borrarTodo(r + u"/Proyecto X"_s);
        QVERIFY(makeDir(rb + "/Proyecto X") && makeDir(rb + "/Proyecto X/otra"));
        QVERIFY(make(rb + "/Proyecto X/nuevo.md") && make(rb + "/Proyecto X/otra/mas.md"));
        t.tocadas = {r + u"/Proyecto X"_s};
        t.releer = {r + u"/Proyecto X"_s};
        break;
    case 12:
        QVERIFY(make(rb + "/Documentos/nivel 1/nivel 2/nuevo.md"));
        QVERIFY(make(rb + "/Documentos/nivel 1/nuevo.md"));
        t.tocadas = {r + u"/Documentos/nivel 1/nivel 2/nuevo.md"_s, r + u"/Documentos/nivel 1/nuevo.md"_s};
        break;
    case 13:
        t.tocadas = {r, dir.path() + u"/afuera/fuera.txt"_s, u"/"_s, r + u"/"_s, QString()};
        break;
    case 14:
        QVERIFY(make(rb + "/Recibidos/tarde.md"));
        QVERIFY(make(rb + "/zz ultimo.md"));
        t.tocadas = {r + u"/Recibidos/tarde.md"_s, r + u"/zz ultimo.md"_s};
        break;
    case 15:
        QVERIFY(::unlink((rb + "/vacio.txt").constData()) == 0);
        t.tocadas = {r + u"/vacio.txt"_s};
        break;
    case 16:
        // More paths come than the index's set of paths takes beside it.
        QVERIFY(makeDir(rb + "/Grande"));
        for (int i = 0; i < 1100; ++i)
            QVERIFY(make(rb + "/Grande/archivo " + QByteArray::number(i) + ".txt"));
        QVERIFY(::unlink((rb + "/Notas/a.b.c.txt").constData()) == 0);
        t.tocadas = {r + u"/Grande"_s, r + u"/Notas/a.b.c.txt"_s};
        break;
    }

    const std::optional<WsIndice> dado = WsIndice::actualizar(previo, r, depth, limit, t.tocadas, t.releer);
    QVERIFY2(dado, "brought up to date without a walk");
    QVERIFY(!dado->pendiente());
    const WsIndice esperado = WsIndice::recorrer(r, depth, limit);
    mismoIndice(*dado, esperado, r);
    for (const WsFile &f : previo.archivos())
        QCOMPARE(dado->contiene(f.path), esperado.contiene(f.path));

    // The same change made in place on the older index's own lists (shared with `previo`, which
    // keeps its own).
    const QStringList previoAntes = texts(previo.archivos());
    std::optional<WsIndice> enSuSitio = WsIndice::actualizar(previo, r, depth, limit, t.tocadas, t.releer, true);
    QVERIFY(enSuSitio);
    if (enSuSitio->pendiente()) {
        WsIndice otro = WsIndice::recorrer(r, depth, limit);
        QVERIFY(!enSuSitio->terminar(otro));
        QCOMPARE(otro.archivos(), esperado.archivos());
        WsIndice base = previo;
        QVERIFY(enSuSitio->terminar(base));
        QVERIFY(!enSuSitio->pendiente());
    }
    mismoIndice(*enSuSitio, esperado, r);
    QCOMPARE(texts(previo.archivos()), previoAntes);
    // Another root, other limits, or more than it looks at: a walk.
    QVERIFY(!WsIndice::actualizar(previo, r + u"/Notas"_s, depth, limit, t.tocadas));
    QVERIFY(!WsIndice::actualizar(previo, r, depth + 1, limit, t.tocadas));
    QStringList muchas;
    for (int i = 0; i <= WsIndice::kMaxTocadas; ++i)
        muchas.append(r + u"/n"_s + QString::number(i));
    QVERIFY(!WsIndice::actualizar(previo, r, depth, limit, muchas));
}

void TestWorkspaceIndex::updateAtTheEntryLimit()
{
    // a0..a4, then m (6th: the last folder opened with a limit of 6) and its three files, then z
    // (10th: not opened) and its three files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString r = dir.path();
    const QByteArray rb = QFile::encodeName(r);
    for (const char *name : {"/a0", "/a1", "/a2", "/a3", "/a4"})
        QVERIFY(make(rb + name));
    for (const char *folder : {"/m", "/z"}) {
        QVERIFY(makeDir(rb + folder));
        for (const char *name : {"/1", "/2", "/3"})
            QVERIFY(make(rb + folder + name));
    }
    const int limit = 6;
    WsIndice indice = WsIndice::recorrer(r, 4, limit);
    QVERIFY(indice.contiene(r + u"/m/1"_s));
    QVERIFY(!indice.contiene(r + u"/z/1"_s));

    const auto paso = [&](const QStringList &tocadas, bool sinRecorrido) {
        const std::optional<WsIndice> dado = WsIndice::actualizar(indice, r, 4, limit, tocadas);
        const WsIndice esperado = WsIndice::recorrer(r, 4, limit);
        QCOMPARE(bool(dado), sinRecorrido);
        if (dado)
            mismoIndice(*dado, esperado, r);
        indice = dado ? *dado : esperado;
    };
    // After the last folder opened, before the first one not opened, inside either: the limit
    // stops where it stopped.
    QVERIFY(make(rb + "/zz"));
    QVERIFY(make(rb + "/m/4"));
    QVERIFY(make(rb + "/z/4"));
    paso({r + u"/zz"_s, r + u"/m/4"_s, r + u"/z/4"_s}, true);
    if (QTest::currentTestFailed())
        return;
    // One entry before m: m would be the 7th, no longer opened.
    QVERIFY(make(rb + "/a5"));
    paso({r + u"/a5"_s}, false);
    if (QTest::currentTestFailed())
        return;
    // Two entries go before m (it is opened again, from a walk), then one comes: m stays the
    // 6th, opened.
    QVERIFY(::unlink((rb + "/a0").constData()) == 0 && ::unlink((rb + "/a1").constData()) == 0);
    paso({r + u"/a0"_s, r + u"/a1"_s}, false);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(make(rb + "/a6"));
    paso({r + u"/a6"_s}, true);
    if (QTest::currentTestFailed())
        return;
    // A folder that comes before the last one opened is opened; one after the first one not
    // opened is not; one between the two is a walk's to tell.
    QVERIFY(::unlink((rb + "/a2").constData()) == 0 && ::unlink((rb + "/a3").constData()) == 0);
    QVERIFY(::unlink((rb + "/a4").constData()) == 0);
    paso({r + u"/a2"_s, r + u"/a3"_s, r + u"/a4"_s}, true);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(makeDir(rb + "/b") && make(rb + "/b/1"));
    QVERIFY(makeDir(rb + "/zzz") && make(rb + "/zzz/1"));
    paso({r + u"/b"_s, r + u"/zzz"_s}, true);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(indice.contiene(r + u"/b/1"_s));
    QVERIFY(!indice.contiene(r + u"/zzz/1"_s));
    QVERIFY(makeDir(rb + "/n") && make(rb + "/n/1"));
    paso({r + u"/n"_s}, false);
}

void TestWorkspaceIndex::successiveUpdates_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("under the entry limit") << 2000;
    QTest::newRow("past the entry limit") << 61;
}

void TestWorkspaceIndex::successiveUpdates()
{
    // Changes one after another, each followed by the index brought up to date from the last
    // one: every time, the index a walk gives.
    QFETCH(int, limit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto limpiar = qScopeGuard([&] { borrarTodo(dir.path()); });
    const QString r = generarParaCambios(dir.path());
    WsIndice indice = WsIndice::recorrer(r, 4, limit);
    QRandomGenerator azar(43);
    int sinRecorrido = 0;
    int enSuSitio = 0;
    const QStringList carpetas{r, r + u"/Documentos"_s, r + u"/Notas"_s, r + u"/Proyecto X"_s,
                               r + u"/Notas/nivel 1"_s, r + u"/Recibidos/nivel 1/nivel 2"_s};
    for (int vuelta = 0; vuelta < 40; ++vuelta) {
        const QString carpeta = carpetas[azar.bounded(int(carpetas.size()))];
        const QString nombre = u"cambio %1"_s.arg(azar.bounded(6));
        const QString path = carpeta + u'/' + nombre;
        const QByteArray pb = QFile::encodeName(path);
        QStringList tocadas{path};
        switch (azar.bounded(4)) {
        case 0:
        case 1:
            make(pb, QByteArray(azar.bounded(50), 'x'));
            setTime(pb, 1700000000 + azar.bounded(20), 0);
            break;
        case 2:
            borrarTodo(path);
            break;
        case 3:
            if (!QFileInfo::exists(path)) {
                makeDir(pb);
                make(pb + "/dentro.md");
            }
            break;
        }
        // Every other change is made in place on the last index's own lists.
        std::optional<WsIndice> dado = WsIndice::actualizar(indice, r, 4, limit, tocadas, {}, vuelta % 2 == 1);
        const WsIndice esperado = WsIndice::recorrer(r, 4, limit);
        const QList<WsFile> antes = indice.archivos();
        if (dado && dado->pendiente()) {
            ++enSuSitio;
            WsIndice base = std::move(indice);
            QVERIFY(dado->terminar(base));
            indice = std::move(base);
        }
        if (dado) {
            ++sinRecorrido;
            mismoIndice(*dado, esperado, r);
            for (const WsFile &f : antes)
                QCOMPARE(dado->contiene(f.path), esperado.contiene(f.path));
            if (QTest::currentTestFailed()) {
                qWarning("after change %d (%s)", vuelta, qPrintable(path));
                return;
            }
        }
        indice = dado ? *dado : esperado;
    }
    QVERIFY2(sinRecorrido > 20, qPrintable(QString::number(sinRecorrido)));
    QVERIFY2(enSuSitio > 5, qPrintable(QString::number(enSuSitio)));
}

QTEST_GUILESS_MAIN(TestWorkspaceIndex)
#include "test_workspace_index.moc"
