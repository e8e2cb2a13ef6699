// The SD music library's saved index as it reaches the disk: it is formed and written on the
// preferences store's worker, so these tests hold that worker (a long text of another key whose
// forming waits) to have saves still on their way while the service goes, the store closes or
// another save comes. What the next run reads must be the latest save, in the very text the list
// is written as; an index stored the old way (in the preferences file) loads and moves out.

#include "services/http/tavik_http.h"
#include "services/music/musica_sd_service.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_tokens.h"
#include "tests/support/held_writer.h"
#include "tests/support/musica_sd_rows.h"
#include "tests/support/temp_preferences.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace tavik;
using namespace tavik::testing;
using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

const QString kRobot = QStringLiteral("tavik-0a1b2c");
const QString kLista = QStringLiteral("/musica/sd/lista");

QString indiceKey()
{
    return MusicaSdService::kClaveIndice + QLatin1Char('-') + kRobot;
}
QString carpetasKey()
{
    return MusicaSdService::kClaveCarpetas + QLatin1Char('-') + kRobot;
}

// The fake service, a client, and a preferences file of its own that a test may close and open
// again as the next run of the app would.
struct Fixture {
    FakeService service;
    FakeTokens tokens;
    std::unique_ptr<TavikHttp> http;
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    MusicaSdTiming timing;

    Fixture()
    {
        service.start();
        http = std::make_unique<TavikHttp>(ServiceConfig{service.baseUrl(), QString()});
        http->setTokenSource(&tokens);
        timing.sondeo = std::chrono::hours(1);
        timing.lista = std::chrono::milliseconds(2000);
        timing.estado = std::chrono::milliseconds(2000);
        timing.borrar = std::chrono::milliseconds(2000);
        // The job poll changes nothing (it would race with the merge).
        service.setJson("GET", QStringLiteral("/musica/sd/estado"), {{"trabajos", Json::array()}}, 500);
        service.setJson("POST", QStringLiteral("/musica/sd/borrar"), {{"ok", true}});
        open();
    }
    QString path() const { return dir.filePath(QStringLiteral("preferences.ini")); }
    void open() { prefs = std::make_unique<Preferences>(path()); }
    void close() { prefs.reset(); }
    std::unique_ptr<MusicaSdService> make() { return std::make_unique<MusicaSdService>(*http, prefs.get(), timing); }
    static bool bind(MusicaSdService &sd)
    {
        QSignalSpy merged(&sd, &MusicaSdService::listaTraida);
        sd.iniciar(kRobot);
        return merged.wait(5000);
    }
    // The tracks a new service of the robot reads from the store.
    QStringList read()
    {
        service.setAnswer("GET", kLista, CannedAnswer::json({}, 500));  // no merge on top
        MusicaSdService next(*http, prefs.get(), timing);
        next.iniciar(kRobot);
        return resumen(next.pistas());
    }
};

Json pista(const char *id, const char *c, const char *n, const char *e)
{
    return {{"id", id}, {"c", c}, {"n", n}, {"e", e}, {"m", ""}};
}

}  // namespace

class TestMusicaSdAparte : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savesOnTheirWayReachTheStore_data();
    void savesOnTheirWayReachTheStore();
    void savedTextIsTheListsIndex();
    void longListMergedApart_data();
    void longListMergedApart();
};

void TestMusicaSdAparte::savesOnTheirWayReachTheStore_data()
{
    QTest::addColumn<bool>("closeWhileHeld");
    QTest::newRow("the store closes while the saves wait") << true;
    QTest::newRow("the store stays open") << false;
}

// An index stored the old way loads; two saves made while the writer is held, then the service
// goes: the next run reads the newer save, and the old copy has left the preferences file.
void TestMusicaSdAparte::savesOnTheirWayReachTheStore()
{
    QFETCH(bool, closeWhileHeld);
    Fixture f;
    f.prefs->setString(indiceKey(), QString::fromStdString(Json::array({pista("sd-Rock/a.mp3", "Rock", "a", "en_tavik"),
                                                                          pista("j2", "", "b", "listo")})
                                                              .dump()));
    f.close();
    f.open();
    f.service.setJson("GET", kLista, {{"pistas", Json::array({{{"c", "Rock"}, {"n", "a"}, {"f", "a.mp3"}}})}});
    auto sd = f.make();
    QVERIFY(Fixture::bind(*sd));
    QCOMPARE(resumen(sd->pistas()), (QStringList{u"sd-Rock/a.mp3|Rock|a|en_tavik|"_s, u"j2||b|listo|"_s}));

    HeldWriter gate;
    gate.hold(*f.prefs);
    sd->nuevaCarpeta(QStringLiteral("Nueva"));  // a first save
    bool over = false;
    sd->borrar(sd->pistas().first(), [&over] { over = true; });  // a second one, without the track
    QTRY_VERIFY(over);
    sd.reset();
    if (closeWhileHeld) {
        std::thread opener([&gate]() {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.open();
        });
        f.close();
        opener.join();
        f.open();
    } else {
        gate.open();
        f.prefs->sync();
    }
    QCOMPARE(f.read(), QStringList{u"j2||b|listo|"_s});
    QCOMPARE(f.prefs->stringList(carpetasKey()), std::optional<QStringList>(QStringList{u"Nueva"_s}));
    f.close();
    QFile ini(f.path());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(!ini.readAll().contains("musicaSdIndice"));
}

