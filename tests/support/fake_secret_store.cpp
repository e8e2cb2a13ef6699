#include "fake_secret_store.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace tavik::testing {

void FakeSecretStore::answer(QObject *context, Callback done, Result result)
{
    if (!done)
        return;
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    QObject *anchor = context ? context : QCoreApplication::instance();
    QMetaObject::invokeMethod(
        anchor,
        [hasContext, guard, done = std::move(done), result = std::move(result)]() {
            if (!hasContext || guard)
                done(result);
        },
        Qt::QueuedConnection);
}

void FakeSecretStore::read(const QString &key, QObject *context, Callback done)
{
    Result result;
    if (m_unavailable) {
        result.error = QStringLiteral("no secret store");
    } else if (m_values.contains(key)) {
        result.outcome = Outcome::ok;
        result.value = m_values.value(key);
    } else {
        result.outcome = Outcome::notFound;
    }
    answer(context, std::move(done), std::move(result));
}

void FakeSecretStore::write(const QString &key, const QString &value, QObject *context, Callback done)
{
    Result result;
    if (m_unavailable) {
        result.error = QStringLiteral("no secret store");
    } else {
        m_values.insert(key, value);
        ++m_writes;
        result.outcome = Outcome::ok;
    }
    answer(context, std::move(done), std::move(result));
}

void FakeSecretStore::remove(const QString &key, QObject *context, Callback done)
{
    Result result;
    if (m_unavailable)
        result.error = QStringLiteral("no secret store");
    else
        result.outcome = m_values.remove(key) > 0 ? Outcome::ok : Outcome::notFound;
    answer(context, std::move(done), std::move(result));
}

}  // namespace tavik::testing
