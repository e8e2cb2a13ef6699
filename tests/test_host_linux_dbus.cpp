// The host's Linux stand-ins that speak D-Bus, against a private bus daemon with fake media
// players (MPRIS) and a fake file manager: media keys, revealing, and the browser titles that the
// audio state reads, end to end through the channel.

#include "engine/host_context.h"
#include "engine/method_channel.h"
#include "host/platform/host_platform_linux.h"
#include "host/workspace_channel.h"
#include "tests/support/fake_process_runner.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using tavik::AudioApp;
using tavik::HostPlatformLinux;
using tavik::testing::FakeProcessRunner;
using tavik::testing::ScriptedAnswer;

namespace {

// Decodes the literal as UTF-8, so accented text such as "Canción" or "película.mkv" reaches the
// bus and the comparisons with its characters intact.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

// Holds the state behind one fake player. The adaptor reads status and title at the moment a bus
// client asks, and appends the name of each command it gets to received, where the tests look for
// it.
class FakePlayer : public QObject {
    Q_OBJECT
public:
    QString status;
    QString title;
    QStringList received;
};

// Puts the player on the bus under the interface name in the class info. Registering the parent
// object exports its adaptors too, so addPlayer never registers this class itself. The QObject
// parent owns the adaptor and deletes it along with the player.
class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
public:
    explicit PlayerAdaptor(FakePlayer *player)
        : QDBusAbstractAdaptor(player)
        , m_player(player)
    {
    }
    QString playbackStatus() const { return m_player->status; }
    // Builds the map afresh on each read. The title entry is there even when the title is empty,
    // so a player without a title still sends the key.
    QVariantMap metadata() const
    {
        return {{QStringLiteral("mpris:trackid"), QStringLiteral("/org/mpris/MediaPlayer2/Track/1")},
                {QStringLiteral("xesam:title"), m_player->title}};
    }
public Q_SLOTS:
    // The slot name is the D-Bus method name, and the same word is recorded, so a test can compare
    // received directly with the command it expects.
    void PlayPause() { m_player->received.append(QStringLiteral("PlayPause")); }
    void Next() { m_player->received.append(QStringLiteral("Next")); }
    void Previous() { m_player->received.append(QStringLiteral("Previous")); }

private:
    FakePlayer *m_player;
};

class FakeFileManager : public QObject {
    Q_OBJECT
public:
    QList<QStringList> shown;
};

class FileManagerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManagerAdaptor(FakeFileManager *manager)
        : QDBusAbstractAdaptor(manager)
        , m_manager(manager)
    {
    }
public Q_SLOTS:
    // Each call adds one entry with its whole URI list, so two calls for one file each differ from
    // one call for two files. The second argument is ignored.
    void ShowItems(const QStringList &uris, const QString &) { m_manager->shown.append(uris); }

private:
    FakeFileManager *m_manager;
};

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Has to stay a slot that takes a QUrl and is called open, because init registers it with
    // QDesktopServices by that name, as a string.
    void open(const QUrl &url) { opened.append(url); }
};

// Runs one bus daemon for the whole class, but builds a new platform, new players and new
// connections for each test. Everything lives in one process, so the helpers wait by running the
// event loop, which lets the fakes answer the calls meanwhile.
class TestHostLinuxDbus : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QProcess daemon;
    QString address;
    // Keeps counting across tests and is never reset. connectToBus hands back the existing
    // connection when a name is already taken, so a reused name would merge two services into one.
    int connections = 0;
    QStringList connectionNames;
    std::unique_ptr<FakeProcessRunner> runner;
    std::unique_ptr<HostPlatformLinux> platform;
    // Owned by the fixture through raw pointers, and deleted in cleanup once their objects are off
    // the bus.
    QList<FakePlayer *> players;
    QStringList playerConnections;
    UrlRecorder recorder;

    // One bus connection per service, as separate programs would have.
    QDBusConnection newConnection()
    {
        const QString name = QStringLiteral("tavik-test-%1").arg(++connections);
        // Noted before connecting, so cleanup also drops the name of a connection that failed.
        connectionNames.append(name);
        return QDBusConnection::connectToBus(address, name);
    }

    // Publishes a player whose status and title are set before its name appears on the bus, so a
    // client that finds the name never sees a half-filled player.
    FakePlayer *addPlayer(const char *busName, const char *status, const char *title)
    {
        auto *player = new FakePlayer;
        player->status = s(status);
        player->title = s(title);
        new PlayerAdaptor(player);
        QDBusConnection bus = newConnection();
        // The object goes first and the name second, since clients look players up by name. This
        // helper returns a value, so it can't use QVERIFY, which returns nothing; qFatal stops the
        // run instead.
        if (!bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), player)
            || !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + s(busName)))
            qFatal("cannot publish the fake player");
        players.append(player);
        playerConnections.append(bus.name());
        return player;
    }

    // Turns the callback into a return value. An empty result means no answer within five seconds,
    // while false means the platform answered that it posted nothing, so the tests can tell
    // silence from refusal.
    std::optional<bool> mediaKey(int key)
    {
        std::optional<bool> posted;
        platform->postMediaKey(key, this, [&posted](bool ok) { posted = ok; });
        if (!QTest::qWaitFor([&posted]() { return posted.has_value(); }, 5000))
            return std::nullopt;
        return posted;
    }

    // The outer optional says whether the callback ran in time, the inner one whether it brought a
    // title. An answer without a title is thus a set outer value holding an empty inner one.
    std::optional<std::optional<QString>> title(const AudioApp &app)
    {
        std::optional<std::optional<QString>> result;
        platform->windowTitle(1, app, this, [&result](const std::optional<QString> &t) { result = t; });
        if (!QTest::qWaitFor([&result]() { return result.has_value(); }, 5000))
            return std::nullopt;
        return result;
    }

