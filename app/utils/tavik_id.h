#pragma once

#include "app_export.h"

#include <QString>

namespace tavik {

// The short form of a robot id shown to the owner: "Tavik-" and the id's last four characters
// in upper case ("tavik-0a1b2c" gives "Tavik-1B2C"); a shorter id is taken whole.
TAVIK_APP_EXPORT QString tavikIdCorto(const QString &id);

}  // namespace tavik
