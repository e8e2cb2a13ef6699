/*
 * Picks the launcher at compile time. Both forms keep the runner as a plain pointer, so it must
 * outlive them.
 */
#include "platform/app_launcher.h"

namespace tavik {

AppLauncher::~AppLauncher() = default;

std::unique_ptr<AppLauncher> crearAppLauncher(ProcessRunner *runner)
{
#ifdef Q_OS_MACOS
    return std::make_unique<OpenAppLauncher>(runner);
#else
    return std::make_unique<DesktopEntryAppLauncher>(runner);
#endif
}

}  // namespace tavik
