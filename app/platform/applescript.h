#pragma once

// AppleScript text built by the app. Outside text (from the robot, the owner, Contacts) enters a
// script only as the content of one string literal, through literal(): backslashes doubled,
// double quotes and line feeds escaped, so nothing in it can end the literal or add code.

#include "app_export.h"

#include <QString>

namespace tavik::applescript {

// The text escaped for the inside of a string literal: each backslash doubled, then each double
// quote preceded by a backslash, then each line feed written as a backslash and "n".
TAVIK_APP_EXPORT QString esc(const QString &text);
// The whole literal: a double quote, esc(text), a double quote.
TAVIK_APP_EXPORT QString literal(const QString &text);

}  // namespace tavik::applescript
