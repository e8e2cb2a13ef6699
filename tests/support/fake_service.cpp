/*
 * Answers HTTP requests from a route table and plays the server end of a WebSocket link. An HTTP
 * request goes through Server::handleRequest(): the interceptor may answer it, otherwise it is
 * logged, announced by signal, matched by answerFor() and written by respond(). A WebSocket
 * handshake goes to onWebSocket(), which logs it and then closes the socket or adds it to m_links.
 * Both need a running event loop, which the waitFor functions turn until the logs or link states
 * satisfy them. start() has to succeed before baseUrl() is of use.
 */
#include "tests/support/fake_service.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

namespace tavik::testing {

namespace {

// An empty result means either no such header or one with an empty value; containsHeader() tells
// the two apart.
QByteArray findHeader(const RawHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool containsHeader(const RawHeaders &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Takes the enum's key name as text: Method::Post has the key "Post" and becomes "POST".
QByteArray methodName(QHttpServerRequest::Method method)
{
    const QMetaEnum e = QMetaEnum::fromType<QHttpServerRequest::Method>();
    return QByteArray(e.valueToKey(int(method))).toUpper();
}

// Method case does not matter, path case does: "get" and "/a" give "GET /a", the same key as "GET"
// and "/a".
QString routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one already met gives true even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const { return findHeader(headers, name); }
bool RecordedRequest::hasHeader(const QByteArray &name) const { return containsHeader(headers, name); }
QString RecordedRequest::queryValue(const QString &name) const
{
    return query.queryItemValue(name, QUrl::FullyDecoded);
}
QByteArray LinkHandshake::header(const QByteArray &name) const { return findHeader(headers, name); }
bool LinkHandshake::hasHeader(const QByteArray &name) const { return containsHeader(headers, name); }

CannedAnswer CannedAnswer::json(const nlohmann::ordered_json &body, int status)
{
    CannedAnswer a;
    a.status = status;
    const std::string s = body.dump();
    a.body = QByteArray(s.data(), qsizetype(s.size()));
    return a;
}

CannedAnswer CannedAnswer::text(const QByteArray &body, int status)
{
    CannedAnswer a;
    a.status = status;
    a.body = body;
    a.contentType = "text/plain; charset=utf-8";
    return a;
}

CannedAnswer CannedAnswer::silence()
{
    CannedAnswer a;
    a.never = true;
    return a;
}

CannedAnswer CannedAnswer::dropped()
{
    CannedAnswer a;
    a.drop = true;
    return a;
}

// The HTTP side of the service. It keeps only the responders of unanswered requests; routes, logs
// and the interceptor are read from the owner, which holds it by unique_ptr.
class FakeService::Server : public QAbstractHttpServer {
public:
    explicit Server(FakeService *owner) : m_owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // A WebSocket handshake: claimed without an answer, so that Qt hands the socket over to
        // the PC link (newWebSocketConnection).
        if (findHeader(request.headers(), "Upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
        RecordedRequest r;
        r.method = methodName(request.method());
        r.path = request.url().path(QUrl::FullyDecoded);
        r.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
        r.query = QUrlQuery(request.url());
        r.headers = request.headers();
        r.body = request.body();
        // Runs before the log and the signal, so a request answered here does not count for
        // waitForRequests().
        if (m_owner->m_interceptor) {
            if (const auto answer = m_owner->m_interceptor(r)) {
                respond(request, socket, *answer);
                return true;
            }
        }
        // Logged before it is answered, so a client that has its answer finds the request already
        // in the log; dropped and unanswered ones are logged too.
        m_owner->m_requests.append(r);
        Q_EMIT m_owner->requestReceived(r);

        // The route is looked up after the signal, so a directly connected slot can still set the
        // answer for this very request.
        respond(request, socket, m_owner->answerFor(r));
        return true;
    }

    // handleRequest() claims whatever it gets by returning true, which leaves nothing to do here.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    // drop is tested first, then never; delayMs counts only when neither is set.
    void respond(const QHttpServerRequest &request, QTcpSocket *socket, const CannedAnswer &answer)
    {
        if (answer.drop) {
            // After the server is done with this request: it still reads the socket on return.
            QPointer<QTcpSocket> alive(socket);
            QTimer::singleShot(0, this, [alive]() {
                if (alive)
                    alive->abort();
            });
            return;
        }
        if (answer.never) {
            // Keep the responder (and so the connection) alive for as long as the server lives.
            m_silent.push_back(std::make_shared<QHttpServerResponder>(makeResponder(request, socket)));
            return;
        }
        // Shared because the closure below is copied into the timer's, while a responder can only
        // be moved.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        auto write = [responder, answer]() {
            responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
            if (!answer.contentType.isEmpty())  // empty: an answer without the header
                responder->writeHeader("Content-Type", answer.contentType);
            for (const auto &[k, v] : answer.headers)
                responder->writeHeader(k, v);
            responder->writeHeader("Content-Length", QByteArray::number(answer.body.size()));
            responder->writeBody(answer.body);
        };
        if (answer.delayMs > 0) {
            // The client may hang up during the delay; the answer is then skipped, as its socket
            // is gone.
            QPointer<QTcpSocket> alive(socket);
            QTimer::singleShot(answer.delayMs, this, [alive, write]() {
                if (alive)
                    write();
            });
        } else {
            write();
        }
    }

    FakeService *m_owner;
    std::vector<std::shared_ptr<QHttpServerResponder>> m_silent;
};

FakeService::FakeService(QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<Server>(this))
{
    m_fallback = CannedAnswer::json({{"error", "not found"}}, 404);
    connect(m_server.get(), &QAbstractHttpServer::newWebSocketConnection, this, &FakeService::onWebSocket);
}

FakeService::~FakeService()
{
    for (QWebSocket *socket : m_links) {
        // abort() can emit disconnected, whose slot removes the socket from m_links and schedules
        // its deletion. Disconnecting first keeps this loop's iterators valid and the delete below
        // the only one.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool FakeService::start(quint16 port)
{
    return start(port, QHostAddress(QHostAddress::LocalHost));
}

bool FakeService::start(quint16 port, const QHostAddress &address)
{
    m_address = address;
    // listen() gives the port it got, which differs from the argument when that was 0, and gives 0
    // on failure.
    m_port = m_server->listen(address, port);
    return m_port != 0;
}

QString FakeService::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_address.toString()).arg(m_port);
}

void FakeService::setAnswer(const QByteArray &method, const QString &path, const CannedAnswer &answer)
{
    // Wrapped as a handler with its own copy of the answer, so the table holds one kind of entry
    // and later changes to the caller's object have no effect.
    m_routes.insert(routeKey(method, path), [answer](const RecordedRequest &) { return answer; });
}

void FakeService::setJson(const QByteArray &method, const QString &path, const nlohmann::ordered_json &body, int status)
{
    setAnswer(method, path, CannedAnswer::json(body, status));
}

void FakeService::setHandler(const QByteArray &method, const QString &path, Handler handler)
{
    m_routes.insert(routeKey(method, path), std::move(handler));
}

void FakeService::clearAnswers()
{
    // The fallback and the interceptor stay as they are.
    m_routes.clear();
}

void FakeService::setFallback(const CannedAnswer &answer)
{
    m_fallback = answer;
}

CannedAnswer FakeService::answerFor(const RecordedRequest &request)
{
    // The query plays no part in the match: a GET of /a?x=1 finds the route for /a.
    const auto it = m_routes.constFind(routeKey(request.method, request.path));
    if (it == m_routes.constEnd())
        return m_fallback;
    return it.value()(request);
}

QList<RecordedRequest> FakeService::requestsTo(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

bool FakeService::waitForRequests(int count, int timeoutMs)
{
    // Counts the whole log since the last clearRequests(), not just what arrives during the wait.
    return spinUntil([&] { return m_requests.size() >= count; }, timeoutMs);
}

bool FakeService::linkOpen() const
{
    // A link in the middle of closing can still be in m_links, hence the look at its state.
    for (QWebSocket *s : m_links)
        if (s->state() == QAbstractSocket::ConnectedState)
            return true;
    return false;
}

int FakeService::openLinkCount() const
{
    int n = 0;
    for (QWebSocket *s : m_links)
        n += s->state() == QAbstractSocket::ConnectedState;
    return n;
}

QList<QByteArray> FakeService::receivedAnswers() const
{
    QList<QByteArray> out;
    // Compares bytes, not parsed JSON: {"t":"media","a":1} is left out, but the same object with a
    // space after the brace or another key first would be kept.
    for (const QByteArray &f : m_frames)
        if (!f.startsWith(R"({"t":"media")"))
            out.append(f);
    return out;
}

bool FakeService::waitForFrames(int count, int timeoutMs)
{
    return spinUntil([&] { return m_frames.size() >= count; }, timeoutMs);
}

bool FakeService::waitForLinkCount(int count, int timeoutMs)
{
    // Refused handshakes count as well, so an open link is asked for separately. After one
    // reconnect, a count of 2 waits for the second handshake and a link that is open.
    return spinUntil([&] { return m_handshakes.size() >= count && linkOpen(); }, timeoutMs);
}

bool FakeService::waitForLinkClosed(int timeoutMs)
{
    // True at once when no link has been opened yet.
    return spinUntil([&] { return !linkOpen(); }, timeoutMs);
}

bool FakeService::pushFrame(const QByteArray &text)
{
    bool sent = false;
    for (QWebSocket *s : m_links) {
        if (s->state() != QAbstractSocket::ConnectedState)
            continue;
        s->sendTextMessage(QString::fromUtf8(text));
        s->flush();
        sent = true;
    }
    return sent;
}

bool FakeService::pushJson(const nlohmann::ordered_json &frame)
{
    const std::string s = frame.dump();
    return pushFrame(QByteArray(s.data(), qsizetype(s.size())));
}

void FakeService::closeLinks()
{
    for (QWebSocket *s : m_links)
        s->close();
}

void FakeService::onWebSocket()
{
    // One signal can find several sockets waiting, so the queue is emptied.
    while (m_server->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_server->nextPendingWebSocketConnection();
        if (!socket)
            continue;
        const QNetworkRequest request = socket->request();
        LinkHandshake handshake;
        handshake.path = request.url().path();
        handshake.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
        handshake.query = QUrlQuery(request.url());
        for (const QByteArray &name : request.rawHeaderList())
            handshake.headers.append({name, request.rawHeader(name)});
        // Logged before the checks below, so refused links count in linkConnectionCount() too.
        m_handshakes.append(handshake);

        // From here the socket is owned by hand: a refused one is deleted later, an accepted one
        // stays in m_links until it disconnects or the service is destroyed.
        QWebSocket *raw = socket.release();
        // The gate is asked last: with rejection on, or a path such as /pc/other, the link is
        // closed without calling it.
        if (m_rejectLinks || handshake.path != QLatin1String("/pc/link") || (m_linkGate && !m_linkGate(handshake))) {
            raw->close(QWebSocketProtocol::CloseCodePolicyViolated);
            raw->deleteLater();
            continue;
        }
        m_links.push_back(raw);
        connect(raw, &QWebSocket::textMessageReceived, this, [this](const QString &message) {
            const QByteArray frame = message.toUtf8();
            m_frames.append(frame);
            Q_EMIT frameReceived(frame);
        });
        // Binary frames join the same list as text ones, unconverted, so receivedFrames() does not
        // tell the kinds apart.
        connect(raw, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &message) {
            m_frames.append(message);
            Q_EMIT frameReceived(message);
        });
        connect(raw, &QWebSocket::disconnected, this, [this, raw]() {
            // Removed first, so linkOpen() no longer counts this link when linkClosed is emitted.
            // The deletion is deferred because the socket is still emitting its own signal.
            std::erase(m_links, raw);
            raw->deleteLater();
            Q_EMIT linkClosed();
        });
        // Sent after the receivers are connected and before linkOpened, so frames pushed from a
        // slot directly connected to that signal follow the greeting.
        if (m_greeting) {
            for (const QByteArray &frame : m_greeting(handshake))
                raw->sendTextMessage(QString::fromUtf8(frame));
        }
        Q_EMIT linkOpened();
    }
}

}  // namespace tavik::testing
