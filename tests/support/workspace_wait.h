#pragma once

// Waiting on a WorkspaceService in tests: its start, and its guarded operations that answer a
// path and an error.

#include "services/workspace/workspace_service.h"

#include <QPair>
#include <QString>
#include <QTest>

#include <optional>

namespace tavik::testing {

// Starts `ws` and waits for its first index: true when it is ready without an error.
inline bool startWorkspace(WorkspaceService &ws)
{
    bool done = false;
    ws.init([&] { done = true; });
    return QTest::qWaitFor([&] { return done; }, 5000) && ws.listo() && !ws.error();
}

// Runs one operation that answers (path, error) and waits for it; "<no answer>" twice when none
// came.
template<typename Call>
QPair<QString, QString> waitForPathAnswer(Call call)
{
    std::optional<QPair<QString, QString>> answer;
    call([&](const QString &path, const QString &error) { answer = {path, error}; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 5000))
        return {QStringLiteral("<no answer>"), QStringLiteral("<no answer>")};
    return *answer;
}

}  // namespace tavik::testing
