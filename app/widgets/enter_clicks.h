#pragma once

// Enter and Return press the app's own buttons, as Space does.

#include "app_export.h"

class QAbstractButton;
class QKeyEvent;

namespace tavik {

// Clicks `button` for Enter or Return and answers true; any other key answers false and is
// left to the button's own handling.
TAVIK_APP_EXPORT bool clickOnEnter(QAbstractButton *button, QKeyEvent *event);

}  // namespace tavik
