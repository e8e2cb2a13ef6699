/*
 * Escapes text for use inside AppleScript string literals.
 */
#include "platform/applescript.h"

namespace tavik::applescript {

QString esc(const QString &text)
{
    QString out = text;
    // Backslashes go first; done later, this would double the ones added for quotes and line
    // feeds.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return out;
}

QString literal(const QString &text)
{
    return QLatin1Char('"') + esc(text) + QLatin1Char('"');
}

}  // namespace tavik::applescript
