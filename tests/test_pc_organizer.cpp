// The folder organiser on real files under a temporary HOME: the categories, what a run leaves
// in place, free names, the manifest, undo byte for byte, tampered manifests, the guard against
// a second run, and a tidy killed half-way by SIGKILL that loses nothing.

#include "services/organizer/pc_organizer.h"
#include "tests/support/test_env.h"
#include "utils/json.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

using tavik::OrgMovimiento;
using tavik::PcOrganizer;
using tavik::PcResultado;
using tavik::testing::TestEnv;
using namespace Qt::Literals::StringLiterals;

// Lets PcResultado travel inside a QVariant, which is how answers_data hands its expected value to
// answers through addColumn and QFETCH.
Q_DECLARE_METATYPE(tavik::PcResultado)

namespace {

// Name of the environment variable that turns this same test program into the child to be killed.
// Its value is the folder to tidy; main reads it before any test starts.
const char *kHijo = "TAVIK_TEST_ORDENAR_HIJO";

// Makes `path` look as if it was last changed an hour ago.
void envejecer(const QString &path)
{
    // Access and modification time are both set 3600 seconds back. A tidy leaves recently changed
    // files alone, so a fixture that is meant to move has to look older.
    const time_t antes = time(nullptr) - 3600;
    struct utimbuf t{antes, antes};
    ::utime(QFile::encodeName(path).constData(), &t);
}

// Writes a whole file, creating its parent folders and replacing earlier content. Returns false
// when the file cannot be opened or fewer bytes than asked were taken. Pass viejo as false to keep
// the file recent, so that a tidy skips it.
bool escribir(const QString &path, const QByteArray &bytes, bool viejo = true)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    // Close before ageing the file: bytes still in the buffer are written here, and a write after
    // envejecer would set the modification time back to now.
    f.close();
    if (viejo)
        envejecer(path);
    return true;
}

// A file that cannot be opened reads as the marker "<missing>", so a lost file is not taken for an
// empty one when contents are compared.
QByteArray leer(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under `root` (relative path -> hash of its bytes).
QMap<QString, QByteArray> huella(const QString &root)
{
    // Two of these maps are equal only when the same relative names hold the same bytes. Hidden
    // files count, so a manifest left behind shows up as a difference. Folders do not count, so an
    // empty one left behind needs its own check.
    QMap<QString, QByteArray> out;
    // Without the follow-links flag the walk does not enter linked folders, but a link to a file
    // is still listed and is hashed by the content it leads to.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(root).relativeFilePath(p), QCryptographicHash::hash(leer(p), QCryptographicHash::Sha1));
    }
    return out;
}

struct Espera {
    std::optional<PcResultado> resultado;
    std::optional<int> cuenta;
};

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Those that touch files build their own TestEnv, so none depends on what
// an earlier one left on disk.
class TestPcOrganizer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void categoria_data();
    void categoria();
    void plano();
    void desdeJson();
    void tidiesAndUndoesByteForByte();
    void freeNamesNeverReplace();
    void secondRunTidiesOnlyNewFiles();
    void answers_data();
    void answers();
    void searchWaitsForConfirmation();
    void busyGuards();
    void tamperedManifestMovesNothingOutside();
    void badManifestChangesNothing();
    void killedMidTidyLosesNothing_data();
    void killedMidTidyLosesNothing();
    void finishedRunsManifestIsReplaced();
};

void TestPcOrganizer::categoria_data()
{
    // The rows cover upper and mixed case (JPG, AppImage), a source file that goes to Otros and
    // not to Documentos, and the two fallbacks to Otros: no extension at all and an unknown one.
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("monton");
    QTest::newRow("JPG") << u"JPG"_s << u"Imágenes"_s;
    QTest::newRow("png") << u"png"_s << u"Imágenes"_s;
    QTest::newRow("gz") << u"gz"_s << u"Comprimidos"_s;
    QTest::newRow("zip") << u"zip"_s << u"Comprimidos"_s;
    QTest::newRow("dmg") << u"dmg"_s << u"Instaladores"_s;
    QTest::newRow("AppImage") << u"AppImage"_s << u"Instaladores"_s;
    QTest::newRow("mp4") << u"mp4"_s << u"Video"_s;
    QTest::newRow("mp3") << u"mp3"_s << u"Audio"_s;
    QTest::newRow("pdf") << u"pdf"_s << u"Documentos"_s;
    QTest::newRow("docx") << u"docx"_s << u"Documentos"_s;
    QTest::newRow("xlsx") << u"xlsx"_s << u"Documentos"_s;
    QTest::newRow("md") << u"md"_s << u"Documentos"_s;
    QTest::newRow("cpp") << u"cpp"_s << u"Otros"_s;
    QTest::newRow("none") << QString() << u"Otros"_s;
    QTest::newRow("unknown") << u"qqq"_s << u"Otros"_s;
}

