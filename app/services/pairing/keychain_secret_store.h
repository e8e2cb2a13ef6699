#pragma once

// The OS secret store through QtKeychain (Keychain on macOS, the Secret Service or KWallet on
// Linux). Never falls back to an insecure file: when no store answers, the call reports
// unavailable.

#include "app_export.h"
#include "services/pairing/secret_store.h"

#include <QString>

namespace tavik {

class TAVIK_APP_EXPORT KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Tavik"));

    void read(const QString &key, QObject *context, Callback done) override;
    void write(const QString &key, const QString &value, QObject *context, Callback done) override;
    void remove(const QString &key, QObject *context, Callback done) override;

private:
    QString m_service;
};

}  // namespace tavik
