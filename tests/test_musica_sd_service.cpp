// The SD music library against the fake service: the upload request byte for byte and every way
// its answer can go, the folder walk (subfolders, other files, a link back up the tree), the merge
// with the card's list and the job poll as tables, the delete rules, the saved index per robot,
// disposal while an upload runs and binding another robot.

#include "services/http/tavik_http.h"
#include "services/music/musica_sd_service.h"
#include "utils/json.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_tokens.h"
#include "tests/support/musica_sd_rows.h"
#include "tests/support/temp_preferences.h"
#include "tests/support/watchdog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace tavik;
using namespace tavik::testing;
using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

// Drives MusicaSdService through a real HTTP client against a fake service, with temporary
// preferences and real files on disk. Tracks are compared as id|folder|name|state|message strings.
// The Sd fixture sets the order of a test: canned answers, bounds and seeded preferences first,
// then make(), then bind(), which loads the saved index and waits for the merge with the card's
// list. Uploads, polls and deletes then change that track list, and the checks look at it in
// memory, in the preferences and through the requests the fake recorded.
Q_DECLARE_METATYPE(tavik::testing::CannedAnswer)
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

// The raw query checks further down spell this id out as device=tavik-0a1b2c, so a change here has
// to be made there too.
const QString kRobot = QStringLiteral("tavik-0a1b2c");
const QString kSubir = QStringLiteral("/musica/sd/subir");
const QString kLista = QStringLiteral("/musica/sd/lista");
const QString kEstado = QStringLiteral("/musica/sd/estado");
const QString kBorrar = QStringLiteral("/musica/sd/borrar");

// The index is stored under one key per robot, the class constant, a dash and the id. Seeding and
// reading back go through this function, so a test that names another robot reaches a separate
// entry.
QString indiceKey(const QString &robot = kRobot)
{
    return MusicaSdService::kClaveIndice + QLatin1Char('-') + robot;
}
QString carpetasKey(const QString &robot = kRobot)
{
    return MusicaSdService::kClaveCarpetas + QLatin1Char('-') + robot;
}


// Creates the parent folders and returns the path, or an empty string when the file cannot be
// opened. The QFile closes as the function returns, so the bytes are on disk before a walk or an
// upload looks at them.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

// A fixed pattern, so sent and received bytes can be compared. i * 131 alone would repeat after
// 256 bytes; the i / 7 term stretches that to 896, which divides no power of two, so swapped 64
// KiB pieces would show. For example, i = 7 gives 917 + 1 = 918, cut to 150.
QByteArray someBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + i / 7) & 0xff);
    return b;
}

// A service over the fake service with a temporary preferences file and short bounds.
struct Sd {
    FakeService service;
    FakeTokens tokens;
    std::unique_ptr<TavikHttp> http;
    TempPreferences prefs;
    QTemporaryDir dir;
    MusicaSdTiming timing;
    // Declared last so that it is destroyed first, while the client, the preferences and the token
    // source it works with still exist.
    std::unique_ptr<MusicaSdService> sd;

    Sd()
    {
        // The service starts before its address is read, since the client is built from that
        // address.
        service.start();
        http = std::make_unique<TavikHttp>(ServiceConfig{service.baseUrl(), QString()});
        http->setTokenSource(&tokens);
        timing.sondeo = std::chrono::hours(1);  // polls are started by hand unless a test says so
        timing.lista = std::chrono::milliseconds(2000);
        timing.estado = std::chrono::milliseconds(2000);
        timing.borrar = std::chrono::milliseconds(2000);
        timing.conexion = std::chrono::milliseconds(2000);
        timing.respuesta = std::chrono::milliseconds(2000);
        // An empty card is the default, and the merge removes "en_tavik" tracks that the card does
        // not list. A test that seeds such a track and wants to keep it has to replace this answer
        // before binding.
        service.setJson("GET", kLista, {{"pistas", Json::array()}});
        // The job poll changes nothing unless a test says so (it would race with the merge).
        service.setJson("GET", kEstado, {{"trabajos", Json::array()}}, 500);
        service.setJson("POST", kBorrar, {{"ok", true}});
        // Without an "estado" in the answer a successful upload ends as "en_cola" with the id
        // job-1, which is what many of the expected rows show.
        service.setJson("POST", kSubir, {{"id", "job-1"}});
    }
    MusicaSdService &make()
    {
        // timing is handed over here, so a test changes its bounds before calling make(). A second
        // call builds the new service and then destroys the old one, which ends references to the
        // earlier one.
        sd = std::make_unique<MusicaSdService>(*http, &prefs.prefs(), timing);
        return *sd;
    }
    // Bound to the robot, its first merge over.
    bool bind(const QString &robot = kRobot)
    {
        // The spy is created before iniciar so the signal cannot be missed. listaTraida also comes
        // when the list request failed, so true means that the fetch is over, not that it brought
        // anything. make() has to come first, as sd is null until then.
        QSignalSpy merged(sd.get(), &MusicaSdService::listaTraida);
        sd->iniciar(robot);
        return merged.wait(5000);
    }
    bool agregar(const QStringList &paths, const QString &carpeta = {})
    {
        bool over = false;
        sd->agregar(paths, carpeta, [&over] { over = true; });
        // Runs the event loop until the batch's callback has come, for at most 10 s. True says
        // that the batch ended, even if its uploads failed, so tests look at the track states as
        // well.
        return QTest::qWaitFor([&] { return over; }, 10000);
    }
    QString file(const QString &relative, const QByteArray &bytes = "ID3 audio")
    {
        return writeFile(dir.filePath(relative), bytes);
    }
    void seed(const Json &index, const QStringList &folders = {}, const QString &robot = kRobot)
    {
        // Has to run before iniciar, which is when the index is read. With no folders given their
        // key stays unset, so a later check can tell whether the service wrote it.
        prefs->setString(indiceKey(robot), QString::fromUtf8(QByteArray::fromStdString(index.dump())));
        if (!folders.isEmpty())
            prefs->setStringList(carpetasKey(robot), folders);
    }
    QStringList saved(const QString &robot = kRobot)
    {
        QStringList out;
        const auto text = prefs->string(indiceKey(robot));
        if (!text)
            return {QStringLiteral("<none>")};
        for (const Json &e : Json::parse(text->toStdString())) {
            // Builds the same five-part rows as the in-memory lists, so both can be compared
            // directly. The entries must hold all five keys, because operator[] on a const JSON
            // object cannot supply an absent one.
            out << QStringList{QString::fromStdString(e["id"]), QString::fromStdString(e["c"]),
                               QString::fromStdString(e["n"]), QString::fromStdString(e["e"]),
                               QString::fromStdString(e["m"])}
                       .join(QLatin1Char('|'));
        }
        return out;
    }
};

// An entry in the form the saved index uses. The five keys are written even when empty, which
// saved() depends on.
Json pista(const char *id, const char *c, const char *n, const char *e, const char *m = "")
{
    return {{"id", id}, {"c", c}, {"n", n}, {"e", e}, {"m", m}};
}

}  // namespace

// The class has no fields and each test builds its own fixture or folder, so nothing is carried
// from one test to the next. Qt Test fills a test's table from the slot of the same name ending in
// _data.
class TestMusicaSdService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void esAudio_data();
    void esAudio();
    void indiceJson_data();
    void indiceJson();
    void carpetasDerived();
    void iniciarWithEmptyIdDoesNothing();
    void readsSavedIndex_data();
    void readsSavedIndex();

    void uploadRequest_data();
    void uploadRequest();
    void uploadAnswers_data();
    void uploadAnswers();
    void uploadPeerNotTakingBody();
    void uploadIntoNewFolderForgetsSavedFolder();

    void folderTree();
    void folderUploadsInSequence();
    void walkBounds_data();
    void walkBounds();
    void pipeNamedLikeASongIsNotOpened();
    void fileTurnedPipeBeforeItsUploadIsNotOpened();
    void folderWalkedOffTheGuiThread();

    void merge_data();
    void merge();
    void poll_data();
    void poll();
    void pollTimerRunsUntilDisposed();
    void pollRunsOnlyWhileATrackWaits();

    void borrar_data();
    void borrar();
    void borrarCarpeta();
    void deletedWhileUploadingStaysDeleted();
    void staleUploadFromIndexIsLeftAlone();

    void disposeMidUpload();
    void rebinding();
};

