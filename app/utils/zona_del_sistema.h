#pragma once

// Local time without a look at the disk per conversion (Linux).
//
// With TZ unset, the C library checks the system's zone file (a stat of /etc/localtime) at every
// local-time conversion, and Qt makes each one under a single process-wide lock: reading a few
// thousand agenda events on two threads spent half its time there. Pointing TZ at that same file
// makes the library read it once and keep it; the file is then watched (its folder, with
// inotify: no wake-ups at rest) and read again when it changed, as when the owner picks another
// zone. Times convert exactly as before. On macOS the C library follows the zone by itself at
// no such cost, and nothing here runs.

#include "app_export.h"

#include <QByteArray>
#include <QString>

namespace tavik::zona {

// Once, at start, on the GUI thread: when TZ is unset, sets it to the system's zone file
// (":/etc/localtime"; `archivo` for tests) and watches the file. Nothing when TZ is already set
// (the zone it names is not on the disk, or is the owner's choice) or on macOS.
TAVIK_APP_EXPORT void fijar(const QString &archivo = QStringLiteral("/etc/localtime"));

// When the zone file changed since it was last read, makes the C library read it again and
// answers true. Cheap (one stat); false when fijar() did not pin the zone.
TAVIK_APP_EXPORT bool releerSiCambio();

// What fijar() set TZ to, empty when it did not (tests).
TAVIK_APP_EXPORT QByteArray valorFijado();

}  // namespace tavik::zona
