#include "screens/planner/planner_items.h"

#include "utils/local_datetime.h"
#include "utils/zona_del_sistema.h"

#include <QTimeZone>

#include <algorithm>
#include <tuple>

namespace tavik {

namespace {

const QString kIconoCalendario = QStringLiteral("event");
const QString kIconoTarea = QStringLiteral("check_box");
const QString kIconoRecordatorio = QStringLiteral("notifications_active");

// Sunday 0 ... Saturday 6, as the reminders number their days.
int numeroDeDia(const QDate &day)
{
    return day.dayOfWeek() % 7;
}

}  // namespace

QString PlannerItems::etiquetaDe(CalSource source)
{
    switch (source) {
    case CalSource::google:
        return QStringLiteral("Google");
    case CalSource::apple:
        return QStringLiteral("Apple");
    case CalSource::phone:
        return QStringLiteral("Teléfono");
    case CalSource::local:
        return QStringLiteral("Tavik");
    case CalSource::outlook:
        return QStringLiteral("Outlook");
    }
    return QStringLiteral("Google");
}

QRgb PlannerItems::colorDe(CalSource source)
{
    switch (source) {
    case CalSource::google:
        return 0xFFF28B82;
    case CalSource::apple:
        return 0xB8FFFFFF;
    case CalSource::phone:
        return 0xFF4FC3F7;
    case CalSource::local:
        return 0xFFC6A15B;
    case CalSource::outlook:
        return 0xFF0078D4;
    }
    return 0xFFF28B82;
}

bool PlannerItems::mismoDia(const QDateTime &a, const QDateTime &b)
{
    return a.toLocalTime().date() == b.toLocalTime().date();
}

QDateTime PlannerItems::enElDia(const QDate &day, const QTime &time)
{
    const QDateTime direct(day, time);
    if (direct.isValid() && direct.time() == time)
        return direct;
    const QString text = day.toString(Qt::ISODate) + QLatin1Char('T') + time.toString(QStringLiteral("HH:mm:ss"));
    return leerFechaHoraLocal(text).value_or(direct);
}

PItem PlannerItems::itemDe(const Reminder &reminder, const QDateTime &when)
{
    PItem item;
    item.titulo = reminder.titulo;
    item.inicio = when;
    item.fin = when.addSecs(kMinutosRecordatorio * 60);
    if (reminder.tipo == QLatin1String("suceso")) {
        item.tipo = PTipo::evento;
        item.todoElDia = reminder.diaCompleto;
        item.color = kColorEvento;
        item.icono = RemCat::de(reminder.cat).icon;
        item.etiqueta = QStringLiteral("Evento");
    } else if (reminder.diaCompleto) {
        item.tipo = PTipo::tarea;
        item.todoElDia = true;
        item.color = kColorTarea;
        item.icono = kIconoTarea;
        item.etiqueta = QStringLiteral("Tarea");
    } else {
        item.tipo = PTipo::recordatorio;
        item.todoElDia = false;
        item.color = kColorRecordatorio;
        item.icono = kIconoRecordatorio;
        item.etiqueta = QStringLiteral("Recordatorio");
    }
    return item;
}

QList<PItem> PlannerItems::itemsDelDia(const QDate &day, const QList<CalendarEvent> &events,
                                       const QList<Reminder> &reminders)
{
    // The last lists asked about, their index and the zone it was built in. Comparing lists the
    // caller still shares with this copy costs nothing (same data); other lists are compared
    // item by item, which converts no time.
    struct Ultimo {
        QList<CalendarEvent> events;
        QList<Reminder> reminders;
        ZonaLocal zona;
        PlannerIndice indice;
        bool hecho = false;
    };
    thread_local Ultimo ultimo;
    const ZonaLocal zona = ZonaLocal::actual();
    if (!ultimo.hecho || ultimo.zona != zona || ultimo.events != events || ultimo.reminders != reminders) {
        ultimo.indice = PlannerIndice(events, reminders);
        ultimo.zona = zona;
        ultimo.hecho = true;
    }
    // Shared with the caller's lists from now on, so that the next comparison is by identity.
    ultimo.events = events;
    ultimo.reminders = reminders;
    return ultimo.indice.itemsDelDia(day);
}

// --- PlannerIndice -------------------------------------------------------------------------------

PlannerIndice::PlannerIndice(const QList<CalendarEvent> &events, const QList<Reminder> &reminders)
{
    for (const CalendarEvent &e : events) {
        if (!e.start.isValid())
            continue;
        Fechado f;
        f.instante = e.start.toMSecsSinceEpoch();
        PItem &item = f.item;
        item.titulo = e.title;
        item.inicio = e.start.toLocalTime();
        item.fin = (e.end && *e.end > e.start) ? e.end->toLocalTime()
                                                : item.inicio.addSecs(PlannerItems::kMinutosRecordatorio * 60);
        item.todoElDia = e.allDay;
        item.tipo = PTipo::calendario;
        item.color = PlannerItems::colorDe(e.source);
        item.icono = kIconoCalendario;
        item.etiqueta = PlannerItems::etiquetaDe(e.source);
        const QDate fecha = item.inicio.date();
        _porDia[fecha].eventos.append(std::move(f));
    }

    for (const Reminder &r : reminders) {
        if (!r.enabled)
            continue;
        if (!r.esRutina()) {
            const QDateTime when = r.proximo();
            Fechado f;
            f.instante = when.isValid() ? r.proximoS() * 1000 : when.toMSecsSinceEpoch();
            f.item = PlannerItems::itemDe(r, when);
            _porDia[when.date()].sueltos.append(std::move(f));
            continue;
        }
        quint8 dias = 0x7F;  // any repetition but "semanal": every day
        if (r.recurrencia == QLatin1String("semanal")) {
            dias = 0;
            for (int dia : r.listaDias())
                dias |= quint8(1u << dia);
            if (dias == 0)
                continue;  // no week day counts: never shown
        }
        const int rutina = int(_rutinas.size());
        _rutinas.append(Rutina{r.titulo, RemCat::de(r.cat).icon});
        const QList<QTime> horas = r.listaHoras();
        for (int h = 0; h < horas.size(); ++h) {
            const HoraRutina hora{horas[h].hour() * 60 + horas[h].minute(), rutina, h};
            for (int dia = 0; dia < 7; ++dia)
                if (dias & (1u << dia))
                    _horasPorDiaSemana[dia].append(hora);
        }
    }
    for (QList<HoraRutina> &horas : _horasPorDiaSemana)
        std::sort(horas.begin(), horas.end(), [](const HoraRutina &a, const HoraRutina &b) {
            return std::tie(a.minuto, a.rutina, a.hora) < std::tie(b.minuto, b.rutina, b.hora);
        });
}

QList<PItem> PlannerIndice::itemsDelDia(const QDate &day) const
{
    // The date's events, then its one-off reminders, by start; the stable sort keeps that order
    // among equal starts.
    QList<Fechado> juntos;
    const auto it = _porDia.constFind(day);
    if (it != _porDia.cend()) {
        juntos.reserve(it->eventos.size() + it->sueltos.size());
        juntos << it->eventos << it->sueltos;
        std::stable_sort(juntos.begin(), juntos.end(),
                         [](const Fechado &a, const Fechado &b) { return a.instante < b.instante; });
    }

    // The routine times of the date's week day. Each distinct time of day is converted once.
    const QList<HoraRutina> &horasDelDia = _horasPorDiaSemana[numeroDeDia(day)];
    struct Hora {
        QDateTime inicio;
        QDateTime fin;
        qint64 instante = 0;
    };
    QList<Hora> horas;
    QList<int> horaDe(horasDelDia.size());  // the entry of horas of each routine time
    bool enOrden = true;
    for (qsizetype i = 0; i < horasDelDia.size(); ++i) {
        const int minuto = horasDelDia[i].minuto;
        if (i == 0 || minuto != horasDelDia[i - 1].minuto) {
            Hora h;
            h.inicio = PlannerItems::enElDia(day, QTime(minuto / 60, minuto % 60));
            h.instante = h.inicio.toMSecsSinceEpoch();
            // The same instant half an hour later, shown in local time (as addSecs gives it).
            h.fin = h.inicio.isValid()
                        ? QDateTime::fromMSecsSinceEpoch(h.instante + PlannerItems::kMinutosRecordatorio * 60 * 1000LL)
                        : h.inicio.addSecs(PlannerItems::kMinutosRecordatorio * 60);
            if (!horas.isEmpty() && h.instante <= horas.last().instante)
                enOrden = false;
            horas.append(std::move(h));
        }
        horaDe[i] = int(horas.size()) - 1;
    }
    // On a normal day later times of day are later instants, so the times are in order already.
    // When the clocks change that day, two times may fall on one instant, or one time skipped by
    // the clocks after a later one: then by instant, and at equal instants by routine and place.
    QList<int> orden(horasDelDia.size());
    for (qsizetype i = 0; i < orden.size(); ++i)
        orden[i] = int(i);
    if (!enOrden) {
        std::sort(orden.begin(), orden.end(), [&](int a, int b) {
            const HoraRutina &ha = horasDelDia[a];
            const HoraRutina &hb = horasDelDia[b];
            return std::make_tuple(horas[horaDe[a]].instante, ha.rutina, ha.hora)
                   < std::make_tuple(horas[horaDe[b]].instante, hb.rutina, hb.hora);
        });
    }

    // Both lists by start; at equal starts the events and one-off reminders go first.
    static const QString kEtiquetaRutina = QStringLiteral("Rutina");
    QList<PItem> out;
    out.reserve(juntos.size() + orden.size());
    qsizetype j = 0;
    for (int i : orden) {
        const Hora &h = horas[horaDe[i]];
        while (j < juntos.size() && juntos[j].instante <= h.instante)
            out.append(std::move(juntos[j++].item));
        const Rutina &r = _rutinas[horasDelDia[i].rutina];
        PItem item;
        item.titulo = r.titulo;
        item.inicio = h.inicio;
        item.fin = h.fin;
        item.todoElDia = false;
        item.tipo = PTipo::rutina;
        item.color = PlannerItems::kColorRutina;
        item.icono = r.icono;
        item.etiqueta = kEtiquetaRutina;
        out.append(std::move(item));
    }
    for (; j < juntos.size(); ++j)
        out.append(std::move(juntos[j].item));
    return out;
}

// --- ZonaLocal ---------------------------------------------------------------------------------

ZonaLocal ZonaLocal::actual()
{
    zona::releerSiCambio();
    ZonaLocal zona;
    zona.nombre = QTimeZone::systemTimeZoneId();
    zona.desfase = QDateTime::currentDateTime().offsetFromUtc();
    return zona;
}

}  // namespace tavik
