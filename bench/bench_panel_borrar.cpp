// How long the delete-choice panel holds the event loop for a large order: building the panel
// for n options, its first layout and paint in the 560 by 460 floating window, and ticking the
// last option. Reported as the median of several runs per size, never asserted.
//
//   bench_panel_borrar [runs] [n ...]     (defaults: 5 runs of 1000, 5000 and 18000 options)

#include "app_context.h"
#include "screens/panels/panel_borrar.h"
#include "services/panels/panel_controller.h"
#include "theme/tavik_theme.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tavik;

namespace {

QList<OpcionBorrar> opciones(int n)
{
    QList<OpcionBorrar> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append({QString::number(i), QStringLiteral("fin"), QStringLiteral("Gasto ") + QString::number(i),
                    i % 2 == 0 ? QStringLiteral("ayer") : QString()});
    return out;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    applyTavikTheme(app);
    int runs = 5;
    QList<int> sizes{1000, 5000, 18000};
    if (argc > 1)
        runs = std::max(1, atoi(argv[1]));
    if (argc > 2) {
        sizes.clear();
        for (int i = 2; i < argc; ++i)
            sizes << atoi(argv[i]);
    }
    std::printf("%8s %12s %12s %12s %12s\n", "options", "build ms", "show ms", "tick ms", "total ms");
    for (int n : sizes) {
        const QList<OpcionBorrar> lista = opciones(n);
        std::vector<double> build, show, tick, total;
        for (int r = 0; r < runs; ++r) {
            AppContext ctx;
            QElapsedTimer t;
            t.start();
            auto *panel = new PanelBorrar(ctx, QStringLiteral("¿Cuáles borro?"), lista);
            const double b = t.nsecsElapsed() / 1e6;
            panel->resize(560, 460);
            panel->show();
            QCoreApplication::processEvents();
            const double s = t.nsecsElapsed() / 1e6 - b;
            panel->alternar(QString::number(n - 1));
            QCoreApplication::processEvents();
            const double k = t.nsecsElapsed() / 1e6 - b - s;
            build.push_back(b);
            show.push_back(s);
            tick.push_back(k);
            total.push_back(b + s + k);
            delete panel;
        }
        std::printf("%8d %12.1f %12.1f %12.1f %12.1f\n", n, mediana(build), mediana(show), mediana(tick),
                    mediana(total));
        std::fflush(stdout);
    }
    return 0;
}
