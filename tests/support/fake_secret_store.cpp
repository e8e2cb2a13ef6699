/*
 * Keeps secrets in a hash and reports results through callbacks queued on the event loop. read(),
 * write() and remove() first offer themselves to hold(); a call it takes is kept as a closure and
 * runs again from the top in answerHeld(). A call it refuses works on m_values at once, and only
 * its callback is left for later, through answer().
 */
#include "fake_secret_store.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace tavik::testing {

void FakeSecretStore::answer(QObject *context, Callback done, Result result)
{
    if (!done)
        return;
    // guard is null both for a call without a context and for one whose context died, so the
    // difference is noted before the callback waits.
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

bool FakeSecretStore::hold(std::function<void()> call, bool isWrite)
{
    if (m_silent == Silent::none || (m_silent == Silent::writes && !isWrite))
        return false;
    m_held.append(std::move(call));
    return true;
}

void FakeSecretStore::answerHeld()
{
    // hold() would take the calls straight back if silence stayed on, so it is lifted for the
    // replay and restored after it.
    const Silent silent = std::exchange(m_silent, Silent::none);
    for (const auto &call : std::exchange(m_held, {}))
        call();
    m_silent = silent;
}

void FakeSecretStore::read(const QString &key, QObject *context, Callback done)
{
    // The closure copies done, so it can still be moved below when hold() refuses. Availability
    // and value are looked up on replay, not when the call was made.
    if (hold([=, this, guard = QPointer<QObject>(context)] {
            if (!context || guard)  // a caller that went away gets no answer
                read(key, guard, done);
        }, false))
        return;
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
    if (hold([=, this, guard = QPointer<QObject>(context)] {
            if (!context || guard)  // a caller that went away gets no answer
                write(key, value, guard, done);
        }, true))
        return;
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
    // Held like a write under Silent::writes, though writeCount() does not count it.
    if (hold([=, this, guard = QPointer<QObject>(context)] {
            if (!context || guard)  // a caller that went away gets no answer
                remove(key, guard, done);
        }, true))
        return;
    Result result;
    if (m_unavailable)
        result.error = QStringLiteral("no secret store");
    else
        result.outcome = m_values.remove(key) > 0 ? Outcome::ok : Outcome::notFound;
    answer(context, std::move(done), std::move(result));
}

}  // namespace tavik::testing