void TestMusicaSdService::esAudio_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("audio");
    QTest::newRow("mp3") << QStringLiteral("/m/a.mp3") << true;
    QTest::newRow("upper case") << QStringLiteral("/m/A.MP3") << true;
    QTest::newRow("mixed flac") << QStringLiteral("b.FlAc") << true;
    for (const char *ext : {"m4a", "wav", "ogg", "aac"})
        QTest::newRow(ext) << QStringLiteral("x.") + QLatin1String(ext) << true;
    QTest::newRow("two dots") << QStringLiteral("my.song.mp3") << true;
    QTest::newRow("text") << QStringLiteral("notes.txt") << false;
    QTest::newRow("opus") << QStringLiteral("x.opus") << false;
    QTest::newRow("no extension") << QStringLiteral("mp3") << false;
    // The name is nothing but an extension, so there is no song name to show; a leading dot does
    // not make it audio.
    QTest::newRow("hidden name only") << QStringLiteral("/m/.mp3") << false;
    // The extension is taken from the file name, not from whatever follows the last dot of the
    // whole path.
    QTest::newRow("mp3 in folder name") << QStringLiteral("/m.mp3/readme") << false;
}

void TestMusicaSdService::esAudio()
{
    QFETCH(QString, path);
    QFETCH(bool, audio);
    QCOMPARE(MusicaSdService::esAudio(path), audio);
}

void TestMusicaSdService::indiceJson_data()
{
    QTest::addColumn<QStringList>("campos");  // id, folder, name, state, message
    QTest::newRow("plain") << QStringList{u"sd-Rock/a.mp3"_s, u"Rock"_s, u"a"_s, u"en_tavik"_s, QString()};
    QTest::newRow("empty") << QStringList{QString(), QString(), QString(), QString(), QString()};
    QTest::newRow("accents and beyond U+FFFF")
        << QStringList{u"job-1"_s, u"Música clásica"_s, u"Canción 𝄞 — ñandú €"_s, u"listo"_s, u"¿qué?"_s};
    QTest::newRow("quotes and backslashes")
        << QStringList{u"local-1"_s, u"a\\b"_s, u"dijo \"hola\""_s, u"error"_s, u"C:\\x\\\"y\""_s};
    QTest::newRow("control characters") << QStringList{u"e"_s, u"tab\there"_s, u"line\nbreak\r"_s, u"error"_s,
                                                       u"\b\f\u0001\u001f\u007f end"_s};
    // Neither half of a surrogate pair can be written as UTF-8 by itself. The name begins with a
    // high half followed by x, and the message ends in a low half, so both positions are covered.
    QTest::newRow("lone surrogate") << QStringList{u"e"_s, QString(), QString(QChar(0xD834)) + u"x"_s, u"error"_s,
                                                   u"y"_s + QChar(0xDD1E)};
}

// The saved index reads as the JSON library would write it, for any text in the fields.
void TestMusicaSdService::indiceJson()
{
    QFETCH(QStringList, campos);
    PistaSd p;
    p.id = campos[0];
    p.carpeta = campos[1];
    p.nombre = campos[2];
    p.estado = campos[3];
    p.mensaje = campos[4];
    PistaSd otra = p;
    otra.nombre += u"2"_s;
    // Zero, one and two entries cover the empty list, a list with no separator and one with a
    // separator.
    for (const QList<PistaSd> &pistas : {QList<PistaSd>{}, QList<PistaSd>{p}, QList<PistaSd>{p, otra}}) {
        Json lista = Json::array();
        for (const PistaSd &x : pistas)
            lista.push_back(x.toJson());
        // The expected text is built from toJson() and the JSON library. ordered_json keeps keys
        // in insertion order, so the order of the fields is compared along with the escaping.
        QCOMPARE(MusicaSdService::indiceJson(pistas), QString::fromUtf8(json::dump(lista)));
    }
}

void TestMusicaSdService::carpetasDerived()
{
    Sd s;
    s.seed(Json::array({pista("1", "a", "x", "en_tavik"), pista("2", "", "y", "en_tavik"),
                        pista("3", "C", "z", "en_tavik"), pista("4", "c", "w", "listo"),
                        pista("5", "B", "v", "error")}),
           {QStringLiteral("B"), QStringLiteral("a")});
    // Folders are read after the merge, so the card has to list a/x and C/z to keep those two
    // tracks. Track 4 is "listo" and track 5 "error", and both stay without being listed.
    s.service.setJson("GET", kLista, {{"pistas", Json::array({{{"c", "a"}, {"n", "x"}}, {{"c", "C"}, {"n", "z"}}})}});
    s.make();
    QVERIFY(s.bind());
    // Saved folders come first in their stored order, then those found on tracks, without repeats:
    // B and a are saved, C and c come from tracks 3 and 4. Case counts here, unlike in the merge,
    // so C and c are two folders.
    QCOMPARE(s.sd->carpetas(), (QStringList{u"B"_s, u"a"_s, u"C"_s, u"c"_s}));
}

void TestMusicaSdService::iniciarWithEmptyIdDoesNothing()
{
    Sd s;
    s.seed(Json::array({pista("1", "", "x", "en_tavik")}));
    MusicaSdService &sd = s.make();
    QSignalSpy changed(&sd, &MusicaSdService::changed);
    sd.iniciar(QString());
    QVERIFY(sd.device().isEmpty());
    QVERIFY(!sd.cargado());
    QVERIFY(!sd.sondeando());
    QVERIFY(sd.pistas().isEmpty());
    QCOMPARE(changed.size(), 0);
    // Nothing without a robot: no upload either.
    bool over = false;
    sd.agregar({s.file(QStringLiteral("a.mp3"))}, QString(), [&] { over = true; });
    // With no robot the callback runs before agregar returns; no event loop has run at this point.
    // A caller waiting for the end of the batch is therefore told even when nothing was taken.
    QVERIFY(over);
    QVERIFY(sd.pistas().isEmpty());
    // The wait for a first request has to fail, which covers the list, the poll and the upload
    // together.
    QVERIFY(!s.service.waitForRequests(1, 50));
}

void TestMusicaSdService::readsSavedIndex_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("tracks");
    QTest::newRow("all fields") << QStringLiteral(R"([{"id":"j1","c":"Rock","n":"Uno","e":"procesando","m":"x"}])")
                                << QStringList{u"j1|Rock|Uno|procesando|x"_s};
    QTest::newRow("defaults") << QStringLiteral(R"([{"id":"j1","n":"Uno"}])") << QStringList{u"j1||Uno|listo|"_s};
    // Reading stops at the first bad entry. The entry without an id is dropped, and so is c after
    // it, though c is well formed; a came before and stays.
    QTest::newRow("fault keeps what came before")
        << QStringLiteral(R"([{"id":"a","n":"A","e":"en_tavik"},{"n":"sin id"},{"id":"c","n":"C"}])")
        << QStringList{u"a||A|en_tavik|"_s};
    QTest::newRow("wrong type") << QStringLiteral(R"([{"id":"a","n":"A"},{"id":"b","n":7}])") << QStringList{u"a||A|listo|"_s};
    // The text cannot be parsed at all, so unlike the row with a bad entry there is no earlier
    // track to keep.
    QTest::newRow("not json") << QStringLiteral("[{") << QStringList{};
    QTest::newRow("not a list") << QStringLiteral(R"({"id":"a"})") << QStringList{};
}

