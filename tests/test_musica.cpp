// Music links and the pending-music check against the fake service: which links leave the app,
// the old preference, and when a check asks the service and opens what it answers.

#include "app_context.h"
#include "services/http/tavik_http.h"
#include "services/music/musica_pendiente.h"
#include "services/music/musica_service.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/fake_service.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/temp_preferences.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavik;
using namespace tavik::testing;
using Json = nlohmann::ordered_json;

// Checks music links and the pending-music check against a fake HTTP service and a launcher that
// records what it is told to open. The Check fixture joins service, client, launcher and
// MusicaPendiente. A check starts at revisar or iniciar, asks a callback for the robot id, sends a
// GET when there is one and ends with the revisado signal. Tests create the signal spy before
// starting a check and read the counters after the signal, since the answer arrives through the
// event loop.
class TestMusica : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void abrirUrl_data();
    void abrirUrl();
    void initRemovesOldPreference_data();
    void initRemovesOldPreference();
    void answers_data();
    void answers();
    void noIdNoRequestThenRetriesUntilThereIsOne();
    void oneCheckAtATime();
    void foregroundChecksAgain();
};

void TestMusica::abrirUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("launcher");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << QStringLiteral("https://music.youtube.com/watch?v=1") << true << true;
    QTest::newRow("http") << QStringLiteral("http://example.com/song") << true << true;
    QTest::newRow("no scheme") << QStringLiteral("music.youtube.com/watch") << true << false;
    QTest::newRow("empty") << QString() << true << false;
    QTest::newRow("app scheme refused") << QStringLiteral("spotify:track:1") << true << false;
    QTest::newRow("file refused") << QStringLiteral("file:///etc/passwd") << true << false;
    QTest::newRow("javascript refused") << QStringLiteral("javascript:alert(1)") << true << false;
    // The link passes the web filter, so the launcher is called and its failure must become
    // abrirUrl's own result.
    QTest::newRow("launcher fails") << QStringLiteral("https://example.com/") << false << false;
}

void TestMusica::abrirUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, launcher);
    QFETCH(bool, opened);
    FakeUrlLauncher urls;
    urls.result = launcher;
    MusicaService musica(nullptr, &urls);
    QCOMPARE(musica.abrirUrl(url), opened);
    // Refused links must stop before the launcher. Their rows have launcher true and opened false,
    // which gives 0 calls; the row whose launcher fails has both false and gives 1, because that
    // link got through the filter.
    QCOMPARE(urls.opened.size(), (opened || !launcher) ? 1 : 0);
}

void TestMusica::initRemovesOldPreference_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("present") << true;
    QTest::newRow("absent") << false;
}

void TestMusica::initRemovesOldPreference()
{
    QFETCH(bool, present);
    TempPreferences prefs;
    if (present)
        prefs->setString(QStringLiteral("musica_proveedor"), QStringLiteral("spotify"));
    prefs->setString(QStringLiteral("otra"), QStringLiteral("x"));
    MusicaService musica(&prefs.prefs(), nullptr);
    musica.init();
    // Polled, so the key may go after init() has returned. The second key shows that the removal
    // is limited to the old one.
    QTRY_VERIFY(!prefs->contains(QStringLiteral("musica_proveedor")));
    QVERIFY(prefs->contains(QStringLiteral("otra")));
}

namespace {

// Member order matters: urls exists before musica takes its address, and pendiente, built from
// musica and http, comes last so that it is destroyed first. The id callback captures this, so a
// Check has to stay where it was built.
struct Check {
    FakeService service;
    std::unique_ptr<TavikHttp> http;
    FakeUrlLauncher urls;
    MusicaService musica{nullptr, &urls};
    QString id = QStringLiteral("tavik-0a1b2c");
    int asked = 0;
    std::unique_ptr<MusicaPendiente> pendiente;

    Check()
    {
        service.start();
        http = std::make_unique<TavikHttp>(ServiceConfig{service.baseUrl(), QString()});
        ChequeoTiming t;
        // Twenty retries at 5 ms take about 100 ms, which keeps the test that runs through the
        // whole series short.
        t.reintento = std::chrono::milliseconds(5);
        t.limite = std::chrono::milliseconds(1000);
        // The callback reads id afresh at each call, so a test can change it between retries.
        // asked counts these calls, including those that return an empty id and lead to no
        // request.
        pendiente = std::make_unique<MusicaPendiente>(musica, *http, [this]() { ++asked; return id; }, t);
    }
    int requests() const { return service.requestsTo(QStringLiteral("/musica/pendiente")).size(); }
};

}  // namespace

