#pragma once

// An in-memory secret store. Answers on a later turn of the event loop, like the real one; can
// be told to behave as if no secret store answered.

#include "services/pairing/secret_store.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace tavik::testing {

class FakeSecretStore : public tavik::SecretStore {
public:
    void read(const QString &key, QObject *context, Callback done) override;
    void write(const QString &key, const QString &value, QObject *context, Callback done) override;
    void remove(const QString &key, QObject *context, Callback done) override;

    // While set, every call answers unavailable and nothing is kept.
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }

    // Which calls get no answer (a keyring prompt nobody answers, a session bus that never
    // replies): they are held, nothing is kept, until answerHeld().
    enum class Silent { none, writes, all };
    void setSilent(Silent silent) { m_silent = silent; }
    int heldCount() const { return int(m_held.size()); }
    // Carries out the held calls now, as a working store would have.
    void answerHeld();

    bool contains(const QString &key) const { return m_values.contains(key); }
    QString value(const QString &key) const { return m_values.value(key); }
    void setValue(const QString &key, const QString &value) { m_values.insert(key, value); }
    int writeCount() const { return m_writes; }

private:
    void answer(QObject *context, Callback done, Result result);
    // True when the call was held instead.
    bool hold(std::function<void()> call, bool isWrite);

    QHash<QString, QString> m_values;
    bool m_unavailable = false;
    int m_writes = 0;
    Silent m_silent = Silent::none;
    QList<std::function<void()>> m_held;
};

}  // namespace tavik::testing
