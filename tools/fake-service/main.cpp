// tavik-fake-service: the fake Tavik web service as a program, for running the app by hand and
// for end-to-end tests. It answers the service's routes from a fixture file (a demo robot),
// greets every PC link with the robot's status, and offers a control API under "/_control/" on
// the same port. It listens on 127.0.0.1 only. The first line it prints is its base URL. With
// --generate N its lists hold N generated items each (an owner with years of data).

#include "tests/support/demo_fixture.h"
#include "tests/support/fake_service.h"
#include "tests/support/generated_fixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

using Json = nlohmann::ordered_json;
using tavik::testing::CannedAnswer;
using tavik::testing::DemoFixture;
using tavik::testing::FakeService;
using tavik::testing::RecordedRequest;

namespace {

// The closing slash counts: "/_control/requests" leaves "requests" once the prefix is cut, while
// "/_control" on its own does not match and is not treated as a control request.
const QString kControl = QStringLiteral("/_control/");

// The length is passed along, so a null byte inside the text does not cut it short.
QByteArray toBytes(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Writes compact JSON on one line. Bytes that are not valid UTF-8 become the replacement
// character; with the library's default handler dump() would throw on them.
QByteArray dumpJson(const Json &value)
{
    return toBytes(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}


// Headers are keyed by name in an object, so if a name comes twice the later value replaces the
// earlier one.
Json requestJson(const RecordedRequest &r)
{
    Json headers = Json::object();
    for (const auto &[name, value] : r.headers)
        headers[toStd(name)] = toStd(value);
    return Json{{"method", toStd(r.method)},
                {"path", r.path.toStdString()},
                {"query", toStd(r.rawQuery)},
                {"headers", headers},
                {"body", toStd(r.body)}};
}

CannedAnswer error(int status, const std::string &message)
{
    return CannedAnswer::json({{"error", message}}, status);
}

// The control API. Its own requests are never recorded.
class Control {
public:
    // Keeps its own copy of the fixture but only a reference to the service, so the service must
    // outlive this object and later changes to the caller's fixture are not seen here.
    Control(FakeService &service, DemoFixture fixture) : m_service(service), m_fixture(std::move(fixture)) {}

    // An empty result means the path is not a control path. Under the prefix there is always an
    // answer: an unknown name, or a known one with the wrong method, gets a 404 instead of falling
    // through.
    std::optional<CannedAnswer> handle(const RecordedRequest &r)
    {
        if (!r.path.startsWith(kControl))
            return std::nullopt;
        const QString what = r.path.mid(kControl.size());
        const bool get = r.method == "GET";
        const bool post = r.method == "POST";
        if (get && what == QLatin1String("requests")) {
            Json list = Json::array();
            for (const auto &request : m_service.requests())
                list.push_back(requestJson(request));
            return CannedAnswer::json(list);
        }
        if (get && what == QLatin1String("frames")) {
            Json list = Json::array();
            for (const QByteArray &frame : m_service.receivedFrames()) {
                // With exceptions off, text that does not parse gives a discarded value. Such a
                // frame is listed as a plain string, so one malformed frame does not spoil the
                // whole list.
                const Json parsed = Json::parse(toStd(frame), nullptr, false);
                list.push_back(parsed.is_discarded() ? Json(toStd(frame)) : parsed);
            }
            return CannedAnswer::json(list);
        }
        if (post && what == QLatin1String("push")) {
            // Only emptiness is checked. The body is pushed byte for byte, so a test can also send
            // a frame that is not JSON.
            if (r.body.isEmpty())
                return error(400, "the body must be the frame to push");
            // The answer reports the links open just before the push: with two it is 200 and
            // "links": 2, with none it is 409 and "ok": false.
            const int links = m_service.openLinkCount();
            m_service.pushFrame(r.body);
            return CannedAnswer::json({{"ok", links > 0}, {"links", links}}, links > 0 ? 200 : 409);
        }
        if (post && what == QLatin1String("answer"))
            return setAnswer(r.body);
        if (post && what == QLatin1String("reset")) {
            // Installs from the copy taken at construction, so lists generated at start come back
            // the same and are not made anew.
            m_fixture.install(m_service);
            m_service.clearRequests();
            m_service.clearFrames();
            return CannedAnswer::json({{"ok", true}});
        }
        return error(404, "unknown control request");
    }

    // Built afresh on each call so that updated_at is the current time, in seconds. The status
    // comes from the fixture copy, which answers set through the control API do not change.
    QList<QByteArray> greeting() const
    {
        const Json frame{{"t", "estado"},
                         {"estado", m_fixture.estado},
                         {"updated_at", QDateTime::currentSecsSinceEpoch()}};
        return {dumpJson(frame)};
    }

private:
    CannedAnswer setAnswer(const QByteArray &body)
    {
        const Json route = Json::parse(toStd(body), nullptr, false);
        // The object check must come before the value() calls below, which throw on any other JSON
        // type.
        if (route.is_discarded() || !route.is_object())
            return error(400, "the body must be a JSON object");
        // A missing key becomes null here and then fails the same is_string() test as a value of
        // the wrong type.
        const Json method = route.value("method", Json());
        const Json path = route.value("path", Json());
        // rfind with position 0 can match only at the very start, so "/x" gives 0, while "x/" and
        // an empty text are refused. The type tests come first because get() throws on a value
        // that is not a string.
        if (!method.is_string() || !path.is_string() || path.get<std::string>().rfind('/', 0) != 0)
            return error(400, "\"method\" and \"path\" (starting with /) are required texts");
        // handle() takes these paths before anything else, so an answer stored under one would
        // never be served.
        if (QString::fromStdString(path.get<std::string>()).startsWith(kControl))
            return error(400, "control paths cannot be answered");
        // A route that cannot be turned into an answer becomes a 400 carrying the exception's
        // text, and the program keeps running. The method is upper-cased, so "get" is stored as
        // "GET".
        try {
            m_service.setAnswer(QByteArray::fromStdString(method.get<std::string>()).toUpper(),
                                QString::fromStdString(path.get<std::string>()), tavik::testing::cannedAnswerFrom(route));
        } catch (const std::exception &e) {
            return error(400, e.what());
        } catch (...) {
            return error(400, "bad answer");
        }
        return CannedAnswer::json({{"ok", true}});
    }

    FakeService &m_service;
    DemoFixture m_fixture;
};

}  // namespace

// Exit codes: 2 for a bad option value or a fixture that cannot be loaded, 1 when the port cannot
// be opened, otherwise the event loop's own.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavik-fake-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A fake Tavik web service on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0 or none: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption fixtureOption(
        QStringLiteral("fixture"), QStringLiteral("Fixture file (default: fixture.json next to the program)."),
        QStringLiteral("FILE"));
    const QCommandLineOption generateOption(
        QStringLiteral("generate"),
        QStringLiteral("Serve N generated items in every list (reminders, agenda, ideas, mail alerts, songs on the "
                       "card, finance movements)."),
        QStringLiteral("N"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the generated lists (default 1)."),
                                        QStringLiteral("S"), QStringLiteral("1"));
    parser.addOption(portOption);
    parser.addOption(fixtureOption);
    parser.addOption(generateOption);
    parser.addOption(seedOption);
    // Ends the program by itself after --help or on an unknown option.
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range test protects the cast to quint16 further down: 65536 would wrap to 0 and quietly
    // mean any free port.
    if (!portOk || port > 65535) {
        err << "tavik-fake-service: --port needs a number from 0 to 65535\n";
        return 2;
    }
    // -1 stands for "option not given". 0 is a valid count and still replaces the fixture's lists.
    int generate = -1;
    if (parser.isSet(generateOption)) {
        bool ok = false;
        generate = parser.value(generateOption).toInt(&ok);
        if (!ok || generate < 0) {
            err << "tavik-fake-service: --generate needs a count from 0 up\n";
            return 2;
        }
    }
    bool seedOk = false;
    const uint seed = parser.value(seedOption).toUInt(&seedOk);
    if (!seedOk) {
        err << "tavik-fake-service: --seed needs a number from 0 up\n";
        return 2;
    }
    const QString fixturePath = parser.isSet(fixtureOption)
        ? parser.value(fixtureOption)
        : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fixture.json"));

    DemoFixture fixture;
    try {
        fixture = DemoFixture::load(fixturePath);
    } catch (const std::exception &e) {
        err << "tavik-fake-service: " << e.what() << "\n";
        return 2;
    }
    // Must run before Control copies the fixture and before it is installed; otherwise a reset
    // would bring back the lists without the generated items.
    if (generate >= 0)
        tavik::testing::installGenerated(
            fixture, tavik::testing::GeneratedLists::make(generate, seed, QDateTime::currentDateTime()));

    FakeService service;
    Control control(service, fixture);
    fixture.install(service);
    // Both hooks hold control by reference and are set before start(), so the first request and
    // the first link already go through them.
    service.setInterceptor([&control](const RecordedRequest &r) { return control.handle(r); });
    service.setGreeting([&control](const tavik::testing::LinkHandshake &) { return control.greeting(); });
    if (!service.start(quint16(port))) {
        err << "tavik-fake-service: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // Printed only once listening has succeeded. Qt::endl flushes, so a script reading the URL
    // through a pipe gets it at once.
    QTextStream(stdout) << service.baseUrl() << Qt::endl;
    return app.exec();
}
