/*
 * Holds the out-of-line destructor shared by every implementation of the device interface.
 */
#include "services/link/tavik_device.h"

namespace tavik {

TavikDevice::~TavikDevice() = default;

}  // namespace tavik