void TestMusicaSdService::readsSavedIndex()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, tracks);
    Sd s;
    s.prefs->setString(indiceKey(), stored);
    s.prefs->setStringList(carpetasKey(), {QStringLiteral("Jazz"), QStringLiteral("Rock")});
    // Another robot's index is not read.
    s.prefs->setString(indiceKey(QStringLiteral("otro")), QStringLiteral(R"([{"id":"z","n":"Z"}])"));
    // A failed list leaves the tracks as they were read, so the merge cannot hide what came from
    // the preferences.
    s.service.setAnswer("GET", kLista, CannedAnswer::json({}, 500));
    MusicaSdService &sd = s.make();
    QSignalSpy changed(&sd, &MusicaSdService::changed);
    sd.iniciar(kRobot);
    // Checked straight after iniciar, with no event loop in between: the saved index must be
    // loaded and told once before the call returns.
    QVERIFY(sd.cargado());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(resumen(sd.pistas()), tracks);
    // The folders are read even when the index had a fault.
    QCOMPARE(sd.carpetasGuardadas(), (QStringList{u"Jazz"_s, u"Rock"_s}));
}

void TestMusicaSdService::uploadRequest_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("carpeta");
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<QByteArray>("rawQuery");
    QTest::addColumn<QString>("nombre");
    // The raw bytes matter because a bare + can be read as a space by the receiver and a bare &
    // would end the parameter. A space therefore goes as %20, a plus as %2B and an ampersand as
    // %26.
    QTest::newRow("spaces, plus, ampersand, accents")
        << QStringLiteral("Mañana + tú & yo.mp3") << QStringLiteral("Rock & Roll") << QStringLiteral("tok-A,tok-B")
        << QByteArray("device=tavik-0a1b2c&carpeta=Rock%20%26%20Roll&nombre=Ma%C3%B1ana%20%2B%20t%C3%BA%20%26%20yo")
        << QStringLiteral("Mañana + tú & yo");
    // An empty folder is still sent, as "carpeta=", and the extension is cut from the name in
    // upper case too.
    QTest::newRow("no folder, no tokens") << QStringLiteral("canción.FLAC") << QString() << QString()
                                          << QByteArray("device=tavik-0a1b2c&carpeta=&nombre=canci%C3%B3n")
                                          << QStringLiteral("canción");
    // Just the last extension goes: a=b.v2.ogg becomes a=b.v2. The slash in the folder is escaped
    // and comes back as part of the folder's name.
    QTest::newRow("equals and slash") << QStringLiteral("a=b.v2.ogg") << QStringLiteral("x/y") << QStringLiteral("t")
                                      << QByteArray("device=tavik-0a1b2c&carpeta=x%2Fy&nombre=a%3Db.v2")
                                      << QStringLiteral("a=b.v2");
}

void TestMusicaSdService::uploadRequest()
{
    QFETCH(QString, fileName);
    QFETCH(QString, carpeta);
    QFETCH(QString, tokens);
    QFETCH(QByteArray, rawQuery);
    QFETCH(QString, nombre);
    Sd s;
    s.tokens.set(tokens);
    s.make();
    QVERIFY(s.bind());
    const QByteArray bytes = someBytes(300 * 1024 + 17);  // several pieces of the stream
    const QString path = s.file(fileName, bytes);
    QVERIFY(!path.isEmpty());
    QVERIFY(s.agregar({path}, carpeta));

    const auto requests = s.service.requestsTo(kSubir);
    QCOMPARE(requests.size(), 1);
    const RecordedRequest &r = requests.first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.rawQuery, rawQuery);
    QCOMPARE(r.queryValue(QStringLiteral("nombre")), nombre);
    QCOMPARE(r.queryValue(QStringLiteral("carpeta")), carpeta);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/octet-stream"));
    QCOMPARE(r.header("Content-Length"), QByteArray::number(bytes.size()));
    QVERIFY(r.body == bytes);
    // Without tokens the header must be absent rather than an empty Bearer. With two tokens both
    // travel in the one header, as "Bearer tok-A,tok-B".
    if (tokens.isEmpty())
        QVERIFY(!r.hasHeader("Authorization"));
    else
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer ") + tokens.toLatin1());
    QCOMPARE(resumen(s.sd->pistas()), QStringList{u"job-1|%1|%2|en_cola|"_s.arg(carpeta, nombre)});
}

void TestMusicaSdService::uploadAnswers_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<QString>("estado");
    // Compared as a prefix. A track that failed keeps its own "local-" id, whose ending the table
    // cannot know, while a successful one takes the id from the answer.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("mensaje");
    auto text = [](const QByteArray &body, int status) { return CannedAnswer::text(body, status); };
    QTest::newRow("200 with state") << CannedAnswer::json({{"id", "j7"}, {"estado", "procesando"}}) << u"procesando"_s
                                    << u"j7"_s << u""_s;
    QTest::newRow("200 without state") << CannedAnswer::json({{"id", "j7"}}) << u"en_cola"_s << u"j7"_s << u""_s;
    QTest::newRow("200 list") << CannedAnswer::json(Json::array({1})) << u"error"_s << u"local-"_s
                              << MusicaSdService::kSinConexion;
    // An id that is not text is refused like an unreadable answer, even with status 200, so the
    // track ends in error and keeps its local id.
    QTest::newRow("200 numeric id") << CannedAnswer::json({{"id", 7}}) << u"error"_s << u"local-"_s
                                    << MusicaSdService::kSinConexion;
    QTest::newRow("200 not json") << text("ok", 200) << u"error"_s << u"local-"_s << MusicaSdService::kSinConexion;
    // With no text to show, the message is made from the status. When the failed answer does carry
    // readable text, as in the next row, that text is shown with the space around it trimmed.
    QTest::newRow("413 empty") << text("", 413) << u"error"_s << u"local-"_s << u"HTTP 413"_s;
    QTest::newRow("500 text trimmed") << text("  Formato no soportado \n", 500) << u"error"_s << u"local-"_s
                                      << u"Formato no soportado"_s;
    QTest::newRow("400 not utf-8") << text("\xff\xfe bad", 400) << u"error"_s << u"local-"_s
                                   << MusicaSdService::kSinConexion;
    QTest::newRow("answer too long") << text(QByteArray(8192, 'x'), 500) << u"error"_s << u"local-"_s
                                     << MusicaSdService::kSinConexion;
    QTest::newRow("dropped") << CannedAnswer::dropped() << u"error"_s << u"local-"_s << MusicaSdService::kSinConexion;
    QTest::newRow("silence") << CannedAnswer::silence() << u"error"_s << u"local-"_s << MusicaSdService::kSinConexion;
}

void TestMusicaSdService::uploadAnswers()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(QString, estado);
    QFETCH(QString, id);
    QFETCH(QString, mensaje);
    Sd s;
    // Both bounds are changed before make(). The sending bound stays at 2000 ms, so the silence
    // row, which must end in under 1800 ms, can pass only if this 300 ms bound ended it.
    s.timing.respuesta = std::chrono::milliseconds(300);
    // Half the 8192 bytes of the row with the long answer, so that body goes over the limit while
    // the other answers stay well below it.
    s.timing.maxRespuesta = 4096;
    s.service.setAnswer("POST", kSubir, answer);
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    QSignalSpy changed(&sd, &MusicaSdService::changed);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(s.agregar({s.file(QStringLiteral("Uno.mp3"))}, QStringLiteral("Rock")));
    // Silence ends at the answer bound, well before the (longer) sending bound would.
    if (answer.never)
        QVERIFY2(clock.elapsed() < 1800, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(sd.pistas().size(), 1);
    const PistaSd &p = sd.pistas().first();
    QCOMPARE(p.estado, estado);
    QVERIFY2(p.id.startsWith(id), qPrintable(p.id));
    QCOMPARE(p.mensaje, mensaje);
    QCOMPARE(p.nombre, QStringLiteral("Uno"));
    QCOMPARE(p.carpeta, QStringLiteral("Rock"));
    QCOMPARE(changed.size(), 2);  // "subiendo", then the answer
    // The index must match the list in memory after a failure as well as after a success, so a
    // failed track is still there on the next run.
    QCOMPARE(s.saved(), resumen(sd.pistas()));
}

