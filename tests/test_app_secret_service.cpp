// The real program with a real secret service: gnome-keyring-daemon on a private D-Bus session,
// unlocked for the test. A robot paired in one run (the owner types the PIN on the pairing screen,
// on an X display of the test's own) is still paired in the next: that run connects the link with
// the Bearer token read back from the keyring, without pairing again, and the token is written
// neither to the preferences file nor anywhere else in the clear. A token that an older version
// kept in the preferences moves into the keyring. With no secret service at all, the token lasts
// for the session only, with its one log line, and the older preference is left as it was.

#include "tests/support/app_process.h"
#include "tests/support/fake_service.h"
#include "tests/support/secret_service_session.h"
#include "utils/preferences.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>

using namespace tavik;
using namespace tavik::testing;
using Json = nlohmann::ordered_json;

namespace {

const QString kId = QStringLiteral("tavik-0a1b2c");
const QString kPin = QStringLiteral("246810");
// Distinctive, so that a search of the files finds nothing else.
const QByteArray kToken = "tok-llavero-7f3a9c51";
const QString kPrefTokens = QStringLiteral("vinculo_tokens");
const QString kNoStoreLine = QStringLiteral("pairing will not be remembered after this session");

// The service for one robot with an owner. As the real one, it refuses the link of a computer that
// does not show the robot's token, and greets the others with the robot's status. The PIN check
// hands out the token for kPin when `pairs` (a wrong PIN, or any PIN when not, is refused).
void serveRobot(FakeService &service, bool pairs)
{
    service.setLinkGate([](const LinkHandshake &handshake) {
        return handshake.header("Authorization") == "Bearer " + kToken;
    });
    service.setGreeting([](const LinkHandshake &) {
        return QList<QByteArray>{QByteArray(R"({"t":"estado","estado":{"dev":"tavik-0a1b2c","batt":80}})")};
    });
    service.setJson("GET", QStringLiteral("/correo/popup"), Json{{"hay", false}});
    service.setJson("GET", QStringLiteral("/musica/pendiente"), Json{{"hay", false}});
    service.setJson("POST", QStringLiteral("/vinculo/estado"), Json{{"dueno", true}, {"email", "d***@x.co"}});
    service.setHandler("POST", QStringLiteral("/vinculo/entrar"), [pairs](const RecordedRequest &request) {
        const Json body = Json::parse(request.body.toStdString(), nullptr, false);
        if (pairs && body.is_object() && body.value("pin", std::string()) == kPin.toStdString())
            return CannedAnswer::json(Json{{"token", kToken.toStdString()}});
        return CannedAnswer::json(Json{{"error", "pin"}, {"quedan", 4}}, 401);
    });
}

// Files under `folder` (recursively) whose bytes hold `needle`.
QStringList filesHolding(const QString &folder, const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found.append(file.fileName());
    }
    return found;
}

bool preferenceStored(const AppProcess &app, const QString &key)
{
    return Preferences(app.preferencesFile()).contains(key);
}

// Runs `program` to its end without blocking the event loop (the fake service answers meanwhile).
// Its standard output, or nothing when it failed or outlived `timeoutMs`.
std::optional<QByteArray> run(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                              int timeoutMs = 10000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted(5000))
        return std::nullopt;
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// An X display of the test's own (Xvfb) and a keyboard on it (xdotool): the owner typing.
class XDisplay {
public:
    ~XDisplay()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(5000)) {
                m_xvfb.kill();
                m_xvfb.waitForFinished(5000);
            }
        }
    }

    // False, with why(), when there is no X server or keyboard tool to run here.
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || m_xdotool.isEmpty()) {
            m_why = QStringLiteral("Xvfb or xdotool is not installed (scripts/setup installs them)");
            return false;
        }
        m_xvfb.setStandardErrorFile(QProcess::nullDevice());
        // It writes the display number on standard output once it accepts clients.
        m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1440x900x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        QByteArray number;
        const bool answered = QTest::qWaitFor(
            [&] {
                if (m_xvfb.canReadLine())
                    number = m_xvfb.readLine().trimmed();
                return !number.isEmpty() || m_xvfb.state() == QProcess::NotRunning;
            },
            15000);
        if (!answered || number.isEmpty()) {
            m_why = QStringLiteral("Xvfb could not start a display");
            return false;
        }
        m_display = QLatin1Char(':') + QString::fromLatin1(number);
        return true;
    }

    QString why() const { return m_why; }
    QString display() const { return m_display; }

    std::optional<QByteArray> xdotool(const QStringList &args, int timeoutMs = 10000) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        return run(m_xdotool, args, env, timeoutMs);
    }

