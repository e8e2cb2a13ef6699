#pragma once

// The robot's proactivity settings: one value record, kept by the controller, stored under the
// "proactivity." preference keys and handed to the device link whenever the app changes it.

#include "app_export.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavik {

// The kind of cue of the robot's proactive prompts. The index is what the preferences store and
// what the robot reports.
enum class TavikNudgeCue { off = 0, sobrio = 1, notif = 2, oye = 3 };

// The cue of an index, clamped to 0..3.
TAVIK_APP_EXPORT TavikNudgeCue nudgeCueFromIndex(qint64 index);
TAVIK_APP_EXPORT int nudgeCueIndex(TavikNudgeCue cue);

struct TAVIK_APP_EXPORT TavikProactivitySettings {
    bool enabled = true;
    TavikNudgeCue nudgeCue = TavikNudgeCue::notif;
    bool quietHoursEnabled = true;
    int quietStartMinutes = 1380;  // 23:00
    int quietEndMinutes = 420;     // 07:00
    QString city;
    QString country = QStringLiteral("colombia");
    QStringList interests;  // only stored and passed on; nothing in the app edits them

    // The fields to replace in copyWith; each one not given keeps its present value.
    struct Changes {
        std::optional<bool> enabled{};
        std::optional<TavikNudgeCue> nudgeCue{};
        std::optional<bool> quietHoursEnabled{};
        std::optional<int> quietStartMinutes{};
        std::optional<int> quietEndMinutes{};
        std::optional<QString> city{};
        std::optional<QString> country{};
        std::optional<QStringList> interests{};
    };

    TavikProactivitySettings copyWith(const Changes &changes) const;

    bool operator==(const TavikProactivitySettings &) const = default;
};

}  // namespace tavik