void TestMusicaSdService::uploadPeerNotTakingBody()
{
    // A peer that accepts the connection and never reads: once the socket buffers are full the
    // body stops moving and the sending bound ends the upload.
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // Each socket is kept in held, because a closed connection would end the upload early for a
    // different reason. setParent(nullptr) takes the socket from the server, which would otherwise
    // delete it a second time.
    connect(&peer, &QTcpServer::newConnection, &peer, [&] {
        while (QTcpSocket *c = peer.nextPendingConnection()) {
            // With a buffer of one byte the socket stops draining the system's receive buffer, so
            // that buffer fills and the sender can push no more.
            c->setReadBufferSize(1);
            c->setParent(nullptr);
            held.emplace_back(c);
        }
    });
    Sd s;
    // The client is replaced before make(), since the service is built on it. It speaks to the
    // silent peer, so the list request gets no answer either and the test calls iniciar without
    // waiting for a merge.
    s.http = std::make_unique<TavikHttp>(ServiceConfig{QStringLiteral("http://127.0.0.1:%1").arg(peer.serverPort()), {}});
    // The two bounds are set far apart: sending may stall for 300 ms, while the answer bound of 60
    // s is longer than the 10 s the helper waits. An upload that ends in time was therefore ended
    // by the sending bound.
    s.timing.conexion = std::chrono::milliseconds(300);
    s.timing.respuesta = std::chrono::seconds(60);
    MusicaSdService &sd = s.make();
    sd.iniciar(kRobot);
    // 24 MiB, meant to be more than the socket buffers on both ends take in, so part of the body
    // is still unsent when the transfer stalls.
    const QString big = s.file(QStringLiteral("grande.wav"), QByteArray(24 * 1024 * 1024, 'a'));
    QVERIFY(s.agregar({big}));
    QCOMPARE(resumen(sd.pistas()).size(), 1);
    QCOMPARE(sd.pistas().first().estado, QStringLiteral("error"));
    QCOMPARE(sd.pistas().first().mensaje, MusicaSdService::kSinConexion);
}

void TestMusicaSdService::uploadIntoNewFolderForgetsSavedFolder()
{
    Sd s;
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    // Names are trimmed before they are kept, and one made of spaces alone is ignored, so two of
    // these three calls add a folder.
    sd.nuevaCarpeta(QStringLiteral("  Fiesta  "));
    sd.nuevaCarpeta(QStringLiteral("   "));
    sd.nuevaCarpeta(QStringLiteral("Calma"));
    QCOMPARE(sd.carpetasGuardadas(), (QStringList{u"Fiesta"_s, u"Calma"_s}));
    QCOMPARE(*s.prefs->stringList(carpetasKey()), (QStringList{u"Fiesta"_s, u"Calma"_s}));
    QVERIFY(s.agregar({s.file(QStringLiteral("a.mp3"))}, QStringLiteral("Fiesta")));
    // A saved folder is needed just while no track names it. After the upload a track carries
    // Fiesta, so the saved entry goes, in memory and in the preferences.
    QCOMPARE(sd.carpetasGuardadas(), QStringList{u"Calma"_s});
    QCOMPARE(sd.carpetas(), (QStringList{u"Calma"_s, u"Fiesta"_s}));  // the track carries it
    QCOMPARE(*s.prefs->stringList(carpetasKey()), QStringList{u"Calma"_s});
    // A failed upload keeps the folder it was meant for.
    s.service.setAnswer("POST", kSubir, CannedAnswer::text("", 413));
    QVERIFY(s.agregar({s.file(QStringLiteral("b.mp3"))}, QStringLiteral("Calma")));
    QCOMPARE(sd.carpetasGuardadas(), QStringList{u"Calma"_s});
}

void TestMusicaSdService::folderTree()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Álbum"));
    writeFile(root + QStringLiteral("/b.mp3"), "b");
    writeFile(root + QStringLiteral("/a.MP3"), "a");
    writeFile(root + QStringLiteral("/portada.jpg"), "jpg");
    writeFile(root + QStringLiteral("/Sub/c.flac"), "c");
    writeFile(root + QStringLiteral("/Sub/letra.txt"), "txt");
    writeFile(root + QStringLiteral("/Sub/Hondo/d.ogg"), "d");
    writeFile(root + QStringLiteral("/.oculta/e.m4a"), "e");
    const QString suelto = writeFile(dir.filePath(QStringLiteral("suelto.wav")), "w");
    // A link back to the parent (a loop) and a second name for a file already in the tree.
    QVERIFY(QFile::link(root, root + QStringLiteral("/Sub/arriba")));
    QVERIFY(QFile::link(root + QStringLiteral("/b.mp3"), root + QStringLiteral("/Sub/alias.mp3")));

    // The folder is passed with a slash at its end, and its name must still come out as Álbum
    // rather than empty. The chosen folder "Elegida" applies to the loose file, not to what lies
    // in the dropped folder.
    const auto envios = MusicaSdService::envios(
        {suelto, dir.filePath(QStringLiteral("nota.txt")), root + QLatin1Char('/')}, QStringLiteral("Elegida"));
    QStringList got;
    for (const auto &[file, folder] : envios)
        got << QDir(dir.path()).relativeFilePath(file) + QStringLiteral(" -> ") + folder;
    // The order is part of the contract: a level's own songs by name, then its subfolders. a.MP3
    // comes before b.mp3 though it was written later, the hidden folder is walked too, and songs
    // from deeper levels take the dropped folder's name, not that of their subfolder.
    QCOMPARE(got, (QStringList{
                      u"suelto.wav -> Elegida"_s,
                      u"Álbum/a.MP3 -> Álbum"_s,
                      u"Álbum/b.mp3 -> Álbum"_s,
                      u"Álbum/.oculta/e.m4a -> Álbum"_s,
                      u"Álbum/Sub/c.flac -> Álbum"_s,
                      u"Álbum/Sub/Hondo/d.ogg -> Álbum"_s,
                  }));
}

void TestMusicaSdService::folderUploadsInSequence()
{
    Sd s;
    // Each upload answers only after a while: the next one must not start before.
    CannedAnswer slow = CannedAnswer::json({{"id", "j"}});
    slow.delayMs = 60;
    s.service.setAnswer("POST", kSubir, slow);
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    s.file(QStringLiteral("Viaje/1.mp3"));
    s.file(QStringLiteral("Viaje/dos/2.ogg"));
    s.file(QStringLiteral("Viaje/dos/x.txt"));
    int maxInFlight = 0;
    // At the arrival of each request the tracks still marked "subiendo" are counted and the
    // highest count is kept. Uploads that overlapped would give 2.
    connect(&s.service, &FakeService::requestReceived, &sd, [&](const RecordedRequest &) {
        int subiendo = 0;
        for (const PistaSd &p : sd.pistas())
            subiendo += p.estado == QLatin1String("subiendo");
        maxInFlight = std::max(maxInFlight, subiendo);
    });
    QVERIFY(s.agregar({s.dir.filePath(QStringLiteral("Viaje"))}, QStringLiteral("Otra")));
    QCOMPARE(maxInFlight, 1);
    // The dropped folder's name wins over "Otra", and the song from the subfolder is filed under
    // Viaje as well. Both rows have the id j because the canned answer is the same for both
    // uploads.
    QCOMPARE(resumen(sd.pistas()), (QStringList{u"j|Viaje|1|en_cola|"_s, u"j|Viaje|2|en_cola|"_s}));
    QCOMPARE(s.service.requestsTo(kSubir).size(), 2);
}

