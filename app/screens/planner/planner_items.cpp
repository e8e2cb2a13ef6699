#include "screens/planner/planner_items.h"

#include "utils/local_datetime.h"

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
    QList<PItem> eventos;
    for (const CalendarEvent &e : events) {
        if (!e.start.isValid() || e.start.toLocalTime().date() != day)
            continue;
        PItem item;
        item.titulo = e.title;
        item.inicio = e.start.toLocalTime();
        item.fin = (e.end && *e.end > e.start) ? e.end->toLocalTime()
                                                : item.inicio.addSecs(kMinutosRecordatorio * 60);
        item.todoElDia = e.allDay;
        item.tipo = PTipo::calendario;
        item.color = colorDe(e.source);
        item.icono = kIconoCalendario;
        item.etiqueta = etiquetaDe(e.source);
        eventos << item;
    }

    QList<PItem> sueltos;
    QList<PItem> rutinas;
    const int numero = numeroDeDia(day);
    for (const Reminder &r : reminders) {
        if (!r.enabled)
            continue;
        if (!r.esRutina()) {
            const QDateTime when = r.proximo();
            if (when.date() == day)
                sueltos << itemDe(r, when);
            continue;
        }
        if (r.recurrencia == QLatin1String("semanal") && !r.listaDias().contains(numero))
            continue;
        const QString icono = RemCat::de(r.cat).icon;
        for (const QTime &hora : r.listaHoras()) {
            PItem item;
            item.titulo = r.titulo;
            item.inicio = enElDia(day, QTime(hora.hour(), hora.minute()));
            item.fin = item.inicio.addSecs(kMinutosRecordatorio * 60);
            item.todoElDia = false;
            item.tipo = PTipo::rutina;
            item.color = kColorRutina;
            item.icono = icono;
            item.etiqueta = QStringLiteral("Rutina");
            rutinas << item;
        }
    }

    // Gathered as events, one-off reminders, routine times: the stable sort keeps that order
    // among equal starts.
    QList<PItem> out;
    out.reserve(eventos.size() + sueltos.size() + rutinas.size());
    out << eventos << sueltos << rutinas;
    std::stable_sort(out.begin(), out.end(), [](const PItem &a, const PItem &b) { return a.inicio < b.inicio; });
    return out;
}

}  // namespace tavik
