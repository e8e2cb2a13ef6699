// The robot's city and news country: what the controller keeps, what it sends to the service,
// the message each answer of the city save gives, and the reading of the service's values.

#include "services/controller/tavik_controller.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/test_env.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using tavik::ConnState;
using tavik::DeviceStatus;
using tavik::Json;
using tavik::TavikController;
using tavik::testing::CannedAnswer;
using tavik::testing::ControllerFixture;
using tavik::testing::LogCapture;

namespace {

// Reading (GET) and saving (POST) share this path, so `finishedCount` on it counts both.
const QString kConfig = QStringLiteral("/device/config");

// UTF-8 matters here: the expected messages and several city names have accents.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The messages are shown to the owner and are compared word for word. This one is given when there
// is no robot id to save the city under.
const QString kUnlinked = s("Guardada en la app. Tavik no está vinculado, así que el clima no va a funcionar hasta "
                            "que se conecte.");
// For status 400, the service's refusal of the city.
const QString kUnknownCity = s("No encontré esa ciudad en el servidor. Revisa cómo está escrita.");
// For a request that got no answer at all.
const QString kNoServer = s("Guardada en la app, pero no llegó al servidor. Revisa la conexión.");

// Runs guardarCiudadEnServidor to its answer.
std::optional<std::optional<QString>> saveCityAndWait(ControllerFixture &f, const QString &city)
{
    // Two levels: the outer one is empty until the callback runs, the inner one is empty when the
    // save has no message to show. A timeout can therefore be told from a save without a message.
    std::optional<std::optional<QString>> result;
    f->guardarCiudadEnServidor(city, f.controller.get(), [&](const std::optional<QString> &m) { result = m; });
    QDeadlineTimer deadline(5000);
    while (!result && !deadline.hasExpired())
        QTest::qWait(5);
    return result;
}

}  // namespace

// The tests share only the environment; each one sets up its preferences and the service's answers
// before starting the controller, because loading already uses both.
class TestTavikControllerSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A private home: nothing here may reach the real one.
    void initTestCase() { m_env = std::make_unique<tavik::testing::TestEnv>(); QVERIFY(m_env->isValid()); }
    void cleanupTestCase() { m_env.reset(); }

    void saveCity_data();
    void saveCity();
    void saveCityWithoutRobot();
    void saveCityOfSpaces();
    void setCountry_data();
    void setCountry();
    void setCountryWithoutRobot();
    void setCountryFailureIsLogged();
    void fetchConfig_data();
    void fetchConfig();
    void fetchConfigIsBounded();
    void fetchConfigOnNewDeviceKeepsCitySavedMeanwhile();

private:
    // Lives from before the first test to after the last one.
    std::unique_ptr<tavik::testing::TestEnv> m_env;
};

// One row per kind of answer. The typed city is "Bogota" in each of them, and no answer makes the
// controller drop it.
void TestTavikControllerSettings::saveCity_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<QString>("message");  // null: none
    QTest::addColumn<QString>("city");     // kept in the end
    QTest::addColumn<bool>("logged");

    // Success depends on the status; a body that is not there is no error.
    QTest::newRow("200, empty body") << CannedAnswer::text("", 200) << QString() << s("Bogota") << false;
    QTest::newRow("200, same city") << CannedAnswer::json(Json{{"ok", true}, {"city", "Bogota"}}) << QString()
                                    << s("Bogota") << false;
    // The service may correct the spelling. Its text is trimmed before it replaces the typed one.
    QTest::newRow("200, service's spelling") << CannedAnswer::json(Json{{"city", " Bogotá "}}) << QString()
                                             << s("Bogotá") << false;
    // An empty city in a successful answer does not clear the typed one.
    QTest::newRow("200, empty city") << CannedAnswer::json(Json{{"city", ""}}) << QString() << s("Bogota") << false;
    // A city of the wrong type is passed over in silence here, whereas `fetchConfig` rejects the
    // whole answer and logs it.
    QTest::newRow("200, unreadable city") << CannedAnswer::json(Json{{"city", 5}}) << QString() << s("Bogota")
                                          << false;
    // The owner is told, but the city stays in the app.
    QTest::newRow("400") << CannedAnswer::json(Json{{"error", "city"}}, 400) << kUnknownCity << s("Bogota") << false;
    // Other failures give their status code in the message.
    QTest::newRow("503") << CannedAnswer::text("busy", 503) << s("Guardada en Tavik (servidor código 503).")
                         << s("Bogota") << false;
    // Ends through the request's time limit, and is the one row that writes to the log.
    QTest::newRow("no answer") << CannedAnswer::silence() << kNoServer << s("Bogota") << true;
}

