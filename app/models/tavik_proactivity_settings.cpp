/*
 * Converts the nudge cue to and from its stored index and makes changed copies of the settings
 * record.
 */
#include "models/tavik_proactivity_settings.h"

#include <algorithm>

namespace tavik {

TavikNudgeCue nudgeCueFromIndex(qint64 index)
{
    // Clamped while still 64 bits wide, so 7 gives oye and -1 gives off. The cast relies on the
    // cues being numbered 0 to 3 without gaps.
    return static_cast<TavikNudgeCue>(std::clamp<qint64>(index, 0, 3));
}

int nudgeCueIndex(TavikNudgeCue cue)
{
    return static_cast<int>(cue);
}

TavikProactivitySettings TavikProactivitySettings::copyWith(const Changes &changes) const
{
    // A field counts as given when its optional is set, so an empty city or list of interests does
    // clear the old value.
    TavikProactivitySettings out = *this;
    if (changes.enabled)
        out.enabled = *changes.enabled;
    if (changes.nudgeCue)
        out.nudgeCue = *changes.nudgeCue;
    if (changes.quietHoursEnabled)
        out.quietHoursEnabled = *changes.quietHoursEnabled;
    if (changes.quietStartMinutes)
        out.quietStartMinutes = *changes.quietStartMinutes;
    if (changes.quietEndMinutes)
        out.quietEndMinutes = *changes.quietEndMinutes;
    if (changes.city)
        out.city = *changes.city;
    if (changes.country)
        out.country = *changes.country;
    if (changes.interests)
        out.interests = *changes.interests;
    return out;
}

}  // namespace tavik
