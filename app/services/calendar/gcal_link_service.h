#pragma once

// Which calendar accounts of a provider (Google "google", Microsoft "ms") are linked to the
// robot on the service, and unlinking one. The linking itself happens in the browser. Holds
// nothing between calls; every failure is an ordinary answer (the empty list, false).

#include "app_export.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace tavik {

class TavikHttp;

class TAVIK_APP_EXPORT GCalLinkService {
public:
    explicit GCalLinkService(TavikHttp *http) : m_http(http) {}

    // GET "/gcal/accounts" with "device" and, when `prov` is not empty, "prov" (each value
    // percent-encoded). Answers the texts under "accounts" in order (other items skipped), or
    // the empty list on any failure. `done` runs on a later turn, only while `context` exists.
    void accounts(const QString &device, const QString &prov, QObject *context,
                  std::function<void(const QStringList &)> done) const;

    // POST "/gcal/unlink" with the form fields "device" and "email". True exactly for status 200.
    void unlinkAccount(const QString &device, const QString &email, QObject *context,
                       std::function<void(bool)> done) const;

    // The "accounts" texts of an answer body; empty when the body is not an object or
    // "accounts" is not a list.
    static QStringList cuentasDe(const QByteArray &body);

private:
    QPointer<TavikHttp> m_http;
};

}  // namespace tavik
