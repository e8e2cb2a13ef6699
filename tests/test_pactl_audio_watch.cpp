// The audio state on Linux without a process per question: one `pactl subscribe` listener, the
// streams read again only after it tells of a change (a burst costs one reading), questions in
// between answered from the last reading, no two readings at once, and waits that double when
// there is no sound server. Against the fake runner (exact counts, a manual clock) and against a
// stand-in `pactl` first on PATH through the real runner (locale, line reading, a listener that
// ends).

#include "host/platform/pactl_audio.h"
#include "host/platform/pactl_audio_watch.h"
#include "platform/process_runner.h"
#include "tests/support/fake_process_runner.h"
#include "tests/support/test_env.h"
#include "utils/clock.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using tavik::AudioSnapshot;
using tavik::ManualClock;
using tavik::PactlAudioWatch;
using tavik::ProcessOutcome;
using tavik::ProcessRequest;
using tavik::testing::FakeProcessRunner;
using tavik::testing::ScriptedAnswer;
using tavik::testing::TestEnv;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kSpotify =
    "[{\"index\":5,\"corked\":false,\"properties\":{\"application.process.id\":\"31\","
    "\"application.name\":\"Spotify\",\"application.process.binary\":\"spotify\"}}]";
const QByteArray kSpotifyPaused =
    "[{\"index\":5,\"corked\":true,\"properties\":{\"application.process.id\":\"31\","
    "\"application.name\":\"Spotify\",\"application.process.binary\":\"spotify\"}}]";
const QByteArray kMeeting =
    "[{\"index\":7,\"corked\":false,\"properties\":{\"application.process.id\":\"44\","
    "\"application.name\":\"Zoom\",\"application.process.binary\":\"zoom\"}}]";

bool writeFile(const QString &path, const QByteArray &content, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    if (!file.open(mode))
        return false;
    return file.write(content) == content.size();
}

// A clock installed for one test.
class InstalledClock {
public:
    InstalledClock() { tavik::Clock::setCurrent(&clock); }
    ~InstalledClock() { tavik::Clock::setCurrent(nullptr); }
    ManualClock clock{QDateTime(QDate(2025, 3, 4), QTime(10, 0))};
};

// A runner whose list runs outlive their time limit: each is answered "timed out" at once and
// its end is handed to the test to trigger later. Its listener runs for ever, silent.
class WatchingRunner : public tavik::ProcessRunner {
public:
    int started = 0;
    int listeners = 0;
    std::vector<std::function<void()>> ends;
    void run(const ProcessRequest &, QObject *context, tavik::ProcessCallback done) override
    {
        ++started;
        QPointer<QObject> guard(context);
        QMetaObject::invokeMethod(
            &m_anchor,
            [guard, done]() {
                ProcessOutcome outcome;
                outcome.kind = ProcessOutcome::Kind::TimedOut;
                if (guard)
                    done(outcome);
            },
            Qt::QueuedConnection);
    }
    void runWatched(const ProcessRequest &request, QObject *context, tavik::ProcessCallback done,
                    std::function<void()> ended) override
    {
        run(request, context, std::move(done));
        ends.push_back(std::move(ended));
    }
    void listen(const ProcessRequest &, QObject *, tavik::LineCallback, tavik::ProcessCallback) override
    {
        ++listeners;
    }

private:
    QObject m_anchor;
};

}  // namespace

class TestPactlAudioWatch : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeProcessRunner> runner;
    QByteArray sinkInputs = kSpotify;
    QByteArray sourceOutputs = "[]";

    std::optional<std::optional<AudioSnapshot>> ask(PactlAudioWatch &watch)
    {
        std::optional<std::optional<AudioSnapshot>> result;
        watch.read(this, [&result](const std::optional<AudioSnapshot> &s) { result = s; });
        if (!QTest::qWaitFor([&result]() { return result.has_value(); }, 5000))
            return std::nullopt;
        return result;
    }
    int listRuns() const { return int(runner->requests().size()); }

