#pragma once

// A fake Tavik web service on 127.0.0.1 (random port): HTTP routes with canned answers and a
// log of every request, and the PC-link WebSocket at "/pc/link" that records each handshake and
// every frame the app sends, and pushes frames to the app.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace tavik::testing {

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest {
    QByteArray method;   // "GET", "POST" ...
    QString path;        // decoded path, no query
    QByteArray rawQuery; // the query exactly as sent (percent-encoded)
    QUrlQuery query;
    RawHeaders headers;
    QByteArray body;

    // The first header of that name (case-insensitive), empty when missing.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The decoded value of one query item.
    QString queryValue(const QString &name) const;
};

struct CannedAnswer {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";  // empty: no Content-Type header
    RawHeaders headers;      // extra headers (e.g. Location)
    int delayMs = 0;         // answer after this delay
    bool never = false;      // never answer (the connection stays open)
    bool drop = false;       // close the connection without answering

    static CannedAnswer json(const nlohmann::ordered_json &body, int status = 200);
    static CannedAnswer text(const QByteArray &body, int status = 200);
    static CannedAnswer silence();
    static CannedAnswer dropped();
};

struct LinkHandshake {
    QString path;
    QByteArray rawQuery;
    QUrlQuery query;
    RawHeaders headers;
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

class FakeService : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<CannedAnswer(const RecordedRequest &)>;
    // Answers a request before it is recorded; nothing lets the request go on as usual.
    using Interceptor = std::function<std::optional<CannedAnswer>(const RecordedRequest &)>;
    // The frames sent to a link as soon as it opens.
    using Greeting = std::function<QList<QByteArray>(const LinkHandshake &)>;

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    // Starts listening on 127.0.0.1; port 0 picks a free one. False when it cannot listen.
    bool start(quint16 port = 0);
    // The same on another loopback address (e.g. 127.0.0.2, to stand for another host).
    bool start(quint16 port, const QHostAddress &address);
    const QHostAddress &address() const { return m_address; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" (the address it listens on)
    QString baseUrl() const;

    // Canned answers by method and path (the path without query). Later calls replace earlier.
    void setAnswer(const QByteArray &method, const QString &path, const CannedAnswer &answer);
    void setJson(const QByteArray &method, const QString &path, const nlohmann::ordered_json &body, int status = 200);
    void setHandler(const QByteArray &method, const QString &path, Handler handler);
    void clearAnswers();
    // What unknown routes answer (404 {"error":"not found"} unless set).
    void setFallback(const CannedAnswer &answer);
    // Requests that the interceptor answers are neither recorded nor routed (a control API).
    void setInterceptor(Interceptor interceptor) { m_interceptor = std::move(interceptor); }

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until `count` requests in all were received (or the time runs out).
    bool waitForRequests(int count, int timeoutMs = 5000);

    // --- PC link -----------------------------------------------------------------------
    bool linkOpen() const;
    int openLinkCount() const;
    int linkConnectionCount() const { return m_handshakes.size(); }
    const QList<LinkHandshake> &handshakes() const { return m_handshakes; }
    const QList<QByteArray> &receivedFrames() const { return m_frames; }
    // The frames received other than the link's own "media" reports: the answers to orders.
    QList<QByteArray> receivedAnswers() const;
    void clearFrames() { m_frames.clear(); }
    bool waitForFrames(int count, int timeoutMs = 5000);
    bool waitForLinkCount(int count, int timeoutMs = 5000);
    bool waitForLinkClosed(int timeoutMs = 5000);
    // Sends one text frame to every open link; false when none is open.
    bool pushFrame(const QByteArray &text);
    bool pushJson(const nlohmann::ordered_json &frame);
    // Closes the open links (the app sees a drop).
    void closeLinks();
    // While set, new link handshakes are accepted and closed at once.
    void setRejectLinks(bool reject) { m_rejectLinks = reject; }
    // Frames to send to each new link right after it opened (e.g. a first status).
    void setGreeting(Greeting greeting) { m_greeting = std::move(greeting); }
    // While set, a link whose handshake the gate refuses (e.g. one without the robot's token) is
    // closed at once, as one of an unpaired computer; it is recorded all the same.
    using LinkGate = std::function<bool(const LinkHandshake &)>;
    void setLinkGate(LinkGate gate) { m_linkGate = std::move(gate); }

Q_SIGNALS:
    void requestReceived(const tavik::testing::RecordedRequest &request);
    void frameReceived(const QByteArray &frame);
    void linkOpened();
    void linkClosed();

private:
    class Server;
    friend class Server;
    CannedAnswer answerFor(const RecordedRequest &request);
    void onWebSocket();

    std::unique_ptr<Server> m_server;
    quint16 m_port = 0;
    QHostAddress m_address{QHostAddress::LocalHost};
    Interceptor m_interceptor;
    Greeting m_greeting;
    LinkGate m_linkGate;
    QHash<QString, Handler> m_routes;
    CannedAnswer m_fallback;
    QList<RecordedRequest> m_requests;
    QList<LinkHandshake> m_handshakes;
    QList<QByteArray> m_frames;
    std::vector<QWebSocket *> m_links;
    bool m_rejectLinks = false;
};

}  // namespace tavik::testing
