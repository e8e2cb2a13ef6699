#pragma once

// What the shell's sidebar shows for one robot status: the figure's size and mood, the name,
// the link line, the four status chips and the footer's firmware lines. No widgets here.

#include "app_export.h"
#include "models/device_status.h"
#include "theme/tavik_theme.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavik {

struct TAVIK_APP_EXPORT SidebarLinkLine
{
    QString text;
    ColorRole color;
    bool operator==(const SidebarLinkLine &) const = default;
};

struct TAVIK_APP_EXPORT SidebarChip
{
    QString icon;       // the glyph shown now (on or off)
    QString label;
    bool on = false;
    ColorRole color;    // the chip's colour now (on or off)
    bool struck = false;  // the label is struck through (off, for the chips that strike)
    bool operator==(const SidebarChip &) const = default;
};

struct TAVIK_APP_EXPORT SidebarFooterInfo
{
    QString firmwareLine;               // "Tavik " and the firmware, or "—"
    std::optional<QString> updatePill;  // "v" and the waiting version
    QString stateLine;                  // "Firmware al día" / "Hay una actualización lista"
    bool operator==(const SidebarFooterInfo &) const = default;
};

class TAVIK_APP_EXPORT SidebarModel
{
public:
    // The figure's size for the height available inside the sidebar: 165 from 640, 120 from
    // 520, else 0 (no figure).
    static int figureSize(int availableHeight);
    // Sleepy while the robot sleeps; otherwise its mood, with sleepy shown as neutral.
    static Mood figureMood(const DeviceStatus &status);
    // The robot's name, "Tavik" when empty.
    static QString nombre(const DeviceStatus &status);
    static SidebarLinkLine linkLine(const DeviceStatus &status);
    // Wi-Fi, Bluetooth, place, battery, in that order.
    static QList<SidebarChip> chips(const DeviceStatus &status);
    static SidebarFooterInfo footer(const DeviceStatus &status);
};

}  // namespace tavik
