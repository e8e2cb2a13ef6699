/*
 * Has glibc release its free heap pages, with no spare padding kept.
 */
#include "utils/devolver_memoria.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavik {

void devolverMemoria()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace tavik
