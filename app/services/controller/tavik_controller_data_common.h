#pragma once

// Plumbing shared by the controller's data operations (tavik_controller_data*.cpp): how an
// operation answers its caller, how a request goes out and how its answer is judged, and the
// controller's own helpers for the two common shapes (a fetch into its state, a change that
// refetches).

#include "services/controller/tavik_controller.h"
#include "services/http/tavik_http.h"
#include "utils/context_guard.h"
#include "utils/json.h"
#include "utils/log.h"
#include "utils/unhandled.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tavik::data {

inline const Headers kJsonHeaders{{"Content-Type", "application/json"}};

// A request that got no HTTP answer (refused, dropped, timed out): the client's error text.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws RequestError when no HTTP answer came; an answer of any status passes.
inline void requireAnswer(const HttpResponse &r)
{
    if (!r.answered())
        throw RequestError(json::toStd(r.error));
}

inline QString whatOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// One debug line: the prefix, then the error text.
inline void logError(const QString &prefix, const std::exception &e)
{
    logDebug(prefix + whatOf(e));
}

// The caller's completion, made safe to call from the operation: nothing when there is none or
// when the caller's context object is gone; whatever it throws is reported, never passed on.
template<typename... Args>
std::function<void(Args...)> reply(QObject *context, std::function<void(Args...)> done)
{
    const ContextGuard caller(context);
    return [caller, done = std::move(done)](Args... args) {
        if (!done || !caller.alive())
            return;
        guarded([&]() { done(args...); });
    };
}

// Runs `work` on a later turn of the event loop (while `owner` lives): answers that need no
// request still reach the caller asynchronously.
template<typename F>
void later(QObject *owner, F work)
{
    QTimer::singleShot(0, owner, [work = std::move(work)]() mutable { guarded(work); });
}

// The body of an HTTP completion: anything that escapes it is reported, never thrown into the
// event loop.
template<typename F>
HttpCallback handler(F work)
{
    return [work = std::move(work)](const HttpResponse &r) mutable { guarded([&]() { work(r); }); };
}

// The JSON body of a request for the device: "device" first, then `fields` in their order.
inline Json deviceBody(const QString &deviceId, const Json &fields = Json::object())
{
    Json body = Json::object();
    body["device"] = json::toStd(deviceId);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        body[it.key()] = it.value();
    return body;
}

// What `read` makes of an answer's body: a read that takes the text (json::Text) parses it as
// it reads (a long list); any other gets the parsed object.
template<typename Read>
auto readBody(Read &read, const QByteArray &body)
{
    if constexpr (std::is_invocable_v<Read &, const json::Text &>)
        return read(json::Text{body});
    else
        return read(json::parseObject(body));
}

template<typename Read>
using ReadValue = decltype(readBody(std::declval<Read &>(), std::declval<const QByteArray &>()));

// What `read` makes of the JSON object of a 200 answer, here and now; nothing after another
// status or an error (a request or reading error is logged: `logLine`, then the error).
template<typename Read>
std::optional<ReadValue<Read>> readAnswer(const HttpResponse &r, const QString &logLine, Read &read)
{
    try {
        requireAnswer(r);
        if (r.status == 200)
            return readBody(read, r.body);
    } catch (const std::exception &e) {
        logError(logLine, e);
    }
    return std::nullopt;
}

// GETs `url` and reads the JSON object of a 200 answer with `read` (JSON object -> value). A
// request error or a reading error is logged as one line: `logLine`, then the error.
// `settle` then gets what `read` gave, or nothing (another status, an error).
template<typename Read, typename Settle>
void getObject(TavikHttp &http, QObject *owner, const QUrl &url, const QString &logLine, Read read, Settle settle)
{
    http.get(url, owner,
             handler([logLine, read = std::move(read), settle = std::move(settle)](const HttpResponse &r) mutable {
                 settle(readAnswer(r, logLine, read));
             }));
}

// POSTs `body` as JSON (nothing when absent) to `url`. A request that got no answer is logged as
// one line: `logLine`, then the error. `then(r)` runs in every case (r.ok(): a 200 answer).
template<typename Then>
void post(TavikHttp &http, QObject *owner, const QUrl &url, const std::optional<Json> &body, const QString &logLine,
          Then then)
{
    http.post(url, body ? kJsonHeaders : Headers{}, body ? HttpBody::json(*body) : HttpBody::none(), owner,
              handler([logLine, then = std::move(then)](const HttpResponse &r) mutable {
                  try {
                      requireAnswer(r);
                  } catch (const std::exception &e) {
                      logError(logLine, e);
                  }
                  then(r);
              }));
}

}  // namespace tavik::data

