// The workspace index and name search over a generated tree of 100 000 files: time to build the
// index (the service's own bounded walk, and the same walk with its entry limit lifted), one
// search of the index by name, one machine-style walk search, and the memory they take.
// Reported, never asserted.

#include "platform/name_search.h"
#include "services/workspace/workspace_canal.h"
#include "services/workspace/workspace_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using tavik::WorkspaceService;

namespace {

// Resident and peak memory of this process in KiB, from /proc (0 where there is none).
QPair<qint64, qint64> memoria()
{
    QFile f(QStringLiteral("/proc/self/status"));
    qint64 rss = 0;
    qint64 peak = 0;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            else if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return {rss, peak};
}

// 100 folders x 10 subfolders x 100 files.
int generar(const QString &root)
{
    int files = 0;
    for (int a = 0; a < 100; ++a) {
        for (int b = 0; b < 10; ++b) {
            const QString folder = root + QStringLiteral("/proyecto %1/parte %2").arg(a).arg(b);
            QDir().mkpath(folder);
            for (int c = 0; c < 100; ++c) {
                QFile f(folder + QStringLiteral("/informe %1-%2-%3.md").arg(a).arg(b).arg(c));
                if (f.open(QIODevice::WriteOnly))
                    ++files;
            }
        }
    }
    return files;
}

double indexar(WorkspaceService &ws)
{
    QElapsedTimer t;
    t.start();
    bool done = false;
    ws.init([&] { done = true; });
    (void)QTest::qWaitFor([&] { return done; }, 600000);
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    const QString root = dir.path() + QStringLiteral("/Tavik");

    QElapsedTimer t;
    t.start();
    const int files = generar(root);
    std::printf("generated %d files in %.0f ms\n", files, double(t.elapsed()));
    const auto before = memoria();

    {
        WorkspaceService bounded(nullptr, tavik::CanalWorkspace(), nullptr);
        const double ms = indexar(bounded);
        std::printf("index (default limits: depth 4, 2000 entries): %lld entries in %.1f ms\n",
                    qint64(bounded.archivos().size()), ms);
    }

    WorkspaceService::Settings lifted;
    lifted.limiteEntradas = 1000000;
    WorkspaceService full(nullptr, tavik::CanalWorkspace(), nullptr, lifted);
    const double ms = indexar(full);
    const auto after = memoria();
    std::printf("index (entry limit lifted): %lld entries in %.1f ms; RSS %+lld KiB (now %lld KiB, peak %lld KiB)\n",
                qint64(full.archivos().size()), ms, after.first - before.first, after.first, after.second);

    const int rounds = 20;
    qsizetype hits = 0;
    t.restart();
    for (int i = 0; i < rounds; ++i)
        hits = full.buscarEnIndice(QStringLiteral("INFORME 42-7")).size();
    std::printf("index search by name: %lld hits, %.2f ms per search\n", qint64(hits),
                double(t.nsecsElapsed()) / 1e6 / rounds);

    t.restart();
    const QStringList walked = tavik::WalkNameSearch::recorrer(dir.path(), QStringLiteral("informe 42-7"), {});
    std::printf("machine walk search (Linux stand-in, default bounds): %lld candidates in %.1f ms\n",
                qint64(walked.size()), double(t.nsecsElapsed()) / 1e6);
    return 0;
}
