/*
 * Prepares the planner's agenda as ready-to-show text, rows and colours. For a chosen day, grupos
 * sorts the items into up to three titled groups and marks each row as past or next, using pasado,
 * siguiente and segundaLinea. Separate helpers pick and format upcoming reminders, and read the
 * colour and key of recommendations held as JSON. The current time is always passed in, so the
 * same arguments give the same agenda.
 */
#include "screens/planner/planner_agenda.h"

#include "screens/planner/planner_state.h"
#include "utils/hora_corta.h"
#include "utils/json.h"

#include <algorithm>

namespace tavik {

namespace {

const QString kSep = QStringLiteral(" · ");

}  // namespace

const QList<AgendaFiltro> &PlannerAgenda::filtros()
{
    static const QList<AgendaFiltro> kFiltros{
        {QStringLiteral("todos"), QStringLiteral("Todos"), QStringLiteral("today"), kColorTodos},
        {QStringLiteral("evento"), QStringLiteral("Eventos"), QStringLiteral("event"), PlannerItems::kColorEvento},
        {QStringLiteral("recordatorio"), QStringLiteral("Recordatorios"), QStringLiteral("notifications_active"),
         PlannerItems::kColorRecordatorio},
        {QStringLiteral("tarea"), QStringLiteral("Tareas"), QStringLiteral("check_box"), PlannerItems::kColorTarea},
        {QStringLiteral("rutina"), QStringLiteral("Rutinas"), QStringLiteral("repeat"), PlannerItems::kColorRutina},
    };
    return kFiltros;
}

QString PlannerAgenda::cabecera(const QDate &fecha, const QDateTime &now)
{
    const QString corta = PlannerPeriods::fechaCorta(fecha);
    return fecha == now.date() ? QStringLiteral("Hoy · ") + corta : corta;
}

bool PlannerAgenda::pasado(const PItem &item, const QDateTime &now)
{
    // An item that ends exactly now is not past yet, and an all-day item never is.
    return !item.todoElDia && item.fin < now;
}

QString PlannerAgenda::segundaLinea(const PItem &item, const QDateTime &now, bool enProximos)
{
    QStringList partes;
    if (pasado(item, now))
        partes << QStringLiteral("Ya pasó");
    if (enProximos)
        partes << PlannerPeriods::fechaCorta(item.inicio.date());
    partes << (item.todoElDia ? QStringLiteral("Todo el día") : horaCorta(item.inicio));
    return partes.join(kSep);
}

int PlannerAgenda::siguiente(const QList<PItem> &items, const QDateTime &now)
{
    // Returns the first match in list order, which is the nearest item only if the list is sorted
    // by start. Items already under way don't count.
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].todoElDia && items[i].inicio > now)
            return i;
    return -1;
}

QList<AgendaGrupo> PlannerAgenda::grupos(const QDate &fecha, const QDateTime &now, const QList<PItem> &items)
{
    const bool hoy = fecha == now.date();
    const QDate manana = fecha.addDays(1);
    AgendaGrupo primero{hoy ? QStringLiteral("Hoy") : PlannerPeriods::fechaCorta(fecha), {}};
    AgendaGrupo segundo{(hoy ? QStringLiteral("Mañana") : QStringLiteral("Siguiente")) + kSep
                            + PlannerPeriods::fechaCorta(manana),
                        {}};
    AgendaGrupo tercero{QStringLiteral("Próximos"), {}};

    // When nothing is next this is -1, which equals no index, so no row gets the mark.
    const int next = siguiente(items, now);
    for (int i = 0; i < items.size(); ++i) {
        const PItem &item = items[i];
        const QDate dia = item.inicio.date();
        // With fecha on the 10th, an item on the 11th goes to segundo and one on the 12th to
        // tercero. Everything else goes to primero, including an item that began on the 9th.
        AgendaGrupo &grupo = dia > manana ? tercero : dia == manana ? segundo : primero;
        // Compares addresses, so grupo has to stay a reference. Only the rows of tercero need
        // their date spelled out, as that group spans several days.
        const bool enProximos = &grupo == &tercero;
        grupo.filas << AgendaFila{item, pasado(item, now), i == next, segundaLinea(item, now, enProximos)};
    }

    QList<AgendaGrupo> out;
    // Empty groups are dropped, so the result may have from zero to three entries, always in this
    // order.
    for (AgendaGrupo *g : {&primero, &segundo, &tercero})
        if (!g->filas.isEmpty())
            out << std::move(*g);
    return out;
}

QList<Reminder> PlannerAgenda::proximas(const QList<Reminder> &reminders)
{
    QList<Reminder> out;
    for (const Reminder &r : reminders)
        if (!r.esRutina() && r.nextS != 0)
            out << r;
    // The stable sort leaves reminders that compare equal in the order they came.
    std::stable_sort(out.begin(), out.end(),
                     [](const Reminder &a, const Reminder &b) { return compararPorProximo(a, b) < 0; });
    return out;
}

QString PlannerAgenda::lineaProxima(const Reminder &reminder)
{
    const QDateTime cuando = reminder.proximo();
    // Day and month have no leading zeros: 5 March gives "5/3".
    QString linea = QString::number(cuando.date().day()) + QLatin1Char('/') + QString::number(cuando.date().month());
    if (!reminder.diaCompleto)
        linea += kSep + horaCorta(cuando);
    return linea;
}

QString PlannerAgenda::textoDe(const Json &reco, const char *key)
{
    // A value that isn't an object reads as empty text, which colorReco turns into kRecoOtra.
    if (!reco.is_object())
        return {};
    return json::textFormOf(reco, key);
}

QRgb PlannerAgenda::colorReco(const Json &reco)
{
    const QString tipo = textoDe(reco, "tipo");
    if (tipo == QLatin1String("choque"))
        return kRecoChoque;
    if (tipo == QLatin1String("pendiente"))
        return kRecoPendiente;
    if (tipo == QLatin1String("manana"))
        return kRecoManana;
    if (tipo == QLatin1String("libre"))
        return kRecoLibre;
    return kRecoOtra;
}

QString PlannerAgenda::claveReco(const Json &reco, int posicion)
{
    // The prefixes keep the two kinds of key apart, so an id can't collide with a position. A key
    // such as "#2" follows the position, so it changes owner when the list is reordered.
    if (reco.is_object()) {
        const auto it = reco.find("id");
        if (it != reco.end() && !it->is_null())
            return QStringLiteral("id:") + json::textForm(*it);
    }
    return QStringLiteral("#") + QString::number(posicion);
}

QString PlannerAgenda::textoMas(int n)
{
    return QStringLiteral("y ") + QString::number(n) + QStringLiteral(" más ↓");
}

}  // namespace tavik