// The walk's bounds as a table over real trees: entries looked at (over the whole drop) and
// folder levels below the dropped folder; what is cut is named, the rest is taken in order.
void TestMusicaSdService::walkBounds_data()
{
    QTest::addColumn<QString>("tree");  // "deep": a chain of five folders, a song at each level
    QTest::addColumn<int>("maxEntradas");
    QTest::addColumn<int>("maxProfundidad");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QStringList>("cut");
    const QStringList todas{u"Raiz/s0.mp3"_s, u"Raiz/n1/s1.mp3"_s, u"Raiz/n1/n2/s2.mp3"_s, u"Raiz/n1/n2/n3/s3.mp3"_s,
                            u"Raiz/n1/n2/n3/n4/s4.mp3"_s, u"Raiz/n1/n2/n3/n4/n5/s5.mp3"_s};
    QTest::newRow("within both") << u"deep"_s << 100 << 10 << todas << QStringList{};
    QTest::newRow("exactly deep enough") << u"deep"_s << 100 << 5 << todas << QStringList{};
    // Depth counts the levels below the dropped folder: with 2, the songs of Raiz, n1 and n2 are
    // taken and n3 is left. The cut is reported under the dropped folder's name, not that of the
    // level where it happened.
    QTest::newRow("too deep") << u"deep"_s << 100 << 2 << todas.mid(0, 3) << QStringList{u"Raiz"_s};
    QTest::newRow("dropped folder only") << u"deep"_s << 100 << 0 << todas.mid(0, 1) << QStringList{u"Raiz"_s};
    // Every level holds two entries (its song and the next folder): 11 in all.
    QTest::newRow("exactly enough entries") << u"deep"_s << 11 << 10 << todas << QStringList{};
    // Four entries are s0, n1, s1 and n2. The budget is spent before anything inside n2 is looked
    // at, so two songs are taken.
    QTest::newRow("too many entries") << u"deep"_s << 4 << 10 << todas.mid(0, 2) << QStringList{u"Raiz"_s};
    // What lies under / differs between machines, so the songs found are not compared for this
    // row, just the report of the cut. The name raiz is that of the link, not of its target.
    QTest::newRow("a link to / is cut, not walked whole") << u"/"_s << 300 << 12 << QStringList{} << QStringList{u"raiz"_s};
}

void TestMusicaSdService::walkBounds()
{
    QFETCH(QString, tree);
    QFETCH(int, maxEntradas);
    QFETCH(int, maxProfundidad);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, cut);
    QTemporaryDir dir;
    QString dropped;
    if (tree == u"deep") {
        dropped = dir.filePath(u"Raiz"_s);
        QString level = dropped;
        // Writes the song and then steps one folder down: i = 0 gives Raiz/s0.mp3, i = 1 gives
        // Raiz/n1/s1.mp3, up to s5 in n5. The last step names an n6 that is not created, since
        // writeFile makes folders when it writes.
        for (int i = 0; i <= 5; ++i) {
            writeFile(level + u"/s"_s + QString::number(i) + u".mp3"_s, "x");
            level += u"/n"_s + QString::number(i + 1);
        }
    } else {
        dropped = dir.filePath(u"raiz"_s);
        QVERIFY(QFile::link(tree, dropped));
    }
    // The walk is a static function, so the bounds are tested without a service, a robot or an
    // event loop.
    const MusicaSdService::Recorrido r =
        MusicaSdService::recorrer({dropped}, u"Elegida"_s, maxEntradas, maxProfundidad);
    QStringList got;
    for (const auto &[file, folder] : r.envios) {
        QCOMPARE(folder, QFileInfo(dropped).fileName());
        got << QDir(dir.path()).relativeFilePath(file);
    }
    if (tree == u"deep")
        QCOMPARE(got, taken);
    QCOMPARE(r.recortadas, cut);
}

// A FIFO named like a song, picked or dropped, is no song: nothing opens it (opening a pipe for
// reading waits for a writer), no track, no request. On code that opens it the watch releases
// the open and the test fails instead of hanging.
void TestMusicaSdService::pipeNamedLikeASongIsNotOpened()
{
    Sd s;
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    PipeReaderWatch pipe(s.dir.filePath(u"x.mp3"_s));
    QVERIFY(pipe.isValid());
    QVERIFY(QDir().mkpath(s.dir.filePath(u"Carpeta"_s)));
    PipeReaderWatch inFolder(s.dir.filePath(u"Carpeta/y.mp3"_s));
    QVERIFY(inFolder.isValid());
    // A real song beside the pipe shows that the pipe is passed over without ending the walk of
    // its folder.
    const QString song = s.file(u"Carpeta/z.mp3"_s);
    {
        // The helper's own 10 s limit works only while its event loop runs. A thread stuck opening
        // a pipe would not get back to that loop, hence a guard outside it.
        Watchdog guard(std::chrono::seconds(60), "agregar with a pipe");
        QVERIFY(s.agregar({s.dir.filePath(u"x.mp3"_s), s.dir.filePath(u"Carpeta"_s)}));
    }
    QVERIFY(!pipe.opened());
    QVERIFY(!inFolder.opened());
    QCOMPARE(resumen(sd.pistas()), QStringList{u"job-1|Carpeta|z|en_cola|"_s});
    QCOMPARE(s.service.requestsTo(kSubir).size(), 1);
}

// A file that was a song when the batch was listed and is a pipe when its turn comes is not
// opened either: its upload fails like a file that cannot be read.
void TestMusicaSdService::fileTurnedPipeBeforeItsUploadIsNotOpened()
{
    Sd s;
    const QString a = s.file(u"a.mp3"_s);
    const QString b = s.file(u"b.mp3"_s);
    // While a goes up, b becomes a pipe.
    std::optional<PipeReaderWatch> pipe;
    s.service.setHandler("POST", kSubir, [&](const RecordedRequest &) {
        // The swap happens once, while a's request is being answered: the batch has been listed by
        // then and b's turn has not come. The file is removed first because the pipe takes the
        // same path.
        if (!pipe && QFile::remove(b))
            pipe.emplace(b);
        return CannedAnswer::json({{"id", "j1"}});
    });
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    {
        Watchdog guard(std::chrono::seconds(60), "an upload of a pipe");
        QVERIFY(s.agregar({a, b}));
    }
    // Makes sure the swap took place. Without it b would still be a plain file and the checks
    // below would say nothing about pipes.
    QVERIFY(pipe && pipe->isValid());
    QVERIFY(!pipe->opened());
    QCOMPARE(s.service.requestsTo(kSubir).size(), 1);
    // Unlike a pipe found while listing, which gives no track, b was a song when the batch was
    // made. It therefore gets its track, in error, and sends no request.
    QCOMPARE(sd.pistas().size(), 2);
    QCOMPARE(sd.pistas().last().nombre, u"b"_s);
    QCOMPARE(sd.pistas().last().estado, estado_pista::error);
    QCOMPARE(sd.pistas().last().mensaje, MusicaSdService::kSinConexion);
}

// A dropped folder is listed on a worker: agregar comes back before the walk, the event loop
// runs meanwhile, and a walk cut by a bound says so before its songs go up.
void TestMusicaSdService::folderWalkedOffTheGuiThread()
{
    Sd s;
    // The folder holds four songs, so the walk stops one short: three go up and the folder's name
    // is reported once.
    s.timing.maxEntradas = 3;
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    for (const char *n : {"1.mp3", "2.mp3", "3.mp3", "4.mp3"})
        s.file(u"Grande/"_s + QLatin1String(n));
    QSignalSpy recortado(&sd, &MusicaSdService::recortado);
    bool over = false;
    sd.agregar({s.dir.filePath(u"Grande"_s)}, QString(), [&over] { over = true; });
    // Both checks run before the event loop gets a turn, so they see the state agregar leaves
    // behind: a walk under way and no track yet.
    QVERIFY(sd.recorriendo());
    QVERIFY(sd.pistas().isEmpty());
    QTRY_VERIFY(over);
    QVERIFY(!sd.recorriendo());
    QCOMPARE(recortado.size(), 1);
    QCOMPARE(recortado.first().first().toStringList(), QStringList{u"Grande"_s});
    QCOMPARE(s.service.requestsTo(kSubir).size(), 3);

    // Disposed while the walk runs: nothing goes up, nothing is said.
    MusicaSdService &second = s.make();
    QVERIFY(s.bind());
    QSignalSpy cut(&second, &MusicaSdService::recortado);
    const QStringList antes = resumen(second.pistas());  // the first one's tracks, from the saved index
    over = false;
    second.agregar({s.dir.filePath(u"Grande"_s)}, QString(), [&over] { over = true; });
    // Called while the walk may still be running on its worker. The batch's callback has to come
    // all the same, but the walk's result must lead to no signal, no track and no upload.
    second.dispose();
    QTRY_VERIFY(over);
    QCOMPARE(cut.size(), 0);
    QCOMPARE(resumen(second.pistas()), antes);
    QCOMPARE(s.service.requestsTo(kSubir).size(), 3);
}

