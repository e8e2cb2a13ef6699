#include "screens/mail_alerts/correo_textos.h"

#include "platform/url_launcher.h"

#include <QStringList>

#include <algorithm>

namespace tavik {

namespace {
QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
}  // namespace

QString CorreoTextos::avisoQue(const CorreoAviso &aviso)
{
    if (aviso.tipo == s("remitente")) {
        QString valor = aviso.valor;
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
    const qint64 dias = hoy.daysTo(local.date());  // calendar days, safe across DST changes
    if (dias == 0)
        return s("hoy ") + clock;
    if (dias == 1)
        return s("mañana ") + clock;
    if (dias == -1)
        return s("ayer ") + clock;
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
    QList<Llegada> out;
    for (const auto &a : avisos)
        for (const auto &c : a.llegados)
            out.append(Llegada{a, c});
    std::stable_sort(out.begin(), out.end(), [](const Llegada &x, const Llegada &y) {
        if (!x.correo.llego || !y.correo.llego)
            return x.correo.llego.has_value() && !y.correo.llego.has_value();
        return *x.correo.llego > *y.correo.llego;
    });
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