void TestPcOrganizer::categoria()
{
    QFETCH(QString, ext);
    QFETCH(QString, monton);
    QCOMPARE(PcOrganizer::montonDe(ext), monton);
}

void TestPcOrganizer::plano()
{
    // Outer spaces go, the inner ones stay, letters become lower case and lose their marks:
    // "Ñandú" gives "nandu" and "Façade" gives "facade". The folder search depends on this form to
    // match names typed without accents.
    QCOMPARE(PcOrganizer::plano(u"  Fotografías Ñandú Façade ÂÊÎÔÛ "_s), u"fotografias nandu facade aeiou"_s);
}

void TestPcOrganizer::desdeJson()
{
    using tavik::Json;
    // A missing monton falls back to Otros, while a missing destino, or an array in place of an
    // object, gives no move at all.
    QCOMPARE(OrgMovimiento::desde(Json::parse(R"({"origen":"/a","destino":"/b"})"))->monton, u"Otros"_s);
    QVERIFY(!OrgMovimiento::desde(Json::parse(R"({"origen":"/a"})")));
    QVERIFY(!OrgMovimiento::desde(Json::parse(R"(["/a","/b"])")));
    const OrgMovimiento m{u"/a"_s, u"/b"_s, u"Video"_s};
    // Compares the exact text, so the order of the keys and the lack of spaces are part of what is
    // checked.
    QCOMPARE(QByteArray::fromStdString(m.toJson().dump()), QByteArray(R"({"origen":"/a","destino":"/b","monton":"Video"})"));
}

