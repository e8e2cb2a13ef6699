/*
 * Turns the planner's state and the lists passed in into what its tabs show: dates, titles,
 * legend, agenda and figures. The functions are static and keep nothing between calls; apart from
 * irAlPedido, which writes to the state it is given, they only return new values. Callers pass in
 * the current time where it matters, and the agenda fetches its items day by day through a
 * callback. The name tables are indexed by Qt's one-based weekday and month numbers minus one, so
 * dates must be valid before a title is made from them.
 */
#include "screens/planner/planner_state.h"

#include "utils/json.h"

namespace tavik {

const QStringList &PlannerPeriods::diasCortos()
{
    static const QStringList names{QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mié"),
                                   QStringLiteral("jue"), QStringLiteral("vie"), QStringLiteral("sáb"),
                                   QStringLiteral("dom")};
    return names;
}

const QStringList &PlannerPeriods::mesesCortos()
{
    static const QStringList names{QStringLiteral("ene"), QStringLiteral("feb"), QStringLiteral("mar"),
                                   QStringLiteral("abr"), QStringLiteral("may"), QStringLiteral("jun"),
                                   QStringLiteral("jul"), QStringLiteral("ago"), QStringLiteral("sep"),
                                   QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dic")};
    return names;
}

const QStringList &PlannerPeriods::mesesLargos()
{
    static const QStringList names{QStringLiteral("Enero"),      QStringLiteral("Febrero"), QStringLiteral("Marzo"),
                                   QStringLiteral("Abril"),      QStringLiteral("Mayo"),    QStringLiteral("Junio"),
                                   QStringLiteral("Julio"),      QStringLiteral("Agosto"),  QStringLiteral("Septiembre"),
                                   QStringLiteral("Octubre"),    QStringLiteral("Noviembre"),
                                   QStringLiteral("Diciembre")};
    return names;
}

QDate PlannerPeriods::lunes(const QDate &date)
{
    // Qt numbers the weekdays from Monday = 1 to Sunday = 7, so Wednesday 5 March 2025 goes back 3
    // - 1 = 2 days to the 3rd, and a Monday stays where it is.
    return date.addDays(-(date.dayOfWeek() - 1));
}

QDate PlannerPeriods::mover(const PlannerState &state, int n)
{
    // The agenda tab comes before the period: while it is shown, vista has no effect on the step.
    if (state.enAgenda)
        return state.fecha.addDays(n);
    switch (state.vista) {
    case Vista::mes: {
        // Stepping from the 1st avoids addMonths shortening the day: 31 January plus one month
        // would give 28 February, and stepping back would then give 28 January.
        const QDate first(state.fecha.year(), state.fecha.month(), 1);
        return first.addMonths(n);
    }
    case Vista::semana:
        return state.fecha.addDays(7 * n);
    case Vista::dia:
        break;
    }
    return state.fecha.addDays(n);
}

QList<QDate> PlannerPeriods::diasVisibles(Vista vista, const QDate &fecha)
{
    QList<QDate> out;
    switch (vista) {
    case Vista::dia:
        out << fecha;
        break;
    case Vista::semana: {
        const QDate monday = lunes(fecha);
        for (int i = 0; i < 7; ++i)
            out << monday.addDays(i);
        break;
    }
    case Vista::mes:
        // Covers the dates of the month alone; days of neighbouring months that share its first or
        // last week are not added.
        for (int d = 1; d <= fecha.daysInMonth(); ++d)
            out << QDate(fecha.year(), fecha.month(), d);
        break;
    }
    return out;
}

QString PlannerPeriods::fechaCorta(const QDate &date)
{
    return cap(diasCortos().at(date.dayOfWeek() - 1)) + QStringLiteral(", ") + QString::number(date.day())
           + QStringLiteral(" de ") + mesesCortos().at(date.month() - 1);
}

QString PlannerPeriods::titulo(Vista vista, const QDate &fecha)
{
    switch (vista) {
    case Vista::dia:
        return fechaCorta(fecha);
    case Vista::semana: {
        const QDate monday = lunes(fecha);
        const QDate sunday = monday.addDays(6);
        // A week inside one month names the month once; one that crosses a month end names both,
        // and neither form shows the year.
        if (monday.month() == sunday.month() && monday.year() == sunday.year())
            return QStringLiteral("%1 – %2 de %3").arg(monday.day()).arg(sunday.day()).arg(mesesCortos().at(monday.month() - 1));
        return QStringLiteral("%1 %2 – %3 %4")
            .arg(monday.day())
            .arg(mesesCortos().at(monday.month() - 1))
            .arg(sunday.day())
            .arg(mesesCortos().at(sunday.month() - 1));
    }
    case Vista::mes:
        return mesesLargos().at(fecha.month() - 1) + QLatin1Char(' ') + QString::number(fecha.year());
    }
    return {};
}

QString PlannerPeriods::cap(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

bool PlannerPeriods::pasaFiltro(const QString &filtro, const PItem &item)
{
    if (filtro == QLatin1String("evento"))
        return item.tipo == PTipo::calendario || item.tipo == PTipo::evento;
    if (filtro == QLatin1String("recordatorio"))
        return item.tipo == PTipo::recordatorio;
    if (filtro == QLatin1String("tarea"))
        return item.tipo == PTipo::tarea;
    if (filtro == QLatin1String("rutina"))
        return item.tipo == PTipo::rutina;
    return true;
}

Vista PlannerPeriods::vistaDe(const QString &texto)
{
    if (texto == QLatin1String("semana"))
        return Vista::semana;
    if (texto == QLatin1String("mes"))
        return Vista::mes;
    return Vista::dia;
}

bool PlannerPeriods::irAlPedido(PlannerState &state, const std::optional<QDateTime> &fecha, const QString &vista)
{
    // Checked before the first assignment, so a refused request leaves the state exactly as it
    // was.
    if (!fecha || !fecha->isValid())
        return false;
    // The date is taken after converting to local time, since a UTC time late in the evening can
    // already belong to the next local day.
    state.fecha = fecha->toLocalTime().date();
    state.enAgenda = false;
    state.vista = vistaDe(vista);
    return true;
}

QList<LeyendaEntrada> PlannerPeriods::leyenda(const QList<PItem> &items)
{
    return leyendaPorDia(QList<QList<PItem>>{items});
}

QList<LeyendaEntrada> PlannerPeriods::leyendaPorDia(const QList<QList<PItem>> &porDia)
{
    // The switch below addresses these rows by position, so their order and its indices must
    // change together.
    QList<LeyendaEntrada> out{
        {QStringLiteral("Calendario"), PlannerItems::kColorCalendario, 0},
        {QStringLiteral("Eventos"), PlannerItems::kColorEvento, 0},
        {QStringLiteral("Tareas"), PlannerItems::kColorTarea, 0},
        {QStringLiteral("Recordatorios"), PlannerItems::kColorRecordatorio, 0},
        {QStringLiteral("Rutinas"), PlannerItems::kColorRutina, 0},
    };
    for (const QList<PItem> &items : porDia) {
        for (const PItem &item : items) {
            switch (item.tipo) {
            case PTipo::calendario:
                ++out[0].cuenta;
                break;
            case PTipo::evento:
                ++out[1].cuenta;
                break;
            case PTipo::tarea:
                ++out[2].cuenta;
                break;
            case PTipo::recordatorio:
                ++out[3].cuenta;
                break;
            case PTipo::rutina:
                ++out[4].cuenta;
                break;
            }
        }
    }
    return out;
}

AgendaDatos PlannerPeriods::agenda(const PlannerState &state, const QDateTime &now, const QList<CalendarEvent> &events,
                                   const ItemsDe &itemsDe)
{
    AgendaDatos out;
    // Routines are normally gathered for the first day only, so that daily ones don't fill all
    // fourteen; with the "rutina" filter each day contributes its own.
    const bool rutinasCadaDia = state.filtro == QLatin1String("rutina");
    for (int j = 0; j < kDiasAgenda; ++j) {
        const QDate day = state.fecha.addDays(j);
        for (const PItem &item : itemsDe(day)) {
            if (j > 0 && item.tipo == PTipo::rutina && !rutinasCadaDia)
                continue;
            // All-day items stay even when their day is over, and a timed item ending exactly at
            // now is still listed.
            if (!state.verCompletados && !item.todoElDia && item.fin < now)
                continue;
            // Calendar items are hidden by their own label, while all other kinds share "Tavik"
            // and so disappear together.
            const QString fuente = item.tipo == PTipo::calendario ? item.etiqueta : QStringLiteral("Tavik");
            if (state.ocultos.contains(fuente))
                continue;
            out.reunidos << item;
        }
    }

    int evento = 0, recordatorio = 0, tarea = 0, rutina = 0;
    for (const PItem &item : out.reunidos) {
        switch (item.tipo) {
        case PTipo::calendario:
        case PTipo::evento:
            ++evento;
            break;
        case PTipo::recordatorio:
            ++recordatorio;
            break;
        case PTipo::tarea:
            ++tarea;
            break;
        case PTipo::rutina:
            ++rutina;
            break;
        }
    }
    out.conteos = {{QStringLiteral("todos"), int(out.reunidos.size())},
                   {QStringLiteral("evento"), evento},
                   {QStringLiteral("recordatorio"), recordatorio},
                   {QStringLiteral("tarea"), tarea},
                   {QStringLiteral("rutina"), rutina}};

    // Only the first entry with a given label is kept, so when sources share a label the first
    // one's colour wins.
    auto addCalendar = [&out](const QString &label, QRgb color) {
        for (const auto &entry : std::as_const(out.calendarios))
            if (entry.first == label)
                return;
        out.calendarios.append({label, color});
    };
    // Built from the events and not from the gathered items, so a hidden source keeps its entry
    // and can be shown again.
    for (const CalendarEvent &e : events)
        addCalendar(PlannerItems::etiquetaDe(e.source), PlannerItems::colorDe(e.source));
    addCalendar(QStringLiteral("Tavik"), PlannerItems::kColorRecordatorio);

    for (const PItem &item : std::as_const(out.reunidos))
        if (pasaFiltro(state.filtro, item))
            out.lista << item;
    return out;
}

PlannerFiguras PlannerPeriods::figuras(const QList<PItem> &itemsDeHoy, const QList<Reminder> &reminders)
{
    PlannerFiguras out;
    for (const PItem &item : itemsDeHoy)
        if (item.tipo == PTipo::calendario || item.tipo == PTipo::evento)
            ++out.eventosHoy;
    for (const Reminder &r : reminders) {
        if (!r.enabled)
            continue;
        // An enabled routine counts even when nextS is 0, whereas a one-off reminder with nextS 0
        // is left out of both figures.
        if (r.esRutina())
            ++out.rutinas;
        else if (r.nextS != 0)
            ++out.pendientes;
    }
    return out;
}

QList<Json> PlannerPeriods::recosVigentes(const QList<Json> &recos, const QDateTime &now)
{
    QList<Json> out;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (const Json &reco : recos) {
        if (!reco.is_object())
            continue;
        // Left at 0 when the field is missing or not a number, which counts as expired for any
        // present-day time.
        qint64 vence = 0;
        const auto it = reco.find("vence_s");
        if (it != reco.end() && it->is_number())
            vence = json::wholeOf(*it);
        // vence_s × 1000 > now in ms, compared in whole seconds so that no product overflows.
        const qint64 nowS = nowMs >= 0 ? nowMs / 1000 : -((-nowMs + 999) / 1000);
        // nowS is rounded down, also before 1970: 5500 ms gives 5, so an expiry of 6 passes and 5
        // doesn't; -1500 ms gives -((1500 + 999) / 1000) = -2, where plain division would give -1
        // and wrongly drop an expiry of -1.
        if (vence > nowS)
            out << reco;
    }
    return out;
}

}  // namespace tavik