private:
    QProcess m_xvfb;
    QString m_xdotool;
    QString m_display;
    QString m_why;
};

}  // namespace

class TestAppSecretService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pairedInOneRunIsPairedInTheNext();
    void olderPreferenceMovesIntoTheKeyring();
    void withoutSecretServiceTheTokenLastsTheSession();

private:
    std::unique_ptr<SecretServiceSession> m_session;
};

void TestAppSecretService::initTestCase()
{
    if (AppProcess::program().isEmpty())
        QSKIP("TAVIK_TEST_BUILD_DIR is not set (run through ctest)");
    QVERIFY2(QFile::exists(AppProcess::program()), qPrintable(AppProcess::program()));
}

void TestAppSecretService::init()
{
    // A keyring of its own for each test.
    m_session = std::make_unique<SecretServiceSession>();
}

void TestAppSecretService::cleanup()
{
    m_session.reset();
}

void TestAppSecretService::pairedInOneRunIsPairedInTheNext()
{
    if (!m_session->start())
        QSKIP(qPrintable(QStringLiteral("no secret service can run here: ") + m_session->why()));
    XDisplay x;
    if (!x.start())
        QSKIP(qPrintable(x.why()));

    AppProcess app;
    app.setPreference(QStringLiteral("robotDeviceId"), kId);
    app.setPreference(QStringLiteral("permisosVersion"), 2);
    app.setEnv(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session->busAddress());

    // Run 1, on the X display: the pairing screen, where the owner types the PIN.
    {
        FakeService service;
        QVERIFY(service.start());
        serveRobot(service, true);
        app.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        app.setEnv(QStringLiteral("DISPLAY"), x.display());
        QVERIFY(app.start(service.baseUrl()));
        QTRY_VERIFY2_WITH_TIMEOUT(!service.requestsTo(QStringLiteral("/vinculo/estado")).isEmpty(), qPrintable(app.log()),
                                  20000);
        const auto windows = x.xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(app.pid())},
                                       20000);
        QVERIFY2(windows && !windows->trimmed().isEmpty(), qPrintable(app.log()));
        const QString window = QString::fromLatin1(windows->trimmed().split('\n').first());
        // The screen may still be turning to the PIN field when the first keys arrive: the PIN is
        // typed again (over whatever the field holds) until it is sent.
        const auto sent = [&service] { return !service.requestsTo(QStringLiteral("/vinculo/entrar")).isEmpty(); };
        for (int attempt = 0; attempt < 8; ++attempt) {
            x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, 5000);
            x.xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a"),
                       QStringLiteral("BackSpace")});
            x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), kPin});
            x.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            if (QTest::qWaitFor(sent, 3000))
                break;
        }
        QVERIFY2(sent(), qPrintable(app.log()));
        const RecordedRequest entrar = service.requestsTo(QStringLiteral("/vinculo/entrar")).last();
        QCOMPARE(Json::parse(entrar.body.toStdString(), nullptr, false).value("pin", std::string()),
                 kPin.toStdString());

        // Paired: the link that the service refused so far is let in with the token.
        QTRY_VERIFY2_WITH_TIMEOUT(service.linkOpen(), qPrintable(app.log()), 20000);
        QCOMPARE(service.handshakes().last().header("Authorization"), QByteArray("Bearer " + kToken));
        QVERIFY2(!app.log().contains(kNoStoreLine), qPrintable(app.log()));
        app.stop();
    }

    // Run 2, offscreen: a service that would pair no one. The token comes from the keyring.
    {
        FakeService service;
        QVERIFY(service.start());
        serveRobot(service, false);
        app.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QVERIFY(app.start(service.baseUrl()));
        QTRY_VERIFY2_WITH_TIMEOUT(service.linkOpen(), qPrintable(app.log()), 20000);
        // With the token from its first attempt on, and no pairing screen (no owner check, no PIN).
        QCOMPARE(service.handshakes().first().header("Authorization"), QByteArray("Bearer " + kToken));
        QVERIFY(service.requestsTo(QStringLiteral("/vinculo/estado")).isEmpty());
        QVERIFY(service.requestsTo(QStringLiteral("/vinculo/entrar")).isEmpty());
        QVERIFY2(!app.log().contains(kNoStoreLine), qPrintable(app.log()));
        app.stop();
    }

    // Kept by the secret service alone: not in the preferences, nor in the clear in any file of
    // the app's home or of the keyring (which holds it encrypted).
    QVERIFY(QFile::exists(app.preferencesFile()));
    QVERIFY(!preferenceStored(app, kPrefTokens));
    QCOMPARE(filesHolding(app.root(), kToken), QStringList());
    QVERIFY(QFile::exists(m_session->keyringFolder() + QStringLiteral("/login.keyring")));
    QCOMPARE(filesHolding(m_session->keyringFolder(), kToken), QStringList());
}

