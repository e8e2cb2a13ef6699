#pragma once

// The app library's one entry point. The host calls it after it has created the application
// object, the main window and the channel registry (with "tavik/workspace" served).

#include "app_export.h"
#include "engine/host_context.h"

namespace tavik {

// Builds the app's services and root view inside context.contentParent. Returns false when
// start-up failed (the start-up error screen is then shown instead).
TAVIK_APP_EXPORT bool tavikAppMain(const engine::HostContext &context);

}  // namespace tavik
