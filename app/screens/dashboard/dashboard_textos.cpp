/*
 * Turns a DeviceStatus and the workspace state into the Spanish texts, icons and colour roles that
 * the dashboard shows. The functions keep no state; the number helpers acotar, porcentaje and
 * unDecimal are shared by the lists of needs and facts. Both lists have a fixed order and length,
 * which lets a caller update existing widgets by position.
 */
#include "screens/dashboard/dashboard_textos.h"

#include <QStringList>

#include <cmath>

namespace tavik {

namespace {
QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
}  // namespace

QString DashboardTextos::saludo(const QString &owner)
{
    if (owner.isEmpty())
        return s("¡Hola! 👋");
    return s("¡Hola, ") + owner + s("! 👋");
}

// The link state is tested first: without a connection the pill says so even if the data is also
// old.
SyncPill DashboardTextos::pill(const DeviceStatus &status)
{
    if (status.conn != ConnState::connected)
        return {s("Sin conexión"), s("cloud_off"), ColorRole::TextMuted};
    if (status.datoViejo())
        return {s("Sin reportar"), s("history"), ColorRole::Warning};
    return {s("Sincronizado"), s("check_circle"), ColorRole::Gold};
}

// The first matching case wins: no connection, no known age, asleep with fresh data, and then the
// age itself. Units are cut, not rounded: 5400 s gives "1 h 30 min", 7230 s gives "2 h" and 172800
// s gives "2 días".
QString DashboardTextos::ultimoReporte(const DeviceStatus &status)
{
    if (status.conn != ConnState::connected)
        return s("Reconectando…");
    const auto edad = status.antiguedad();
    if (!edad)
        return s("En vivo");
    if (status.durmiendo && !status.datoViejo())
        return s("Tavik está durmiendo");
    const qint64 segundos = qint64(edad->count() / 1000);
    if (segundos < 90)
        return s("Tavik reportó recién");
    const QString hace = s("Tavik reportó hace ");
    if (segundos < 3600)
        return hace + QString::number(segundos / 60) + s(" min");
    if (segundos < 86400) {
        QString t = hace + QString::number(segundos / 3600) + s(" h");
        const qint64 minutos = (segundos % 3600) / 60;
        if (minutos >= 1)
            t += s(" ") + QString::number(minutos) + s(" min");
        return t;
    }
    const qint64 dias = segundos / 86400;
    return hace + QString::number(dias) + s(" día") + (dias == 1 ? QString() : s("s"));
}

double DashboardTextos::acotar(double valor)
{
    // NaN is caught first because its comparisons are all false and std::clamp would hand it back.
    // Infinities do clamp, to 0 or 1.
    if (std::isnan(valor))
        return 0;
    return std::clamp(valor, 0.0, 1.0);
}

QString DashboardTextos::porcentaje(double valor)
{
    // 0.125 becomes 12.5 and then "13%"; 1.7 is held to 1 and gives "100%".
    return QString::number(qint64(std::round(acotar(valor) * 100))) + s("%");
}

QString DashboardTextos::unDecimal(double valor)
{
    if (!std::isfinite(valor))
        return s("0.0");
    // Working in whole tenths keeps the locale out. The sign is written apart because -3 / 10 is 0
    // and would lose it: -0.25 gives -3 tenths and "-0.3", while -0.04 rounds to 0 tenths and
    // gives "0.0" without a minus.
    const qint64 decimas = qint64(std::round(valor * 10));  // halves away from zero
    const qint64 abs = decimas < 0 ? -decimas : decimas;
    return (decimas < 0 ? s("-") : QString()) + QString::number(abs / 10) + s(".") + QString::number(abs % 10);
}

QList<NeedLine> DashboardTextos::necesidades(const TavikNeeds &n)
{
    const auto linea = [](const char *etiqueta, const char *icono, ColorRole color, double v) {
        return NeedLine{s(etiqueta), s(icono), color, acotar(v), porcentaje(v)};
    };
    return {
        linea("Descanso", "bedtime", ColorRole::Success, n.descanso),
        linea("Diversión", "sentiment_very_satisfied", ColorRole::Warning, n.diversion),
        linea("Social", "group", ColorRole::Lavender, n.social),
        linea("Calma", "spa", ColorRole::Sky, n.calma),
    };
}

QString DashboardTextos::animo(Mood mood)
{
    switch (mood) {
    case Mood::neutral: return s("Tranquilo");
    case Mood::happy: return s("Feliz");
    case Mood::sad: return s("Triste");
    case Mood::angry: return s("Enojado");
    case Mood::surprised: return s("Sorprendido");
    case Mood::sleepy: return s("Con sueño");
    case Mood::love: return s("Enamorado");
    case Mood::cry: return s("Llorando");
    case Mood::content: return s("A gusto");
    }
    // The switch has no default, so a value outside the listed moods ends up here.
    return s("Tranquilo");
}

QList<StatLine> DashboardTextos::estado(const DeviceStatus &st)
{
    const QString raya = s("—");
    // An empty place gives the dash even when atHome is set; otherwise atHome replaces the place's
    // name with "Casa".
    const QString lugar = st.place.isEmpty() ? raya : (st.atHome ? s("Casa") : st.place);
    return {
        {s("badge"), s("ID del robot"), st.deviceId.isEmpty() ? raya : st.deviceId},
        {s("light_mode"), s("Brillo"), QString::number(st.brightness) + s("%")},
        {s("sentiment_satisfied"), s("Ánimo"), animo(st.mood)},
        {s("memory"), s("RAM libre"), unDecimal(double(st.ram) / 1024.0 / 1024.0) + s(" MB")},
        {s("home"), s("Lugar"), lugar},
        {s("power_settings_new"), s("Encendido"), unDecimal(double(st.uptime) / 3600.0) + s(" h")},
        {s("volume_up"), s("Volumen"), QString::number(st.volume) + s("%")},
        {s("upgrade"), s("Firmware"), st.firmware.isEmpty() ? raya : st.firmware},
    };
}

int DashboardTextos::altoArchivos(bool dosColumnas, int altoDisponible)
{
    if (!dosColumnas)
        return kAltoArchivosUnaColumna;
    return std::clamp(altoDisponible, kAltoArchivosMin, kAltoArchivosMax);
}

QString DashboardTextos::archivosVacio(bool listo, bool hayArchivos)
{
    if (hayArchivos)
        return {};
    // Readiness matters only while there are no files; files already listed leave the text empty.
    if (!listo)
        return s("Preparando el workspace…");
    return s("El workspace esta vacio.\nCrea algo desde Archivos.");
}

}  // namespace tavik