void TestMusicaSdService::merge_data()
{
    QTest::addColumn<Json>("local");
    QTest::addColumn<CannedAnswer>("card");
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<bool>("saved");
    const Json none = Json::array();
    auto card = [](const Json &pistas) { return CannedAnswer::json({{"pistas", pistas}}); };
    // A track found on the card gets the id sd-, folder, slash and file name. Without a folder
    // that part is empty, which gives sd-/s.mp3.
    QTest::newRow("found on the card")
        << none << card(Json::array({{{"c", "Rock"}, {"n", "Song"}, {"f", "song.mp3"}}, {{"n", "Suelta"}, {"f", "s.mp3"}}}))
        << QStringList{u"sd-Rock/song.mp3|Rock|Song|en_tavik|"_s, u"sd-/s.mp3||Suelta|en_tavik|"_s} << true;
    // Tracks are matched by folder and name regardless of case. The local entry keeps its id and
    // spelling, so nothing has changed and nothing needs saving.
    QTest::newRow("same key in other case") << Json::array({pista("sd-x", "rock", "song", "en_tavik")})
                                            << card(Json::array({{{"c", "Rock"}, {"n", "Song"}, {"f", "f"}}}))
                                            << QStringList{u"sd-x|rock|song|en_tavik|"_s} << false;
    // The card decides just about tracks in "en_tavik": one it no longer lists is dropped. A track
    // in error was not on the card to begin with and stays, message included.
    QTest::newRow("gone from the card") << Json::array({pista("sd-a", "", "A", "en_tavik"), pista("e", "", "B", "error", "m")})
                                        << card(none) << QStringList{u"e||B|error|m"_s} << true;
    QTest::newRow("on its way keeps its state")
        << Json::array({pista("j1", "Rock", "Song", "listo")})
        << card(Json::array({{{"c", "ROCK"}, {"n", "song"}, {"f", "f"}}})) << QStringList{u"j1|Rock|Song|listo|"_s} << false;
    // The third entry has the same key as the first, a/X against A/x. It takes over the first
    // place with its own spelling and file, so the result is sd-a/3 and then y.
    QTest::newRow("later entry wins")
        << none << card(Json::array({{{"c", "A"}, {"n", "x"}, {"f", "1"}}, {{"n", "y"}, {"f", "2"}}, {{"c", "a"}, {"n", "X"}, {"f", "3"}}}))
        << QStringList{u"sd-a/3|a|X|en_tavik|"_s, u"sd-/2||y|en_tavik|"_s} << true;
    QTest::newRow("missing values") << none << card(Json::array({Json::object()})) << QStringList{u"sd-/|||en_tavik|"_s}
                                    << true;
    // In the four rows that use this an unusable answer must leave the list alone. Treating it as
    // an empty card would delete the track.
    const QStringList kept{u"sd-a||A|en_tavik|"_s};
    const Json one = Json::array({pista("sd-a", "", "A", "en_tavik")});
    QTest::newRow("500") << one << CannedAnswer::json({{"pistas", none}}, 500) << kept << false;
    QTest::newRow("not an object") << one << CannedAnswer::json(Json::array()) << kept << false;
    QTest::newRow("wrong type") << one << card(Json::array({{{"n", 5}}})) << kept << false;
    QTest::newRow("dropped") << one << CannedAnswer::dropped() << kept << false;

    // A long list (long enough to be read apart from the event loop) follows the same rules.
    Json largo = Json::array();
    QStringList largos;
    for (int i = 0; i < 3000; ++i) {
        const std::string n = "Canción larga número " + std::to_string(i);
        largo.push_back({{"c", "Carpeta"}, {"n", n}, {"f", "f" + std::to_string(i) + ".mp3"}});
        largos << u"sd-Carpeta/f%1.mp3|Carpeta|%2|en_tavik|"_s.arg(i).arg(QString::fromStdString(n));
    }
    QVERIFY(largo.dump().size() > 128 * 1024);
    Json repetida = largo;
    // Differs from the first track in case alone, accented letters included, so it must replace
    // entry 0 and leave the count at 3000.
    repetida.push_back({{"c", "carpeta"}, {"n", "CANCIÓN LARGA NÚMERO 0"}, {"f", "otra.mp3"}});
    QStringList conRepetida = largos;
    conRepetida[0] = u"sd-carpeta/otra.mp3|carpeta|CANCIÓN LARGA NÚMERO 0|en_tavik|"_s;
    QTest::newRow("long list, later entry wins") << one << card(repetida) << conRepetida << true;
    Json mala = largo;
    // The bad entry comes last, after 3000 good ones. The list is taken whole or not at all, so
    // none of those may appear.
    mala.push_back({{"n", 5}});
    QTest::newRow("long list, wrong type") << one << card(mala) << kept << false;
}

void TestMusicaSdService::merge()
{
    QFETCH(Json, local);
    QFETCH(CannedAnswer, card);
    QFETCH(QStringList, tracks);
    QFETCH(bool, saved);
    Sd s;
    s.seed(local);
    const QStringList before = s.saved();
    s.service.setAnswer("GET", kLista, card);
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    QCOMPARE(resumen(sd.pistas()), tracks);
    QCOMPARE(s.saved(), saved ? tracks : before);
    const RecordedRequest r = s.service.requestsTo(kLista).first();
    QCOMPARE(r.rawQuery, QByteArray("device=tavik-0a1b2c"));
}

void TestMusicaSdService::poll_data()
{
    QTest::addColumn<Json>("local");
    QTest::addColumn<CannedAnswer>("jobs");
    QTest::addColumn<int>("requests");  // the poll at binding and one more, unless nothing waits then
    QTest::addColumn<QStringList>("tracks");
    auto jobs = [](const Json &t) { return CannedAnswer::json({{"trabajos", t}}); };
    // The first two wait on the service and may change. The other two are there to show that
    // tracks in "en_tavik" or "error" stay as they are, even when the answer names them.
    const Json waiting = Json::array({pista("j1", "R", "a", "en_cola"), pista("j2", "", "b", "procesando", "x"),
                                      pista("sd-c", "", "c", "en_tavik"), pista("e", "", "d", "error", "m")});
    // j2's answer has no msg, so its old x is cleared. Both tracks still wait after this, "listo"
    // included, so the second refresh sends a request as well.
    QTest::newRow("states move")
        << waiting
        << jobs(Json::array({{{"id", "j1"}, {"estado", "procesando"}, {"msg", "50%"}}, {{"id", "j2"}, {"estado", "listo"}},
                              {{"id", "e"}, {"estado", "listo"}}, {{"id", "sd-c"}, {"estado", "error"}}}))
        << 2 << QStringList{u"j1|R|a|procesando|50%"_s, u"j2||b|listo|"_s, u"sd-c||c|en_tavik|"_s, u"e||d|error|m"_s};
    // A job that has left the list is taken to be finished, and its track becomes "en_tavik".
    // After the first poll nothing waits any more, so the refresh by hand sends no second request.
    QTest::newRow("left the job list: on the card")
        << waiting << jobs(Json::array()) << 1
        << QStringList{u"j1|R|a|en_tavik|"_s, u"j2||b|en_tavik|"_s, u"sd-c||c|en_tavik|"_s, u"e||d|error|m"_s};
    QTest::newRow("failed job") << Json::array({pista("j1", "", "a", "listo")})
                                << jobs(Json::array({{{"id", "j1"}, {"estado", "error"}, {"msg", "formato"}}})) << 1
                                << QStringList{u"j1||a|error|formato"_s};
    // Without a state the track keeps the one it has, while the message is still taken over.
    QTest::newRow("job without state") << Json::array({pista("j1", "", "a", "en_cola")})
                                       << jobs(Json::array({{{"id", "j1"}, {"msg", "espera"}}})) << 2
                                       << QStringList{u"j1||a|en_cola|espera"_s};
    // A track being uploaded is not a job of the service yet, so "subiendo" does not count as
    // waiting.
    QTest::newRow("nothing waits: no request")
        << Json::array({pista("sd-c", "", "c", "en_tavik"), pista("e", "", "d", "error"), pista("local-1", "", "u", "subiendo")})
        << jobs(Json::array()) << 0 << QStringList{u"sd-c||c|en_tavik|"_s, u"e||d|error|"_s, u"local-1||u|subiendo|"_s};
    const QStringList same{u"j1||a|en_cola|"_s};
    const Json one = Json::array({pista("j1", "", "a", "en_cola")});
    QTest::newRow("500") << one << CannedAnswer::json({{"trabajos", Json::array()}}, 500) << 2 << same;
    QTest::newRow("not an object") << one << CannedAnswer::json(Json::array()) << 2 << same;
    QTest::newRow("numeric id") << one << jobs(Json::array({{{"id", 1}, {"estado", "listo"}}})) << 2 << same;
}

