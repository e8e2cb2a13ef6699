/*
 * Turns the workspace service's callback searches into calls that return their answer, by running
 * the event loop until the callback arrives. The service is built over the rig's own runner and
 * search object, which therefore have to be initialized before it.
 */
#include "tests/support/search_rig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <optional>

namespace tavik::testing {

SearchRig::SearchRig(TestEnv &env, int limit, CanalWorkspace canal)
    : volumes(env.root() + QStringLiteral("/Volumes"))
    , mdfind(&runner)
    , ws(nullptr, std::move(canal), &mdfind, settings(volumes, limit))
{
    QDir().mkpath(volumes);
}

WorkspaceService::Settings SearchRig::settings(const QString &volumes, int limit)
{
    WorkspaceService::Settings s;
    s.carpetaVolumenes = volumes;
    s.limiteBusqueda = limit;
    return s;
}

QList<WsFile> SearchRig::buscar(const QString &text, WsScope scope)
{
    // Stays empty until the callback runs, so an empty result list still counts as an answer. The
    // callback writes to this local, and ending the process on a timeout keeps a late answer from
    // reaching it after return.
    std::optional<QList<WsFile>> answer;
    ws.buscar(text, scope, nullptr, [&](const QList<WsFile> &l) { answer = l; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 5000))
        qFatal("no answer");
    return *answer;
}

QList<WsFile> SearchRig::tolerante(const QString &text, WorkspaceService::Filtro sirve)
{
    std::optional<QList<WsFile>> answer;
    ws.buscarTolerante(text, sirve, nullptr, [&](const QList<WsFile> &l) { answer = l; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 5000))
        qFatal("no answer");
    return *answer;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace tavik::testing
