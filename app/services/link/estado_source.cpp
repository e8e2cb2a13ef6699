/*
 * Anchors the interface's virtual destructor here, outside the header its implementers include.
 */
#include "services/link/estado_source.h"

namespace tavik {

EstadoSource::~EstadoSource() = default;

}  // namespace tavik
