#pragma once

// The measures every section's page shares.

namespace tavik {

// The room at the left and right of every section's page, between the shell's divider and the
// page's title and content: the same in every section, so the page's edge stays put when the
// section changes.
inline constexpr int kPageMargin = 32;

}  // namespace tavik