void TestPcOrganizer::tidiesAndUndoesByteForByte()
{
    TestEnv env;
    const QString d = env.home() + u"/Downloads"_s;
    QVERIFY(escribir(d + u"/Photo.JPG"_s, "jpeg bytes"));
    // Only the last extension decides the category, so this name is sorted by "gz" and keeps
    // ".tar" in its name.
    QVERIFY(escribir(d + u"/backup.tar.gz"_s, QByteArray(3000, 'z')));
    QVERIFY(escribir(d + u"/LEEME"_s, "sin extension"));
    QVERIFY(escribir(d + u"/informe.pdf"_s, "%PDF"));
    QVERIFY(escribir(d + u"/cancion.mp3"_s, "ID3"));
    QVERIFY(escribir(d + u"/peli.mp4"_s, "mp4"));
    QVERIFY(escribir(d + u"/setup.dmg"_s, "dmg"));
    // Left in place: recent, hidden, a download in progress, a folder, a link.
    QVERIFY(escribir(d + u"/nuevo.txt"_s, "recien", false));
    QVERIFY(escribir(d + u"/.oculto.txt"_s, "oculto"));
    QVERIFY(escribir(d + u"/bajando.crdownload"_s, "parcial"));
    QVERIFY(escribir(d + u"/Proyecto/dentro.txt"_s, "dentro"));
    QVERIFY(QFile::link(d + u"/informe.pdf"_s, d + u"/enlace.pdf"_s));
    // Taken before anything moves. It serves twice: for the hash of each file after the tidy, and
    // for the whole folder after the undo.
    const auto antes = huella(d);

    PcOrganizer org;
    int mostrado = 0;
    org.mostrarOrden = [&mostrado]() { ++mostrado; };
    std::optional<PcResultado> r;
    org.ordenar(u"descargas"_s, nullptr, [&r](const PcResultado &res) { r = res; });
    // The organiser is busy as soon as ordenar returns, while the answer arrives later through the
    // event loop that QTRY_VERIFY keeps running.
    QVERIFY(org.ocupado());
    QTRY_VERIFY(r.has_value());
    // Seven is the number of old, visible, ordinary files written above. The recent one, the
    // hidden one, the partial download, the one inside Proyecto and the link are not counted.
    QCOMPARE(*r, tavik::respuestas::movidos(7));
    // Waits for the panel callback, because it may arrive after the result callback.
    QTRY_COMPARE(mostrado, 1);
    QVERIFY(!org.ocupado());
    QCOMPARE(org.carpeta(), d);
    QCOMPARE(org.movimientos().size(), 7);

    for (const auto &[rel, monton] : QList<std::pair<QString, QString>>{{u"Photo.JPG"_s, u"Imágenes"_s},
                                                                        {u"backup.tar.gz"_s, u"Comprimidos"_s},
                                                                        {u"LEEME"_s, u"Otros"_s},
                                                                        {u"informe.pdf"_s, u"Documentos"_s},
                                                                        {u"cancion.mp3"_s, u"Audio"_s},
                                                                        {u"peli.mp4"_s, u"Video"_s},
                                                                        {u"setup.dmg"_s, u"Instaladores"_s}}) {
        QVERIFY2(!QFile::exists(d + u'/' + rel), qPrintable(rel));
        // The hash is looked up under the old relative name, so the file must be found in its
        // category folder under the same name and with the same bytes.
        QCOMPARE(QCryptographicHash::hash(leer(d + u'/' + monton + u'/' + rel), QCryptographicHash::Sha1), antes.value(rel));
    }
    for (const QString &stays : {u"nuevo.txt"_s, u".oculto.txt"_s, u"bajando.crdownload"_s, u"Proyecto/dentro.txt"_s})
        QVERIFY2(QFile::exists(d + u'/' + stays), qPrintable(stays));
    // Asks about the link itself. Its target informe.pdf has moved, so QFile::exists, which
    // follows links, would answer false here.
    QVERIFY(QFileInfo(d + u"/enlace.pdf"_s).isSymLink());

    // The manifest: compact, "fecha" then "movimientos", each move origen/destino/monton.
    const QByteArray manifiesto = leer(d + u"/.tavik-orden.json"_s);
    QVERIFY(QRegularExpression(QStringLiteral("^\\{\"fecha\":\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?\",\"movimientos\":\\[\\{\"origen\":\""))
                .match(QString::fromUtf8(manifiesto))
                .hasMatch());
    QVERIFY(!manifiesto.contains(' ') || manifiesto.contains("Im\xC3\xA1genes"));
    const auto leidos = PcOrganizer::leerManifiesto(d);
    QVERIFY(leidos);
    // The list read back from disk must equal the one in memory, since an undo after a restart has
    // only the disk copy to work from.
    QCOMPARE(*leidos, org.movimientos());
    QCOMPARE(org.resumen().size(), 7);

    // Created after the tidy, so the signals it records belong to the undo.
    QSignalSpy cambios(&org, &PcOrganizer::changed);
    std::optional<int> n;
    org.deshacer(nullptr, [&n](int c) { n = c; });
    QTRY_VERIFY(n.has_value());
    QCOMPARE(*n, 7);
    QVERIFY(org.movimientos().isEmpty());
    // An undo empties the list of moves but keeps the folder stored.
    QCOMPARE(org.carpeta(), d);
    QVERIFY(!cambios.isEmpty());
    QCOMPARE(huella(d), antes);
    // huella cannot see empty folders, so the category folders made by the tidy are checked here
    // for having been removed.
    for (const QString &monton : {u"Imágenes"_s, u"Comprimidos"_s, u"Otros"_s, u"Documentos"_s})
        QVERIFY(!QFileInfo::exists(d + u'/' + monton));
    QVERIFY(!QFile::exists(d + u"/.tavik-orden.json"_s));
}

