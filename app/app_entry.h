#pragma once

// The app library's one entry point. The host calls it after it has created the application
// object, the main window and the channel registry (with "tavik/workspace" served).

#include "app_export.h"
#include "engine/host_context.h"

#include <thread>

namespace tavik {

struct ArranqueOpciones;

// Builds the app's services and root view inside context.contentParent. It returns at once:
// the first page shows now, the service graph and the root view follow on later turns of the
// event loop (see startup/arranque.h). Returns false when start-up failed at once (the start-up
// error screen then shows instead).
//
// Test-only environment: TAVIK_LINK_RETRY_MS=<n> makes every PC-link reconnection wait n ms;
// TAVIK_REPORT_FIRST_FRAME=1 prints "tavik: first frame" on standard error when the app's first
// page is painted (the start-up benchmark).
TAVIK_APP_EXPORT bool tavikAppMain(const engine::HostContext &context);
// The same with start-up's facilities replaced (tests).
TAVIK_APP_EXPORT bool arrancarApp(const engine::HostContext &context, ArranqueOpciones opciones);

// Opens, on a thread of its own while the host builds its window, the system libraries that
// start-up opens later by name (the desktop keyring's, OpenSSL's), so that opening them then
// finds them in place. Nothing depends on it having run. Made once the application object exists
// and only in the instance that runs the app; the thread is joined when the object goes.
class TAVIK_APP_EXPORT StartupWarmUp
{
public:
    StartupWarmUp();
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp &) = delete;
    StartupWarmUp &operator=(const StartupWarmUp &) = delete;

private:
    std::thread m_thread;
};

}  // namespace tavik
