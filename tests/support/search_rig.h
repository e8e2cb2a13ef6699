#pragma once

// A workspace service over the test's private home whose machine-wide name search is the macOS
// form (mdfind) answered by a fake process runner, with the mounted-volumes folder (created,
// empty) inside the test's temporary root. The order tests give it the host channel; the search
// tests leave it without one.
//
//   TestEnv env;
//   SearchRig rig(env);
//   rig.runner.setHandler([](const ProcessRequest &) { return ScriptedAnswer::output("…\n"); });
//   QCOMPARE(rig.buscar(u"informe"_s).size(), 1);

#include "platform/name_search.h"
#include "services/workspace/workspace_canal.h"
#include "services/workspace/workspace_service.h"
#include "tests/support/fake_process_runner.h"
#include "tests/support/test_env.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavik::testing {

struct SearchRig {
    explicit SearchRig(TestEnv &env, int limit = 200, CanalWorkspace canal = {});
    SearchRig(const SearchRig &) = delete;
    SearchRig &operator=(const SearchRig &) = delete;

    // The service's settings: the volumes folder, and at most `limit` hits per machine-wide search.
    static WorkspaceService::Settings settings(const QString &volumes, int limit);

    // One search to its answer (the test fails hard when none comes within 5 s).
    QList<WsFile> buscar(const QString &text, WsScope scope = WsScope::maquina);
    QList<WsFile> tolerante(const QString &text, WorkspaceService::Filtro sirve = {});

    QString volumes;
    FakeProcessRunner runner;
    MdfindNameSearch mdfind;
    WorkspaceService ws;
};

// Writes `bytes` to `path`, creating the folders on the way.
void writeFile(const QString &path, const QByteArray &bytes = "x");

}  // namespace tavik::testing