// Follows one save from the typed text to the request, the message, the stored value, the link and
// the notifications.
void TestTavikControllerSettings::saveCity()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(QString, message);
    QFETCH(QString, city);
    QFETCH(bool, logged);

    LogCapture log;
    ControllerFixture f;
    // Short, so that the row without an answer ends soon, well inside the five seconds of
    // `saveCityAndWait`.
    f.http->setDefaultTimeout(300ms);
    f.prefs->setString(s("robotDeviceId"), s("tavik-0a1b2c"));
    f.prefs->setString(s("proactivity.country"), s("mexico"));
    f.service.setAnswer("POST", kConfig, answer);
    QVERIFY(f.start());
    // The link's reset to the stored id is reported first.
    QTRY_COMPARE(f->status().conn, ConnState::connecting);
    QSignalSpy notified(f.controller.get(), &TavikController::changed);

    // The spaces and the line break must be gone from the request, the settings and the
    // preference.
    const auto result = saveCityAndWait(f, s("  Bogota \n"));
    QVERIFY(result.has_value());
    QCOMPARE(result->value_or(QString()), message);
    // `value_or` turns a missing message and an empty one into the same text, so the difference is
    // checked separately. A null text in the row stands for "none".
    QCOMPARE(result->has_value(), !message.isNull());

    const auto posts = f.requests("POST", kConfig);
    QCOMPARE(posts.size(), 1);
    // The stored country goes along with the city.
    QCOMPARE(posts.first().body, QByteArray(R"({"device":"tavik-0a1b2c","country":"mexico","city":"Bogota"})"));
    QCOMPARE(posts.first().header("Content-Type"), QByteArray("application/json"));

    QCOMPARE(f->proactivity().city, city);
    QCOMPARE(f.prefs->string(s("proactivity.city")), std::optional<QString>(city));
    // The typed city reached the link at once; the service's spelling is not handed on.
    QCOMPARE(f.device.settingsSent.size(), 1);
    QCOMPARE(f.device.settingsSent.first().city, s("Bogota"));
    // The typed city notifies once. A different spelling from the service is a second change, so
    // "Bogotá" gives two.
    QCOMPARE(notified.size(), city == s("Bogota") ? 1 : 2);
    QCOMPARE(log.startingWith(s("tavik_controller: error guardando ciudad ")).size(), logged ? 1 : 0);
}

// Without a robot id the city is still kept, stored and handed to the link; only the request is
// left out, and the message says so.
void TestTavikControllerSettings::saveCityWithoutRobot()
{
    ControllerFixture f;
    QVERIFY(f.start());
    QSignalSpy notified(f.controller.get(), &TavikController::changed);
    const auto result = saveCityAndWait(f, s("Lima"));
    QVERIFY(result.has_value());
    QCOMPARE(result->value_or(QString()), kUnlinked);
    QCOMPARE(f->proactivity().city, s("Lima"));
    QCOMPARE(f.prefs->string(s("proactivity.city")), std::optional<QString>(s("Lima")));
    QCOMPARE(f.device.settingsSent.size(), 1);
    QCOMPARE(notified.size(), 1);
    // Not even loading asked for anything, since there is no id to ask about.
    QVERIFY(f.service.requests().isEmpty());
}

