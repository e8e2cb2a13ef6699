#pragma once

// The scrolling area the screens put their content in: no frame, the content as wide as the
// area (no horizontal scrolling), and nothing painted of its own, so the page or box behind it
// shows through.

#include "app_export.h"

class QScrollArea;
class QWidget;

namespace tavik {

TAVIK_APP_EXPORT QScrollArea *transparentScrollArea(QWidget *parent = nullptr);

}  // namespace tavik
