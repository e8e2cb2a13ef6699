#pragma once

// Where secrets live: the operating system's secret store. Every call answers on a later turn
// of the event loop; the callback is dropped when `context` is destroyed first.

#include "app_export.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tavik {

class TAVIK_APP_EXPORT SecretStore {
public:
    enum class Outcome {
        ok,           // done (read: the value is there)
        notFound,     // no secret under that key (read or remove)
        unavailable,  // no secret store answered, or it refused
    };

    struct Result {
        Outcome outcome = Outcome::unavailable;
        QString value;  // read only
        QString error;  // a description for the log (never holds the secret)

        bool ok() const { return outcome == Outcome::ok; }
    };

    using Callback = std::function<void(const Result &)>;

    virtual ~SecretStore();

    virtual void read(const QString &key, QObject *context, Callback done) = 0;
    virtual void write(const QString &key, const QString &value, QObject *context, Callback done) = 0;
    virtual void remove(const QString &key, QObject *context, Callback done) = 0;
};

}  // namespace tavik