// Saving blank text clears the city, in the app and on the service.
void TestTavikControllerSettings::saveCityOfSpaces()
{
    ControllerFixture f;
    f.prefs->setString(s("robotDeviceId"), s("tavik-0a1b2c"));
    f.prefs->setString(s("proactivity.city"), s("Cali"));
    f.service.setJson("POST", kConfig, Json{{"ok", true}});
    QVERIFY(f.start());
    const auto result = saveCityAndWait(f, s("   "));
    QVERIFY(result.has_value());
    QVERIFY(!result->has_value());
    // The empty city is sent as `""`. Leaving the key out, as `setCountry` does without a city,
    // would not tell the service to clear it.
    QCOMPARE(f.requests("POST", kConfig).first().body,
             QByteArray(R"({"device":"tavik-0a1b2c","country":"colombia","city":""})"));
    QCOMPARE(f->proactivity().city, QString());
    QCOMPARE(f.prefs->string(s("proactivity.city")), std::optional<QString>(QString()));
}

// Each row gives the stored city, the country to set and the exact body that must be posted.
void TestTavikControllerSettings::setCountry_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("with a city") << s("Cali") << s("peru")
                                 << QByteArray(R"({"device":"tavik-0a1b2c","country":"peru","city":"Cali"})");
    // With no city the key is left out, so that changing the country does not blank the service's
    // city.
    QTest::newRow("without a city") << QString() << s("chile")
                                    << QByteArray(R"({"device":"tavik-0a1b2c","country":"chile"})");
    // Unlike a city, the country is passed on exactly as given, leading space included.
    QTest::newRow("country not trimmed") << QString() << s(" argentina")
                                         << QByteArray(R"({"device":"tavik-0a1b2c","country":" argentina"})");
}

// The change takes effect locally first and is posted afterwards; the answer has no influence on
// it.
void TestTavikControllerSettings::setCountry()
{
    QFETCH(QString, city);
    QFETCH(QString, country);
    QFETCH(QByteArray, body);

    ControllerFixture f;
    f.prefs->setString(s("robotDeviceId"), s("tavik-0a1b2c"));
    f.prefs->setString(s("proactivity.city"), city);
    f.service.setJson("POST", kConfig, Json{{"error", "x"}}, 500);  // not looked at
    QVERIFY(f.start());
    QSignalSpy notified(f.controller.get(), &TavikController::changed);

    f->setCountry(country);
    // Kept, stored, handed to the link and notified before anything is sent.
    QCOMPARE(f->proactivity().country, country);
    QCOMPARE(f.prefs->string(s("proactivity.country")), std::optional<QString>(country));
    QCOMPARE(f.device.settingsSent.size(), 1);
    QCOMPARE(f.device.settingsSent.first().country, country);
    // No event loop has run since the call, so a pending report from the link cannot be mixed into
    // this count.
    QCOMPARE(notified.size(), 1);

    QTRY_COMPARE(f.finishedCount(kConfig), 2);  // the read at load and this post
    const auto posts = f.requests("POST", kConfig);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().body, body);
    QCOMPARE(posts.first().header("Content-Type"), QByteArray("application/json"));
    // The answer with status 500 did not take the country back.
    QCOMPARE(f->proactivity().country, country);
}

// With no robot id the country is a local setting and nothing is posted.
void TestTavikControllerSettings::setCountryWithoutRobot()
{
    ControllerFixture f;
    QVERIFY(f.start());
    f->setCountry(s("mexico"));
    QCOMPARE(f->proactivity().country, s("mexico"));
    QCOMPARE(f.prefs->string(s("proactivity.country")), std::optional<QString>(s("mexico")));
    // Any request would come before this one's answer.
    bool answered = false;
    QObject context;
    f.vinculo->estado(s("x"), &context, [&](const tavik::VincEstado &) { answered = true; });
    QTRY_VERIFY(answered);
    // The one request is the question made just above.
    QCOMPARE(f.service.requests().size(), 1);
}

