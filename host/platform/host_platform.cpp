/*
 * Defines the interface's virtual destructor out of line, in one translation unit.
 */
#include "host/platform/host_platform.h"

namespace tavik {

HostPlatform::~HostPlatform() = default;

}  // namespace tavik
