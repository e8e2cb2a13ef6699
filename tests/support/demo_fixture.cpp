/*
 * Turns a JSON description of a service into canned answers and loads them into a fake service.
 * load() parses the file, resolves its time placeholders against one moment, then checks and
 * converts each route; install() puts the result on a service. Routes and answers are parallel
 * lists joined by index, so they must grow together. A malformed file ends in an exception, never
 * in a partial fixture.
 */
#include "tests/support/demo_fixture.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace tavik::testing {

using Json = nlohmann::ordered_json;

namespace {

std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

// Rebuilds objects and arrays recursively, leaving keys as they are. With `now` at exactly 1000 s
// after the epoch, "{{now-60}}" becomes the number 940 and "{{now_ms+5}}" the number 1005000,
// while the iso form stays a text.
Json resolveDemoTimes(const Json &value, const QDateTime &now)
{
    // The anchors leave a placeholder inside a longer sentence alone. `now_ms` still matches
    // although `now` is listed first: when the closing braces do not follow, the engine tries the
    // next alternative.
    static const QRegularExpression pattern(QStringLiteral("^\\{\\{(now|now_ms|iso)([+-]\\d+)?\\}\\}$"));
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = resolveDemoTimes(it.value(), now);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &item : value)
            out.push_back(resolveDemoTimes(item, now));
        return out;
    }
    if (!value.is_string())
        return value;
    const auto match = pattern.match(QString::fromStdString(value.get<std::string>()));
    if (!match.hasMatch())
        return value;
    const qint64 offset = match.captured(2).isEmpty() ? 0 : match.captured(2).toLongLong();
    const QDateTime at = now.addSecs(offset);
    const QString kind = match.captured(1);
    if (kind == QLatin1String("now"))
        return at.toSecsSinceEpoch();
    if (kind == QLatin1String("now_ms"))
        return at.toMSecsSinceEpoch();
    return at.toUTC().toString(Qt::ISODate).toStdString();
}

CannedAnswer cannedAnswerFrom(const Json &route)
{
    if (!route.is_object())
        throw std::runtime_error("an answer must be an object");
    const int status = route.value("status", 200);
    if (status < 100 || status > 599)
        throw std::runtime_error("\"status\" must be an HTTP status");
    CannedAnswer answer;
    // "text" wins when "body" is given too; with neither, the answer is an empty JSON object.
    if (route.contains("text")) {
        if (!route["text"].is_string())
            throw std::runtime_error("\"text\" must be a text");
        answer = CannedAnswer::text(QByteArray::fromStdString(route["text"].get<std::string>()), status);
    } else {
        answer = CannedAnswer::json(route.value("body", Json::object()), status);
    }
    answer.delayMs = route.value("delay_ms", 0);
    answer.never = route.value("never", false);
    return answer;
}

DemoFixture DemoFixture::load(const QString &path, const QDateTime &now)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const Json doc = Json::parse(toStd(file.readAll()), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        throw std::runtime_error(path.toStdString() + " is not a JSON object");
    const Json resolved = resolveDemoTimes(doc, now);
    DemoFixture f;
    if (resolved.contains("estado")) {
        if (!resolved["estado"].is_object())
            throw std::runtime_error("\"estado\" must be an object");
        f.estado = resolved["estado"];
    }
    const Json routes = resolved.value("routes", Json::object());
    if (!routes.is_object())
        throw std::runtime_error("\"routes\" must be an object");
    for (auto it = routes.begin(); it != routes.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const qsizetype space = key.indexOf(QLatin1Char(' '));
        // "GET /x" has its space at 3. A result of -1 means no space and 0 an empty method; a
        // second space fails the slash test.
        if (space <= 0 || !key.mid(space + 1).startsWith(QLatin1Char('/')))
            throw std::runtime_error("route \"" + it.key() + "\" must read \"METHOD /path\"");
        // The JSON library's own type errors, such as a text for "delay_ms", are std::exception
        // too, so they also come out naming the route.
        try {
            f.answers.append(cannedAnswerFrom(it.value()));
        } catch (const std::exception &e) {
            throw std::runtime_error("route \"" + it.key() + "\": " + e.what());
        }
        // The method is upper-cased, so "get /x" is stored as GET.
        f.routes.append({key.left(space).toUpper().toLatin1(), key.mid(space + 1)});
    }
    return f;
}

void DemoFixture::install(FakeService &service) const
{
    // Without this, a route absent from the fixture would keep its earlier answer.
    service.clearAnswers();
    for (qsizetype i = 0; i < routes.size(); ++i)
        service.setAnswer(routes[i].first, routes[i].second, answers[i]);
}

}  // namespace tavik::testing