void TestPcOrganizer::freeNamesNeverReplace()
{
    TestEnv env;
    const QString d = env.home() + u"/Downloads"_s;
    QVERIFY(escribir(d + u"/Imágenes/foto.jpg"_s, "primera"));
    QVERIFY(escribir(d + u"/Imágenes/foto 2.jpg"_s, "segunda"));
    QVERIFY(escribir(d + u"/foto.jpg"_s, "tercera"));
    // foto.jpg and "foto 2.jpg" are taken, so the first free name is "foto 3.jpg"; a name that is
    // already free comes back unchanged. This has to run before repartir, which takes number 3
    // itself.
    QCOMPARE(PcOrganizer::libre(d + u"/Imágenes/foto.jpg"_s), d + u"/Imágenes/foto 3.jpg"_s);
    QCOMPARE(PcOrganizer::libre(d + u"/Imágenes/otra.jpg"_s), d + u"/Imágenes/otra.jpg"_s);
    // repartir does the moves directly and returns them when it is done, so no waiting is needed
    // here.
    const auto moves = PcOrganizer::repartir(d, QDateTime::currentMSecsSinceEpoch());
    QVERIFY(moves);
    QCOMPARE(moves->size(), 1);
    QCOMPARE(moves->first().destino, d + u"/Imágenes/foto 3.jpg"_s);
    QCOMPARE(leer(d + u"/Imágenes/foto.jpg"_s), QByteArray("primera"));
    QCOMPARE(leer(d + u"/Imágenes/foto 2.jpg"_s), QByteArray("segunda"));
    QCOMPARE(leer(d + u"/Imágenes/foto 3.jpg"_s), QByteArray("tercera"));

    // The rename itself refuses to replace.
    QVERIFY(!PcOrganizer::renombrarSinReemplazar(d + u"/Imágenes/foto.jpg"_s, d + u"/Imágenes/foto 2.jpg"_s));
    QCOMPARE(leer(d + u"/Imágenes/foto 2.jpg"_s), QByteArray("segunda"));

    // After 199 the name carries the time.
    QVERIFY(escribir(d + u"/x/a.txt"_s, ""));
    // With a.txt, this takes each numbered name from "a 2" to "a 199". The next name must then end
    // in 13 digits, the width of a present-day count of milliseconds since 1970.
    for (int i = 2; i <= 199; ++i)
        QVERIFY(escribir(d + u"/x/a "_s + QString::number(i) + u".txt"_s, ""));
    QVERIFY(QRegularExpression(QStringLiteral("/x/a \\d{13}\\.txt$")).match(PcOrganizer::libre(d + u"/x/a.txt"_s)).hasMatch());
}

void TestPcOrganizer::secondRunTidiesOnlyNewFiles()
{
    TestEnv env;
    const QString d = env.home() + u"/Desktop"_s;
    QVERIFY(escribir(d + u"/a.txt"_s, "a"));
    PcOrganizer org;
    std::optional<PcResultado> r;
    org.ordenar(u"escritorio"_s, nullptr, [&r](const PcResultado &res) { r = res; });
    QTRY_VERIFY(r);
    QCOMPARE(*r, tavik::respuestas::movidos(1));
    // Arrives after the first run. a.txt already sits in Documentos, so the second run must count
    // one move and not two.
    QVERIFY(escribir(d + u"/b.txt"_s, "b"));
    // Without the reset, the wait below would pass at once on the answer of the first run.
    r.reset();
    org.ordenar(u"escritorio"_s, nullptr, [&r](const PcResultado &res) { r = res; });
    QTRY_VERIFY(r);
    QCOMPARE(*r, tavik::respuestas::movidos(1));
    // The second manifest replaces the first instead of adding to it. The undo therefore brings
    // back b.txt alone, and a.txt stays in Documentos.
    QCOMPARE(PcOrganizer::leerManifiesto(d)->size(), 1);
    std::optional<int> n;
    org.deshacer(nullptr, [&n](int c) { n = c; });
    QTRY_COMPARE(n, std::optional<int>(1));
    QVERIFY(QFile::exists(d + u"/b.txt"_s));
    QVERIFY(QFile::exists(d + u"/Documentos/a.txt"_s));
    // Nothing left to move: no panel, "Todo en orden.".
    QVERIFY(QFile::remove(d + u"/b.txt"_s));
    int mostrado = 0;
    org.mostrarOrden = [&mostrado]() { ++mostrado; };
    r.reset();
    org.ordenar(u"escritorio"_s, nullptr, [&r](const PcResultado &res) { r = res; });
    QTRY_VERIFY(r);
    QCOMPARE(*r, tavik::respuestas::todoEnOrden());
    // The panel callback can come later than the result, so checking at once could miss a late
    // call.
    QTest::qWait(20);  // observation window for an absence
    QCOMPARE(mostrado, 0);
}

