#include "services/http/tavik_http.h"

#include "utils/context_guard.h"
#include "utils/json.h"
#include "utils/log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace tavik {

namespace {

ServiceConfig &currentConfig()
{
    static ServiceConfig config = ServiceConfig::fromEnvironment();
    return config;
}

struct Origin {
    QString scheme;
    QString host;
    int port = -1;

    bool valid() const { return !scheme.isEmpty() && !host.isEmpty(); }
    bool operator==(const Origin &) const = default;
};

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    return -1;
}

// "name=value&name=value", each name and value percent-encoded as one component: the form of a
// query string and of a form body alike.
QByteArray encodedPairs(const QueryItems &items)
{
    QByteArray bytes;
    for (const auto &[name, value] : items) {
        if (!bytes.isEmpty())
            bytes += '&';
        bytes += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return bytes;
}

// WebSocket schemes share the origin of their HTTP twins.
QString httpScheme(const QString &scheme)
{
    if (scheme == QLatin1String("wss"))
        return QStringLiteral("https");
    if (scheme == QLatin1String("ws"))
        return QStringLiteral("http");
    return scheme;
}

Origin originOf(const QUrl &url)
{
    Origin o;
    if (!url.isValid())
        return o;
    o.scheme = httpScheme(url.scheme().toLower());
    o.host = url.host().toLower();
    o.port = url.port(defaultPort(o.scheme));
    return o;
}

// Qt reports an HTTP status other than 2xx as an error too; those are answers for the caller to
// judge. Transport failures (a connection dropped mid-body, a refused redirect, a proxy fault)
// may still carry the status line of a partial answer: they are failures.
bool isHttpAnswer(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return error == QNetworkReply::NoError
        || (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError  // 400
        || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

QList<Origin> ownOrigins(const ServiceConfig &config)
{
    QList<Origin> origins;
    const Origin base = originOf(QUrl(config.baseUrl));
    if (base.valid())
        origins.append(base);
    const QString second = config.serverAddress.trimmed();
    if (!second.isEmpty()) {
        Origin o;
        if (second.contains(QLatin1String("://"))) {
            o = originOf(QUrl(second));
        } else if (base.valid()) {
            // A bare host name: the same service, so the base URL's scheme and port.
            o = base;
            o.host = second.toLower();
        }
        if (o.valid())
            origins.append(o);
    }
    return origins;
}

}  // namespace

ServiceConfig ServiceConfig::fromEnvironment()
{
    ServiceConfig config;
    config.baseUrl = QStringLiteral(TAVIK_SERVICE_BASE_URL);
    config.serverAddress = QStringLiteral(TAVIK_SERVICE_SERVER_ADDRESS);
    const QString overridden = qEnvironmentVariable("TAVIK_SERVICE_URL").trimmed();
    if (!overridden.isEmpty())
        config.baseUrl = overridden;
    while (config.baseUrl.endsWith(QLatin1Char('/')))
        config.baseUrl.chop(1);
    return config;
}

const ServiceConfig &ServiceConfig::current()
{
    return currentConfig();
}

void ServiceConfig::setCurrent(const ServiceConfig &config)
{
    currentConfig() = config;
}

QString serviceBaseUrl()
{
    return ServiceConfig::current().baseUrl;
}

QString serviceServerAddress()
{
    return ServiceConfig::current().serverAddress;
}

TokenHeaderSource::~TokenHeaderSource() = default;

HttpBody HttpBody::json(const Json &object)
{
    return {"application/json", json::dump(object), true};
}

HttpBody HttpBody::form(const QueryItems &fields)
{
    return {"application/x-www-form-urlencoded", encodedPairs(fields), true};
}

HttpBody HttpBody::text(const QString &text, const QByteArray &contentType)
{
    return {contentType, text.toUtf8(), true};
}

HttpBody HttpBody::raw(const QByteArray &bytes, const QByteArray &contentType)
{
    return {contentType, bytes, true};
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

TavikHttp::TavikHttp(ServiceConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_network(new QNetworkAccessManager(this))
{
    while (m_config.baseUrl.endsWith(QLatin1Char('/')))
        m_config.baseUrl.chop(1);
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

TavikHttp::~TavikHttp() = default;

QString TavikHttp::cabecera() const
{
    return m_tokens ? m_tokens->cabecera() : QString();
}

namespace {

// A header value never carries a line break (it would start header lines of its own), and a
// Bearer value only tokens.
bool valorDeCabeceraSeguro(const QByteArray &name, const QByteArray &value)
{
    if (value.contains('\r') || value.contains('\n') || value.contains('\0'))
        return false;
    if (name.compare("Authorization", Qt::CaseInsensitive) == 0 && value.startsWith("Bearer ")) {
        for (const QByteArray &token : value.mid(7).split(','))
            if (!esTokenValido(QString::fromLatin1(token)))
                return false;
    }
    return true;
}

}  // namespace

bool esTokenValido(const QString &token)
{
    qsizetype i = 0;
    const qsizetype n = token.size();
    for (; i < n; ++i) {
        const char16_t c = token.at(i).unicode();
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
                        || c == u'.' || c == u'_' || c == u'~' || c == u'+' || c == u'/';
        if (!ok)
            break;
    }
    if (i == 0)
        return false;
    for (; i < n; ++i)
        if (token.at(i) != QLatin1Char('='))
            return false;
    return true;
}

std::optional<QByteArray> TavikHttp::valorAutorizacion() const
{
    const QString tokens = cabecera();
    if (tokens.isEmpty())
        return std::nullopt;
    for (const QString &token : tokens.split(QLatin1Char(','))) {
        if (!esTokenValido(token)) {
            // A token with a line break would add header lines of its own: none is sent.
            logDebug(QStringLiteral("http: a pairing token has characters a token cannot have; no Authorization sent"));
            return std::nullopt;
        }
    }
    return "Bearer " + tokens.toLatin1();
}

QUrl TavikHttp::endpoint(const QString &path, const QueryItems &query) const
{
    QByteArray text = m_config.baseUrl.toUtf8() + QUrl::toPercentEncoding(path, "/");
    if (!query.isEmpty())
        text += '?' + encodedPairs(query);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

bool TavikHttp::esServerTavik(const QUrl &url) const
{
    const Origin o = originOf(url);
    if (!o.valid())
        return false;
    return ownOrigins(m_config).contains(o);
}

Headers TavikHttp::conLlave(const QUrl &url, const Headers &given) const
{
    if (cabecera().isEmpty() || !esServerTavik(url))
        return given;
    Headers out;
    for (const auto &header : given)
        if (header.first.compare("Authorization", Qt::CaseInsensitive) != 0)
            out.append(header);
    // A bad token: the request goes without one (and without any the caller gave).
    if (const auto value = valorAutorizacion())
        out.append({"Authorization", *value});
    return out;
}

void TavikHttp::get(const QUrl &url, QObject *context, HttpCallback done, std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    send(request, context, std::move(done));
}

void TavikHttp::post(const QUrl &url, const Headers &headers, const HttpBody &body, QObject *context,
                     HttpCallback done, std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = headers;
    request.body = body;
    request.timeout = timeout;
    send(request, context, std::move(done));
}

void TavikHttp::send(const HttpRequest &request, QObject *context, HttpCallback done)
{
    QNetworkRequest netRequest(request.url);
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    Headers headers = request.headers;
    if (request.body.present && !request.body.contentType.isEmpty()) {
        bool hasType = false;
        for (const auto &h : headers)
            hasType = hasType || h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        if (!hasType)
            headers.append({"Content-Type", request.body.contentType});
    }
    if (request.withPairingTokens)
        headers = conLlave(request.url, headers);
    else if (!esServerTavik(request.url)) {
        // Headers chosen by the caller (a per-robot token) still never leave the service.
        Headers safe;
        for (const auto &h : headers)
            if (h.first.compare("Authorization", Qt::CaseInsensitive) != 0)
                safe.append(h);
        headers = safe;
    }
    for (const auto &[name, value] : headers) {
        if (!valorDeCabeceraSeguro(name, value)) {
            logDebug(QStringLiteral("http: header \"%1\" not sent: its value has characters it cannot have")
                         .arg(QString::fromLatin1(name.left(64))));
            continue;
        }
        netRequest.setRawHeader(name, value);
    }

    QNetworkReply *reply = nullptr;
    if (request.method == "GET") {
        reply = m_network->get(netRequest);
    } else if (request.method == "POST" && !request.body.present) {
        // A query-only POST: Qt's post() would invent a form Content-Type for it.
        netRequest.setHeader(QNetworkRequest::ContentLengthHeader, 0);
        reply = m_network->sendCustomRequest(netRequest, "POST");
    } else if (request.method == "POST") {
        reply = m_network->post(netRequest, request.body.bytes);
    } else {
        reply = m_network->sendCustomRequest(netRequest, request.method, request.body.bytes);
    }

    const ContextGuard caller(context);
    auto timedOut = std::make_shared<bool>(false);
    const auto bound = request.timeout.count() > 0 ? request.timeout : m_defaultTimeout;
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut]() {
        *timedOut = true;
        reply->abort();
    });
    timer->start(bound);

    auto tooLarge = std::make_shared<bool>(false);
    const qint64 maxBytes = m_maxAnswerBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge, maxBytes](qint64 received, qint64 total) {
        if (*tooLarge || (received <= maxBytes && total <= maxBytes))
            return;
        *tooLarge = true;
        reply->abort();
    });

    // The body is taken as it arrives, into room for all of it when its length is told: a large
    // answer is then not copied whole out of the reply's buffers in one go when it ends. One past
    // the size limit is ended by the progress check above.
    auto cuerpo = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, reply, [reply, tooLarge, cuerpo, maxBytes]() {
        if (*tooLarge)
            return;
        if (cuerpo->isEmpty()) {
            bool ok = false;
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (ok && length > 0 && length <= maxBytes)
                cuerpo->reserve(qsizetype(length));
        }
        // Read straight into the body's room: no buffer of the whole chunk in between.
        const qint64 llega = reply->bytesAvailable();
        if (llega <= 0)
            return;
        const qsizetype antes = cuerpo->size();
        cuerpo->resize(antes + qsizetype(llega));
        const qint64 leidos = reply->read(cuerpo->data() + antes, llega);
        cuerpo->resize(antes + qsizetype(std::max<qint64>(leidos, 0)));
    });

    connect(reply, &QNetworkReply::finished, this,
            [reply, caller, timedOut, tooLarge, cuerpo, done = std::move(done)]() {
        reply->deleteLater();
        HttpResponse response;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (*timedOut) {
            response.timedOut = true;
            response.error = QStringLiteral("TimeoutException: no answer within the time limit");
        } else if (*tooLarge) {
            response.error = QStringLiteral("the answer is larger than the client accepts");
        } else if (status.isValid() && isHttpAnswer(reply->error())) {
            // An HTTP answer, whatever its status: the caller judges it.
            response.status = status.toInt();
            cuerpo->append(reply->readAll());
            response.body = std::move(*cuerpo);
            for (const auto &pair : reply->rawHeaderPairs())
                response.headers.append(pair);
        } else {
            response.error = reply->errorString();
            if (response.error.isEmpty())
                response.error = QStringLiteral("network error");
        }
        if (!caller.alive())
            return;
        if (done)
            done(response);
    });
}

}  // namespace tavik
