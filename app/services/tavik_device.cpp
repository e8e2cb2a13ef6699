/*
 * Gives TavikDevice its destructor, defaulted out of line in this source.
 */
#include "services/tavik_device.h"

namespace tavik {

TavikDevice::~TavikDevice() = default;

}  // namespace tavik
