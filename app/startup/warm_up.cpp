#include "app_entry.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <dlfcn.h>
#endif

namespace tavik {

StartupWarmUp::StartupWarmUp()
    : m_thread([]() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
          // The libraries start-up opens later by name: the desktop keyring's (the secret store's
          // first question) and OpenSSL's (the TLS backend, when the PC link is made). Mapping
          // and relocating them is most of what opening them costs; done here first, the later
          // opening finds them in place. A name this system lacks is simply not found. Plain
          // dlopen, nothing of Qt's: the helper shares no lock with the GUI thread but the
          // dynamic loader's own. The handles are never closed: the process keeps the libraries.
          // (OpenSSL's libssl brings its libcrypto with it.)
          for (const char *name : {"libsecret-1.so.0", "libssl.so.3"})
              dlopen(name, RTLD_LAZY | RTLD_LOCAL);
#endif
      })
{
}

StartupWarmUp::~StartupWarmUp()
{
    m_thread.join();
}

}  // namespace tavik
