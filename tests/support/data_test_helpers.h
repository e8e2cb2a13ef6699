#pragma once

// Helpers for the tests of the controller's data operations (reminders, agenda, ideas, mail
// alerts, finance, deleting chosen items): a loaded controller paired with one robot, and the
// three ways the service can answer an operation.

#include "tests/support/controller_fixture.h"

#include <QMetaType>
#include <QTest>

#include <memory>

namespace tavik::testing {

inline const QString kRobotId = QStringLiteral("tavik-0a1b2c");

// A loaded controller whose robot id is `robotId` (none when empty), with the requests made
// while loading forgotten. Nothing when the fake service could not start.
inline std::unique_ptr<ControllerFixture> pairedController(const QString &robotId = kRobotId)
{
    auto f = std::make_unique<ControllerFixture>();
    if (!robotId.isEmpty())
        f->prefs->setString(QStringLiteral("robotDeviceId"), robotId);
    if (!f->start())
        return nullptr;
    // With a robot id, loading reads its city and country: let that request end first.
    if (!robotId.isEmpty()
        && !QTest::qWaitFor([&]() { return f->finishedCount(QStringLiteral("/device/config")) > 0; }))
        return nullptr;
    f->service.clearRequests();
    return f;
}

// What the service answers an operation: 200 with a JSON body, a 500, or a dropped connection.
enum class Outcome { ok, serverError, dropped };

}  // namespace tavik::testing

Q_DECLARE_METATYPE(tavik::testing::Outcome)

namespace tavik::testing {

inline CannedAnswer answerFor(Outcome outcome, const Json &okBody = Json::object())
{
    switch (outcome) {
    case Outcome::ok:
        return CannedAnswer::json(okBody);
    case Outcome::serverError:
        return CannedAnswer::json({{"error", "boom"}}, 500);
    case Outcome::dropped:
        return CannedAnswer::dropped();
    }
    return {};
}

// The rows of a change's table: what the service answers ("outcome") and whether the change
// answers true ("expected").
inline void changeOutcomeRows()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("expected");
    QTest::newRow("200") << Outcome::ok << true;
    QTest::newRow("500") << Outcome::serverError << false;
    QTest::newRow("dropped") << Outcome::dropped << false;
}

// The request went out once. On a dropped connection Qt's client may send it a second time (it
// retries once when a kept-alive connection closes before any answer); every copy is the same.
inline bool sentOnce(const QList<RecordedRequest> &sent, Outcome outcome)
{
    if (sent.isEmpty() || sent.size() > (outcome == Outcome::dropped ? 2 : 1))
        return false;
    for (const auto &r : sent)
        if (r.body != sent[0].body || r.rawQuery != sent[0].rawQuery || r.headers != sent[0].headers)
            return false;
    return true;
}

}  // namespace tavik::testing
