/*
 * Reads reminders from JSON, works out their days, times and sort order, and holds the category
 * table. The recurrence fields stay as raw text in the record and are parsed again at each call of
 * listaDias or listaHoras, which skip bad pieces instead of failing. Category lookups all go
 * through the one static table in todas.
 */
#include "models/reminder.h"

#include "models/record_reading.h"

#include <algorithm>

namespace tavik {

Reminder Reminder::fromJson(const Json &object)
{
    json::requireObject(object, "reminder");
    Reminder r;
    r.id = json::textFormOf(object, "id");
    // The member's own initial value is passed as the default, so a missing key keeps
    // "recordatorio".
    r.tipo = json::text(object, "tipo", r.tipo);
    r.titulo = json::text(object, "titulo");
    r.atS = json::whole(object, "at_s");
    r.recurrencia = json::text(object, "recurrencia");
    r.dias = json::text(object, "dias");
    r.leads = json::text(object, "leads");
    const QString cat = json::text(object, "cat");
    if (!cat.isEmpty())
        r.cat = cat;
    r.horas = json::text(object, "horas");
    r.diaCompleto = reading::onlyTrue(object, "dia_completo");
    r.enabled = reading::unlessFalse(object, "enabled");
    r.nextS = json::whole(object, "next_s");
    return r;
}

QDateTime Reminder::at() const
{
    return QDateTime::fromSecsSinceEpoch(atS);
}

QDateTime Reminder::proximo() const
{
    return QDateTime::fromSecsSinceEpoch(proximoS());
}

QList<int> Reminder::listaDias() const
{
    QList<int> out;
    if (dias.isEmpty())
        return out;
    // For example "3, 1,x,9,1" gives 1, 1, 3: the space is trimmed, "x" is not a number and 9 is
    // above 6.
    for (const QString &piece : dias.split(QLatin1Char(','))) {
        bool ok = false;
        const int day = piece.trimmed().toInt(&ok);
        if (ok && day >= 0 && day <= 6)
            out.append(day);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QList<QTime> Reminder::listaHoras() const
{
    QList<QTime> out;
    // For example "13:30, 7:5,24:00,8" gives 07:05 and 13:30: 24 is past the last hour and "8" has
    // no minutes part. An empty text splits into one empty piece, which is skipped.
    for (const QString &raw : horas.split(QLatin1Char(','))) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty())
            continue;
        const QStringList parts = piece.split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        bool okH = false;
        bool okM = false;
        const int h = parts[0].toInt(&okH);
        const int m = parts[1].toInt(&okM);
        if (okH && okM && h >= 0 && h <= 23 && m >= 0 && m <= 59)
            out.append(QTime(h, m));
    }
    // This fallback means the result is never empty. Seconds are cut to match the parsed times, so
    // 08:15:42 becomes 08:15.
    if (out.isEmpty()) {
        const QTime t = at().time();
        out.append(QTime(t.hour(), t.minute()));
    }
    std::stable_sort(out.begin(), out.end(), [](const QTime &a, const QTime &b) { return compararHoras(a, b) < 0; });
    return out;
}

int compararHoras(const QTime &a, const QTime &b)
{
    // 13:30 becomes 810. Seconds are ignored, so two times within the same minute compare equal;
    // an invalid QTime reports -1 for both parts and sorts first, at -61.
    const int ma = a.hour() * 60 + a.minute();
    const int mb = b.hour() * 60 + b.minute();
    return ma < mb ? -1 : (ma > mb ? 1 : 0);
}

int compararPorProximo(const Reminder &a, const Reminder &b)
{
    const qint64 pa = a.proximoS();
    const qint64 pb = b.proximoS();
    // Compared, not subtracted: the difference of two 64-bit times may not fit the int result.
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

const QList<RemCat> &RemCat::todas()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid. "general" must remain the last row, because de falls back on rows.last().
    static const QList<RemCat> rows{
        {QStringLiteral("despertar"), QStringLiteral("Despertar"), QStringLiteral("alarm"), 0xFFF5A623, false},
        {QStringLiteral("medicina"), QStringLiteral("Medicina"), QStringLiteral("medication"), 0xFF4FC3F7, false},
        {QStringLiteral("comida"), QStringLiteral("Comida"), QStringLiteral("restaurant"), 0xFF3DB87A, false},
        {QStringLiteral("ejercicio"), QStringLiteral("Ejercicio"), QStringLiteral("fitness_center"), 0xFF9B7FE8, false},
        {QStringLiteral("mascota"), QStringLiteral("Mascota"), QStringLiteral("pets"), 0xFFE58A5B, false},
        {QStringLiteral("casa"), QStringLiteral("Casa"), QStringLiteral("home"), 0xFF7FB3E8, false},
        {QStringLiteral("trabajo"), QStringLiteral("Trabajo"), QStringLiteral("work"), 0xFFC6A15B, false},
        {QStringLiteral("reunion"), QStringLiteral("Reunión"), QStringLiteral("groups"), 0xFF5FC9C4, false},
        {QStringLiteral("cita_medica"), QStringLiteral("Cita médica"), QStringLiteral("local_hospital"), 0xFFE8707A, false},
        {QStringLiteral("clase"), QStringLiteral("Clase"), QStringLiteral("school"), 0xFF6E8FF0, false},
        {QStringLiteral("examen"), QStringLiteral("Examen"), QStringLiteral("quiz"), 0xFFD98CE8, true},
        {QStringLiteral("presentacion"), QStringLiteral("Presentación"), QStringLiteral("slideshow"), 0xFFF08A3C, true},
        {QStringLiteral("cumpleanos"), QStringLiteral("Cumpleaños"), QStringLiteral("cake"), 0xFFF08FC0, true},
        {QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("push_pin"), 0xFFC6A15B, false},
    };
    return rows;
}

// The match is exact and case-sensitive. An unknown key gets the "general" row here while the
// reminder itself keeps its own key.
const RemCat &RemCat::de(const QString &key)
{
    const QList<RemCat> &rows = todas();
    for (const RemCat &row : rows)
        if (row.key == key)
            return row;
    return rows.last();  // "general"
}

QList<RemCat> RemCat::para(bool rutina)
{
    if (!rutina)
        return todas();
    QList<RemCat> out;
    // Leaves out examen, presentacion and cumpleanos; the other rows keep their table order.
    for (const RemCat &row : todas())
        if (!row.soloEvento)
            out.append(row);
    return out;
}

}  // namespace tavik