// A post that gets no answer is logged once and has no other effect.
void TestTavikControllerSettings::setCountryFailureIsLogged()
{
    LogCapture log;
    ControllerFixture f;
    f.http->setDefaultTimeout(200ms);
    f.prefs->setString(s("robotDeviceId"), s("tavik-0a1b2c"));
    // Applies to the POST alone; the read made at load goes to the same path with GET.
    f.service.setAnswer("POST", kConfig, CannedAnswer::silence());
    QVERIFY(f.start());
    f->setCountry(s("peru"));
    QTRY_COMPARE(log.startingWith(s("tavik_controller: error setting country ")).size(), 1);
    QCOMPARE(f->proactivity().country, s("peru"));
}

// Each row gives the service's answer, the city and country expected afterwards, and whether a
// line is logged. An answer can be used, ignored silently, or rejected with a log line.
void TestTavikControllerSettings::fetchConfig_data()
{
    QTest::addColumn<CannedAnswer>("answer");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("logged");

    // Before: city "Cali", country "peru".
    QTest::newRow("both") << CannedAnswer::json(Json{{"ok", true}, {"city", " Bogotá "}, {"country", "mexico"}})
                          << s("Bogotá") << s("mexico") << false;
    // An empty value means the service has nothing to offer, so it does not overwrite a local one;
    // the country in the same answer is still taken.
    QTest::newRow("empty city keeps the local one")
        << CannedAnswer::json(Json{{"ok", true}, {"city", ""}, {"country", "mexico"}}) << s("Cali") << s("mexico")
        << false;
    // City and country are judged separately.
    QTest::newRow("missing country keeps the local one") << CannedAnswer::json(Json{{"ok", true}, {"city", "Quito"}})
                                                         << s("Quito") << s("peru") << false;
    // A city of one space trims to empty, and a null country counts as missing, not as an error.
    QTest::newRow("both empty") << CannedAnswer::json(Json{{"ok", true}, {"city", " "}, {"country", nullptr}})
                                << s("Cali") << s("peru") << false;
    QTest::newRow("ok false") << CannedAnswer::json(Json{{"ok", false}, {"city", "Quito"}}) << s("Cali") << s("peru")
                              << false;
    // `ok` has to be the boolean true; the text "true" is not accepted.
    QTest::newRow("ok as text") << CannedAnswer::json(Json{{"ok", "true"}, {"city", "Quito"}}) << s("Cali")
                                << s("peru") << false;
    QTest::newRow("ok missing") << CannedAnswer::json(Json{{"city", "Quito"}}) << s("Cali") << s("peru") << false;
    // The status is looked at as well: a good body with a 500 is ignored.
    QTest::newRow("status 500") << CannedAnswer::json(Json{{"ok", true}, {"city", "Quito"}}, 500) << s("Cali")
                                << s("peru") << false;
    // One unreadable value discards the whole answer, so the valid "chile" is not taken either.
    QTest::newRow("city not a text") << CannedAnswer::json(Json{{"ok", true}, {"city", 5}, {"country", "chile"}})
                                     << s("Cali") << s("peru") << true;
    QTest::newRow("not JSON") << CannedAnswer::text("<html>", 200) << s("Cali") << s("peru") << true;
    QTest::newRow("not an object") << CannedAnswer::json(Json::array({1})) << s("Cali") << s("peru") << true;
}

