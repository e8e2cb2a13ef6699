/*
 * Keeps one pairing token per robot id in memory, mirrors that map in the secret store as one JSON
 * text, and makes the service calls that win new tokens. cargar() merges the stored map and the
 * old preference into m_tokens. A call that wins a token sets it in m_tokens first and answers its
 * caller once the save has ended, well or not. Saves run one at a time and each store call has a
 * time bound; after a failure of the store, m_memoryOnly stops further writes and the tokens last
 * only as long as this object.
 */
#include "services/pairing/vinculo.h"

#include "services/pairing/secret_store.h"
#include "utils/context_guard.h"
#include "utils/json.h"
#include "utils/log.h"
#include "utils/preferences.h"
#include "utils/unhandled.h"

#include <QPointer>
#include <QSysInfo>
#include <QTimer>

#include <memory>
#include <utility>

namespace tavik {

namespace {

const QString kPrefTokens = QStringLiteral("vinculo_tokens");
// Never read, only removed: on load and after each save.
const QString kPrefBle = QStringLiteral("vinculo_ble");

// Returns a reference to the pointer itself, so that setInstance() and the destructor can assign
// through it. It does not own the object.
Vinculo *&instance()
{
    static Vinculo *current = nullptr;
    return current;
}

// Rounded up toward +infinity (C++ division truncates toward zero, which already rounds a
// negative quotient up).
qint64 ceilDiv(qint64 value, qint64 by)
{
    // For example, 60 by 60 gives 1, 61 by 60 gives 1 + 1 = 2, and -61 by 60 stays at -1 because
    // its remainder is negative.
    return value / by + (value % by > 0 ? 1 : 0);
}

// Null when `object` is not an object or lacks the key. The pointer leads into `object`, so it
// must not outlive it.
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A missing member and one that is not a text both give an empty string, so callers need only one
// test and a badly typed answer cannot throw.
QString textMember(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    return v && v->is_string() ? json::fromStd(v->get_ref<const std::string &>()) : QString();
}

// The stored form of the tokens: one JSON object, robot id -> token. Reading stops at the first
// value that is not a text, keeping what came before; text that is not an object gives nothing.
Vinculo::Tokens readTokens(const QString &stored)
{
    // With a: "t1", b: a text esTokenValido() refuses, c: "t3", d: 5, e: "t5", the result holds a
    // and c: b is skipped and reading goes on, while d ends it before e.
    Vinculo::Tokens out;
    const auto parsed = json::tryParse(stored.toUtf8());
    if (!parsed || !parsed->is_object())
        return out;
    bool skipped = false;
    for (const auto &[id, token] : parsed->items()) {
        if (!token.is_string())
            break;
        const QString value = json::fromStd(token.get_ref<const std::string &>());
        // Only tokens that can go into a header are kept.
        if (!esTokenValido(value)) {
            skipped = true;
            continue;
        }
        out.append({json::fromStd(id), value});
    }
    if (skipped)
        logDebug(QStringLiteral("vinculo: a stored pairing token has characters a token cannot have; left out"));
    return out;
}

// Relies on m_tokens having one entry per id; with a repeated id the later token would overwrite
// the earlier one in the object.
QString writeTokens(const Vinculo::Tokens &tokens)
{
    Json object = Json::object();
    for (const auto &[id, token] : tokens)
        object[json::toStd(id)] = json::toStd(token);
    return QString::fromUtf8(json::dump(object));
}

Json deviceBody(const QString &device)
{
    Json body = Json::object();
    body["device"] = json::toStd(device);
    return body;
}

}  // namespace

// --- VincRes ----------------------------------------------------------------------------------

VincRes::VincRes(int status, Json body)
    : m_status(status)
    , m_body(body.is_object() ? std::make_shared<const Json>(std::move(body)) : nullptr)
{
}

// Without a body this returns one shared empty object that lives as long as the program, so
// callers can look up members without a null check and may hold the reference.
const Json &VincRes::body() const
{
    static const Json vacio = Json::object();
    return m_body ? *m_body : vacio;
}

QString VincRes::error() const
{
    return textMember(this->body(), "error");
}

// The text follows the "error" code in the body; the HTTP status matters only when it is 0 and in
// the last line, which covers unknown or absent codes.
QString VincRes::mensaje() const
{
    if (m_status == 0)
        return QStringLiteral("Sin conexión con el servidor. Intenta de nuevo.");
    const QString e = error();
    const Json *quedan = member(body(), "quedan");
    const bool quedanNumber = quedan && quedan->is_number();
    if (e == QLatin1String("pin")) {
        // The count is shown only while attempts are left; 0, or a value that is not a number,
        // gives the plain sentence.
        if (quedanNumber && quedan->get<double>() > 0)
            return QStringLiteral("PIN incorrecto. Te quedan %1 intentos.").arg(json::wholeOf(*quedan));
        return QStringLiteral("PIN incorrecto.");
    }
    if (e == QLatin1String("bloqueado")) {
        const Json *segundos = member(body(), "segundos");
        // Both steps round up, so the wait is not understated: 3540 s gives 59 min, 3541 s gives
        // 60 minutes and so 1 h, and 3601 s gives 61 minutes and so 2 h. A missing or non-numeric
        // value counts as 0.
        const qint64 s = segundos && segundos->is_number() ? json::wholeOf(*segundos) : 0;
        const qint64 minutes = ceilDiv(s, 60);
        if (minutes < 60)
            return QStringLiteral("Demasiados intentos. Prueba de nuevo en %1 min.").arg(minutes);
        return QStringLiteral("Demasiados intentos. Prueba de nuevo en %1 h.").arg(ceilDiv(minutes, 60));
    }
    if (e == QLatin1String("pin_debil"))
        return QStringLiteral("Usa 6 números que no sean todos iguales ni seguidos (como 123456).");
    if (e == QLatin1String("email"))
        return QStringLiteral("Ese correo no parece válido.");
    if (e == QLatin1String("tiene_dueno"))
        return QStringLiteral("Este Tavik ya tiene dueño. Pide el PIN.");
    if (e == QLatin1String("codigo")) {
        if (quedanNumber)
            return QStringLiteral("Código incorrecto. Te quedan %1 intentos.").arg(json::wholeOf(*quedan));
        return QStringLiteral("Código incorrecto.");
    }
    if (e == QLatin1String("codigo_vencido"))
        return QStringLiteral("El código venció. Pide otro.");
    if (e == QLatin1String("falta_prueba"))
        return QStringLiteral("Acerca el teléfono a Tavik para vincularlo.");
    if (e == QLatin1String("sin_dueno"))
        return QStringLiteral("Este Tavik no tiene dueño todavía.");
    return QStringLiteral("No se pudo (error %1).").arg(m_status);
}

// --- Vinculo ----------------------------------------------------------------------------------

const QString Vinculo::kSecretKey = QStringLiteral("vinculo_tokens");

Vinculo::Vinculo(Preferences &prefs, SecretStore &secrets, TavikHttp &http, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_secrets(secrets)
    , m_http(http)
{
}

// Clears the shared pointer only when it is this object, so destroying an earlier instance does
// not unset its successor.
Vinculo::~Vinculo()
{
    if (instance() == this)
        instance() = nullptr;
}

Vinculo *Vinculo::i()
{
    return instance();
}

void Vinculo::setInstance(Vinculo *vinculo)
{
    instance() = vinculo;
}

// `context` guards only `done`: the load itself completes even when the caller has gone. Found,
// not found and unavailable all end in finish, so a failing store cannot leave the load pending.
void Vinculo::cargar(QObject *context, std::function<void()> done)
{
    const ContextGuard caller(context);
    auto finish = [this, caller, done = std::move(done)]() {
        // Set before the signal, so that a listener asking falta() already gets a real answer.
        m_cargado = true;
        Q_EMIT changed();
        if (done && caller.alive())
            guarded(done);
    };
    auto read = [this](SecretStore::Callback answer) { m_secrets.read(kSecretKey, this, std::move(answer)); };
    _secretCall(read, [this, finish = std::move(finish)](const SecretStore::Result &result) mutable {
        // Tokens won in this run before the load finished are newer: they stay. Their save may
        // already have replaced the stored map, so the merge is written back.
        const bool ownTokens = !m_tokens.isEmpty();
        // If memory holds a new A and the store has an old A and a B, A keeps its new token, B is
        // added, and both flags are true, so A and B are written back. With memory empty
        // beforehand the store already has everything and this merge needs no write.
        bool merged = false;
        if (result.outcome == SecretStore::Outcome::ok) {
            for (const auto &[id, token] : readTokens(result.value)) {
                if (!tiene(id)) {
                    m_tokens.append({id, token});
                    merged = true;
                }
            }
        } else if (result.outcome == SecretStore::Outcome::unavailable) {
            _noteNoStore(result.error);
        }
        _migrarPreferencias(ownTokens && merged, std::move(finish));
    });
}

// Older versions kept the tokens in the preferences file in the clear. They move into the
// secret store (keeping the owner paired) and the preference goes once they are safe there.
void Vinculo::_migrarPreferencias(bool mustSave, std::function<void()> done)
{
    m_prefs.remove(kPrefBle);
    bool added = false;
    const bool legacyStored = m_prefs.contains(kPrefTokens);
    if (legacyStored) {
        // An id that memory already has wins over the preference, which is the oldest source.
        for (const auto &[id, token] : readTokens(m_prefs.string(kPrefTokens, QString()))) {
            if (!tiene(id)) {
                m_tokens.append({id, token});
                added = true;
            }
        }
        if (!added) {
            // Nothing in it that is not already kept (or nothing readable at all).
            m_prefs.remove(kPrefTokens);
            logDebug(QStringLiteral("vinculo: old pairing preference removed"));
        }
    }
    // No write is needed when the preference added nothing and the load asked for none.
    if ((!added && !mustSave) || m_memoryOnly) {
        // Without a secret store the old preference stays as it was, so the owner is not
        // unpaired; nothing new is written anywhere.
        done();
        return;
    }
    // Through the save queue, so that it never races a save that is already running.
    _guardar([this, added, done = std::move(done)](bool saved) {
        // The preference goes only after the store confirms the write. If that fails, it remains
        // the one lasting copy and a later load can read it again.
        if (added && saved) {
            m_prefs.remove(kPrefTokens);
            logDebug(QStringLiteral("vinculo: pairing moved from the preferences to the secret store"));
        }
        done();
    });
}

// The first failure switches to memory-only and logs it; later ones return at once, so the log
// line is not repeated.
void Vinculo::_noteNoStore(const QString &why)
{
    if (m_memoryOnly)
        return;
    m_memoryOnly = true;
    logDebug(QStringLiteral("vinculo: no secret store answered (%1); pairing will not be remembered after this session")
                 .arg(why));
}

// Joins the tokens in stored order, each once: A with t1, B with t2 and C with t1 give "t1,t2".
// With no tokens the result is empty.
QString Vinculo::cabecera() const
{
    QStringList distinct;
    for (const auto &[id, token] : m_tokens)
        if (!distinct.contains(token))
            distinct.append(token);
    return distinct.join(QLatin1Char(','));
}

std::optional<QString> Vinculo::llaveDe(const QString &id) const
{
    for (const auto &[key, token] : m_tokens)
        if (key == id)
            return token;
    return std::nullopt;
}

bool Vinculo::tiene(const QString &id) const
{
    return llaveDe(id).has_value();
}

// Before the load has finished the answer is false, because a stored token may still turn up and
// the user would be asked to pair for nothing.
bool Vinculo::falta(const QString &id) const
{
    return m_cargado && !id.isEmpty() && !tiene(id) && !m_saltados.contains(id);
}

// Kept in memory only; neither the preferences nor the secret store learn of it.
void Vinculo::saltar(const QString &id)
{
    m_saltados.insert(id);
    Q_EMIT changed();
}

bool Vinculo::saltado(const QString &id) const
{
    return m_saltados.contains(id);
}

// The name sent along with a pairing call. An empty name or "localhost" would not tell one machine
// from another, so a fixed text replaces it.
QString Vinculo::telefono() const
{
    const QString host = m_hostName ? m_hostName() : QSysInfo::machineHostName();
    if (host.isEmpty() || host == QLatin1String("localhost"))
        return QStringLiteral("macos");
    return host;
}

// Like reclamar() and restablecer(), this only builds the body; _conToken() sends it and keeps the
// token that comes back.
void Vinculo::entrar(const QString &device, const QString &pin, QObject *context, Done done)
{
    Json body = deviceBody(device);
    body["pin"] = json::toStd(pin);
    body["telefono"] = json::toStd(telefono());
    _conToken(device, QStringLiteral("entrar"), body, context, std::move(done));
}

void Vinculo::reclamar(const QString &device, const QString &pin, const QString &email, QObject *context, Done done)
{
    Json body = deviceBody(device);
    body["pin"] = json::toStd(pin);
    body["email"] = json::toStd(email);
    body["telefono"] = json::toStd(telefono());
    _conToken(device, QStringLiteral("reclamar"), body, context, std::move(done));
}

void Vinculo::restablecer(const QString &device, const QString &codigo, const QString &pin, QObject *context,
                          Done done)
{
    Json body = deviceBody(device);
    body["codigo"] = json::toStd(codigo);
    body["pin"] = json::toStd(pin);
    body["telefono"] = json::toStd(telefono());
    _conToken(device, QStringLiteral("restablecer"), body, context, std::move(done));
}

// Goes straight to _post(), so nothing in its answer is stored as a token.
void Vinculo::recuperar(const QString &device, QObject *context, Done done)
{
    _post(QStringLiteral("recuperar"), deviceBody(device), context, std::move(done));
}

// Any status but 200 answers a default VincEstado, so a failed call still reaches `done`. Only a
// JSON true counts as an owner; a 1 or a "true" text does not.
void Vinculo::estado(const QString &device, QObject *context, std::function<void(const VincEstado &)> done)
{
    _post(QStringLiteral("estado"), deviceBody(device), context, [done = std::move(done)](const VincRes &res) {
        VincEstado out;
        if (res.status() == 200) {
            const Json *dueno = member(res.body(), "dueno");
            out.dueno = dueno && dueno->is_boolean() && dueno->get<bool>();
            out.email = textMember(res.body(), "email");
        }
        if (done)
            done(out);
    });
}

// Asks the same "estado" call for the id under which the service knows the device. When the call
// fails or names none, the id passed in is answered, so `done` gets something usable.
void Vinculo::canon(const QString &id, QObject *context, std::function<void(const QString &)> done)
{
    _post(QStringLiteral("estado"), deviceBody(id), context, [id, done = std::move(done)](const VincRes &res) {
        const QString known = res.status() == 200 ? textMember(res.body(), "device") : QString();
        if (done)
            done(known.isEmpty() ? id : known);
    });
}

void Vinculo::_post(const QString &path, const Json &body, QObject *context, Done done)
{
    HttpRequest request;
    request.method = "POST";
    request.url = m_http.endpoint(QStringLiteral("/vinculo/") + path);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = HttpBody::json(body);
    request.timeout = m_timeout;
    request.withPairingTokens = false;  // pairing calls carry no Authorization

    const ContextGuard caller(context);
    // The request is tied to this object, and the caller's own lifetime is checked separately when
    // the answer arrives.
    m_http.send(request, this, [path, caller, done = std::move(done)](const HttpResponse &response) {
        if (!caller.alive())
            return;
        VincRes res;
        if (response.answered()) {
            auto parsed = json::tryParse(response.body);
            // A body that is not a JSON object is replaced by an empty one, but the status is
            // kept, so callers can still tell a refusal from no answer.
            res = VincRes(response.status, parsed && parsed->is_object() ? std::move(*parsed) : Json::object());
        } else {
            logDebug(QStringLiteral("vinculo: %1 without answer: %2").arg(path, response.error));
        }
        if (done)
            guarded([&] { done(res); });
    });
}

void Vinculo::_conToken(const QString &device, const QString &path, const Json &body, QObject *context, Done done)
{
    // Sent with no context, because a token that was won must be kept even if the screen that
    // asked for it has closed. The caller's guard decides only whether `done` runs.
    _post(path, body, nullptr, [this, device, caller = ContextGuard(context),
                                done = std::move(done)](const VincRes &res) {
        // The ignored bool lets this serve as a save callback. The caller gets the service's
        // answer even when the save failed, since the token is already usable from memory.
        auto answer = [caller, done, res](bool = false) {
            if (done && caller.alive())
                guarded([&] { done(res); });
        };
        const QString token = res.status() == 200 ? textMember(res.body(), "token") : QString();
        if (token.isEmpty()) {
            answer();
            return;
        }
        if (!esTokenValido(token)) {
            // Kept, it would write header lines of its own: not a usable answer.
            logDebug(QStringLiteral("vinculo: the service answered a token with characters a token cannot have; not kept"));
            // An empty VincRes replaces the 200, so the caller does not take the pairing as done.
            if (done && caller.alive())
                guarded([&] { done(VincRes()); });
            return;
        }
        // Must come before _guardar(), which may write the map as it stands at that moment.
        _setToken(device, token);
        _guardar(std::move(answer));
    });
}

// Replaces the token in place, which keeps one entry per id and leaves the order of cabecera()
// unchanged.
void Vinculo::_setToken(const QString &device, const QString &token)
{
    for (auto &entry : m_tokens) {
        if (entry.first == device) {
            entry.second = token;
            return;
        }
    }
    m_tokens.append({device, token});
}

// While a write is running the request only joins the queue; the end of that write starts the
// next.
void Vinculo::_guardar(Saved done)
{
    m_waiting.append(std::move(done));
    if (!m_writing)
        _writeNext();
}

// Writes the whole map as it is now; the saves that asked meanwhile are answered by the next
// write, which carries their tokens too.
void Vinculo::_writeNext()
{
    // Emptying the queue here separates this write's callers from later ones. If B and C are won
    // while A is being written, one second write carries A, B and C and answers both waiting
    // saves.
    const QList<Saved> batch = std::exchange(m_waiting, {});
    auto finish = [this, batch](bool saved) {
        // Cleared before the callbacks run, so one that saves again can start the next write
        // itself. The check after the loop then sees m_writing set and does not start a second.
        m_writing = false;
        m_prefs.remove(kPrefBle);
        Q_EMIT changed();
        for (const auto &done : batch)
            if (done)
                done(saved);
        if (!m_waiting.isEmpty() && !m_writing)
            _writeNext();
    };
    m_writing = true;
    if (m_memoryOnly) {
        // Queued, so that even without a store the callbacks run on a later turn and not inside
        // _guardar().
        QMetaObject::invokeMethod(this, [finish] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    // The map is turned into text now; a token set after this point needs the next write.
    auto write = [this, map = writeTokens(m_tokens)](SecretStore::Callback answer) {
        m_secrets.write(kSecretKey, map, this, std::move(answer));
    };
    _secretCall(write, [this, finish](const SecretStore::Result &result) {
        if (!result.ok())
            _noteNoStore(result.error);
        finish(result.ok());
    });
}

// Makes sure `done` runs at most once and does not wait on a store that stays silent, which would
// block the load or the whole save queue.
void Vinculo::_secretCall(const std::function<void(SecretStore::Callback)> &call, SecretStore::Callback done)
{
    // Whichever comes first, the store's answer or the end of the bound, takes the callback.
    auto pending = std::make_shared<SecretStore::Callback>(std::move(done));
    auto *bound = new QTimer(this);
    bound->setSingleShot(true);
    const qint64 ms = m_secretTimeout.count();
    connect(bound, &QTimer::timeout, this, [pending, bound, ms]() {
        bound->deleteLater();
        // Emptying the shared slot before calling is what makes the first one win: an answer that
        // comes after the bound finds nothing to call and is dropped.
        const SecretStore::Callback answer = std::exchange(*pending, {});
        if (!answer)
            return;
        SecretStore::Result result;
        result.outcome = SecretStore::Outcome::unavailable;
        result.error = QStringLiteral("no answer within %1 ms").arg(ms);
        answer(result);
    });
    // Started before the call, so that an answer given at once finds a running timer to stop.
    bound->start(m_secretTimeout);
    // The timer may already be gone when a late answer arrives, deleted after its timeout or
    // together with this object, hence the QPointer.
    call([pending, guard = QPointer<QTimer>(bound)](const SecretStore::Result &result) {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
        const SecretStore::Callback answer = std::exchange(*pending, {});
        if (answer)
            answer(result);
    });
}

}  // namespace tavik