void TestPcOrganizer::answers_data()
{
    QTest::addColumn<QString>("carpeta");
    QTest::addColumn<PcResultado>("esperado");
    // The fixture writes files under Downloads and Documents only, so "escritorio" has no folder
    // to tidy.
    QTest::newRow("escritorio missing") << u"escritorio"_s << tavik::respuestas::revisaPorFavor(false);
    QTest::newRow("nothing found") << u"zzz"_s << tavik::respuestas::noEncontreNada(false);
    QTest::newRow("empty name") << u"  "_s << tavik::respuestas::noEncontreNada(false);
    // With a capital letter the word is not taken as the fixed name "descargas" but searched for
    // as a folder name, and the folder on disk is called Downloads.
    QTest::newRow("Descargas searches") << u"Descargas"_s << tavik::respuestas::noEncontreNada(false);
    // "fotó" matches "Fotos viejas" because the comparison ignores case and accents and accepts a
    // part of the name. The true flag goes with a folder that was found by searching.
    QTest::newRow("found by search") << u"fotó"_s << tavik::respuestas::revisaPorFavor(true);
}

void TestPcOrganizer::answers()
{
    QFETCH(QString, carpeta);
    QFETCH(PcResultado, esperado);
    TestEnv env;
    QVERIFY(escribir(env.home() + u"/Downloads/a.txt"_s, "a"));
    QVERIFY(QDir().mkpath(env.home() + u"/Documents/Fotos viejas"_s));
    PcOrganizer org;
    std::optional<PcResultado> r;
    org.ordenar(carpeta, nullptr, [&r](const PcResultado &res) { r = res; });
    QTRY_VERIFY(r);
    QCOMPARE(*r, esperado);
    // None of these answers may move anything, not even a file in a folder that was not asked for.
    QVERIFY(QFile::exists(env.home() + u"/Downloads/a.txt"_s));
}

void TestPcOrganizer::searchWaitsForConfirmation()
{
    TestEnv env;
    const QString d = env.home() + u"/Documents/Fotografías"_s;
    QVERIFY(escribir(d + u"/a.png"_s, "a"));
    PcOrganizer org;
    int permiso = 0;
    org.pedirPermiso = [&permiso]() { ++permiso; };
    std::optional<PcResultado> r;
    // The leading space and the missing accent are deliberate: the search must still reach
    // "Fotografías".
    org.ordenar(u" fotografias"_s, nullptr, [&r](const PcResultado &res) { r = res; });
    QTRY_VERIFY(r);
    QCOMPARE(*r, tavik::respuestas::revisaPorFavor(true));
    QTRY_COMPARE(permiso, 1);
    // The search has stored the folder but left a.png where it was. Only ordenarConfirmado, which
    // takes no folder and works on the stored one, moves it.
    QCOMPARE(org.carpeta(), d);
    QVERIFY(QFile::exists(d + u"/a.png"_s));
    std::optional<int> n;
    org.ordenarConfirmado(nullptr, [&n](int c) { n = c; });
    QTRY_COMPARE(n, std::optional<int>(1));
    QVERIFY(QFile::exists(d + u"/Imágenes/a.png"_s));
}

void TestPcOrganizer::busyGuards()
{
    TestEnv env;
    const QString d = env.home() + u"/Downloads"_s;
    for (int i = 0; i < 300; ++i)
        QVERIFY(escribir(d + u"/f"_s + QString::number(i) + u".txt"_s, "x"));
    PcOrganizer org;
    std::optional<PcResultado> r1, r2;
    std::optional<int> confirmado, deshecho;
    // The four calls follow each other without a return to the event loop, so the last three meet
    // the first run still in progress. The second ordenar is told so in its answer; the
    // confirmation and the undo each report 0. All four callbacks must still be called.
    org.ordenar(u"descargas"_s, nullptr, [&r1](const PcResultado &res) { r1 = res; });
    org.ordenar(u"descargas"_s, nullptr, [&r2](const PcResultado &res) { r2 = res; });
    org.ordenarConfirmado(nullptr, [&confirmado](int c) { confirmado = c; });
    org.deshacer(nullptr, [&deshecho](int c) { deshecho = c; });
    QTRY_VERIFY(r1 && r2 && confirmado && deshecho);
    QCOMPARE(*r1, tavik::respuestas::movidos(300));
    QCOMPARE(*r2, tavik::respuestas::yaEstoyEnEso());
    QCOMPARE(*confirmado, 0);
    QCOMPARE(*deshecho, 0);
    // Each of the 300 files has arrived exactly once, so the refused calls neither repeated nor
    // reversed any move.
    QCOMPARE(QDir(d + u"/Documentos"_s).entryList(QDir::Files).size(), 300);
    // Nothing stored: nothing to confirm or undo.
    PcOrganizer nuevo;
    std::optional<int> a, b;
    nuevo.ordenarConfirmado(nullptr, [&a](int c) { a = c; });
    nuevo.deshacer(nullptr, [&b](int c) { b = c; });
    QTRY_VERIFY(a && b);
    QCOMPARE(*a + *b, 0);
}

