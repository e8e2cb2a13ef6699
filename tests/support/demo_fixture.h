#pragma once

// The demo fixture of tools/fake-service (a demo robot's status and the service's answers), read
// from its file for the fake-service program, the benchmarks and the tests that start the real
// program against it.

#include "tests/support/fake_service.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

namespace tavik::testing {

// Texts of the exact form "{{now+N}}", "{{now_ms+N}}" or "{{iso+N}}" (N seconds, optional, may be
// negative) become `now` plus N: epoch seconds, epoch milliseconds, or ISO-8601 UTC text. The
// demo's dates thus stay around today.
nlohmann::ordered_json resolveDemoTimes(const nlohmann::ordered_json &value, const QDateTime &now);

// One route's answer from its description: {"status", "body" | "text", "delay_ms", "never"}.
// Throws std::runtime_error on a malformed description.
CannedAnswer cannedAnswerFrom(const nlohmann::ordered_json &route);

struct DemoFixture {
    nlohmann::ordered_json estado = nlohmann::ordered_json::object();  // the status pushed to each new link
    QList<QPair<QByteArray, QString>> routes;                          // method, path
    QList<CannedAnswer> answers;

    // Reads the fixture file, its times resolved against `now`. Throws std::runtime_error saying
    // what is wrong with the file.
    static DemoFixture load(const QString &path, const QDateTime &now = QDateTime::currentDateTime());

    // Replaces every answer of `service` with the fixture's.
    void install(FakeService &service) const;
};

}  // namespace tavik::testing
