/*
 * Turns mail alerts and their arrived mails into the strings, ordered lists and tap decisions that
 * a view shows, keeping no state between calls. listas() does the sorting and hands back
 * positions, which llegadas() resolves into copies of the alert and the mail. The line builders
 * share avisoQue() and cuandoCorto(); today's date comes from the caller, so results depend on the
 * arguments and the local time zone. tocable() builds on urlAbrible(), while idAMarcar() settles
 * separately whether there is an id to mark.
 */
#include "screens/mail_alerts/correo_textos.h"

#include "platform/url_launcher.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace tavik {

namespace {
QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A local date-time as milliseconds on the wall clock, read without asking the time zone.
qint64 relojMs(const QDateTime &t)
{
    // Julian days are 64-bit, so the product cannot overflow an int. 23:00 on one day and 01:00 on
    // the next come out 7'200'000 apart, midnight included.
    return t.date().toJulianDay() * 86'400'000 + t.time().msecsSinceStartOfDay();
}

// Wall-clock times further apart than a clock change can move them are in the same order as
// the instants they stand for; closer ones are compared as instants (which may ask the zone).
constexpr qint64 kCambioDeHoraMs = 3 * 3'600'000;
}  // namespace

QString CorreoTextos::avisoQue(const CorreoAviso &aviso)
{
    if (aviso.tipo == s("remitente")) {
        QString valor = aviso.valor;
        // A value with "@" is shown exactly as stored. Any other gets a capital at the start of
        // each word and keeps the rest as it was: "banco  central" gives "Banco Central".
        if (!valor.contains(QLatin1Char('@'))) {
            QStringList palabras = valor.split(QLatin1Char(' '));
            for (QString &p : palabras) {
                if (!p.isEmpty())
                    p = p.left(1).toUpper() + p.mid(1);
            }
            // Empty words dropped: the words joined again with single blanks.
            palabras.removeAll(QString());
            valor = palabras.join(QLatin1Char(' '));
        }
        return s("De ") + valor;
    }
    if (aviso.tipo == s("asunto"))
        return s("Asunto «") + aviso.valor + s("»");
    return s("Cualquier correo nuevo");
}

QString CorreoTextos::reloj(const QTime &hora)
{
    // Hours 0 and 12 both show as 12, so 00:05 reads "12:05 a. m." and 13:30 reads "1:30 p. m.";
    // the minutes are padded to two digits.
    const int h = hora.hour() % 12 == 0 ? 12 : hora.hour() % 12;
    return QString::number(h) + s(":") + QStringLiteral("%1").arg(hora.minute(), 2, 10, QLatin1Char('0')) +
           (hora.hour() >= 12 ? s(" p. m.") : s(" a. m."));
}

QString CorreoTextos::cuandoCorto(const QDateTime &momento, const QDate &hoy)
{
    static const char *const kMeses[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                         "jul", "ago", "sep", "oct", "nov", "dic"};
    const QDateTime local = momento.toLocalTime();
    const QString clock = reloj(local.time());
    // From 23:50 today to 00:10 tomorrow this is 1, although only 20 minutes pass; dates before
    // `hoy` give negative values.
    const qint64 dias = hoy.daysTo(local.date());  // calendar days, safe across DST changes
    if (dias == 0)
        return s("hoy ") + clock;
    if (dias == 1)
        return s("mañana ") + clock;
    if (dias == -1)
        return s("ayer ") + clock;
    // QDate::month() is 0 for an invalid date, and the clamp then keeps the index at 0 instead of
    // -1. March gives 3 - 1 = 2, "mar".
    return QString::number(local.date().day()) + s(" ") + s(kMeses[std::clamp(local.date().month(), 1, 12) - 1]) +
           s(" ") + clock;
}

QList<CorreoAviso> CorreoTextos::esperando(const QList<CorreoAviso> &avisos)
{
    QList<CorreoAviso> out;
    for (const auto &a : avisos)
        if (a.activo)
            out << a;
    return out;
}

QList<CorreoAviso> CorreoTextos::terminados(const QList<CorreoAviso> &avisos)
{
    QList<CorreoAviso> out;
    for (const auto &a : avisos)
        if (!a.activo)
            out << a;
    return out;
}

QList<Llegada> CorreoTextos::llegadas(const QList<CorreoAviso> &avisos)
{
    const CorreoListas listas = CorreoTextos::listas(avisos);
    QList<Llegada> out;
    out.reserve(listas.llegadas.size());
    // The positions were taken from this same list, so they index it directly; another list, or
    // this one after a change, would not match them.
    for (const CorreoListas::Correo &c : listas.llegadas)
        out.append(Llegada{avisos[c.aviso], avisos[c.aviso].llegados[c.correo]});
    return out;
}