void TestMusicaSdService::poll()
{
    QFETCH(Json, local);
    QFETCH(CannedAnswer, jobs);
    QFETCH(int, requests);
    QFETCH(QStringList, tracks);
    Sd s;
    s.seed(local);
    s.service.setAnswer("GET", kEstado, jobs);
    s.service.setAnswer("GET", kLista, CannedAnswer::json({}, 500));  // the merge changes nothing
    MusicaSdService &sd = s.make();
    QSignalSpy polled(&sd, &MusicaSdService::estadoLeido);
    sd.iniciar(kRobot);
    // The poll that starts at binding has to end before refrescar is called, so that two separate
    // polls are counted. When nothing waits there is no such poll, and waiting for its signal
    // would fail.
    if (requests > 0)
        QVERIFY(polled.wait(5000));
    bool over = false;
    sd.refrescar([&] { over = true; });
    QTRY_VERIFY(over);
    QCOMPARE(resumen(sd.pistas()), tracks);
    QCOMPARE(s.service.requestsTo(kEstado).size(), requests);
    if (requests > 0)
        QCOMPARE(s.service.requestsTo(kEstado).first().rawQuery, QByteArray("device=tavik-0a1b2c"));
}

void TestMusicaSdService::pollTimerRunsUntilDisposed()
{
    Sd s;
    s.timing.sondeo = std::chrono::milliseconds(30);
    s.seed(Json::array({pista("j1", "", "a", "en_cola")}));
    // The job's state stays the same in every answer, so the track keeps waiting and the timer has
    // no other reason to stop than dispose.
    s.service.setJson("GET", kEstado, {{"trabajos", Json::array({{{"id", "j1"}, {"estado", "en_cola"}}})}});
    MusicaSdService &sd = s.make();
    sd.iniciar(kRobot);
    QVERIFY(sd.sondeando());
    QTRY_VERIFY(s.service.requestsTo(kEstado).size() >= 3);
    sd.dispose();
    QVERIFY(!sd.sondeando());
    QSignalSpy changed(&sd, &MusicaSdService::changed);
    // After dispose a change made by hand must have no effect that others could see: no signal and
    // nothing written to the preferences.
    sd.nuevaCarpeta(QStringLiteral("x"));
    QCOMPARE(changed.size(), 0);
    QVERIFY(!s.prefs->contains(carpetasKey()));
}

// The poll asks only about tracks that wait on the service: with none there is no timer; it
// starts when an upload is handed over, pauses while the list is off screen (resumed, it asks at
// once) and stops when the last track reached the card.
void TestMusicaSdService::pollRunsOnlyWhileATrackWaits()
{
    Sd s;
    s.timing.sondeo = std::chrono::milliseconds(30);
    s.seed(Json::array({pista("sd-1", "", "a", "en_tavik")}));
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    QVERIFY(!sd.sondeando());
    const auto polls = [&s]() { return s.service.requestsTo(kEstado).size(); };
    QCOMPARE(polls(), 0);

    // Set before the upload, because the timer starts as soon as the track is handed over. The id
    // matches the default upload answer; a job list without it would count the track as finished.
    s.service.setJson("GET", kEstado, {{"trabajos", Json::array({{{"id", "job-1"}, {"estado", "procesando"}}})}});
    QVERIFY(s.agregar({s.file(QStringLiteral("b.mp3"))}));
    QVERIFY(sd.sondeando());
    QTRY_VERIFY(polls() >= 2);

    sd.pausarSondeo(true);
    QVERIFY(!sd.sondeando());
    QTest::qWait(100);  // a poll under way when it paused ends
    // The reference is taken after the pause has settled, then compared 150 ms later. At 30 ms per
    // poll a running timer would have added several by then.
    const qsizetype paused = polls();
    QTest::qWait(150);
    QCOMPARE(polls(), paused);
    sd.pausarSondeo(false);
    QVERIFY(sd.sondeando());
    QTRY_VERIFY(polls() > paused);

    // Once the track reaches "en_tavik" nothing waits, and the timer has to stop by itself,
    // without a pause or dispose.
    s.service.setJson("GET", kEstado, {{"trabajos", Json::array({{{"id", "job-1"}, {"estado", "en_tavik"}}})}});
    QTRY_VERIFY(!sd.sondeando());
    QTest::qWait(100);
    const qsizetype done = polls();
    QTest::qWait(150);
    QCOMPARE(polls(), done);
    QCOMPARE(sd.pistas().size(), 1);  // the seeded track is not on the (empty) card
    QCOMPARE(sd.pistas().first().estado, QStringLiteral("en_tavik"));
}

void TestMusicaSdService::borrar_data()
{
    // In the first four states the service holds the song or a job for it and has to be asked to
    // delete. A track that failed or is still going up is removed here alone.
    QTest::addColumn<QString>("estado");
    QTest::addColumn<bool>("asks");
    QTest::newRow("en_tavik") << u"en_tavik"_s << true;
    QTest::newRow("listo") << u"listo"_s << true;
    QTest::newRow("en_cola") << u"en_cola"_s << true;
    QTest::newRow("procesando") << u"procesando"_s << true;
    QTest::newRow("error") << u"error"_s << false;
    QTest::newRow("subiendo") << u"subiendo"_s << false;
}

void TestMusicaSdService::borrar()
{
    QFETCH(QString, estado);
    QFETCH(bool, asks);
    Sd s;
    s.seed(Json::array({pista("x", "Rock & Roll", "Él + yo", estado.toUtf8().constData()), pista("sd-k", "", "keep", "en_tavik")}));
    // The card lists both tracks, otherwise the merge would drop those in "en_tavik" before there
    // was anything to delete.
    s.service.setJson("GET", kLista, {{"pistas", Json::array({{{"c", "Rock & Roll"}, {"n", "Él + yo"}}, {{"n", "keep"}}})}});
    s.service.setAnswer("POST", kBorrar, CannedAnswer::json({}, 500));  // not read
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    QSignalSpy changed(&sd, &MusicaSdService::changed);
    bool over = false;
    sd.borrar(sd.pistas().first(), [&] { over = true; });
    // Looked at before the event loop runs: the track leaves the list and the index without
    // waiting for the service, and the 500 that follows does not bring it back.
    QCOMPARE(changed.size(), 1);  // removed at once
    QCOMPARE(resumen(sd.pistas()), QStringList{u"sd-k||keep|en_tavik|"_s});
    QCOMPARE(s.saved(), resumen(sd.pistas()));
    QTRY_VERIFY(over);
    const auto requests = s.service.requestsTo(kBorrar);
    QCOMPARE(requests.size(), asks ? 1 : 0);
    if (asks) {
        // The service is told the folder and the name, not the id, with the same escaping as an
        // upload and no body.
        QCOMPARE(requests.first().rawQuery,
                 QByteArray("device=tavik-0a1b2c&carpeta=Rock%20%26%20Roll&nombre=%C3%89l%20%2B%20yo"));
        QVERIFY(requests.first().body.isEmpty());
    }
}

