#pragma once

// What the reminder editor's own controls share.

class QKeyEvent;

namespace tavik::rem_edit {

// Return or Enter: the key that clicks a focused control.
bool esClic(const QKeyEvent *event);

}  // namespace tavik::rem_edit
