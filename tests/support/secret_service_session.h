#pragma once

// A private D-Bus session bus with a real secret service on it (gnome-keyring-daemon, secrets
// component only), for tests of the program's secret store. The bus has no activatable services
// and listens in a temporary folder; the keyring daemon runs with a temporary HOME, so its keyring
// files live there too, and its login keyring is created and unlocked with a fixed password. The
// user's own session and keyring are never reached. Both daemons end with this object.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tavik::testing {

class SecretServiceSession {
public:
    SecretServiceSession();
    ~SecretServiceSession();
    SecretServiceSession(const SecretServiceSession &) = delete;
    SecretServiceSession &operator=(const SecretServiceSession &) = delete;

    // Starts the bus and the keyring daemon and waits until the default collection answers,
    // unlocked. False when either cannot run here; why() then says what happened.
    bool start();
    QString why() const { return m_why; }

    // The value for DBUS_SESSION_BUS_ADDRESS.
    QString busAddress() const { return m_address; }
    // The folder holding the keyring files.
    QString keyringFolder() const;

private:
    bool startBus();
    bool startKeyring();
    bool waitForUnlockedDefault();
    void stop();

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    QString m_why;
    QString m_connectionName;
};

}  // namespace tavik::testing
