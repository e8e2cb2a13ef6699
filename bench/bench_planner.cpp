// How long the planner takes to rebuild its month and its agenda over a large account: 1 000
// calendar events and 500 reminders (a fifth of them routines) spread over three months around
// the shown month. Nothing is cached between rebuilds, so each one merges the whole lists once
// per day it shows. Reported, never asserted.

#include "screens/planner/planner_items.h"
#include "screens/planner/planner_layout.h"
#include "screens/planner/planner_month.h"
#include "screens/planner/planner_state.h"
#include "screens/planner/planner_time_line.h"

#include <QApplication>
#include <QTest>

using namespace tavik;

namespace {

const QDate kHoy(2025, 3, 5);

QList<CalendarEvent> eventos(int count)
{
    QList<CalendarEvent> out;
    const QDateTime base(QDate(2025, 2, 1), QTime(7, 0));
    for (int i = 0; i < count; ++i) {
        CalendarEvent e;
        e.id = QString::number(i);
        e.title = QStringLiteral("Evento número %1").arg(i);
        e.start = base.addDays(i % 90).addSecs((i % 13) * 3600);
        e.end = e.start.addSecs(45 * 60);
        e.allDay = i % 40 == 0;
        e.source = i % 3 ? CalSource::google : CalSource::outlook;
        out << e;
    }
    std::sort(out.begin(), out.end(), [](const CalendarEvent &a, const CalendarEvent &b) { return a.start < b.start; });
    return out;
}

QList<Reminder> recordatorios(int count)
{
    QList<Reminder> out;
    const qint64 base = QDateTime(QDate(2025, 2, 1), QTime(8, 0)).toSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        Reminder r;
        r.id = QString::number(i);
        r.titulo = QStringLiteral("Recordatorio %1").arg(i);
        r.atS = base + qint64(i % 90) * 86400 + (i % 10) * 1800;
        r.nextS = r.atS;
        if (i % 5 == 0) {
            r.recurrencia = i % 10 == 0 ? QStringLiteral("diaria") : QStringLiteral("semanal");
            r.dias = QStringLiteral("1,3,5");
            r.horas = QStringLiteral("07:00,13:30");
        }
        r.tipo = i % 7 == 0 ? QStringLiteral("suceso") : QStringLiteral("recordatorio");
        out << r;
    }
    return out;
}

}  // namespace

class BenchPlanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_eventos = eventos(1000);
        m_recordatorios = recordatorios(500);
    }

    // The month period: the legend over the month's dates and the 42 cells of the grid.
    void monthItems()
    {
        int total = 0;
        QBENCHMARK {
            QList<PItem> visibles;
            for (const QDate &d : PlannerPeriods::diasVisibles(Vista::mes, kHoy))
                visibles << PlannerItems::itemsDelDia(d, m_eventos, m_recordatorios);
            const auto legend = PlannerPeriods::leyenda(visibles);
            for (const QDate &d : PlannerLayout::celdas(kHoy))
                total += int(PlannerItems::itemsDelDia(d, m_eventos, m_recordatorios).size());
            total += legend[0].cuenta;
        }
        QVERIFY(total > 0);
    }

    // The same month drawn: the grid widget given its cells and painted.
    void monthWidget()
    {
        PlannerMonth month;
        month.resize(1000, 640);
        QList<QList<PItem>> cells;
        for (const QDate &d : PlannerLayout::celdas(kHoy))
            cells << PlannerItems::itemsDelDia(d, m_eventos, m_recordatorios);
        QBENCHMARK {
            month.setDatos(kHoy, cells, QDateTime(kHoy, QTime(10, 0)));
            month.grab();
        }
    }

    // A week of the time line drawn, lanes included.
    void weekWidget()
    {
        PlannerTimeLine line;
        line.resize(1000, 640);
        const QList<QDate> dias = PlannerPeriods::diasVisibles(Vista::semana, kHoy);
        QList<QList<PItem>> items;
        for (const QDate &d : dias)
            items << PlannerItems::itemsDelDia(d, m_eventos, m_recordatorios);
        QBENCHMARK {
            line.setDatos(dias, items, QDateTime(kHoy, QTime(10, 0)));
            line.grab();
        }
    }

    // The agenda tab: fourteen days gathered, counted and filtered.
    void agenda_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::newRow("todos") << QStringLiteral("todos");
        QTest::newRow("rutina") << QStringLiteral("rutina");
    }
    void agenda()
    {
        QFETCH(QString, filtro);
        PlannerState s;
        s.fecha = kHoy;
        s.filtro = filtro;
        s.verCompletados = true;
        const QDateTime now(kHoy, QTime(10, 0));
        int rows = 0;
        QBENCHMARK {
            const AgendaDatos a = PlannerPeriods::agenda(s, now, m_eventos, [this](const QDate &d) {
                return PlannerItems::itemsDelDia(d, m_eventos, m_recordatorios);
            });
            rows = int(a.lista.size());
        }
        qInfo("agenda rows (%s): %d", qPrintable(filtro), rows);
    }

private:
    QList<CalendarEvent> m_eventos;
    QList<Reminder> m_recordatorios;
};

int main(int argc, char **argv)
{
    qputenv("TZ", "America/Bogota");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchPlanner bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_planner.moc"
