/*
 * Matches the main Return and the keypad's Enter, whatever modifiers are held.
 */
#include "screens/planner/reminder_editor_parts.h"

#include <QKeyEvent>

namespace tavik::rem_edit {

bool esClic(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace tavik::rem_edit
