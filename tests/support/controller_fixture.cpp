/*
 * Builds a controller over test doubles and gathers what tests check: log lines, recorded requests
 * and ended requests per path. The constructor starts the service first, since the client needs
 * its base URL, then gives the client and the pairing object references to each other. create()
 * puts the controller on top, and start() also waits for its preferences. Log capture goes through
 * one global pointer because a Qt message handler is a plain function with no object.
 */
#include "tests/support/controller_fixture.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace tavik::testing {

namespace {
LogCapture *g_capture = nullptr;
}  // namespace

LogCapture::LogCapture()
{
    // Set before the handler is installed, so that its first message already finds a target. The
    // pointer holds one object, so one capture lives at a time.
    g_capture = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_capture = nullptr;
}

QStringList LogCapture::startingWith(const QString &prefix) const
{
    QStringList out;
    for (const auto &line : m_lines)
        if (line.startsWith(prefix))
            out.append(line);
    return out;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!g_capture)
        return;
    // Messages of all types are kept, as bare text without type or context.
    g_capture->m_lines.append(message);
    if (g_capture->m_previous)
        g_capture->m_previous(type, context, message);
}

ControllerFixture::ControllerFixture(const QString &linkRobotId)
    : device(linkRobotId)
{
    m_started = service.start();
    http = std::make_unique<tavik::TavikHttp>(tavik::ServiceConfig{service.baseUrl(), QString()});
    vinculo = std::make_unique<tavik::Vinculo>(prefs.prefs(), secrets, *http);
    vinculo->setTimeout(std::chrono::milliseconds(3000));
    http->setTokenSource(vinculo.get());
    // Keyed by path alone: /x?a=1 and /x?a=2 add to the same count.
    QObject::connect(http->network(), &QNetworkAccessManager::finished, http.get(),
                     [this](QNetworkReply *reply) { ++m_finished[reply->url().path()]; });
}

ControllerFixture::~ControllerFixture()
{
    // The controller goes first: it holds the link, the client and the store.
    controller.reset();
    // Members are destroyed in reverse order, so the pairing object dies before the client;
    // clearing the pointer keeps the client from holding a dead token source.
    http->setTokenSource(nullptr);
}

tavik::TavikController &ControllerFixture::create()
{
    controller = std::make_unique<tavik::TavikController>(&device, http.get(), &prefs.prefs(), vinculo.get(), timing);
    // Large answers are read at once, on this thread, so that an answer counted as finished has
    // been handled whatever its size; tests of reading aside install their own launcher.
    controller->setLanzarLectura([](std::function<void()> leer) { leer(); });
    return *controller;
}

bool ControllerFixture::start(int timeoutMs)
{
    if (!m_started)
        return false;
    create();
    return waitLoaded(timeoutMs);
}

bool ControllerFixture::waitLoaded(int timeoutMs)
{
    if (!controller)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    // Loading runs on the event loop, so the wait must process events, not merely sleep.
    while (!controller->prefsLoaded() && !deadline.hasExpired())
        QTest::qWait(5);
    return controller->prefsLoaded();
}

QList<RecordedRequest> ControllerFixture::requests(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : service.requests())
        if (r.method == method && r.path == path)
            out.append(r);
    return out;
}

tavik::Json ControllerFixture::bodyOf(const RecordedRequest &request)
{
    // With exceptions off, an unparsable body gives a discarded value, returned as null.
    tavik::Json value = tavik::Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    return value.is_discarded() ? tavik::Json() : value;
}

}  // namespace tavik::testing