void TestMusicaSdService::borrarCarpeta()
{
    Sd s;
    s.seed(Json::array({pista("sd-1", "Rock", "a", "en_tavik"), pista("j2", "Rock", "b", "listo"),
                        pista("e3", "Rock", "c", "error", "m"), pista("sd-4", "rock", "d", "en_tavik")}),
           {QStringLiteral("Rock"), QStringLiteral("Jazz")});
    s.service.setJson("GET", kLista, {{"pistas", Json::array({{{"c", "Rock"}, {"n", "a"}}, {{"c", "rock"}, {"n", "d"}}})}});
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    bool over = false;
    sd.borrarCarpeta(QStringLiteral("Rock"), [&] { over = true; });
    QTRY_VERIFY(over);
    // Folders are matched by case here, so the track in "rock" stays when "Rock" is deleted. The
    // saved folder entry goes together with the tracks.
    QCOMPARE(resumen(sd.pistas()), QStringList{u"sd-4|rock|d|en_tavik|"_s});
    QCOMPARE(sd.carpetasGuardadas(), QStringList{u"Jazz"_s});
    QCOMPARE(sd.carpetas(), (QStringList{u"Jazz"_s, u"rock"_s}));
    QStringList asked;
    for (const auto &r : s.service.requestsTo(kBorrar))
        asked << r.queryValue(QStringLiteral("nombre"));
    // The requests go out in list order for a and b. c is in error, so it is removed without one.
    QCOMPARE(asked, (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(s.saved(), resumen(sd.pistas()));
    QCOMPARE(*s.prefs->stringList(carpetasKey()), QStringList{u"Jazz"_s});
}

void TestMusicaSdService::deletedWhileUploadingStaysDeleted()
{
    Sd s;
    CannedAnswer late = CannedAnswer::json({{"id", "j9"}});
    late.delayMs = 100;
    s.service.setAnswer("POST", kSubir, late);
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    bool over = false;
    sd.agregar({s.file(QStringLiteral("a.mp3"))}, QString(), [&] { over = true; });
    QCOMPARE(sd.pistas().size(), 1);
    QVERIFY(s.service.waitForRequests(2));  // the merge and the upload
    // The upload has reached the service and its answer is 100 ms away, so the track is deleted in
    // between. The answer with id j9 then finds no track and must not create one.
    sd.borrar(sd.pistas().first());
    QTRY_VERIFY(over);
    QVERIFY(sd.pistas().isEmpty());
    QCOMPARE(s.saved(), QStringList());
    QCOMPARE(s.service.requestsTo(kBorrar).size(), 0);
}

void TestMusicaSdService::staleUploadFromIndexIsLeftAlone()
{
    Sd s;
    s.seed(Json::array({pista("local-17", "", "viejo", "subiendo"), pista("j1", "", "x", "en_cola")}));
    // The card lists a song of the same name as the stale upload. That must neither turn the track
    // into "en_tavik" nor add a second entry for it.
    s.service.setJson("GET", kLista, {{"pistas", Json::array({{{"n", "viejo"}, {"f", "viejo.mp3"}}, {{"n", "x"}}})}});
    s.service.setJson("GET", kEstado, {{"trabajos", Json::array()}});
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    bool over = false;
    sd.refrescar([&] { over = true; });
    QTRY_VERIFY(over);
    // The two tracks part ways: j1 waits and is absent from the job list, so it becomes
    // "en_tavik", while the one in "subiendo" is left as the index had it.
    QCOMPARE(resumen(sd.pistas()), (QStringList{u"local-17||viejo|subiendo|"_s, u"j1||x|en_tavik|"_s}));
    sd.borrar(sd.pistas().first());
    QCOMPARE(sd.pistas().size(), 1);
    // Waits for one request more than there have been so far and expects none, so a late delete
    // would be noticed too.
    QVERIFY(!s.service.waitForRequests(s.service.requests().size() + 1, 50));
    QCOMPARE(s.service.requestsTo(kBorrar).size(), 0);
}

void TestMusicaSdService::disposeMidUpload()
{
    Sd s;
    const Json index = Json::array({pista("sd-1", "", "uno", "en_tavik")});
    s.seed(index, {QStringLiteral("Vieja")});
    s.service.setJson("GET", kLista, {{"pistas", Json::array({{{"n", "uno"}}})}});
    CannedAnswer late = CannedAnswer::json({{"id", "tarde"}});
    late.delayMs = 150;
    s.service.setAnswer("POST", kSubir, late);
    MusicaSdService &first = s.make();
    QVERIFY(s.bind());
    QSignalSpy changed(&first, &MusicaSdService::changed);
    bool over = false;
    first.agregar({s.file(QStringLiteral("a.mp3")), s.file(QStringLiteral("b.mp3"))}, QString(), [&] { over = true; });
    // Disposing before the request arrives would test a batch that had not started, so the test
    // waits until the first upload is on its way.
    QTRY_COMPARE(s.service.requestsTo(kSubir).size(), 1);
    const int notified = changed.size();
    first.dispose();

    // The next visit reads the index as it was, and saves something of its own.
    MusicaSdService second(*s.http, &s.prefs.prefs(), s.timing);
    second.iniciar(kRobot);
    // The track that was going up is absent, so an upload under way is not in the saved index. It
    // gets there when its answer is in.
    QCOMPARE(resumen(second.pistas()), QStringList{u"sd-1||uno|en_tavik|"_s});
    QCOMPARE(second.carpetasGuardadas(), QStringList{u"Vieja"_s});
    second.nuevaCarpeta(QStringLiteral("Nueva"));
    const QStringList savedBySecond = s.saved();

    // The disposed service still calls back at the end of its batch, but by then it may neither
    // signal a change nor write over what the second one saved.
    QTRY_VERIFY(over);  // the first service's upload was answered
    QCOMPARE(changed.size(), notified);
    QCOMPARE(s.saved(), savedBySecond);
    QCOMPARE(*s.prefs->stringList(carpetasKey()), (QStringList{u"Vieja"_s, u"Nueva"_s}));
    // The batch stopped: the second file never went up.
    QCOMPARE(s.service.requestsTo(kSubir).size(), 1);
}

void TestMusicaSdService::rebinding()
{
    Sd s;
    const QString otro = QStringLiteral("tavik-ffff01");
    s.seed(Json::array({pista("j1", "A", "uno", "en_cola")}), {QStringLiteral("A")});
    s.seed(Json::array({pista("sd-9", "B", "nueve", "en_tavik")}), {QStringLiteral("B")}, otro);
    // Answers by robot, since both lists are asked for on the same path. The first robot's card is
    // empty, and its track is kept because it is "en_cola".
    s.service.setHandler("GET", kLista, [&](const RecordedRequest &r) {
        if (r.queryValue(QStringLiteral("device")) == otro)
            return CannedAnswer::json({{"pistas", Json::array({{{"c", "B"}, {"n", "nueve"}}})}});
        return CannedAnswer::json({{"pistas", Json::array()}});
    });
    CannedAnswer late = CannedAnswer::json({{"id", "tarde"}});
    late.delayMs = 150;
    s.service.setAnswer("POST", kSubir, late);
    MusicaSdService &sd = s.make();
    QVERIFY(s.bind());
    // Taken before the batch starts. It must be the same at the end, as neither the unfinished
    // upload nor the change of robot may alter the first robot's index.
    const QStringList firstSaved = s.saved();
    bool over = false;
    sd.agregar({s.file(QStringLiteral("a.mp3")), s.file(QStringLiteral("b.mp3"))}, QStringLiteral("A"), [&] { over = true; });
    QTRY_COMPARE(s.service.requestsTo(kSubir).size(), 1);

    // Binds the same service to another robot while the first file's answer is 150 ms away, so
    // that answer arrives when the list belongs to someone else.
    QVERIFY(s.bind(otro));
    QCOMPARE(sd.device(), otro);
    QCOMPARE(resumen(sd.pistas()), QStringList{u"sd-9|B|nueve|en_tavik|"_s});
    QCOMPARE(sd.carpetasGuardadas(), QStringList{u"B"_s});
    QTRY_VERIFY(over);
    // Neither robot's index holds the other's tracks; the late answer changed nothing.
    QCOMPARE(resumen(sd.pistas()), QStringList{u"sd-9|B|nueve|en_tavik|"_s});
    QCOMPARE(s.saved(otro), QStringList{u"sd-9|B|nueve|en_tavik|"_s});
    QCOMPARE(s.saved(), firstSaved);
    // The batch was meant for the first robot, so after the change its second file must not go up
    // at all.
    QCOMPARE(s.service.requestsTo(kSubir).size(), 1);
    QCOMPARE(s.service.requestsTo(kLista).last().queryValue(QStringLiteral("device")), otro);
}

QTEST_MAIN(TestMusicaSdService)
#include "test_musica_sd_service.moc"
