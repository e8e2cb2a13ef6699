/*
 * Picks at compile time between the mdfind search and the folder walk, which needs no process
 * runner.
 */
#include "platform/name_search.h"

namespace tavik {

NameSearch::~NameSearch() = default;

std::unique_ptr<NameSearch> crearNameSearch(ProcessRunner *runner)
{
#ifdef Q_OS_MACOS
    return std::make_unique<MdfindNameSearch>(runner);
#else
    Q_UNUSED(runner);
    return std::make_unique<WalkNameSearch>();
#endif
}

}  // namespace tavik
