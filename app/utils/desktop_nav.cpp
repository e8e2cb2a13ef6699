#include "utils/desktop_nav.h"

#include "utils/json.h"
#include "utils/local_datetime.h"

#include <QDate>
#include <QRegularExpression>

namespace tavik {

DesktopNav::DesktopNav() = default;

DesktopNav &DesktopNav::instancia()
{
    static DesktopNav *instance = new DesktopNav;  // lives until the process ends
    return *instance;
}

std::optional<QDateTime> DesktopNav::leerFecha(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A bare date: that day at midnight, local time.
    static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (dateOnly.match(t).hasMatch()) {
        const QDate day = QDate::fromString(t, Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        return day.startOfDay();
    }
    // Date and time, "T" or a space between them; with a zone or offset it is converted to
    // local time, without one it already is local.
    static const QRegularExpression dateTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[Tt ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,9})?)?([Zz]|[+-]\\d{2}(:?\\d{2})?)?$"));
    if (!dateTime.match(t).hasMatch())
        return std::nullopt;
    QString normal = t;
    normal[10] = QLatin1Char('T');
    if (normal.endsWith(QLatin1Char('z')))
        normal[normal.size() - 1] = QLatin1Char('Z');
    // Qt reads at most milliseconds: cut finer fractions.
    static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
    normal.replace(fraction, QStringLiteral("\\1"));
    return leerFechaHoraLocal(normal);
}

void DesktopNav::abrir(const QString &destino)
{
    abrir(destino, Json::object());
}

void DesktopNav::abrir(const QString &destino, const Json &args)
{
    if (destino.isEmpty())
        return;
    m_destino = destino;
    const bool hasArgs = args.is_object();
    m_fecha = hasArgs ? leerFecha(json::textFormOf(args, "fecha")) : std::nullopt;
    m_vista = hasArgs ? json::textFormOf(args, "vista") : QString();
    ++m_tick;
    Q_EMIT tickChanged(m_tick);
}

std::optional<QDateTime> DesktopNav::tomarFecha()
{
    std::optional<QDateTime> taken = m_fecha;
    m_fecha.reset();
    return taken;
}

void DesktopNav::reiniciar()
{
    m_tick = 0;
    m_destino.clear();
    m_fecha.reset();
    m_vista.clear();
}

}  // namespace tavik
