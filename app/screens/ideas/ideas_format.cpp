/*
 * Pure functions that turn notes and dates into what the ideas screen shows; they keep no state,
 * and today's date is passed in by the caller. porDia asks dia for the label of each note and
 * groups neighbours that share it, and the screen then builds its widgets from the resulting rows.
 * textoNuevaIdea serves the sheet for new ideas instead.
 */
#include "screens/ideas/ideas_format.h"

#include <array>

namespace tavik {

namespace {
const std::array<QString, 12> kMeses = {
    QStringLiteral("enero"),  QStringLiteral("febrero"), QStringLiteral("marzo"),      QStringLiteral("abril"),
    QStringLiteral("mayo"),   QStringLiteral("junio"),   QStringLiteral("julio"),      QStringLiteral("agosto"),
    QStringLiteral("septiembre"), QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre"),
};
}  // namespace

IdeasFormat::Body IdeasFormat::body(bool loading, qsizetype notaCount, bool failed)
{
    if (loading && notaCount == 0)
        return Body::Loading;
    if (notaCount > 0)
        return Body::List;
    return failed ? Body::Error : Body::Empty;
}

QString IdeasFormat::dia(const QDateTime &created, const QDate &today)
{
    // The date is taken after the conversion to local time: 02:00 UTC on 8 March is still 7 March
    // at UTC-5.
    const QDate day = created.toLocalTime().date();
    // Calendar days, so that a day of 23 or 25 hours (a daylight-saving change) counts as one.
    const qint64 diff = day.daysTo(today);
    if (diff == 0)
        return QStringLiteral("Hoy");
    if (diff == 1)
        return QStringLiteral("Ayer");
    if (!day.isValid())
        return {};
    // month() runs from 1 to 12 and the table from 0, so March reads kMeses[2].
    return QString::number(day.day()) + QStringLiteral(" de ") + kMeses[size_t(day.month() - 1)];
}

QString IdeasFormat::hora(const QDateTime &created)
{
    const QTime t = created.toLocalTime().time();
    return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QList<IdeasRow> IdeasFormat::porDia(const QList<Nota> &notas, const QDate &today)
{
    QList<IdeasRow> rows;
    // Empty until the first note, so that one opens a header whatever its label.
    std::optional<QString> last;
    for (int i = 0; i < notas.size(); ++i) {
        const QString label = dia(notas[i].creada(), today);
        if (!last || *last != label) {
            // This adds to the gap after the previous card: 8 + 16 leaves 24 above a later header.
            if (!rows.isEmpty())
                rows.append(IdeasRow::space(kGapBeforeHeader));
            rows.append(IdeasRow::header(label));
            rows.append(IdeasRow::space(kGapAfterHeader));
            last = label;
        }
        rows.append(IdeasRow::card(i));
        rows.append(IdeasRow::space(kGapAfterCard));
    }
    return rows;
}

std::optional<QString> IdeasFormat::textoNuevaIdea(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

QString IdeasFormat::iconFor(const Nota &nota)
{
    return nota.fuente == QLatin1String("voz") ? QStringLiteral("mic") : QStringLiteral("edit_note");
}

}  // namespace tavik
