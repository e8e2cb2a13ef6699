#pragma once

// The scrolling area the screens put their content in: no frame, the content as wide as the
// area (no horizontal scrolling), and nothing painted of its own, so the page or box behind it
// shows through. It takes a Tab stop (the keys then scroll it) and shows a focus ring over its
// content while the keyboard brought the focus to it.

#include "app_export.h"

class QScrollArea;
class QWidget;

namespace tavik {

TAVIK_APP_EXPORT QScrollArea *transparentScrollArea(QWidget *parent = nullptr);

// Whether `area` scrolls its content (as made) or shows it whole: the content then stands in the
// area's place in its parent's layout, at its full height, for a page that is one scroll area
// itself (scroll areas never nest). The keyboard focus inside the content stays where it is.
TAVIK_APP_EXPORT void setScrollsItself(QScrollArea *area, bool scrolls);
// Whether `area` scrolls its own content (false while setScrollsItself() took it out).
TAVIK_APP_EXPORT bool scrollsItself(const QScrollArea *area);

// Draws the focus ring over `area` (above its content) while it holds a focus that came from
// the keyboard. transparentScrollArea() adds one; other scroll areas that take a Tab stop can.
TAVIK_APP_EXPORT void addScrollFocusRing(QScrollArea *area);

}  // namespace tavik
