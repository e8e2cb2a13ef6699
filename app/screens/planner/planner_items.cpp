#include "screens/planner/planner_items.h"

#include "utils/local_datetime.h"

#include <QTimeZone>

#include <algorithm>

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
        Rutina rutina;
        rutina.titulo = r.titulo;
        rutina.icono = RemCat::de(r.cat).icon;
        rutina.semanal = r.recurrencia == QLatin1String("semanal");
        if (rutina.semanal) {
            for (int dia : r.listaDias())
                rutina.dias |= quint8(1u << dia);
            if (rutina.dias == 0)
                continue;  // no week day counts: never shown
        }
        for (const QTime &hora : r.listaHoras())
            rutina.horas.append(QTime(hora.hour(), hora.minute()));
        _rutinas.append(std::move(rutina));
    }
}

QList<PItem> PlannerIndice::itemsDelDia(const QDate &day) const
{
    // Gathered as events, one-off reminders, routine times: the stable sort keeps that order
    // among equal starts.
    QList<Fechado> juntos;
    const auto it = _porDia.constFind(day);
    if (it != _porDia.cend())
        juntos << it->eventos << it->sueltos;

    // A routine time on this date is converted once, however many routines share it.
    struct Hora {
        QDateTime inicio;
        QDateTime fin;
        qint64 instante = 0;
    };
    QHash<int, Hora> horas;
    const auto horaDelDia = [&](const QTime &t) -> const Hora & {
        const int minuto = t.hour() * 60 + t.minute();
        auto h = horas.find(minuto);
        if (h == horas.end()) {
            Hora nueva;
            nueva.inicio = PlannerItems::enElDia(day, t);
            nueva.fin = nueva.inicio.addSecs(PlannerItems::kMinutosRecordatorio * 60);
            nueva.instante = nueva.inicio.toMSecsSinceEpoch();
            h = horas.insert(minuto, nueva);
        }
        return *h;
    };
    const quint8 bitDelDia = quint8(1u << numeroDeDia(day));
    for (const Rutina &r : _rutinas) {
        if (r.semanal && !(r.dias & bitDelDia))
            continue;
        for (const QTime &t : r.horas) {
            const Hora &h = horaDelDia(t);
            Fechado f;
            f.instante = h.instante;
            PItem &item = f.item;
            item.titulo = r.titulo;
            item.inicio = h.inicio;
            item.fin = h.fin;
            item.todoElDia = false;
            item.tipo = PTipo::rutina;
            item.color = PlannerItems::kColorRutina;
            item.icono = r.icono;
            item.etiqueta = QStringLiteral("Rutina");
            juntos.append(std::move(f));
        }
    }

    std::stable_sort(juntos.begin(), juntos.end(),
                     [](const Fechado &a, const Fechado &b) { return a.instante < b.instante; });
    QList<PItem> out;
    out.reserve(juntos.size());
    for (Fechado &f : juntos)
        out.append(std::move(f.item));
    return out;
}

// --- ZonaLocal ---------------------------------------------------------------------------------

ZonaLocal ZonaLocal::actual()
{
    ZonaLocal zona;
    zona.nombre = QTimeZone::systemTimeZoneId();
    zona.desfase = QDateTime::currentDateTime().offsetFromUtc();
    return zona;
}

}  // namespace tavik
