/*
 * Holds the draft of a reminder while it is edited and turns it into a request when it is saved.
 * The constructor fills in usable defaults, and the editing methods then change the draft while
 * keeping its hours sorted, free of repeats and cut to whole minutes. The mode decides which
 * fields count: a routine uses hours and weekdays, while the other two use one date and time.
 * guardar() changes nothing in the draft; it checks the fields of the current mode and answers
 * with a filled request or with the reason there is none.
 */
#include "screens/planner/reminder_borrador.h"

#include "utils/hora_corta.h"
#include "utils/local_datetime.h"
#include "widgets/time_picker.h"

#include <algorithm>

namespace tavik::rem_edit {

namespace {

bool antes(const QTime &a, const QTime &b)
{
    return compararHoras(a, b) < 0;
}

}  // namespace

const QList<ModoInfo> &modos()
{
    static const QList<ModoInfo> tabla{
        {Modo::unaVez, QStringLiteral("Una vez"), QStringLiteral("notifications_active"),
         QStringLiteral("Suena una vez, a la hora exacta."), QStringLiteral("recordatorio")},
        {Modo::rutina, QStringLiteral("Rutina"), QStringLiteral("repeat"),
         QStringLiteral("Se repite: despertarse, la medicina, el gimnasio."), QStringLiteral("alarma")},
        {Modo::evento, QStringLiteral("Evento"), QStringLiteral("event"),
         QStringLiteral("Algo con fecha; Tavik avisa ANTES."), QStringLiteral("suceso")},
    };
    return tabla;
}

const ModoInfo &infoDe(Modo modo)
{
    // The mode's numeric value is the row's index, so the rows of modos() must stay in the order
    // of the enum's values.
    return modos().at(static_cast<int>(modo));
}

const QList<Molde> &moldes()
{
    static const QList<Molde> tabla{
        {QStringLiteral("Despertar"), QStringLiteral("Despertar"), QStringLiteral("despertar"), {QTime(7, 0)}},
        {QStringLiteral("Medicina"), QStringLiteral("Tomar la medicina"), QStringLiteral("medicina"),
         {QTime(8, 0), QTime(14, 0), QTime(20, 0)}},
        {QStringLiteral("Comida"), QStringLiteral("Almorzar"), QStringLiteral("comida"), {QTime(12, 30)}},
        {QStringLiteral("Ejercicio"), QStringLiteral("Ejercicio"), QStringLiteral("ejercicio"), {QTime(18, 0)}},
    };
    return tabla;
}

QColor colorCat(const QString &key)
{
    return QColor::fromRgba(RemCat::de(key).color);
}

Borrador::Borrador(const QDateTime &ahora, qint64 avisoMin)
{
    const QDateTime local = ahora.toLocalTime();
    // The draft starts at the next full hour, and the date comes from one hour ahead so that both
    // roll over together: 14:20 gives 15:00 today, 23:20 gives 00:00 tomorrow.
    m_fecha = local.addSecs(3600).date();
    m_hora = QTime((local.time().hour() + 1) % 24, 0);
    m_horas = {QTime(7, 0)};
    m_aviso = QString::number(avisoMin);
}

void Borrador::elegirModo(Modo modo)
{
    m_modo = modo;
    // categorias() reads m_modo, so the new mode has to be stored before asking. A category the
    // new mode does not offer falls back to "general".
    const QList<RemCat> ofrecidas = categorias();
    const bool ofrecida = std::any_of(ofrecidas.begin(), ofrecidas.end(),
                                      [this](const RemCat &c) { return c.key == m_cat; });
    if (!ofrecida)
        m_cat = QStringLiteral("general");
}

void Borrador::aplicarMolde(const Molde &molde)
{
    m_modo = Modo::rutina;
    // A title already typed is kept; the template's own fills in just a blank one.
    if (m_titulo.trimmed().isEmpty())
        m_titulo = molde.titulo;
    m_cat = molde.cat;
    // The old hours go first, since agregarHora() adds to what is there. This also bypasses the
    // check in quitarHora().
    m_horas.clear();
    for (const QTime &h : molde.horas)
        agregarHora(h);
    m_todos = true;
    m_dias.clear();
}

bool Borrador::agregarHora(const QTime &hora)
{
    if (!hora.isValid())
        return false;
    // Seconds are dropped before the comparison, so 08:00:30 counts as a repeat of 08:00 and is
    // refused.
    const QTime h(hora.hour(), hora.minute());
    if (m_horas.contains(h))
        return false;
    // Inserting at the upper bound keeps the list sorted, which the search itself relies on: 14:00
    // added to 07:00 and 20:00 lands between them.
    m_horas.insert(std::upper_bound(m_horas.begin(), m_horas.end(), h, antes), h);
    return true;
}

bool Borrador::quitarHora(const QTime &hora)
{
    if (!puedeQuitarHoras())
        return false;
    return m_horas.removeOne(QTime(hora.hour(), hora.minute()));
}

void Borrador::alternarDia(int dia)
{
    if (dia < 0 || dia > 6)
        return;
    // erase() answers how many entries it removed, so zero means the day was not chosen and gets
    // added.
    if (!m_dias.erase(dia))
        m_dias.insert(dia);
}

void Borrador::ponerFecha(const QDate &fecha)
{
    if (fecha.isValid())
        m_fecha = fecha;
}

void Borrador::ponerHora(const QTime &hora)
{
    if (hora.isValid())
        m_hora = QTime(hora.hour(), hora.minute());
}

QList<RemCat> Borrador::categorias() const
{
    return RemCat::para(m_modo == Modo::rutina);
}

QDateTime Borrador::cuando() const
{
    QDateTime t(m_fecha, m_hora);
    if (!t.isValid()) {
        // A time the clocks skip that day: the time they show instead.
        if (const auto corrida = leerFechaHoraLocal(m_fecha.toString(Qt::ISODate) + QLatin1Char('T') + horaCorta(m_hora)))
            t = *corrida;
    }
    return t;
}

QString Borrador::horasCsv() const
{
    QStringList partes;
    for (const QTime &h : m_horas)
        partes << horaCorta(h);
    return partes.join(QLatin1Char(','));
}

QString Borrador::fechaTexto() const
{
    // Day and month carry no leading zero: 5 March 2025 reads 5/3/2025.
    return QStringLiteral("%1/%2/%3").arg(m_fecha.day()).arg(m_fecha.month()).arg(m_fecha.year());
}

QString Borrador::horaTexto() const
{
    return TimePicker::text(m_hora);
}

Resultado Borrador::guardar(const QDateTime &ahora) const
{
    const QString titulo = m_titulo.trimmed();
    if (titulo.isEmpty())
        return {};
    const bool rutina = m_modo == Modo::rutina;
    if (rutina) {
        // A routine needs at least one hour and, unless it runs daily, at least one weekday. It
        // has no date, so the check against the past is left to the other modes.
        if (m_horas.isEmpty() || (!m_todos && m_dias.empty()))
            return {};
    } else if (cuando() < ahora) {
        // A moment equal to `ahora` still passes; one before it gets its own answer, distinct from
        // the empty result of an incomplete draft.
        return {Paso::pasado, std::nullopt};
    }
    Peticion p;
    p.tipo = infoDe(m_modo).tipo;
    p.titulo = titulo;
    // A routine sends 0 here because its times travel in the hours list instead.
    p.atS = rutina ? 0 : cuando().toSecsSinceEpoch();
    p.opciones.cat = m_cat;
    if (rutina) {
        p.opciones.recurrencia = m_todos ? QStringLiteral("diaria") : QStringLiteral("semanal");
        if (!m_todos) {
            QStringList d;
            for (int dia : m_dias)
                d << QString::number(dia);
            p.opciones.dias = d.join(QLatin1Char(','));
        }
        p.opciones.horas = horasCsv();
    }
    // The advance notice belongs to events alone; the other modes leave that option as it was
    // created.
    if (m_modo == Modo::evento)
        p.opciones.leads = m_aviso.trimmed();
    return {Paso::enviar, p};
}

}  // namespace tavik::rem_edit