void TestPcOrganizer::tamperedManifestMovesNothingOutside()
{
    TestEnv env;
    const QString d = env.home() + u"/Desktop"_s;
    const QString fuera = env.home() + u"/Fuera"_s;
    QVERIFY(escribir(fuera + u"/secreto.txt"_s, "secreto"));
    QVERIFY(escribir(fuera + u"/otro.txt"_s, "otro"));
    QVERIFY(escribir(d + u"/Documentos/bien.txt"_s, "bien"));
    QVERIFY(escribir(d + u"/Documentos/arriba.txt"_s, "arriba"));
    // A category folder that is a link to outside.
    QVERIFY(QFile::link(fuera, d + u"/Enlace"_s));
    // A real subfolder serves two rows below: one path goes through it and back out with "..", and
    // another names a file too deep inside it.
    const QString sub = d + u"/Sub"_s;
    QVERIFY(escribir(sub + u"/Documentos/hondo.txt"_s, "hondo"));

    const auto antesFuera = huella(fuera);
    // An undo works backwards, from destino to origen. In every row the destination file exists
    // and the origin name is free, so a bad move can only stay undone because its paths are
    // refused, not because the rename would have failed anyway.
    const QList<OrgMovimiento> moves{
        // destination outside, origin inside
        {d + u"/secreto.txt"_s, fuera + u"/secreto.txt"_s, u"Documentos"_s},
        // origin outside
        {fuera + u"/x.txt"_s, d + u"/Documentos/arriba.txt"_s, u"Documentos"_s},
        // through the linked category folder
        {d + u"/otro.txt"_s, d + u"/Enlace/otro.txt"_s, u"Enlace"_s},
        // ".." in either path
        {d + u"/../secreto2.txt"_s, d + u"/Documentos/arriba.txt"_s, u"Documentos"_s},
        {d + u"/hondo.txt"_s, d + u"/Sub/../Documentos/arriba.txt"_s, u"Documentos"_s},
        {d + u"/x.txt"_s, d + u"/../Fuera/otro.txt"_s, u".."_s},
        // a deeper folder, not directly inside
        {d + u"/hondo.txt"_s, sub + u"/Documentos/hondo.txt"_s, u"Sub/Documentos"_s},
        // the one sound move
        {d + u"/bien.txt"_s, d + u"/Documentos/bien.txt"_s, u"Documentos"_s},
    };
    // Saved with the organiser's own writer, so the manifest is well formed and only the paths in
    // it are wrong.
    QVERIFY(PcOrganizer::guardarManifiesto(d, moves));

    // The folder is stored through a search, as after a restart; the undo reads the manifest.
    PcOrganizer org;
    std::optional<PcResultado> r;
    // A part of the name is enough to find and store Desktop without moving anything. A new
    // organiser with no stored folder has nothing to undo.
    org.ordenar(u"desk"_s, nullptr, [&r](const PcResultado &res) { r = res; });
    QTRY_VERIFY(r);
    QCOMPARE(org.carpeta(), d);
    std::optional<int> n;
    org.deshacer(nullptr, [&n](int c) { n = c; });
    QTRY_VERIFY(n);
    QCOMPARE(*n, 1);
    QCOMPARE(leer(d + u"/bien.txt"_s), QByteArray("bien"));
    // Covers files taken out of the outside folder and files put into it: the second row would
    // have added x.txt there.
    QCOMPARE(huella(fuera), antesFuera);
    // The row whose origin contains ".." would have put this file in the home folder, one level
    // above Desktop.
    QVERIFY(!QFileInfo::exists(env.home() + u"/secreto2.txt"_s));
    QCOMPARE(leer(d + u"/Documentos/arriba.txt"_s), QByteArray("arriba"));
    QCOMPARE(leer(sub + u"/Documentos/hondo.txt"_s), QByteArray("hondo"));
    QVERIFY(!QFileInfo::exists(d + u"/otro.txt"_s));
    QVERIFY(!QFileInfo::exists(d + u"/hondo.txt"_s));
    // An undo removes emptied category folders; a link with such a name must remain.
    QVERIFY(QFileInfo(d + u"/Enlace"_s).isSymLink());
}