private Q_SLOTS:
    void init()
    {
        runner = std::make_unique<FakeProcessRunner>();
        sinkInputs = kSpotify;
        sourceOutputs = "[]";
        runner->setHandler([this](const ProcessRequest &request) {
            return ScriptedAnswer::output(request.arguments.constLast() == QLatin1String("sink-inputs") ? sinkInputs
                                                                                                         : sourceOutputs);
        });
    }
    void cleanup() { runner.reset(); }

    void changesStreams_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("changes");
        QTest::newRow("a stream starts") << QByteArray("Event 'new' on sink-input #12") << true;
        QTest::newRow("a stream pauses") << QByteArray("Event 'change' on sink-input #12") << true;
        QTest::newRow("a stream ends") << QByteArray("Event 'remove' on sink-input #12") << true;
        QTest::newRow("a recording starts") << QByteArray("Event 'new' on source-output #3") << true;
        QTest::newRow("a recording ends") << QByteArray("Event 'remove' on source-output #3") << true;
        QTest::newRow("the output device") << QByteArray("Event 'change' on sink #0") << false;
        QTest::newRow("the input device") << QByteArray("Event 'change' on source #1") << false;
        QTest::newRow("a client") << QByteArray("Event 'new' on client #40") << false;
        QTest::newRow("a card") << QByteArray("Event 'change' on card #2") << false;
        QTest::newRow("the server") << QByteArray("Event 'change' on server") << false;
        // Why the listener runs under the C locale: translated lines are not understood.
        QTest::newRow("translated") << QByteArray("Evento «change» en sink-input #12") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("a stream named like an event") << QByteArray("sink-input #12") << false;
    }
    void changesStreams()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, changes);
        QCOMPARE(PactlAudioWatch::changesStreams(line), changes);
    }

    // One listener, one reading; then every question is answered from it until a change comes;
    // a burst of changes costs one reading, lines about other things none.
    void readsAgainOnlyAfterAChange()
    {
        PactlAudioWatch watch(*runner);
        auto first = ask(watch);
        QVERIFY(first && *first);
        QCOMPARE((*first)->salida, QList<qint64>{31});
        QCOMPARE(runner->listenRequests(), QList<ProcessRequest>{PactlAudioWatch::subscribeRequest()});
        QCOMPARE(PactlAudioWatch::subscribeRequest(),
                 (ProcessRequest{u"pactl"_s, {u"subscribe"_s}, 0, {u"LC_ALL=C"_s}}));
        QCOMPARE(listRuns(), 2);

        // The robot's poll: no process per question.
        for (int poll = 0; poll < 10; ++poll) {
            const auto again = ask(watch);
            QVERIFY(again && *again);
            QCOMPARE((*again)->salida, QList<qint64>{31});
        }
        QCOMPARE(listRuns(), 2);

        // Lines about devices, clients and the server change nothing.
        runner->printLines(0, {"Event 'change' on sink #0", "Event 'new' on client #40", "Event 'change' on server"});
        QTest::qWait(20);
        QVERIFY(ask(watch).has_value());
        QCOMPARE(listRuns(), 2);

        // The player pauses: a burst of changes, then the next questions.
        sinkInputs = kSpotifyPaused;
        runner->printLines(0, {"Event 'change' on sink-input #5", "Event 'change' on sink #0",
                               "Event 'change' on sink-input #5", "Event 'new' on source-output #9",
                               "Event 'remove' on source-output #9", "Event 'change' on sink-input #5"});
        QTest::qWait(20);
        for (int poll = 0; poll < 5; ++poll) {
            const auto paused = ask(watch);
            QVERIFY(paused && *paused);
            QVERIFY((*paused)->salida.isEmpty());
        }
        QCOMPARE(listRuns(), 4);
        QCOMPARE(runner->listenerCount(), 1);
    }

    // The same answers as reading at every question: the snapshot is audioDePactl's for the
    // outputs at the time of the last change.
    void answersAsTheListsRead_data()
    {
        QTest::addColumn<QByteArray>("outputs");
        QTest::addColumn<QByteArray>("inputs");
        QTest::newRow("music") << kSpotify << QByteArray("[]");
        QTest::newRow("paused") << kSpotifyPaused << QByteArray("[]");
        QTest::newRow("meeting") << kMeeting << kMeeting;
        QTest::newRow("silence") << QByteArray("[]") << QByteArray("[]");
        QTest::newRow("decimal comma")
            << QByteArray("[{\"corked\":false,\"balance\":0,00,\"properties\":{\"application.process.id\":\"8\"}}]")
            << QByteArray("[]");
    }
    void answersAsTheListsRead()
    {
        QFETCH(QByteArray, outputs);
        QFETCH(QByteArray, inputs);
        PactlAudioWatch watch(*runner);
        QVERIFY(ask(watch).has_value());
        sinkInputs = outputs;
        sourceOutputs = inputs;
        runner->printLines(0, {"Event 'change' on sink-input #5"});
        QTest::qWait(20);
        const auto expected = tavik::audioDePactl(outputs, inputs);
        QVERIFY(expected);
        for (int poll = 0; poll < 2; ++poll) {
            const auto got = ask(watch);
            QVERIFY(got && *got);
            QCOMPARE((*got)->salida, expected->salida);
            QCOMPARE((*got)->entrada, expected->entrada);
            QCOMPARE((*got)->apps, expected->apps);
            QCOMPARE((*got)->dispositivoSalida, expected->dispositivoSalida);
            QCOMPARE((*got)->dispositivoEntrada, expected->dispositivoEntrada);
        }
        QCOMPARE(listRuns(), 4);
    }

    // Questions while a reading runs wait for it: one pair for all of them. A change that
    // comes during the reading makes the next question read again.
    void oneReadingAtATime()
    {
        PactlAudioWatch watch(*runner);
        int answered = 0;
        for (int poll = 0; poll < 5; ++poll)
            watch.read(this, [&answered](const std::optional<AudioSnapshot> &s) { answered += s.has_value(); });
        QTRY_COMPARE(answered, 5);
        QCOMPARE(listRuns(), 2);

        runner->printLines(0, {"Event 'change' on sink-input #5"});
        QTest::qWait(20);
        // The change is printed while the next pair runs: it arrives before their answers.
        runner->setHandler([this](const ProcessRequest &request) {
            if (request.arguments.constLast() == QLatin1String("sink-inputs"))
                runner->printLines(0, {"Event 'remove' on sink-input #5"});
            return ScriptedAnswer::output(request.arguments.constLast() == QLatin1String("sink-inputs") ? kSpotify : "[]");
        });
        QVERIFY(ask(watch).has_value());
        QCOMPARE(listRuns(), 4);
        // That reading is not kept: the next question reads again, and that one is kept.
        runner->setHandler([](const ProcessRequest &request) {
            return ScriptedAnswer::output(request.arguments.constLast() == QLatin1String("sink-inputs") ? kSpotify : "[]");
        });
        QVERIFY(ask(watch).has_value());
        QCOMPARE(listRuns(), 6);
        QVERIFY(ask(watch).has_value());
        QCOMPARE(listRuns(), 6);
    }

    // A wedged server: a pair that timed out but has not ended starts no other; once both
    // have ended, the next question reads again.
    void wedgedServerDoesNotPileUp()
    {
        WatchingRunner watching;
        PactlAudioWatch watch(watching);
        std::optional<std::optional<AudioSnapshot>> answer;
        const auto askWatching = [&]() {
            answer.reset();
            watch.read(this, [&answer](const std::optional<AudioSnapshot> &s) { answer = s; });
            return QTest::qWaitFor([&answer]() { return answer.has_value(); }, 5000);
        };
        QVERIFY(askWatching());
        QVERIFY(!answer->has_value());  // timed out
        QCOMPARE(watching.started, 2);
        QCOMPARE(watching.listeners, 1);
        QVERIFY(askWatching());
        QVERIFY(!answer->has_value());
        QCOMPARE(watching.started, 2);
        QCOMPARE(watching.ends.size(), size_t(2));
        watching.ends[0]();
        QVERIFY(askWatching());
        QCOMPARE(watching.started, 2);  // one of the pair still runs
        watching.ends[1]();
        QVERIFY(askWatching());
        QCOMPARE(watching.started, 4);
        QCOMPARE(watching.listeners, 1);
    }

    // No sound server (no pactl, or a listener that ends at once): nothing is known to play,
    // no process at the questions in between, and tries again after waits that double up to
    // five minutes.
    void backsOffWithoutASoundServer_data()
    {
        QTest::addColumn<bool>("cannotStart");
        QTest::newRow("pactl missing") << true;
        QTest::newRow("no server") << false;
    }
    void backsOffWithoutASoundServer()
    {
        QFETCH(bool, cannotStart);
        InstalledClock time;
        runner->setListenerAnswer(cannotStart ? ScriptedAnswer::cannotStart()
                                              : ScriptedAnswer::exit(1, "Connection failure: Connection refused"));
        runner->setHandler([cannotStart](const ProcessRequest &) {
            return cannotStart ? ScriptedAnswer::cannotStart() : ScriptedAnswer::exit(1, "Connection failure");
        });
        PactlAudioWatch watch(*runner);
        const auto answered = ask(watch);
        QVERIFY(answered && !answered->has_value());
        QTRY_VERIFY(!watch.listening());
        QCOMPARE(runner->listenerCount(), 1);

        // The robot asks every 2 s for 20 minutes.
        QList<qint64> startedAt{0};
        for (qint64 s = 2; s <= 1200; s += 2) {
            time.clock.advanceSecs(2);
            const int before = runner->listenerCount();
            const auto poll = ask(watch);
            QVERIFY(poll && !poll->has_value());
            if (runner->listenerCount() > before) {
                startedAt.append(s);
                QTRY_VERIFY(!watch.listening());
            }
        }
        const QList<qint64> expected{0, 2, 6, 14, 30, 62, 126, 254, 510, 810, 1110};
        QCOMPARE(startedAt, expected);
        QCOMPARE(watch.retryWait(), 300000ms);
        // A reading only at the very first start: a try again is one process, the listener,
        // and the streams are never read while it does not stay up.
        QCOMPARE(listRuns(), 2);
    }

    // While held (the window's first frame is not out yet) no process starts: every question
    // reads that nothing is known to play. Released, the next question starts the listener.
    void heldStartsNothing()
    {
        PactlAudioWatch watch(*runner);
        watch.setHeld(true);
        for (int i = 0; i < 3; ++i) {
            const auto answered = ask(watch);
            QVERIFY(answered && !answered->has_value());
        }
        QCOMPARE(runner->listenerCount(), 0);
        QCOMPARE(listRuns(), 0);

        watch.setHeld(false);
        const auto answered = ask(watch);
        QVERIFY(answered && answered->has_value());
        QCOMPARE(runner->listenerCount(), 1);
        QVERIFY(watch.listening());
    }

    // A listener that ran for a while and then ended (the server restarted) is tried again
    // after the first wait, not after the longest.
    void aSteadyListenerStartsTheWaitsAfresh()
    {
        InstalledClock time;
        runner->setListenerAnswer(ScriptedAnswer::exit(1));
        PactlAudioWatch watch(*runner);
        for (int i = 0; i < 4; ++i) {
            QVERIFY(ask(watch).has_value());
            QTRY_VERIFY(!watch.listening());
            time.clock.advanceSecs(600);
        }
        QCOMPARE(watch.retryWait(), 16000ms);
        runner->setListenerAnswer(std::nullopt);
        QVERIFY(ask(watch).has_value());
        QVERIFY(watch.listening());
        time.clock.advanceSecs(61);
        runner->endListener(runner->listenerCount() - 1, ScriptedAnswer::exit(0));
        QTRY_VERIFY(!watch.listening());
        QCOMPARE(watch.retryWait(), 2000ms);
        const auto lost = ask(watch);
        QVERIFY(lost && !lost->has_value());  // nothing is known while the server is away
        time.clock.advanceSecs(2);
        const int reads = listRuns();
        // The question that tries again reads nothing; the next one finds the listener up.
        const auto retried = ask(watch);
        QVERIFY(retried && !retried->has_value());
        QVERIFY(watch.listening());
        QCOMPARE(listRuns(), reads);
        const auto back = ask(watch);
        QVERIFY(back && back->has_value());
        QCOMPARE(listRuns(), reads + 2);
    }

    // The real runner with a stand-in pactl first on PATH: the listener and the lists run under
    // the C locale with the rest of the environment kept, lines are read as they are printed, a
    // burst costs one reading, and a listener that ends is tried again only after the wait.
    void standInPactl()
    {
        TestEnv env;
        InstalledClock time;
        const QString dir = env.root();
        const QString bin = dir + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(bin));
        const QString script = bin + QStringLiteral("/pactl");
        QVERIFY(writeFile(script,
                          "#!/bin/sh\n"
                          "echo \"$LC_ALL $TAVIK_KEPT $*\" >> \"$STAND_IN/log\"\n"
                          "if [ -e \"$STAND_IN/no-server\" ]; then echo 'Connection failure: Connection refused' >&2; exit 1; fi\n"
                          "if [ \"$1\" = subscribe ]; then\n"
                          "  echo $$ > \"$STAND_IN/subscribe.pid\"\n"
                          "  exec tail -n +1 -f \"$STAND_IN/events\"\n"
                          "fi\n"
                          "cat \"$STAND_IN/$4.json\"\n"));
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(writeFile(dir + QStringLiteral("/events"), ""));
        QVERIFY(writeFile(dir + QStringLiteral("/sink-inputs.json"), kSpotify));
        QVERIFY(writeFile(dir + QStringLiteral("/source-outputs.json"), "[]"));
        env.setVariable("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
        env.setVariable("STAND_IN", dir.toUtf8());
        env.setVariable("LC_ALL", QByteArray("es_ES.UTF-8"));
        env.setVariable("TAVIK_KEPT", QByteArray("kept"));
        const auto log = [&dir]() {
            QFile f(dir + QStringLiteral("/log"));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                               : QStringList();
        };

        tavik::QtProcessRunner real;
        auto watch = std::make_unique<PactlAudioWatch>(real);
        const auto read = [&]() {
            std::optional<std::optional<AudioSnapshot>> result;
            watch->read(this, [&result](const std::optional<AudioSnapshot> &s) { result = s; });
            (void)QTest::qWaitFor([&result]() { return result.has_value(); }, 5000);  // the caller checks
            return result;
        };
        const auto first = read();
        QVERIFY(first && *first);
        QCOMPARE((*first)->salida, QList<qint64>{31});
        QTRY_VERIFY(QFile::exists(dir + QStringLiteral("/subscribe.pid")));
        // The listener and the two reads run side by side: their lines come in any order.
        QStringList started = log();
        started.sort();
        QCOMPARE(started, (QStringList{u"C kept -f json list sink-inputs"_s, u"C kept -f json list source-outputs"_s,
                                       u"C kept subscribe"_s}));
        for (int poll = 0; poll < 5; ++poll)
            QVERIFY(read().value().has_value());
        QCOMPARE(log().size(), 3);

        // The player pauses: three lines in one write; the questions see it after one reading.
        QVERIFY(writeFile(dir + QStringLiteral("/sink-inputs.json"), kSpotifyPaused));
        QVERIFY(writeFile(dir + QStringLiteral("/events"),
                          "Event 'change' on sink-input #5\nEvent 'change' on sink #0\nEvent 'change' on sink-input #5\n",
                          QIODevice::Append));
        QTRY_VERIFY_WITH_TIMEOUT(read().value().value_or(AudioSnapshot{}).salida.isEmpty(), 5000);
        QCOMPARE(log().size(), 5);
        QVERIFY(read().value().has_value());
        QCOMPARE(log().size(), 5);

        // The sound server goes away: the listener ends; nothing is known; no new listener
        // before the first wait is over, and then one that fails.
        QVERIFY(writeFile(dir + QStringLiteral("/no-server"), ""));
        QFile pidFile(dir + QStringLiteral("/subscribe.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const qint64 pid = pidFile.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        QTRY_VERIFY(!read().value().has_value());
        QCOMPARE(log().size(), 5);
        QVERIFY(!watch->listening());
        time.clock.advanceSecs(2);
        QVERIFY(!read().value().has_value());
        QTRY_VERIFY(!watch->listening());
        QTRY_COMPARE(log().size(), 6);  // the listener alone
        QCOMPARE(log().filter(u"subscribe"_s).size(), 2);
        // The next try comes 4 s later.
        time.clock.advanceSecs(3);
        QVERIFY(!read().value().has_value());
        QTest::qWait(50);
        QCOMPARE(log().size(), 6);
        watch.reset();
    }
};

QTEST_GUILESS_MAIN(TestPactlAudioWatch)
#include "test_pactl_audio_watch.moc"
