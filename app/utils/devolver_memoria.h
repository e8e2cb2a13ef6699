#pragma once

// Gives the heap that a closed screen freed back to the system.

#include "app_export.h"

namespace tavik {

// glibc keeps the pages of freed blocks in its arenas; the views of a screen leave many behind.
// Trimming returns them, so opening and leaving screens does not ratchet the resident size.
// Nothing elsewhere.
TAVIK_APP_EXPORT void devolverMemoria();

}  // namespace tavik