void TestMusica::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("opened");
    // Empty means that no line with the prefix may appear; otherwise the first such line must
    // begin with this text.
    QTest::addColumn<QString>("log");
    QTest::newRow("song waiting") << 200
                                  << QByteArray(R"({"hay":true,"url":"https://music.youtube.com/watch?v=9","titulo":"Canción"})")
                                  << QStringLiteral("https://music.youtube.com/watch?v=9")
                                  << QStringLiteral("música pendiente: Canción -> https://music.youtube.com/watch?v=9");
    QTest::newRow("no title: the request") << 200 << QByteArray(R"({"hay":true,"url":"https://x.example/s","q":"pon salsa"})")
                                           << QStringLiteral("https://x.example/s")
                                           << QStringLiteral("música pendiente: pon salsa -> https://x.example/s");
    QTest::newRow("empty url") << 200 << QByteArray(R"({"hay":true,"url":""})") << QString() << QString();
    // The text "true" is not the boolean true, so this counts as nothing waiting although there is
    // a url.
    QTest::newRow("hay as text") << 200 << QByteArray(R"({"hay":"true","url":"https://x.example/"})") << QString() << QString();
    QTest::newRow("nothing waiting") << 200 << QByteArray(R"({"hay":false})") << QString() << QString();
    QTest::newRow("other status") << 500 << QByteArray(R"({"hay":true,"url":"https://x.example/"})") << QString() << QString();
    // Valid JSON of the wrong shape is logged, unlike an answer that says nothing waits, but opens
    // nothing.
    QTest::newRow("not an object") << 200 << QByteArray("[1]") << QString() << QStringLiteral("música pendiente: ");
    QTest::newRow("link not web: not opened") << 200 << QByteArray(R"({"hay":true,"url":"smb://nas/x","titulo":"t"})")
                                              << QString() << QStringLiteral("música pendiente: t -> smb://nas/x");
}

void TestMusica::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, opened);
    QFETCH(QString, log);
    Check c;
    CannedAnswer a = CannedAnswer::text(body, status);
    a.contentType = "application/json";
    c.service.setAnswer("GET", QStringLiteral("/musica/pendiente"), a);
    LogCapture capture;
    QSignalSpy done(c.pendiente.get(), &MusicaPendiente::revisado);
    c.pendiente->revisar();
    QVERIFY(done.wait(5000));
    QCOMPARE(c.requests(), 1);
    const RecordedRequest r = c.service.requestsTo(QStringLiteral("/musica/pendiente")).first();
    QCOMPARE(r.queryValue(QStringLiteral("device")), c.id);
    QCOMPARE(c.urls.opened.isEmpty() ? QString() : c.urls.opened.first().toString(), opened);
    const QStringList lines = capture.startingWith(QStringLiteral("música pendiente: "));
    if (log.isEmpty())
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    else
        QVERIFY2(!lines.isEmpty() && lines.first().startsWith(log), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(!c.pendiente->ocupado());
}

void TestMusica::noIdNoRequestThenRetriesUntilThereIsOne()
{
    Check c;
    c.service.setJson("GET", QStringLiteral("/musica/pendiente"), Json{{"hay", false}});
    c.id.clear();
    c.pendiente->revisar();
    QTRY_VERIFY(c.asked >= 3);
    QCOMPARE(c.requests(), 0);
    // The controller learns the robot id: the next retry asks.
    c.id = QStringLiteral("tavik-0a1b2c");
    QTRY_COMPARE(c.requests(), 1);
    // With no id at all the retries stop after 20 more.
    Check d;
    d.id.clear();
    d.pendiente->revisar();
    // The first check plus 20 retries makes 21 calls; a fresh Check starts its count at 0.
    QTRY_COMPARE(d.asked, 21);
    QTest::qWait(50);  // the observation window in which no 22nd check may come
    QCOMPARE(d.asked, 21);
    QCOMPARE(d.requests(), 0);
}

void TestMusica::oneCheckAtATime()
{
    Check c;
    CannedAnswer slow = CannedAnswer::json(Json{{"hay", false}});
    slow.delayMs = 200;
    c.service.setAnswer("GET", QStringLiteral("/musica/pendiente"), slow);
    QSignalSpy done(c.pendiente.get(), &MusicaPendiente::revisado);
    c.pendiente->revisar();
    // No event loop runs between the two calls and the answer is 200 ms away, so this one meets a
    // check under way and must add no request.
    c.pendiente->revisar();
    QVERIFY(done.wait(5000));
    QCOMPARE(c.requests(), 1);
    c.pendiente->revisar();
    // wait() needs a new emission, so the signal of the first check cannot satisfy it.
    QVERIFY(done.wait(5000));
    QCOMPARE(c.requests(), 2);
}

void TestMusica::foregroundChecksAgain()
{
    Check c;
    c.service.setJson("GET", QStringLiteral("/musica/pendiente"), Json{{"hay", false}});
    AppContext context;
    QSignalSpy done(c.pendiente.get(), &MusicaPendiente::revisado);
    c.pendiente->iniciar(context);
    QVERIFY(done.wait(5000));
    Q_EMIT context.appBecameActive();
    QVERIFY(done.wait(5000));
    // One request comes from iniciar itself and one from the app becoming active.
    QCOMPARE(c.requests(), 2);
    c.pendiente->terminar();
    Q_EMIT context.appBecameActive();
    QTest::qWait(50);  // observation window: nothing may be asked
    QCOMPARE(c.requests(), 2);
}

QTEST_MAIN(TestMusica)
#include "test_musica.moc"