// Thousands of tracks with every kind of character: the file holds exactly the list's index
// text, and the next run reads the same tracks.
void TestMusicaSdAparte::savedTextIsTheListsIndex()
{
    Fixture f;
    Json card = Json::array();
    const QStringList nombres{u"canción \"uno\""_s, u"back\\slash"_s, u"tab\there"_s, u"línea\nnueva"_s,
                              u"🎵 nota"_s, u"control \u0001"_s, QString(QChar(0xd800)) + u" suelto"_s};
    for (int i = 0; i < 3000; ++i) {
        const QString n = nombres.at(i % nombres.size()) + QString::number(i);
        card.push_back({{"c", QStringLiteral("Carpeta %1").arg(i % 40).toStdString()},
                        {"n", n.toUtf8().toStdString()},
                        {"f", (n + u".mp3"_s).toUtf8().toStdString()}});
    }
    f.service.setJson("GET", kLista, {{"pistas", card}});
    auto sd = f.make();
    QVERIFY(Fixture::bind(*sd));
    QCOMPARE(sd->pistas().size(), 3000);
    const QStringList tracks = resumen(sd->pistas());
    const QByteArray expected = MusicaSdService::indiceJson(sd->pistas()).toUtf8();
    sd.reset();
    f.close();
    QFile file(QFileInfo(f.path()).absolutePath() + u"/preferences-textos/"_s + indiceKey() + u".txt"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
    f.open();
    QCOMPARE(f.read(), tracks);
}

void TestMusicaSdAparte::longListMergedApart_data()
{
    QTest::addColumn<Json>("index");
    QTest::addColumn<Json>("card");
    QTest::addColumn<QStringList>("first");  // the list's first tracks; the fillers follow
    QTest::newRow("no index") << Json::array() << Json::array({{{"c", "Rock"}, {"n", "a"}, {"f", "a.mp3"}}})
                              << QStringList{u"sd-Rock/a.mp3|Rock|a|en_tavik|"_s};
    QTest::newRow("kept, gone, known in another case, not on the card yet")
        << Json::array({pista("sd-1", "Rock", "a", "en_tavik"), pista("sd-2", "Rock", "ya no", "en_tavik"),
                        pista("j3", "Rock", "c", "listo"), pista("j4", "x", "d", "en_cola"),
                        pista("e5", "Rock", "ya no 2", "error")})
        << Json::array({{{"c", "rock"}, {"n", "A"}, {"f", "A.mp3"}}, {{"c", "x"}, {"n", "d"}, {"f", "d.mp3"}},
                        {{"c", ""}, {"n", "nueva"}, {"f", "nueva.ogg"}}})
        << QStringList{u"sd-1|Rock|a|en_tavik|"_s, u"j3|Rock|c|listo|"_s, u"j4|x|d|en_cola|"_s,
                       u"e5|Rock|ya no 2|error|"_s, u"sd-/nueva.ogg||nueva|en_tavik|"_s};
    QTest::newRow("a key twice: first place, later entry")
        << Json::array()
        << Json::array({{{"c", "A"}, {"n", "x"}, {"f", "1.mp3"}}, {{"c", "B"}, {"n", "y"}, {"f", "y.mp3"}},
                        {{"c", "a"}, {"n", "X"}, {"f", "2.mp3"}}})
        << QStringList{u"sd-a/2.mp3|a|X|en_tavik|"_s, u"sd-B/y.mp3|B|y|en_tavik|"_s};
}

// A card list long enough to be read on a worker (which merges it there too): the list seen here
// is what the merge rules give, every new track with an identity of its own, and it is saved.
void TestMusicaSdAparte::longListMergedApart()
{
    QFETCH(Json, index);
    QFETCH(Json, card);
    QFETCH(QStringList, first);
    Fixture f;
    if (!index.empty())
        f.prefs->setString(indiceKey(), QString::fromStdString(index.dump()));
    QStringList expected = first;
    for (int i = 0; i < 2000; ++i) {
        const std::string n = "relleno " + std::to_string(i);
        card.push_back({{"c", "Relleno"}, {"n", n}, {"f", n + ".mp3"}});
        expected << u"sd-Relleno/%1.mp3|Relleno|%1|en_tavik|"_s.arg(QString::fromStdString(n));
    }
    QVERIFY(card.dump().size() > 64 * 1024);
    f.service.setJson("GET", kLista, {{"pistas", card}});
    auto sd = f.make();
    QSignalSpy changed(sd.get(), &MusicaSdService::changed);
    QVERIFY(Fixture::bind(*sd));
    QCOMPARE(resumen(sd->pistas()), expected);
    QSet<quint64> claves;
    for (const PistaSd &p : sd->pistas())
        claves.insert(p.clave);
    QCOMPARE(claves.size(), sd->pistas().size());
    QVERIFY(!claves.contains(0));
    QCOMPARE(changed.size(), 2);  // the index read, then the merge
    // The same list again: nothing changes, nothing is told.
    QSignalSpy again(sd.get(), &MusicaSdService::listaTraida);
    sd->traerLista();
    QVERIFY(again.wait(5000));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(resumen(sd->pistas()), expected);
    sd.reset();
    QCOMPARE(f.read(), expected);
}

QTEST_MAIN(TestMusicaSdAparte)
#include "test_musica_sd_aparte.moc"
