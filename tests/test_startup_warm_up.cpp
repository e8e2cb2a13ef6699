// The start's helper thread opens the keyring's and OpenSSL's libraries while the GUI thread
// builds the window; the TLS backend then finds OpenSSL in place.
// A process of its own: the libraries must not be open before the helper runs.

#include "app_entry.h"

#include <QSslSocket>
#include <QTest>

#include <dlfcn.h>

using namespace tavik;

class TestStartupWarmUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensTheLibrariesAhead();
};

void TestStartupWarmUp::opensTheLibrariesAhead()
{
    const char *const names[] = {"libsecret-1.so.0", "libssl.so.3"};
    for (const char *name : names)
        QVERIFY2(!dlopen(name, RTLD_LAZY | RTLD_NOLOAD), name);
    { const StartupWarmUp warmUp; }
    for (const char *name : names) {
        if (dlopen(name, RTLD_LAZY | RTLD_NOLOAD))
            continue;
        // Not open: only because this system has no such library.
        QVERIFY2(!dlopen(name, RTLD_LAZY), name);
    }
    QVERIFY(QSslSocket::supportsSsl());
}

QTEST_MAIN(TestStartupWarmUp)
#include "test_startup_warm_up.moc"
