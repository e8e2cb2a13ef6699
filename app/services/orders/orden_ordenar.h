#pragma once

// The robot's "ordenar" order: tidies the folder it names through the folder organiser.

#include "app_export.h"

namespace tavik {

class PcActions;
class PcOrganizer;

// Plugs "ordenar" into `actions`. Nothing is owned; `organizer` must outlive the orders. The
// order is answered when the organiser's run (or its search) ends.
TAVIK_APP_EXPORT void instalarOrdenOrdenar(PcActions &actions, PcOrganizer &organizer);

}  // namespace tavik
