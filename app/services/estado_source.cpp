/*
 * Defines EstadoSource's defaulted destructor out of line; it releases nothing explicitly.
 */
#include "services/estado_source.h"

namespace tavik {

EstadoSource::~EstadoSource() = default;

}  // namespace tavik
