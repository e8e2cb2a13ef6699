#pragma once

// The client layer for the Tavik web service's HTTP API. Every call is bounded by a total time
// limit (20 s unless the caller asks for less) and carries the owner's pairing tokens as a
// Bearer header, but only to the service's own origins: same scheme, host and port as
// serviceBaseUrl or serviceServerAddress. Redirects are followed only within the same origin;
// TLS errors are never ignored. The helpers neither read nor check the answer.

#include "app_export.h"
#include "utils/json_fwd.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tavik {

using Headers = QList<QPair<QByteArray, QByteArray>>;
using QueryItems = QList<QPair<QString, QString>>;

// Where the service lives.
struct TAVIK_APP_EXPORT ServiceConfig {
    QString baseUrl;        // scheme and host (and port), no trailing slash
    QString serverAddress;  // a second host (or URL) of the same service

    // The build's values, with TAVIK_SERVICE_URL (when set) replacing the base URL.
    static ServiceConfig fromEnvironment();
    // The process-wide configuration (fromEnvironment() unless replaced).
    static const ServiceConfig &current();
    static void setCurrent(const ServiceConfig &config);
};

// serviceBaseUrl and serviceServerAddress of the current configuration.
TAVIK_APP_EXPORT QString serviceBaseUrl();
TAVIK_APP_EXPORT QString serviceServerAddress();

// Whether a text is one token as a Bearer header may carry it (RFC 6750 b64token): letters,
// digits and "-._~+/", then any number of "=". Nothing else ever goes into a header.
TAVIK_APP_EXPORT bool esTokenValido(const QString &token);

// The value that follows "Bearer " for the service: the pairing tokens joined by ",".
// Empty when no token is stored.
class TAVIK_APP_EXPORT TokenHeaderSource {
public:
    virtual ~TokenHeaderSource();
    virtual QString cabecera() const = 0;
};

// A request body with its content type.
struct TAVIK_APP_EXPORT HttpBody {
    QByteArray contentType;  // empty: no Content-Type header is added
    QByteArray bytes;
    bool present = false;

    static HttpBody none() { return {}; }
    static HttpBody json(const Json &object);
    static HttpBody form(const QueryItems &fields);
    static HttpBody text(const QString &text, const QByteArray &contentType = "text/plain; charset=utf-8");
    static HttpBody raw(const QByteArray &bytes, const QByteArray &contentType);
};

struct TAVIK_APP_EXPORT HttpResponse {
    int status = 0;       // HTTP status; 0 when no answer came
    QByteArray body;
    Headers headers;
    QString error;        // empty when an answer came
    bool timedOut = false;

    bool answered() const { return error.isEmpty(); }
    bool ok() const { return answered() && status == 200; }
    QByteArray header(const QByteArray &name) const;
};

using HttpCallback = std::function<void(const HttpResponse &)>;

struct TAVIK_APP_EXPORT HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    Headers headers;
    HttpBody body;
    std::chrono::milliseconds timeout{0};  // 0: the client's default bound
    bool withPairingTokens = true;         // false: send exactly the given headers
};

class TAVIK_APP_EXPORT TavikHttp : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{20000};

    explicit TavikHttp(ServiceConfig config = ServiceConfig::current(), QObject *parent = nullptr);
    ~TavikHttp() override;

    const ServiceConfig &config() const { return m_config; }
    QNetworkAccessManager *network() const { return m_network; }

    void setTokenSource(const TokenHeaderSource *tokens) { m_tokens = tokens; }
    const TokenHeaderSource *tokenSource() const { return m_tokens; }
    // The current Bearer value (Vinculo.cabecera), empty without tokens.
    QString cabecera() const;
    // "Bearer <tokens>" for an Authorization header; nothing without tokens, or when one of them
    // has a character a token cannot have (logged, without the value).
    std::optional<QByteArray> valorAutorizacion() const;

    // Answers larger than this fail instead of growing in memory without end.
    static constexpr qint64 kDefaultMaxAnswerBytes = 32 * 1024 * 1024;
    void setMaxAnswerBytes(qint64 bytes) { m_maxAnswerBytes = bytes; }

    void setDefaultTimeout(std::chrono::milliseconds bound) { m_defaultTimeout = bound; }
    std::chrono::milliseconds defaultTimeout() const { return m_defaultTimeout; }

    // serviceBaseUrl + path, with each query value percent-encoded as one component.
    QUrl endpoint(const QString &path, const QueryItems &query = {}) const;

    // True when the URL's scheme, host and port are those of one of the service's origins.
    bool esServerTavik(const QUrl &url) const;

    // The headers to send: the given ones and, for an own origin with tokens stored,
    // "Authorization: Bearer <tokens>" (replacing a given Authorization).
    Headers conLlave(const QUrl &url, const Headers &given = {}) const;

    void get(const QUrl &url, QObject *context, HttpCallback done,
             std::chrono::milliseconds timeout = std::chrono::milliseconds{0});
    void post(const QUrl &url, const Headers &headers, const HttpBody &body, QObject *context, HttpCallback done,
              std::chrono::milliseconds timeout = std::chrono::milliseconds{0});
    void send(const HttpRequest &request, QObject *context, HttpCallback done);

private:
    ServiceConfig m_config;
    QNetworkAccessManager *m_network;
    const TokenHeaderSource *m_tokens = nullptr;
    std::chrono::milliseconds m_defaultTimeout = kDefaultTimeout;
    qint64 m_maxAnswerBytes = kDefaultMaxAnswerBytes;
};

}  // namespace tavik
