#pragma once

// Pairing: one token per robot id, handed out by the service, kept in the OS secret store and
// shown as the Bearer value on requests to the service's own origins. Also the client of the
// service's pairing operations under "/vinculo/", whose error answers it turns into Spanish
// messages, and the memory (for this run only) of the robots whose pairing the owner skipped.

#include "app_export.h"
#include "services/http/tavik_http.h"
#include "services/pairing/secret_store.h"
#include "utils/json_fwd.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavik {

class Preferences;

// The result of one pairing call.
class TAVIK_APP_EXPORT VincRes {
public:
    VincRes() = default;
    VincRes(int status, Json body);

    // The HTTP status; 0 when no answer came.
    int status() const { return m_status; }
    // The answer's JSON object; empty when the answer was unreadable or not an object.
    const Json &body() const;
    // The body's "error" text; empty when missing (or not a text).
    QString error() const;
    // The message for the owner.
    QString mensaje() const;

private:
    int m_status = 0;
    std::shared_ptr<const Json> m_body;  // never changed once made; null: the empty object
};

// Whether a robot has an owner: dueno none means the service could not be asked.
struct TAVIK_APP_EXPORT VincEstado {
    std::optional<bool> dueno;
    QString email;
};

class TAVIK_APP_EXPORT Vinculo : public QObject, public TokenHeaderSource {
    Q_OBJECT
public:
    using Done = std::function<void(const VincRes &)>;
    using Tokens = QList<QPair<QString, QString>>;  // robot id -> token, in insertion order

    static constexpr std::chrono::milliseconds kTimeout{15000};
    // How long a secret-store call may take. A store that waits on a keyring prompt or on a
    // session bus that never answers counts as no store once this has passed.
    static constexpr std::chrono::milliseconds kSecretTimeout{5000};
    // The secret store entry that holds the token map (one JSON object).
    static const QString kSecretKey;

    // `prefs`, `secrets` and `http` must outlive this object. Pairing calls go to
    // http.config().baseUrl.
    Vinculo(Preferences &prefs, SecretStore &secrets, TavikHttp &http, QObject *parent = nullptr);
    ~Vinculo() override;

    // The process-wide instance, installed by start-up (nullptr before).
    static Vinculo *i();
    static void setInstance(Vinculo *vinculo);

    // Loads the stored tokens, then sets cargado and notifies. Never fails. `done` (optional)
    // runs after the notification.
    void cargar(QObject *context = nullptr, std::function<void()> done = {});
    bool cargado() const { return m_cargado; }

    // The distinct tokens in order of first appearance, joined by ","; empty without tokens.
    QString cabecera() const override;
    std::optional<QString> llaveDe(const QString &id) const;
    bool tiene(const QString &id) const;
    // Pairing still needed: loaded, id not empty, no token and not skipped in this run.
    bool falta(const QString &id) const;
    void saltar(const QString &id);
    bool saltado(const QString &id) const;
    const Tokens &tokens() const { return m_tokens; }
    // False when no secret store answered: the tokens are kept for this run only.
    bool recordado() const { return !m_memoryOnly; }

    // The pairing operations. Each answers once, on a later turn of the event loop, unless
    // `context` is destroyed first. The three that hand out a token store it before answering.
    void entrar(const QString &device, const QString &pin, QObject *context, Done done);
    void reclamar(const QString &device, const QString &pin, const QString &email, QObject *context, Done done);
    void restablecer(const QString &device, const QString &codigo, const QString &pin, QObject *context, Done done);
    void recuperar(const QString &device, QObject *context, Done done);
    void estado(const QString &device, QObject *context, std::function<void(const VincEstado &)> done);
    // The id as the service knows it; the id unchanged when it cannot say.
    void canon(const QString &id, QObject *context, std::function<void(const QString &)> done);

    // The name of this computer as sent in "telefono".
    QString telefono() const;
    // Replaces the host-name lookup (tests).
    void setHostNameProvider(std::function<QString()> provider) { m_hostName = std::move(provider); }
    // Replaces the 15 s bound (tests).
    void setTimeout(std::chrono::milliseconds bound) { m_timeout = bound; }
    // Replaces the secret store's bound (tests).
    void setSecretTimeout(std::chrono::milliseconds bound) { m_secretTimeout = bound; }

Q_SIGNALS:
    void changed();

private:
    void _post(const QString &path, const Json &body, QObject *context, Done done);
    void _conToken(const QString &device, const QString &path, const Json &body, QObject *context, Done done);
    // `saved`: the map reached the secret store.
    using Saved = std::function<void(bool saved)>;
    void _guardar(Saved done);
    void _writeNext();
    void _setToken(const QString &device, const QString &token);
    void _noteNoStore(const QString &why);
    // Runs one secret-store call (`call` passes the store its callback) and answers `done` once:
    // with the store's answer, or as unavailable when none came within m_secretTimeout. A late
    // answer is dropped.
    void _secretCall(const std::function<void(SecretStore::Callback)> &call, SecretStore::Callback done);
    void _migrarPreferencias(bool mustSave, std::function<void()> done);

    Preferences &m_prefs;
    SecretStore &m_secrets;
    TavikHttp &m_http;
    Tokens m_tokens;
    QSet<QString> m_saltados;
    bool m_cargado = false;
    bool m_memoryOnly = false;
    std::chrono::milliseconds m_timeout = kTimeout;
    std::chrono::milliseconds m_secretTimeout = kSecretTimeout;
    std::function<QString()> m_hostName;

    // Saves run one at a time, each writing the whole map as it is when it starts.
    QList<Saved> m_waiting;  // callbacks of saves not yet started
    bool m_writing = false;
};

}  // namespace tavik
