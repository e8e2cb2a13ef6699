#pragma once

// Emptying a layout whose widgets are rebuilt from new data.

#include "app_export.h"

class QLayout;
class QWidget;

namespace tavik {

// Takes every item out of `layout` and out of the layouts nested in it. Their widgets are
// hidden at once and deleted on the next turn of the event loop (the widget whose signal led
// here may still be running its handler), except `keep`, which is only taken out.
TAVIK_APP_EXPORT void clearLayout(QLayout *layout, QWidget *keep = nullptr);

}  // namespace tavik