void TestPcOrganizer::badManifestChangesNothing()
{
    TestEnv env;
    const QString d = env.home() + u"/Desktop"_s;
    QVERIFY(escribir(d + u"/Documentos/a.txt"_s, "a"));
    // Three kinds of damage: text cut off in the middle, an object where the list of moves
    // belongs, and an array at the top level.
    for (const QByteArray &malo : {QByteArray(R"({"movimientos":[{"origen":)"), QByteArray(R"({"movimientos":{}})"),
                                   QByteArray(R"([1,2])")}) {
        QVERIFY(escribir(d + u"/.tavik-orden.json"_s, malo));
        // A new organiser each round, so that neither a stored folder nor moves in memory carry
        // over from the manifest before.
        PcOrganizer org;
        std::optional<PcResultado> r;
        org.ordenar(u"desktop"_s, nullptr, [&r](const PcResultado &res) { r = res; });
        QTRY_VERIFY(r);
        std::optional<int> n;
        org.deshacer(nullptr, [&n](int c) { n = c; });
        QTRY_VERIFY(n);
        QCOMPARE(*n, 0);
        // An unreadable manifest is neither deleted nor rewritten; its bytes stay as they were.
        QCOMPARE(leer(d + u"/.tavik-orden.json"_s), malo);
        QCOMPARE(leer(d + u"/Documentos/a.txt"_s), QByteArray("a"));
    }
}

void TestPcOrganizer::killedMidTidyLosesNothing_data()
{
    // After the restart the owner either undoes at once, or asks to tidy the folder again first
    // and then undoes: either way every file is back at its name.
    QTest::addColumn<bool>("tidyAgain");
    QTest::newRow("undo after the restart") << false;
    QTest::newRow("tidy again after the restart, then undo") << true;
}

void TestPcOrganizer::killedMidTidyLosesNothing()
{
    QFETCH(bool, tidyAgain);
    TestEnv env;
    const QString d = env.home() + u"/Grande"_s;
    // Enough files to make the run last, so that the kill can land between the first move and the
    // last.
    const int total = 4000;
    QVERIFY(QDir().mkpath(d));
    // Files take these in turn by i % 9: f0.txt, f1.jpg and so on up to f8, which has no
    // extension, and then f9.txt.
    const char *exts[] = {"txt", "jpg", "zip", "mp3", "mp4", "pdf", "dmg", "cpp", ""};
    for (int i = 0; i < total; ++i) {
        const QString ext = QString::fromLatin1(exts[i % 9]);
        // The content starts with the file's own number, followed by i % 97 letters, so f100 holds
        // "100qqq". No two are alike, and a file brought back under another's name would change
        // the fingerprint.
        QVERIFY(escribir(d + u"/f"_s + QString::number(i) + (ext.isEmpty() ? QString() : u'.' + ext),
                         QByteArray::number(i) + QByteArray(i % 97, 'q')));
    }
    // Some taken names in the category folders, so free names are chosen too.
    QVERIFY(escribir(d + u"/Documentos/f0.txt"_s, "ya estaba"));
    const auto antes = huella(d);

    QProcess hijo;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The child gets a copy of this process's environment plus the folder to tidy. It runs the
    // same program, and the variable makes main tidy instead of starting the tests.
    e.insert(QString::fromLatin1(kHijo), d);
    hijo.setProcessEnvironment(e);
    hijo.setProgram(QCoreApplication::applicationFilePath());
    hijo.start();
    QVERIFY(hijo.waitForStarted());
    // Killed right after the file a quarter of the way through the listing has moved (the run
    // takes the files in the listing's order): watched closely, so the kill lands mid-run.
    const QStringList orden = QDir(d).entryList(QDir::Files, QDir::NoSort);
    QString cuarto = orden.at(orden.size() / 4);
    // Documentos/f0.txt was there before the run, so waiting for it would end at once and the kill
    // could come before anything had moved.
    if (cuarto == u"f0.txt"_s)
        cuarto = orden.at(orden.size() / 4 + 1);
    const qsizetype punto = cuarto.lastIndexOf(u'.');
    // The path where the chosen file lands, for example f1.jpg under Imágenes. A name without a
    // dot gives an empty extension and so Otros.
    const QString senal =
        d + u'/' + PcOrganizer::montonDe(punto < 0 ? QString() : cuarto.mid(punto + 1)) + u'/' + cuarto;
    QElapsedTimer reloj;
    reloj.start();
    // Looks every 100 microseconds for at most 20 seconds. If the time runs out the kill still
    // follows, and the count of loose files below decides whether it came mid-run.
    while (!QFileInfo::exists(senal) && reloj.elapsed() < 20000)
        ::usleep(100);
    ::kill(pid_t(hijo.processId()), SIGKILL);
    // The child must be gone before the files are counted, or the number could still change.
    QVERIFY(hijo.waitForFinished(5000));
    // Hidden files are not listed, so the manifest is not counted as loose.
    const int sueltos = int(QDir(d).entryList(QDir::Files).size());
    qInfo("killed with %d of %d files still loose", sueltos, total);
    // With no loose files left, or with all of them still loose, the kill missed the middle of the
    // run and the rest would prove nothing.
    QVERIFY(sueltos > 0 && sueltos < total);

    // The restart: a new organiser finds the folder by name, as after any restart.
    PcOrganizer org;
    std::optional<PcResultado> r;
    // Only finds and stores the folder. As with other searches, nothing moves until it is
    // confirmed.
    org.ordenar(u"grande"_s, nullptr, [&r](const PcResultado &res) { r = res; });
    QTRY_VERIFY(r);
    QCOMPARE(org.carpeta(), d);
    if (tidyAgain) {
        std::optional<int> movidos;
        org.ordenarConfirmado(nullptr, [&movidos](int c) { movidos = c; });
        QTRY_VERIFY_WITH_TIMEOUT(movidos, 20000);
        // The run tidies what was left and carries what the cut-short run had moved.
        QCOMPARE(*movidos, total);
        QCOMPARE(QDir(d).entryList(QDir::Files).size(), 0);
        // The manifest must also hold both parts, because the undo below can only bring back what
        // is listed.
        QCOMPARE(PcOrganizer::leerManifiesto(d)->size(), total);
    }
    std::optional<int> n;
    org.deshacer(nullptr, [&n](int c) { n = c; });
    QTRY_VERIFY_WITH_TIMEOUT(n, 20000);
    // Every name and every byte is as before the child started, including the file that was
    // already in Documentos.
    QCOMPARE(huella(d), antes);
    QVERIFY(!QFileInfo::exists(d + u"/"_s + PcOrganizer::kManifiesto));
}