private Q_SLOTS:
    // A skip here skips every test in the class, so machines without the daemon don't report
    // failures.
    void initTestCase()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The daemon makes its socket in the temporary folder under a name of its own choosing, so
        // the address must be read back from it. No service directories are listed, so the bus
        // can't start a real file manager or player on demand. The policy lets the fakes own
        // whatever names they need.
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" + dir.path().toUtf8() + "</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        // Without forking, the daemon stays the direct child of this QProcess, so state and
        // terminate act on the right process. The address goes to descriptor 1, standard output,
        // which is read below.
        daemon.start(program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        QVERIFY(daemon.waitForStarted(5000));
        // Waits for a complete line, since reading sooner could return a cut address.
        QTRY_VERIFY_WITH_TIMEOUT(daemon.canReadLine(), 5000);
        address = QString::fromUtf8(daemon.readLine().trimmed());
        QVERIFY(!address.isEmpty());
    }

    void cleanupTestCase()
    {
        // After a skip the daemon was never started, and there is nothing to stop.
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(5000);
        }
    }

    void init()
    {
        runner = std::make_unique<FakeProcessRunner>();
        // The platform works through this same runner, which is how a handler set later in a test
        // still reaches it.
        platform = std::make_unique<HostPlatformLinux>(*runner, newConnection());
        // The last recorded name is the platform's connection, opened on the line above.
        QVERIFY(QDBusConnection(connectionNames.constLast()).isConnected());
        recorder.opened.clear();
        // Sends file URLs to the recorder, so a test never opens a folder on the real desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    }

    void cleanup()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Take the players off their buses before they go, and let them go before the buses do:
        // a registered object destroyed after its connection closed races the bus thread.
        for (const QString &name : std::as_const(playerConnections))
            QDBusConnection(name).unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
        playerConnections.clear();
        qDeleteAll(players);
        players.clear();
        // The platform goes before the runner it uses, and before its bus connection is closed
        // below.
        platform.reset();
        runner.reset();
        for (const QString &name : std::as_const(connectionNames))
            QDBusConnection::disconnectFromBus(name);
        connectionNames.clear();
    }

    void mediaKeysDriveOnePlayer_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("command");
        QTest::newRow("play/pause") << 16 << s("PlayPause");
        QTest::newRow("next") << 17 << s("Next");
        QTest::newRow("previous") << 18 << s("Previous");
    }
    // Three players with different states are present at once, and only the playing one may
    // receive the command. It is neither the first nor the last to be added, so picking by order
    // of arrival would fail.
    void mediaKeysDriveOnePlayer()
    {
        QFETCH(int, key);
        QFETCH(QString, command);
        FakePlayer *paused = addPlayer("spotify", "Paused", "Canción");
        FakePlayer *playing = addPlayer("vlc", "Playing", "película.mkv");
        FakePlayer *stopped = addPlayer("rhythmbox", "Stopped", "");
        QCOMPARE(mediaKey(key), std::optional<bool>(true));
        QCOMPARE(playing->received, QStringList{command});
        QVERIFY(paused->received.isEmpty());
        QVERIFY(stopped->received.isEmpty());
    }

    // With nobody playing, the paused player must win although the stopped one was added first and
    // its name sorts first.
    void mediaKeyPrefersAPausedPlayer()
    {
        FakePlayer *stopped = addPlayer("audacious", "Stopped", "");
        FakePlayer *paused = addPlayer("spotify", "Paused", "");
        QCOMPARE(mediaKey(16), std::optional<bool>(true));
        QCOMPARE(paused->received, QStringList{s("PlayPause")});
        QVERIFY(stopped->received.isEmpty());
    }

    void mediaKeyWithoutPlayers()
    {
        QCOMPARE(mediaKey(16), std::optional<bool>(false));
        FakePlayer *player = addPlayer("spotify", "Playing", "");
        // A player is now present and playing, so the refusal can only come from the key, which is
        // none of the three that map to a command.
        QCOMPARE(mediaKey(20), std::optional<bool>(false));
        QVERIFY(player->received.isEmpty());
    }

    void revealAsksTheFileManager()
    {
        FakeFileManager manager;
        new FileManagerAdaptor(&manager);
        QDBusConnection bus = newConnection();
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        // The space and the ñ check the encoding: the file name must arrive as nota%20%C3%B1.txt.
        // Nothing needs to exist at this path.
        const QString path = dir.filePath(QStringLiteral("Mis documentos/nota ñ.txt"));
        platform->reveal(path);
        QTRY_COMPARE(manager.shown.size(), 1);
        QCOMPARE(manager.shown.constFirst(), QStringList{QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())});
        // The manager lives on this function's stack, so it leaves the bus before it is destroyed.
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }

    // No connection owns the file manager's name in this test, so the request has to fall back to
    // opening a URL, and that URL names the folder rather than the file.
    void revealWithoutAFileManagerOpensTheParentFolder()
    {
        const QString path = dir.filePath(QStringLiteral("Mis documentos/nota.txt"));
        platform->reveal(path);
        QTRY_COMPARE(recorder.opened, (QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("Mis documentos")))}));
    }

    void browserTitles_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");  // empty: no title

        QTest::newRow("firefox") << s("firefox-esr") << s("Mix – YouTube Music");
        QTest::newRow("sandboxed firefox") << s("org.mozilla.firefox") << s("Mix – YouTube Music");
        QTest::newRow("chromium, the playing one") << s("chromium") << s("Clase de yoga");
        QTest::newRow("chrome publishes as chromium") << s("google-chrome") << s("Clase de yoga");
        QTest::newRow("not a browser") << s("spotify") << QString();
        QTest::newRow("browser without a player") << s("epiphany") << QString();
    }
    void browserTitles()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        addPlayer("firefox.instance_1_87", "Playing", "Mix – YouTube Music");
        addPlayer("chromium.instance4021", "Paused", "Otra pestaña");
        // Added after the paused tab of the same browser, so taking the first match would give
        // "Otra pestaña" instead of the title expected.
        addPlayer("chromium.instance4022", "Playing", "Clase de yoga");
        addPlayer("spotify", "Playing", "Canción");
        const auto result = title(AudioApp{id, s("x")});
        QVERIFY(result.has_value());
        // A missing title becomes an empty string here, which compares equal to the null QString
        // in the data rows.
        QCOMPARE(result->value_or(QString()), expected);
    }

    void audioStateEndToEnd()
    {
        // pactl says Firefox plays; its player says what: the channel answers music.
        runner->setHandler([](const tavik::ProcessRequest &request) {
            // The last argument tells which list is asked for. Only sink-inputs has an entry, and
            // other requests get an empty list.
            if (request.arguments.constLast() == QLatin1String("sink-inputs"))
                return ScriptedAnswer::output(
                    "[{\"index\":3,\"corked\":false,\"properties\":{\"application.process.id\":\"3090\","
                    "\"application.name\":\"Firefox\",\"application.process.binary\":\"firefox-esr\"}}]");
            return ScriptedAnswer::output("[]");
        });
        addPlayer("firefox.instance_1_87", "Playing", "Bandcamp – Disco nuevo");
        engine::ChannelRegistry registry;
        tavik::WorkspaceChannel channel(*platform);
        channel.registerOn(&registry);
        std::optional<engine::MethodReply> reply;
        registry.send(engine::kWorkspaceChannel, QStringLiteral("audioEstado"), {},
                      [&reply](const engine::MethodReply &r) { reply = r; });
        QTRY_VERIFY(reply.has_value());
        // The whole map is compared, so an extra key fails as well. The app is the stream's
        // application name, "Firefox", not its binary, "firefox-esr".
        const QVariantMap expected{{s("sonando"), true}, {s("reunion"), false}, {s("clase"), s("musica")}, {s("app"), s("Firefox")}};
        QCOMPARE(reply->value.toMap(), expected);
    }
};

QTEST_MAIN(TestHostLinuxDbus)
#include "test_host_linux_dbus.moc"
