// The real process runner with real programs, and the scripted fake that other tests use.

#include "platform/process_runner.h"
#include "tests/support/fake_process_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <memory>
#include <optional>

using tavik::ProcessOutcome;
using tavik::ProcessRequest;
using tavik::QtProcessRunner;
using tavik::testing::FakeProcessRunner;
using tavik::testing::ScriptedAnswer;

// Lets the enum be a column type in the test table, which needs it known to Qt's meta-type system.
Q_DECLARE_METATYPE(ProcessOutcome::Kind)

namespace {

// Collects the answers of one or more runs in the order they arrive. The callback keeps a pointer
// to this object, so it must stay where it is until the last answer has come.
struct Outcomes {
    QList<ProcessOutcome> received;
    tavik::ProcessCallback callback()
    {
        return [this](const ProcessOutcome &o) { received.append(o); };
    }
};

// Finds the runner's processes as direct children of the application object and leaves out those
// that have ended but are not deleted yet.
QList<QProcess *> runningProcesses()
{
    QList<QProcess *> out;
    for (QProcess *p : QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly))
        if (p->state() != QProcess::NotRunning)
            out.append(p);
    return out;
}

}  // namespace

// Answers arrive through the event loop, so the tests start a program and then wait with QTRY_
// macros, which keep the loop turning. The tests of the real runner use small system programs; the
// last two use the fake and start nothing.
class TestProcessRunner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void argumentsReachTheProgramUnchanged();
    void timedOutProcessIsNotKilled();
    void watchedEndComesWhenTheProgramEnds();
    void environmentSettingsOverTheInheritedOnes();
    void goneContextGetsNothing();

    void fakeRecordsAndAnswersInOrder();
    void fakeNeverEnding();
};

void TestProcessRunner::outcomes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ProcessOutcome::Kind>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("true") << QStringLiteral("/bin/true") << QStringList() << ProcessOutcome::Kind::Finished << 0
                          << QByteArray() << QByteArray();
    QTest::newRow("false") << QStringLiteral("/bin/false") << QStringList() << ProcessOutcome::Kind::Finished << 1
                           << QByteArray() << QByteArray();
    // The shell writes a line to each stream and ends with 3. Mixed-up streams or a lost exit code
    // would both show.
    QTest::newRow("exit code and both outputs")
        << QStringLiteral("/bin/sh") << QStringList{QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")}
        << ProcessOutcome::Kind::Finished << 3 << QByteArray("out\n") << QByteArray("err\n");
    // A program that never started has no exit code of its own and reports -1.
    QTest::newRow("missing program by path") << QStringLiteral("/nonexistent/tavik-nothing") << QStringList()
                                             << ProcessOutcome::Kind::FailedToStart << -1 << QByteArray() << QByteArray();
    QTest::newRow("missing program by name") << QStringLiteral("tavik-no-such-program") << QStringList()
                                             << ProcessOutcome::Kind::FailedToStart << -1 << QByteArray() << QByteArray();
    QTest::newRow("empty program") << QString() << QStringList() << ProcessOutcome::Kind::FailedToStart << -1
                                   << QByteArray() << QByteArray();
}

void TestProcessRunner::outcomes()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(ProcessOutcome::Kind, kind);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    QtProcessRunner runner;
    Outcomes outcomes;
    runner.run({program, arguments, 5000}, this, outcomes.callback());
    QCOMPARE(outcomes.received.size(), 0);  // never from inside run()
    // The wait of 10 seconds is longer than the run's limit of 5, so a program that hangs shows up
    // as a wrong kind and not as a missing answer.
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.received.size(), 1, 10000);
    const ProcessOutcome &o = outcomes.received.constFirst();
    QCOMPARE(o.kind, kind);
    QCOMPARE(o.exitCode, exitCode);
    // Success needs both a normal end and exit code 0; "/bin/false" finishes but does not succeed.
    QCOMPARE(o.succeeded(), kind == ProcessOutcome::Kind::Finished && exitCode == 0);
    if (kind == ProcessOutcome::Kind::Finished) {
        QCOMPARE(o.standardOutput, out);
        QCOMPARE(o.standardError, err);
    } else {
        QVERIFY(!o.standardError.isEmpty());  // says why
    }
}

