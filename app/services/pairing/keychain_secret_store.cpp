/*
 * Runs each secret operation as one QtKeychain job. The three public methods differ only in the
 * job they build and in what goes in or comes out; run() sets the job up, starts it and turns its
 * end into a SecretStore::Result. The call returns without waiting: the answer comes from the
 * job's finished signal, and only while the caller's context lives.
 */
#include "services/pairing/keychain_secret_store.h"

#include "utils/context_guard.h"
#include "utils/unhandled.h"

#include <qt6keychain/keychain.h>


namespace tavik {

namespace {

// Sorts a finished job's error into the three outcomes. A missing entry is an answer of its own;
// every other error becomes unavailable and carries the job's own description.
SecretStore::Result resultOf(const QKeychain::Job &job)
{
    SecretStore::Result result;
    switch (job.error()) {
    case QKeychain::NoError:
        result.outcome = SecretStore::Outcome::ok;
        break;
    case QKeychain::EntryNotFound:
        result.outcome = SecretStore::Outcome::notFound;
        break;
    default:
        result.outcome = SecretStore::Outcome::unavailable;
        result.error = job.errorString();
        break;
    }
    return result;
}

// Starts `job` and answers `done` when it finishes, unless `context` went away meanwhile.
// The job deletes itself.
template<typename Job>
void run(Job *job, const QString &key, QObject *context, SecretStore::Callback done,
         std::function<void(Job &, SecretStore::Result &)> extra = {})
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    const ContextGuard caller(context);
    // The job is sender and receiver at once, so the connection lasts as long as the job, and the
    // captured pointer is still valid here: auto-delete removes the job only after finished has
    // been emitted.
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [job, caller, done = std::move(done), extra = std::move(extra)]() {
                         if (!caller.alive())
                             return;
                         SecretStore::Result result = resultOf(*job);
                         // Only a job that succeeded is asked for its data, so value stays empty
                         // for the other outcomes.
                         if (extra && result.ok())
                             extra(*job, result);
                         if (done)
                             guarded([&] { done(result); });
                     });
    job->start();
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

void KeychainSecretStore::read(const QString &key, QObject *context, Callback done)
{
    run<QKeychain::ReadPasswordJob>(new QKeychain::ReadPasswordJob(m_service), key, context, std::move(done),
                                    [](QKeychain::ReadPasswordJob &job, Result &result) {
                                        result.value = job.textData();
                                    });
}

void KeychainSecretStore::write(const QString &key, const QString &value, QObject *context, Callback done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(value);
    run<QKeychain::WritePasswordJob>(job, key, context, std::move(done));
}

void KeychainSecretStore::remove(const QString &key, QObject *context, Callback done)
{
    run<QKeychain::DeletePasswordJob>(new QKeychain::DeletePasswordJob(m_service), key, context, std::move(done));
}

}  // namespace tavik