void TestPcOrganizer::finishedRunsManifestIsReplaced()
{
    // Only a run cut short is carried on: after a finished run, the next run's manifest holds
    // that run alone, and a manifest written by hand without the mark is a finished run's.
    TestEnv env;
    const QString d = env.home() + u"/Desktop"_s;
    QVERIFY(escribir(d + u"/Documentos/a.txt"_s, "a"));
    // Stands for an earlier finished run: it lists a.txt as moved and has no mark of a run in
    // progress.
    QVERIFY(PcOrganizer::guardarManifiesto(d, {{d + u"/a.txt"_s, d + u"/Documentos/a.txt"_s, u"Documentos"_s}}));
    QVERIFY(escribir(d + u"/b.txt"_s, "b"));
    const auto moves = PcOrganizer::repartir(d, QDateTime::currentMSecsSinceEpoch());
    QVERIFY(moves);
    // The older move of a.txt must not be carried over, neither into the returned list nor into
    // the manifest on disk.
    QCOMPARE(*moves, (QList<OrgMovimiento>{{d + u"/b.txt"_s, d + u"/Documentos/b.txt"_s, u"Documentos"_s}}));
    QCOMPARE(PcOrganizer::leerManifiesto(d), moves);
    // The mark of a run in progress must be gone once the run is complete, or the next run would
    // take these moves over as if they had been cut short.
    QVERIFY(!leer(d + u"/.tavik-orden.json"_s).contains("en_curso"));
}

int main(int argc, char **argv)
{
    // The child of killedMidTidyLosesNothing: one tidy of the folder, until it is killed.
    const QByteArray carpeta = qgetenv(kHijo);
    // An unset variable and an empty one both lead to the normal test run.
    if (!carpeta.isEmpty()) {
        QCoreApplication app(argc, argv);
        // Runs directly, without an organiser object or an event loop, and returns before any test
        // is started, so the child cannot start children of its own.
        PcOrganizer::repartir(QString::fromLocal8Bit(carpeta), QDateTime::currentMSecsSinceEpoch());
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestPcOrganizer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_pc_organizer.moc"