void TestProcessRunner::argumentsReachTheProgramUnchanged()
{
    const QStringList args{QStringLiteral("a b"), QStringLiteral("c\"d"), QStringLiteral("'e'"),
                           QStringLiteral("$HOME"), QStringLiteral("*"), QStringLiteral("; rm -rf x"),
                           QStringLiteral("ñ"), QString()};
    QtProcessRunner runner;
    Outcomes outcomes;
    // printf uses its format again for each further argument, so every argument appears in its own
    // brackets. A shell in between would expand $HOME and * and cut the line at the semicolon; the
    // empty last argument shows as "[]".
    runner.run({QStringLiteral("/usr/bin/printf"), QStringList{QStringLiteral("[%s]")} + args, 5000}, this,
               outcomes.callback());
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.received.size(), 1, 10000);
    QVERIFY(outcomes.received.constFirst().succeeded());
    QCOMPARE(QString::fromUtf8(outcomes.received.constFirst().standardOutput),
             QStringLiteral("[a b][c\"d]['e'][$HOME][*][; rm -rf x][ñ][]"));
}

void TestProcessRunner::timedOutProcessIsNotKilled()
{
    QtProcessRunner runner;
    Outcomes outcomes;
    QElapsedTimer clock;
    clock.start();
    // The program needs 1000 ms and the limit is 100 ms, so the answer has to come from the limit.
    runner.run({QStringLiteral("/bin/sleep"), {QStringLiteral("1")}, 100}, this, outcomes.callback());
    QTRY_COMPARE(outcomes.received.size(), 1);
    QCOMPARE(outcomes.received.constFirst().kind, ProcessOutcome::Kind::TimedOut);
    // Well under the second that the program takes, so the answer did not wait for its end.
    QVERIFY(clock.elapsed() < 900);

    // Still running after the limit...
    const QList<QProcess *> running = runningProcesses();
    QCOMPARE(running.size(), 1);
    // A QPointer turns null when the process object is deleted, which makes the deletion something
    // the test can wait for.
    QPointer<QProcess> sleeper = running.constFirst();
    QCOMPARE(sleeper->program(), QStringLiteral("/bin/sleep"));
    const qint64 pid = sleeper->processId();
    QVERIFY(pid > 0);
    // ...ends on its own, normally, and its process object goes away; no second answer.
    QTRY_VERIFY_WITH_TIMEOUT(sleeper.isNull(), 5000);
    // The process lasted for about its full second, so it was not cut short at the limit.
    QVERIFY(clock.elapsed() >= 900);
    QCOMPARE(outcomes.received.size(), 1);
}

// runWatched: the end of a program that outlived its limit is reported when it really ends;
// one that ends in time reports its end after its answer.
void TestProcessRunner::watchedEndComesWhenTheProgramEnds()
{
    QtProcessRunner runner;
    Outcomes outcomes;
    // One counter serves the three runs below and goes to 1, 2 and 3, so an end reported twice
    // would upset a later check.
    int ends = 0;
    runner.runWatched({QStringLiteral("/bin/sleep"), {QStringLiteral("0.3")}, 50}, this, outcomes.callback(),
                      [&ends]() { ++ends; });
    QTRY_COMPARE(outcomes.received.size(), 1);
    QCOMPARE(outcomes.received.constFirst().kind, ProcessOutcome::Kind::TimedOut);
    // The time limit gives an answer but is not an end: the program sleeps for 300 ms and the
    // limit is 50.
    QCOMPARE(ends, 0);
    QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 5000);
    QCOMPARE(outcomes.received.size(), 1);

    // Emptied so that the size of 1 checked inside the next callback can only be this run's own
    // answer.
    outcomes.received.clear();
    runner.runWatched({QStringLiteral("/bin/true"), {}, 5000}, this, outcomes.callback(), [&]() {
        QCOMPARE(outcomes.received.size(), 1);
        ++ends;
    });
    QTRY_COMPARE(ends, 2);
    // A program that cannot start reports an end too, so a caller that waits for the end is not
    // left waiting.
    runner.runWatched({QStringLiteral("tavik-no-such-program"), {}, 5000}, this, outcomes.callback(), [&ends]() { ++ends; });
    QTRY_COMPARE(ends, 3);
}

