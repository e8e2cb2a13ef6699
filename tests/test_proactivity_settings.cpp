// The proactivity settings record: its defaults, copies with changes, and the nudge-cue index
// the preferences and the robot use.

#include "models/tavik_proactivity_settings.h"

#include <QTest>

using tavik::TavikNudgeCue;
using tavik::TavikProactivitySettings;

// The record is plain data, so each test builds its own and compares fields or whole records;
// nothing is shared between them.
class TestProactivitySettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void copyWithKeepsWhatIsNotGiven();
    void nudgeCueIndex_data();
    void nudgeCueIndex();
};

void TestProactivitySettings::defaults()
{
    const TavikProactivitySettings s;
    QCOMPARE(s.enabled, true);
    QCOMPARE(s.nudgeCue, TavikNudgeCue::notif);
    QCOMPARE(s.quietHoursEnabled, true);
    // Minutes after midnight: 1380 is 23 × 60, or 23:00, and 420 is 7 × 60, or 07:00. The start is
    // greater than the end because the quiet span crosses midnight.
    QCOMPARE(s.quietStartMinutes, 1380);
    QCOMPARE(s.quietEndMinutes, 420);
    QCOMPARE(s.city, QString());
    QCOMPARE(s.country, QStringLiteral("colombia"));
    QVERIFY(s.interests.isEmpty());
}

void TestProactivitySettings::copyWithKeepsWhatIsNotGiven()
{
    TavikProactivitySettings base;
    base.enabled = false;
    base.interests = {QStringLiteral("música")};
    base.city = QStringLiteral("Cali");

    // Only the named field is given; those left out of the braces count as "not given" and keep
    // the value of the base.
    const TavikProactivitySettings copy = base.copyWith({.city = QStringLiteral("Medellín")});
    QCOMPARE(copy.city, QStringLiteral("Medellín"));
    QCOMPARE(copy.enabled, false);
    QCOMPARE(copy.interests, QStringList{QStringLiteral("música")});
    QCOMPARE(copy.country, QStringLiteral("colombia"));
    QCOMPARE(base.city, QStringLiteral("Cali"));  // the original is untouched

    // An empty text is a value like any other, not "not given".
    QCOMPARE(base.copyWith({.city = QString()}).city, QString());
    // Comparing whole records also catches a field that changed without being asked for. The 0 is
    // midnight, a given value that must not be taken for a missing one.
    QCOMPARE(base.copyWith({.nudgeCue = TavikNudgeCue::oye, .quietEndMinutes = 0}),
             [&] {
                 TavikProactivitySettings e = base;
                 e.nudgeCue = TavikNudgeCue::oye;
                 e.quietEndMinutes = 0;
                 return e;
             }());
    QCOMPARE(base.copyWith({}), base);
}

void TestProactivitySettings::nudgeCueIndex_data()
{
    QTest::addColumn<qint64>("index");
    QTest::addColumn<TavikNudgeCue>("cue");
    QTest::newRow("0 off") << qint64(0) << TavikNudgeCue::off;
    QTest::newRow("1 sobrio") << qint64(1) << TavikNudgeCue::sobrio;
    QTest::newRow("2 notif") << qint64(2) << TavikNudgeCue::notif;
    QTest::newRow("3 oye") << qint64(3) << TavikNudgeCue::oye;
    QTest::newRow("below clamps to off") << qint64(-5) << TavikNudgeCue::off;
    QTest::newRow("above clamps to oye") << qint64(9) << TavikNudgeCue::oye;
    // Guards against narrowing before clamping: cut to 32 bits this value becomes -1, which would
    // clamp to off and not to oye.
    QTest::newRow("huge clamps to oye") << std::numeric_limits<qint64>::max() << TavikNudgeCue::oye;
}

void TestProactivitySettings::nudgeCueIndex()
{
    QFETCH(qint64, index);
    QFETCH(TavikNudgeCue, cue);
    QCOMPARE(tavik::nudgeCueFromIndex(index), cue);
    // The way there and back is checked from the cue, not from the row's index: -5 gives off,
    // whose index is 0, which gives off again.
    QCOMPARE(tavik::nudgeCueFromIndex(tavik::nudgeCueIndex(cue)), cue);
}

QTEST_GUILESS_MAIN(TestProactivitySettings)
#include "test_proactivity_settings.moc"