CorreoListas CorreoTextos::listas(const QList<CorreoAviso> &avisos)
{
    struct Entrada {
        CorreoListas::Correo at;
        // Points into `avisos`, so sorting moves small entries and copies no date-time. It is
        // valid only while that list stays as it is.
        const QDateTime *llego;  // null: no time
        // Worked out once per mail, because the sort compares each entry several times. It is 0
        // without a time, and the comparison below never reads it then.
        qint64 reloj;
    };
    CorreoListas out;
    qsizetype correos = 0;
    for (const CorreoAviso &a : avisos)
        correos += a.llegados.size();
    QList<Entrada> entradas;
    entradas.reserve(correos);
    // Entries go in by alert and then by mail, the order that the stable sort keeps for ties.
    for (qsizetype i = 0; i < avisos.size(); ++i) {
        const CorreoAviso &a = avisos[i];
        (a.activo ? out.esperando : out.terminados).append(i);
        for (qsizetype k = 0; k < a.llegados.size(); ++k) {
            const CorreoLlegado &c = a.llegados[k];
            out.nuevos += c.visto ? 0 : 1;
            entradas.append(Entrada{{i, k}, c.llego ? &*c.llego : nullptr, c.llego ? relojMs(*c.llego) : 0});
        }
    }
    // Newest first; the ones without a time last; otherwise in the alerts' order.
    std::stable_sort(entradas.begin(), entradas.end(), [](const Entrada &x, const Entrada &y) {
        // With both times missing this is false in either direction, which makes the two a tie.
        if (!x.llego || !y.llego)
            return x.llego && !y.llego;
        // Mails five hours apart are settled here by subtraction; those two hours apart, or
        // exactly three, go on to the comparison of instants.
        if (std::abs(x.reloj - y.reloj) > kCambioDeHoraMs)
            return x.reloj > y.reloj;
        return *x.llego > *y.llego;
    });
    out.llegadas.reserve(entradas.size());
    for (const Entrada &e : std::as_const(entradas))
        out.llegadas.append(e.at);
    return out;
}

QString CorreoTextos::subtituloEsperando(qsizetype n)
{
    if (n == 0)
        return s("Ningún aviso puesto");
    return QString::number(n) + s(" ") + (n == 1 ? s("aviso activo") : s("avisos activos"));
}

QString CorreoTextos::subtituloLlegaron(qsizetype total, qsizetype nuevos)
{
    if (total == 0)
        return s("Todavía no llega ninguno");
    if (nuevos >= 1)
        return QString::number(nuevos) + s(" ") + (nuevos == 1 ? s("nuevo") : s("nuevos")) + s(" de ") +
               QString::number(total);
    return QString::number(total) + s(" ") + (total == 1 ? s("correo") : s("correos")) + s(", todos leídos");
}

QString CorreoTextos::detalle(const CorreoAviso &aviso, const QDate &hoy)
{
    QStringList partes;
    partes << (aviso.modo == s("todos") ? s("Avisa con cada uno") : s("Avisa con el primero"));
    if (aviso.activo)
        partes << (aviso.vence ? s("hasta ") + cuandoCorto(*aviso.vence, hoy) : s("sin límite"));
    const qsizetype n = aviso.llegados.size();
    if (n > 0)
        partes << QString::number(n) + s(" ") + (n == 1 ? s("llegó") : s("llegaron"));
    if (!aviso.activo && n == 0)
        partes << s("no llegó");
    return partes.join(s(" · "));
}

QString CorreoTextos::lineaLlegada(const Llegada &l, const QDate &hoy)
{
    QStringList partes;
    if (l.correo.llego)
        partes << cuandoCorto(*l.correo.llego, hoy);
    partes << s("Aviso: ") + avisoQue(l.aviso);
    return partes.join(s(" · "));
}

QString CorreoTextos::remitente(const CorreoLlegado &c)
{
    return c.de.isEmpty() ? s("(sin remitente)") : c.de;
}

std::optional<QUrl> CorreoTextos::urlAbrible(const CorreoLlegado &c)
{
    if (c.url.isEmpty())
        return std::nullopt;
    // Strict mode makes a malformed address invalid, where Qt's tolerant default would try to
    // correct it. A valid URL can still have another scheme, such as file:, so allowsWebUrl() has
    // to agree as well.
    const QUrl url(c.url, QUrl::StrictMode);
    if (!url.isValid() || !allowsWebUrl(url))
        return std::nullopt;
    return url;
}

bool CorreoTextos::tocable(const CorreoLlegado &c)
{
    return !c.visto || urlAbrible(c).has_value();
}

std::optional<qint64> CorreoTextos::idAMarcar(const CorreoLlegado &c)
{
    if (c.visto || c.id == 0)
        return std::nullopt;
    return c.id;
}

}  // namespace tavik
