/*
 * Turns Return and keypad Enter into click(), which on a disabled button does nothing though the
 * answer is still true.
 */
#include "widgets/enter_clicks.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace tavik {

bool clickOnEnter(QAbstractButton *button, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    button->click();
    return true;
}

}  // namespace tavik