// Loading with a stored robot id reads the service's city and country once and stores what it
// takes over.
void TestTavikControllerSettings::fetchConfig()
{
    QFETCH(CannedAnswer, answer);
    QFETCH(QString, city);
    QFETCH(QString, country);
    QFETCH(bool, logged);

    LogCapture log;
    ControllerFixture f;
    f.prefs->setString(s("robotDeviceId"), s("tavik-0a1b2c"));
    f.prefs->setString(s("proactivity.city"), s("Cali"));
    f.prefs->setString(s("proactivity.country"), s("peru"));
    f.service.setAnswer("GET", kConfig, answer);
    // Created and awaited in two steps, so that the spy catches the notifications sent during
    // loading.
    f.create();
    QSignalSpy notified(f.controller.get(), &TavikController::changed);
    QVERIFY(f.waitLoaded());
    QTRY_COMPARE(f.finishedCount(kConfig), 1);
    // The link's reset notifies too; waiting for it here makes the count below exact.
    QTRY_COMPARE(f->status().conn, ConnState::connecting);
    const auto gets = f.requests("GET", kConfig);
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets.first().rawQuery, QByteArray("device=tavik-0a1b2c"));

    QCOMPARE(f->proactivity().city, city);
    QCOMPARE(f->proactivity().country, country);
    QCOMPARE(f.prefs->string(s("proactivity.city")), std::optional<QString>(city));
    QCOMPARE(f.prefs->string(s("proactivity.country")), std::optional<QString>(country));
    // City and country changing together still give one notification, so "both" expects four, like
    // a row in which only one of them changes.
    const bool changedSomething = city != s("Cali") || country != s("peru");
    // Loading notifies twice (robot id, end), the link's reset once, a change once more.
    QCOMPARE(notified.size(), changedSomething ? 4 : 3);
    QVERIFY(f.device.settingsSent.isEmpty());  // the link is not told
    QCOMPARE(log.startingWith(s("tavik_controller: no pude leer la config del server: ")).size(), logged ? 1 : 0);
}

// The read has a time limit of its own, apart from the general one for requests.
void TestTavikControllerSettings::fetchConfigIsBounded()
{
    LogCapture log;
    ControllerFixture f;
    f.timing.configBound = 150ms;
    f.prefs->setString(s("robotDeviceId"), s("tavik-0a1b2c"));
    CannedAnswer late = CannedAnswer::json(Json{{"ok", true}, {"city", "Quito"}});
    // Far longer than the 150 ms limit, so the limit must be what ends the read.
    late.delayMs = 3000;
    f.service.setAnswer("GET", kConfig, late);
    QVERIFY(f.start());

    QTRY_COMPARE(log.startingWith(s("tavik_controller: no pude leer la config del server: ")).size(), 1);
    // The request itself has ended by then and is not left waiting for the late answer.
    QCOMPARE(f.finishedCount(kConfig), 1);
    // "Quito" from the late answer was not taken.
    QCOMPARE(f->proactivity().city, QString());
}

// A robot that reports itself on the link makes the controller read the configuration again, and
// that answer can arrive around a save by the owner.
void TestTavikControllerSettings::fetchConfigOnNewDeviceKeepsCitySavedMeanwhile()
{
    ControllerFixture f;
    f.service.setJson("GET", kConfig, Json{{"ok", true}, {"city", ""}, {"country", "chile"}});
    f.service.setJson("POST", kConfig, Json{{"ok", true}});
    // Nothing is stored, so loading does not read the configuration and the GET below can be put
    // down to the new robot.
    QVERIFY(f.start());

    // A new robot reports itself: its city and country are read again.
    f.device.emitStatus(DeviceStatus{.conn = ConnState::connected, .deviceId = s("tavik-0a1b2c")});
    QTRY_COMPARE(f.requests("GET", kConfig).size(), 1);
    // The owner saves a city before the answer is handled; the service's empty city keeps it.
    const auto result = saveCityAndWait(f, s("Valparaíso"));
    QVERIFY(result.has_value());
    // One GET and one POST: both have ended before the result is judged.
    QTRY_COMPARE(f.finishedCount(kConfig), 2);
    QCOMPARE(f->proactivity().city, s("Valparaíso"));
    // The country comes from the service, which proves that the answer was applied and that the
    // city above was kept on purpose.
    QCOMPARE(f->proactivity().country, s("chile"));
}

QTEST_GUILESS_MAIN(TestTavikControllerSettings)
#include "test_tavik_controller_settings.moc"
