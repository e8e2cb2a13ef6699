// The workspace index and name search over a generated tree of 100 000 files: time to build the
// index (the service's own bounded walk, and the same walk with its entry limit lifted), the heap
// the index holds, name searches of the index (a long and a short query), and one machine-style
// walk search. Each figure is the median of several rounds with its range. Reported, never
// asserted.
//
//   bench_workspace [rounds=5]

#include "platform/name_search.h"
#include "services/workspace/workspace_canal.h"
#include "services/workspace/workspace_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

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

// Bytes the heap has handed out and not taken back.
qint64 heapEnUso()
{
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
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

// Processor time of the whole process (every thread), user and system, in milliseconds.
double cpuMs()
{
    struct rusage r;
    ::getrusage(RUSAGE_SELF, &r);
    return (double(r.ru_utime.tv_sec) + double(r.ru_stime.tv_sec)) * 1e3
         + (double(r.ru_utime.tv_usec) + double(r.ru_stime.tv_usec)) / 1e3;
}

// Wall time of one full start (layout, index, watch), in milliseconds; `cpu` gets the processor
// time it took on all threads, which a busy machine disturbs less than the wall time.
double indexar(WorkspaceService &ws, double *cpu = nullptr)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    bool done = false;
    ws.init([&] { done = true; });
    (void)QTest::qWaitFor([&] { return done; }, 600000);
    if (cpu)
        *cpu = cpuMs() - cpu0;
    return double(t.nsecsElapsed()) / 1e6;
}

struct Serie {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double median() const
    {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        const size_t n = s.size();
        return n == 0 ? 0 : (n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2);
    }
    double min() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
    double max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

void informar(const char *what, const Serie &s, const char *unit)
{
    std::printf("%-52s median %9.2f %s  (min %.2f, max %.2f, n=%zu)\n", what, s.median(), unit, s.min(), s.max(),
                s.v.size());
}

// One search, timed in milliseconds; `hits` gets its size.
double buscar(const WorkspaceService &ws, const QString &q, qsizetype &hits)
{
    QElapsedTimer t;
    t.start();
    hits = ws.buscarEnIndice(q).size();
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5);
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    const QString root = dir.path() + QStringLiteral("/Tavik");

    QElapsedTimer t;
    t.start();
    const int files = generar(root);
    std::printf("generated %d files in %.0f ms\n", files, double(t.elapsed()));

    Serie bounded;
    Serie full;
    Serie fullCpu;
    Serie heap;
    Serie rss;
    Serie largo;
    Serie corto;
    qsizetype entries = 0;
    qsizetype boundedEntries = 0;
    qsizetype hitsLargo = 0;
    qsizetype hitsCorto = 0;
    for (int round = 0; round < rounds; ++round) {
        {
            WorkspaceService ws(nullptr, tavik::CanalWorkspace(), nullptr);
            bounded.add(indexar(ws));
            boundedEntries = ws.archivos().size();
        }
        const qint64 heapAntes = heapEnUso();
        const auto rssAntes = memoria();
        WorkspaceService::Settings lifted;
        lifted.limiteEntradas = 1000000;
        WorkspaceService ws(nullptr, tavik::CanalWorkspace(), nullptr, lifted);
        double cpu = 0;
        full.add(indexar(ws, &cpu));
        fullCpu.add(cpu);
        entries = ws.archivos().size();
        heap.add(double(heapEnUso() - heapAntes) / 1024.0);
        rss.add(double(memoria().first - rssAntes.first));
        // Twenty searches of each kind per round; each one timed on its own.
        for (int i = 0; i < 20; ++i) {
            largo.add(buscar(ws, QStringLiteral("INFORME 42-7"), hitsLargo));
            corto.add(buscar(ws, QStringLiteral("e"), hitsCorto));
        }
    }

    std::printf("index (default limits: depth 4, 2000 entries): %lld entries\n", qint64(boundedEntries));
    informar("  time", bounded, "ms");
    std::printf("index (entry limit lifted): %lld entries\n", qint64(entries));
    informar("  time", full, "ms");
    informar("  processor time, all threads", fullCpu, "ms");
    informar("  heap held by the service and its index", heap, "KiB");
    informar("  RSS growth", rss, "KiB");
    std::printf("  peak RSS of the whole run: %lld KiB\n", memoria().second);
    std::printf("index search \"INFORME 42-7\": %lld hits\n", qint64(hitsLargo));
    informar("  time per search", largo, "ms");
    std::printf("index search \"e\": %lld hits\n", qint64(hitsCorto));
    informar("  time per search", corto, "ms");

    t.restart();
    const QStringList walked = tavik::WalkNameSearch::recorrer(dir.path(), QStringLiteral("informe 42-7"), {});
    std::printf("machine walk search (Linux stand-in, default bounds): %lld candidates in %.1f ms\n",
                qint64(walked.size()), double(t.nsecsElapsed()) / 1e6);
    return 0;
}