// The request's settings go over the inherited environment; the rest is kept.
void TestProcessRunner::environmentSettingsOverTheInheritedOnes()
{
    // The test changes its own environment, which the child inherits. Whether LC_ALL was set at
    // all is kept apart from its value, so it can be unset again afterwards and not left empty.
    const bool hadLocale = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray locale = qgetenv("LC_ALL");
    qputenv("TAVIK_RUNNER_KEPT", "kept");
    qputenv("LC_ALL", "de_DE.UTF-8");
    QtProcessRunner runner;
    Outcomes outcomes;
    runner.run({QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf '%s|%s|%s' \"$LC_ALL\" \"$TAVIK_RUNNER_KEPT\" \"$TAVIK_NEW\"")},
                5000,
                {QStringLiteral("LC_ALL=C"), QStringLiteral("TAVIK_NEW=a=b")}},
               this, outcomes.callback());
    QTRY_COMPARE(outcomes.received.size(), 1);
    // LC_ALL comes from the request and not from the inherited "de_DE.UTF-8", the kept variable
    // passes through, and only the first "=" splits a setting, so TAVIK_NEW is "a=b".
    QCOMPARE(outcomes.received.constFirst().standardOutput, QByteArray("C|kept|a=b"));
    qunsetenv("TAVIK_RUNNER_KEPT");
    if (hadLocale)
        qputenv("LC_ALL", locale);
    else
        qunsetenv("LC_ALL");
}

void TestProcessRunner::goneContextGetsNothing()
{
    QtProcessRunner runner;
    Outcomes gone;
    auto context = std::make_unique<QObject>();
    runner.run({QStringLiteral("/bin/true"), {}, 5000}, context.get(), gone.callback());
    // The context goes before the event loop has turned, so the answer cannot have been delivered
    // yet.
    context.reset();
    Outcomes control;
    // This second run is a clock: it takes 0.2 seconds, and once it has answered the first program
    // has had ample time to answer as well.
    runner.run({QStringLiteral("/bin/sleep"), {QStringLiteral("0.2")}, 5000}, this, control.callback());
    QTRY_COMPARE_WITH_TIMEOUT(control.received.size(), 1, 5000);
    QCOMPARE(gone.received.size(), 0);
}

void TestProcessRunner::fakeRecordsAndAnswersInOrder()
{
    FakeProcessRunner fake;
    // An answer tied to a program name, while the two below go into a queue. In the order of the
    // runs, "mdfind" gets the first output, "open" cannot start, "osascript" gets its own answer
    // and "afplay" the default.
    fake.answerFor(QStringLiteral("osascript"), ScriptedAnswer::exit(1, "execution error: -1743"));
    fake.enqueue(ScriptedAnswer::output("first\n"));
    fake.enqueue(ScriptedAnswer::cannotStart());
    Outcomes outcomes;
    const ProcessRequest a{QStringLiteral("mdfind"), {QStringLiteral("-name"), QStringLiteral("a b")}, 2500};
    fake.run(a, this, outcomes.callback());
    fake.run({QStringLiteral("open"), {QStringLiteral("-a"), QStringLiteral("Spotify")}, 0}, this, outcomes.callback());
    fake.run({QStringLiteral("osascript"), {QStringLiteral("-e"), QStringLiteral("beep")}, 2500}, this,
             outcomes.callback());
    fake.run({QStringLiteral("afplay"), {}, 0}, this, outcomes.callback());
    // Like the real runner, the fake never answers from inside run().
    QCOMPARE(outcomes.received.size(), 0);
    QTRY_COMPARE(outcomes.received.size(), 4);

    QCOMPARE(fake.requests().size(), 4);
    QCOMPARE(fake.requests().constFirst(), a);
    QCOMPARE(fake.requestsFor(QStringLiteral("osascript")).size(), 1);
    QCOMPARE(outcomes.received[0].standardOutput, QByteArray("first\n"));
    QVERIFY(outcomes.received[0].succeeded());
    QCOMPARE(outcomes.received[1].kind, ProcessOutcome::Kind::FailedToStart);
    QCOMPARE(outcomes.received[2].exitCode, 1);
    QCOMPARE(outcomes.received[2].standardError, QByteArray("execution error: -1743"));
    QVERIFY(outcomes.received[3].succeeded());  // the default
}

void TestProcessRunner::fakeNeverEnding()
{
    FakeProcessRunner fake;
    fake.enqueue(ScriptedAnswer::never());
    fake.enqueue(ScriptedAnswer::timedOut());
    Outcomes never;
    Outcomes timedOut;
    fake.run({QStringLiteral("osascript"), {}, 2500}, this, never.callback());
    fake.run({QStringLiteral("osascript"), {}, 2500}, this, timedOut.callback());
    // The second run is answered although the first stays open, so a silent run does not block
    // those behind it.
    QTRY_COMPARE(timedOut.received.size(), 1);
    QCOMPARE(timedOut.received.constFirst().kind, ProcessOutcome::Kind::TimedOut);
    // Gives a wrongly queued answer for the first run one more chance to arrive before the check
    // that there is none.
    QCoreApplication::processEvents();
    QCOMPARE(never.received.size(), 0);
    QCOMPARE(fake.neverEnding(), 1);
}

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "test_process_runner.moc"
