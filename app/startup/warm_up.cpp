#include "app_entry.h"

#include "theme/fonts.h"

#include <QLibrary>
#include <QSslSocket>

namespace tavik {

StartupWarmUp::StartupWarmUp()
    : m_thread([]() {
          // In the order start-up comes to them: the theme wants the fonts first, the stored
          // pairing the secret store, the PC link the TLS backend.
          loadFirstFrameFonts();
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
          // The secret store opens the desktop's keyring through this library, loaded by name
          // on its first question; loaded here first, that question finds it in place.
          QLibrary(QStringLiteral("secret-1"), 0).load();
#endif
          QSslSocket::supportsSsl();
      })
{
}

StartupWarmUp::~StartupWarmUp()
{
    m_thread.join();
}

}  // namespace tavik