namespace tavik {

// ---- The controller's data-operation helpers (declared in tavik_controller.h) ----

inline QString TavikController::_deviceForRequest(Done failed)
{
    const QString id = deviceId();
    if (!id.isEmpty() && _http)
        return id;
    data::later(this, std::move(failed));
    return {};
}

template<typename Read, typename Keep, typename Held>
void TavikController::_fetchState(const QString &path, bool *loading, const QString &logLine, Read read, Keep keep,
                                  Held held, QObject *context, Done done)
{
    using Value = data::ReadValue<Read>;
    constexpr bool kConHuella = !std::is_null_pointer_v<Held>;
    if constexpr (kConHuella)
        static_assert(std::is_same_v<Held, const Value *>);
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest(finish);
    if (id.isEmpty())
        return;
    if (loading)
        *loading = true;
    _notify();
    // The result of answer number `turno` (bytes `huella`), on this thread: kept unless an answer
    // that arrived after it has been kept already (its read ended first).
    auto settle = std::make_shared<std::function<void(quint64, std::optional<Value>, Huella)>>(
        [this, path, loading, keep = std::move(keep), finish](quint64 turno, std::optional<Value> value,
                                                              Huella huella) mutable {
            quint64 &aplicada = _lecturaAplicada[path];
            if (turno > aplicada) {
                aplicada = turno;
                if (kConHuella && value)
                    _huellaLeida.insert(path, huella);
                keep(std::move(value));
                if (loading)
                    *loading = false;
                _notify();
            }
            finish();
        });
    _http->get(_http->endpoint(path, {{QStringLiteral("device"), id}}), this,
               data::handler([this, path, held, logLine, read = std::move(read), settle](const HttpResponse &r) mutable {
                   // Numbered as they arrive, whichever read ends first.
                   const quint64 turno = ++_lecturaLlegadas;
                   Huella huella;
                   if constexpr (kConHuella) {
                       // The bytes the held list was read from: that list, at once (no answer
                       // that arrived before this one can be kept after it).
                       if (r.ok()) {
                           huella = Huella::de(r.body);
                           const auto it = _huellaLeida.constFind(path);
                           if (it != _huellaLeida.cend() && *it == huella) {
                               (*settle)(turno, *held, huella);
                               return;
                           }
                       }
                   }
                   _leerRespuesta(r, logLine, std::move(read), [settle, turno, huella](std::optional<Value> value) {
                       (*settle)(turno, std::move(value), huella);
                   });
               }));
}

template<typename Read, typename Settle>
void TavikController::_leerRespuesta(const HttpResponse &r, const QString &logLine, Read read, Settle settle)
{
    using Value = data::ReadValue<Read>;
    if (!r.ok() || r.body.size() < kLecturaAparteBytes || !_lanzarLectura) {
        settle(data::readAnswer(r, logLine, read));
        return;
    }
    // Read elsewhere; the result comes back to this thread through the event loop, and only while
    // the controller lives. A launcher that runs the job on this very thread (tests that want the
    // answers handled in order) gets the result at once.
    QPointer<TavikController> self(this);
    QThread *const hilo = QThread::currentThread();
    _lanzarLectura([self, hilo, body = r.body, read = std::move(read), logLine, settle = std::move(settle)]() mutable {
        std::optional<Value> value;
        QString error;
        try {
            value = data::readBody(read, body);
        } catch (const std::exception &e) {
            error = data::whatOf(e);
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        auto entregar = [self, logLine, error, value = std::move(value), settle = std::move(settle)]() mutable {
            if (!self)
                return;
            guarded([&]() {
                if (!error.isEmpty())
                    logDebug(logLine + error);
                settle(std::move(value));
            });
        };
        if (QThread::currentThread() == hilo)
            entregar();
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(entregar), Qt::QueuedConnection);
    });
}

inline void TavikController::_sendChange(const QUrl &url, const std::optional<Json> &body, const QString &logLine,
                                         Refetch refetch, const FlagDone &finish)
{
    data::post(*_http, this, url, body, logLine, [this, refetch, finish](const HttpResponse &r) {
        if (!r.ok()) {
            finish(false);
            return;
        }
        (this->*refetch)(nullptr, [finish]() { finish(true); });
    });
}

inline void TavikController::_postChange(const QString &path, const Json &fields, const QString &logLine,
                                         Refetch refetch, QObject *context, FlagDone done)
{
    auto finish = data::reply(context, std::move(done));
    const QString id = _deviceForRequest([finish]() { finish(false); });
    if (id.isEmpty())
        return;
    _sendChange(_http->endpoint(path), data::deviceBody(id, fields), logLine, refetch, finish);
}

}  // namespace tavik
