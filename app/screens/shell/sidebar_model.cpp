/*
 * Turns a DeviceStatus into the texts, glyph names and colour roles the sidebar shows, through
 * static functions that keep no state, so the widgets can call them again whenever they like.
 * Colours stay as roles here, and the widgets look up the actual colour.
 */
#include "screens/shell/sidebar_model.h"

namespace tavik {

int SidebarModel::figureSize(int availableHeight)
{
    if (availableHeight >= 640)
        return 165;
    if (availableHeight >= 520)
        return 120;
    return 0;
}

Mood SidebarModel::figureMood(const DeviceStatus &status)
{
    if (status.durmiendo)
        return Mood::sleepy;
    // durmiendo alone decides whether the figure sleeps; a mood of sleepy left over in an awake
    // robot must not show it asleep.
    return status.mood == Mood::sleepy ? Mood::neutral : status.mood;
}

QString SidebarModel::nombre(const DeviceStatus &status)
{
    return status.name.isEmpty() ? QStringLiteral("Tavik") : status.name;
}

// The connection is tested first, so a disconnected robot reads "Sin conexión" however old its
// data is; the warning is left for one that is connected but silent.
SidebarLinkLine SidebarModel::linkLine(const DeviceStatus &status)
{
    if (status.conn != ConnState::connected)
        return {QStringLiteral("Sin conexión"), ColorRole::TextMuted};
    if (status.datoViejo())
        return {QStringLiteral("Sin señal de Tavik"), ColorRole::Warning};
    return {QStringLiteral("En línea"), ColorRole::Gold};
}

namespace {

// `on` picks one side of each pair. A label is struck only when the chip strikes and is off.
SidebarChip chip(bool on, const QString &iconOn, const QString &iconOff, const QString &label, ColorRole colorOn,
                 ColorRole colorOff, bool strikes)
{
    return SidebarChip{on ? iconOn : iconOff, label, on, on ? colorOn : colorOff, strikes && !on};
}

}  // namespace

QList<SidebarChip> SidebarModel::chips(const DeviceStatus &s)
{
    QString lugar;
    // An empty place comes before atHome: the chip then reads "Lugar", off and struck, even if
    // atHome is set.
    if (s.place.isEmpty())
        lugar = QStringLiteral("Lugar");
    else if (s.atHome)
        lugar = QStringLiteral("Casa");
    else
        lugar = s.place;
    // ShellSidebar pairs these with its widgets by position. The battery is on above 20: at 21
    // while charging it shows "bolt" in Success, but at 20 it shows "battery_alert" in Error even
    // while charging, since charging only affects the on side.
    return {
        chip(s.wifiConnected, QStringLiteral("wifi"), QStringLiteral("wifi_off"), QStringLiteral("WiFi"),
             ColorRole::Gold, ColorRole::TextMuted, true),
        chip(s.ancsReady, QStringLiteral("bluetooth"), QStringLiteral("bluetooth_disabled"),
             QStringLiteral("Bluetooth"), ColorRole::Gold, ColorRole::TextMuted, true),
        chip(!s.place.isEmpty(), QStringLiteral("home"), QStringLiteral("location_off"), lugar, ColorRole::Gold,
             ColorRole::TextMuted, true),
        chip(s.battery > 20, s.charging ? QStringLiteral("bolt") : QStringLiteral("battery_full"),
             QStringLiteral("battery_alert"), QString::number(s.battery) + QStringLiteral("%"),
             s.charging ? ColorRole::Success : ColorRole::Gold, ColorRole::Error, false),
    };
}

SidebarFooterInfo SidebarModel::footer(const DeviceStatus &s)
{
    SidebarFooterInfo out;
    out.firmwareLine = QStringLiteral("Tavik ") + (s.firmware.isEmpty() ? QStringLiteral("\u2014") : s.firmware);
    // An update that is present but empty counts as none, otherwise the pill would show a bare
    // "v". The pill and the state line share this flag and so agree.
    const bool update = s.updateAvailable.has_value() && !s.updateAvailable->isEmpty();
    if (update)
        out.updatePill = QStringLiteral("v") + *s.updateAvailable;
    out.stateLine = update ? QStringLiteral("Hay una actualización lista") : QStringLiteral("Firmware al día");
    return out;
}

}  // namespace tavik
