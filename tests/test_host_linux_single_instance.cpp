// One running instance per user: a later launch reaches the running one over a private local
// socket, also when the instance is still starting or an earlier one left its socket or lock
// behind.

#include "host/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using tavik::SingleInstance;

// Plays several launches inside one process: each SingleInstance on the same folder stands for one
// launch, and the event loop run by the QTRY macros serves both ends of the socket.
class TestHostLinuxSingleInstance : public QObject {
    Q_OBJECT

private:
    // Replaced before each test, which deletes the previous folder, so no socket or lock carries
    // over.
    std::unique_ptr<QTemporaryDir> own;
    QString dir;

    static QByteArray echo(const QByteArray &message) { return "got " + message; }

private Q_SLOTS:
    void init()
    {
        own = std::make_unique<QTemporaryDir>();
        QVERIFY(own->isValid());
        dir = own->path();
    }

    void laterLaunchReachesTheInstance_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("show") << QByteArray("show") << QByteArray("got show");
        QTest::newRow("test message") << QByteArray("report") << QByteArray("got report");
    }
    void laterLaunchReachesTheInstance()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, answer);
        SingleInstance first(dir);
        QList<QByteArray> received;
        first.setHandler([&received](const QByteArray &m) {
            received.append(m);
            return echo(m);
        });
        QCOMPARE(first.start("show"), SingleInstance::Role::Primary);

        SingleInstance second(dir);
        // The spies are attached before start so that no signal can slip by.
        QSignalSpy answered(&second, &SingleInstance::answered);
        QSignalSpy failed(&second, &SingleInstance::failed);
        QCOMPARE(second.start(message), SingleInstance::Role::Secondary);
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.constFirst().constFirst().toByteArray(), answer);
        QCOMPARE(failed.size(), 0);
        // Only the second launch's message arrives. The "show" that the first passed to its own
        // start never reaches its handler.
        QCOMPARE(received, QList<QByteArray>{message});
    }

    void longAnswersArriveWhole()
    {
        SingleInstance first(dir);
        // The text comes to 276 bytes and is compared whole, so a cut or partial read fails.
        const QByteArray report = "visible=1 minimized=0 geometry=77,48,1126,704 available=0,0,1280,800 tray=1 "
            + QByteArray(200, 'x');
        first.setHandler([&report](const QByteArray &) { return report; });
        QCOMPARE(first.start("show"), SingleInstance::Role::Primary);
        SingleInstance second(dir);
        QSignalSpy answered(&second, &SingleInstance::answered);
        // False means this launch may not become the instance itself, only talk to one.
        second.start("report", false);
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered.constFirst().constFirst().toByteArray(), report);
    }

    void aLaunchThatMayNotServeFindsNobody()
    {
        SingleInstance lonely(dir);
        // Set before start and kept short, so that giving up doesn't hold up the test.
        lonely.setTimeouts(300, 300);
        QSignalSpy failed(&lonely, &SingleInstance::failed);
        QCOMPARE(lonely.start("report", false), SingleInstance::Role::Secondary);
        QTRY_COMPARE(failed.size(), 1);
        // It never took the instance's place.
        SingleInstance next(dir);
        // The lonely launch is still alive here, so this also shows that it holds no lock.
        QCOMPARE(next.start("show"), SingleInstance::Role::Primary);
    }

    void theInstanceMayStillBeStarting()
    {
        SingleInstance second(dir);
        QSignalSpy answered(&second, &SingleInstance::answered);
        QSignalSpy failed(&second, &SingleInstance::failed);
        second.start("show", false);
        // The instance comes up while the later launch keeps trying.
        SingleInstance first(dir);
        first.setHandler(&echo);
        std::optional<SingleInstance::Role> role;
        // Fires while the wait below runs the event loop, about 300 ms after the later launch
        // began trying. The role stays empty if the timer never ran, which the comparison then
        // catches.
        QTimer::singleShot(300, &first, [&first, &role]() { role = first.start("show"); });
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(role, std::optional(SingleInstance::Role::Primary));
        QCOMPARE(failed.size(), 0);
        QCOMPARE(answered.constFirst().constFirst().toByteArray(), QByteArray("got show"));
    }

    void leftoversOfAnInstanceThatDied()
    {
        // A socket file that nobody serves and a lock held by a process that has ended.
        QFile stale(QDir(dir).filePath(QStringLiteral("tavik-workspace.socket")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForStarted(5000));
        // Read while the process is still known, because QProcess reports 0 once it has finished.
        // Waiting for the end afterwards leaves an id whose process is gone.
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished(5000));
        QFile lock(QDir(dir).filePath(QStringLiteral("tavik-workspace.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Process id, application name and host name, one per line. With this machine's host name,
        // the lock reads as left by a local process, whose absence can be checked here.
        lock.write(QByteArray::number(pid) + "\nTavik_Workspace\n"
                   + QSysInfo::machineHostName().toUtf8() + '\n');
        lock.close();

        SingleInstance first(dir);
        first.setHandler(&echo);
        QCOMPARE(first.start("show"), SingleInstance::Role::Primary);
        SingleInstance second(dir);
        QSignalSpy answered(&second, &SingleInstance::answered);
        // Becoming primary isn't enough: this launch proves that a served socket has replaced the
        // dead file.
        QCOMPARE(second.start("show"), SingleInstance::Role::Secondary);
        QTRY_COMPARE(answered.size(), 1);
    }

    void aSilentClientDoesNotHoldTheInstance()
    {
        SingleInstance first(dir);
        first.setHandler(&echo);
        first.setTimeouts(2000, 200);
        QCOMPARE(first.start("show"), SingleInstance::Role::Primary);
        QLocalSocket silent;
        silent.connectToServer(first.socketPath());
        QVERIFY(silent.waitForConnected(2000));
        // The client connects but sends nothing and never hangs up, so the disconnection must come
        // from the instance.
        QTRY_COMPARE(silent.state(), QLocalSocket::UnconnectedState);
        // The instance still answers others.
        SingleInstance second(dir);
        QSignalSpy answered(&second, &SingleInstance::answered);
        second.start("show");
        QTRY_COMPARE(answered.size(), 1);
    }

    void withoutAPrivateFolderNothingLandsInTheWorkingDirectory()
    {
        const QString previous = QDir::currentPath();
        // With an empty folder name, a relative path would land in the working directory. Moving
        // there first makes any such file show up in the listing.
        QVERIFY(QDir::setCurrent(dir));
        SingleInstance first{QString()};
        const SingleInstance::Role role = first.start("show");
        SingleInstance talker{QString()};
        QSignalSpy failed(&talker, &SingleInstance::failed);
        talker.start("report", false);
        // The System filter is needed because sockets are special files that a plain listing
        // leaves out.
        const QStringList left = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
        // Restored before the checks, since a failed check returns at once and would leave later
        // tests in a folder about to be deleted.
        QDir::setCurrent(previous);
        // The app still runs, without serving later launches.
        QCOMPARE(role, SingleInstance::Role::Primary);
        QVERIFY(left.isEmpty());
        QTRY_COMPARE(failed.size(), 1);
    }

    void theSocketIsPrivate()
    {
        SingleInstance first(dir);
        QCOMPARE(first.start("show"), SingleInstance::Role::Primary);
        const QFileInfo socket(first.socketPath());
        QVERIFY(socket.exists());
        // Masks out the owner's bits, so mode 0600 passes and 0660 fails.
        QCOMPARE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not a header.
QTEST_MAIN(TestHostLinuxSingleInstance)
#include "test_host_linux_single_instance.moc"