void TestAppSecretService::olderPreferenceMovesIntoTheKeyring()
{
    if (!m_session->start())
        QSKIP(qPrintable(QStringLiteral("no secret service can run here: ") + m_session->why()));
    AppProcess app;
    app.setPreference(QStringLiteral("robotDeviceId"), kId);
    app.setPreference(QStringLiteral("permisosVersion"), 2);
    app.setPreference(kPrefTokens, QStringLiteral(R"({"tavik-0a1b2c":"%1"})").arg(QString::fromLatin1(kToken)));
    app.setEnv(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session->busAddress());

    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        FakeService service;
        QVERIFY(service.start());
        serveRobot(service, false);
        QVERIFY(app.start(service.baseUrl()));
        if (runNumber == 1)
            QVERIFY2(app.waitForLog(QStringLiteral("vinculo: pairing moved from the preferences to the secret store"),
                                    20000),
                     qPrintable(app.log()));
        QVERIFY2(service.waitForLinkCount(1, 20000), qPrintable(app.log()));
        QCOMPARE(service.handshakes().first().header("Authorization"), QByteArray("Bearer " + kToken));
        app.stop();
        QVERIFY2(!preferenceStored(app, kPrefTokens), qPrintable(QStringLiteral("after run %1").arg(runNumber)));
    }
    QCOMPARE(filesHolding(app.root(), kToken), QStringList());
}

void TestAppSecretService::withoutSecretServiceTheTokenLastsTheSession()
{
    // No session bus at all (AppProcess gives the app none).
    FakeService service;
    QVERIFY(service.start());
    serveRobot(service, false);
    AppProcess app;
    app.setPreference(QStringLiteral("robotDeviceId"), kId);
    app.setPreference(QStringLiteral("permisosVersion"), 2);
    const QString stored = QStringLiteral(R"({"tavik-0a1b2c":"%1"})").arg(QString::fromLatin1(kToken));
    app.setPreference(kPrefTokens, stored);
    QVERIFY(app.start(service.baseUrl()));

    QVERIFY2(service.waitForLinkCount(1, 20000), qPrintable(app.log()));
    QCOMPARE(service.handshakes().first().header("Authorization"), QByteArray("Bearer " + kToken));
    QVERIFY2(app.waitForLog(kNoStoreLine), qPrintable(app.log()));
    app.stop();
    QCOMPARE(app.log().count(kNoStoreLine), 1);
    QVERIFY2(!app.log().contains(QString::fromLatin1(kToken)), "the token reached the log");
    // The owner is not unpaired: the older preference stays as it was, and nothing else is written.
    QCOMPARE(Preferences(app.preferencesFile()).string(kPrefTokens, QString()), stored);
}

QTEST_GUILESS_MAIN(TestAppSecretService)
#include "test_app_secret_service.moc"
