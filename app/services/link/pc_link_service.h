#pragma once

// The one WebSocket between this computer and the Tavik web service for the configured robot.
// The service pushes the robot's live status ("estado") and its orders ("orden"); each order is
// carried out by PcActions and answered when its action ends, on the same connection that
// brought it (when that connection closed or the robot id changed meanwhile, the answer is
// dropped). While connected, what the computer is playing is checked every 2 s and reported
// ("media") whenever it changes.
//
// The connection is retried for ever after a failure or a drop: 1 s, then doubling up to 20 s,
// and back to 1 s after a successful connection. An open link is checked with a WebSocket ping
// every 20 s; without a pong within 10 s it is taken as dead (a half-open link after sleep, a
// network change or a silent proxy): aborted, then retried as after any drop. When the system
// wakes (seen at a ping tick: the time spent suspended jumped) or the network comes back
// (QNetworkInformation, where the platform has a backend), the link is rebuilt at once. A socket
// that failed is aborted, never closed with a handshake. A start request for the same robot
// while an attempt is still in flight waits for that attempt; one for another robot abandons
// it. So at most one socket exists at any time.

#include "app_export.h"
#include "services/link/estado_source.h"
#include "services/link/pc_link_mensaje.h"
#include "services/workspace/workspace_canal.h"
#include "utils/broadcast.h"
#include "utils/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QWebSocket;

namespace tavik {

class PcActions;
class SleepClocks;
class TavikHttp;
struct PcResultado;

class TAVIK_APP_EXPORT PcLinkService : public QObject, public EstadoSource {
    Q_OBJECT
    Q_PROPERTY(bool conectado READ conectado NOTIFY conectadoChanged)
public:
    struct Settings {
        std::chrono::milliseconds limiteConexion{15000};  // bound of one connection attempt
        std::chrono::milliseconds primeraEspera{1000};    // first wait after a failure or drop
        std::chrono::milliseconds esperaMaxima{20000};    // the waits double up to this
        std::chrono::milliseconds intervaloAudio{2000};   // the audio-state poll
        qsizetype maxFrameBytes = 1024 * 1024;            // larger incoming frames are ignored
        std::chrono::milliseconds intervaloPing{20000};   // a ping this often while open
        std::chrono::milliseconds limitePong{10000};      // no pong within this: the link is dead
        // Between two ticks of the ping timer, the system's clock that counts suspended time
        // running this much ahead of the one that does not means the system slept. (A tick that
        // is only late, the thread having been busy, is no sign: both clocks moved alike.)
        std::chrono::milliseconds saltoDeReloj{30000};
        // The pair of clocks read for that; null: the system's.
        const SleepClocks *relojes = nullptr;
        bool vigilarRed = true;                           // follow QNetworkInformation when it loads
    };

    // `actions` carries out the orders; `http` (not owned) gives the service's base URL, its own
    // origins and the pairing tokens; `canal` reaches the host for "audioEstado".
    PcLinkService(PcActions *actions, const TavikHttp *http, CanalWorkspace canal, Settings settings,
                  QObject *parent = nullptr);
    PcLinkService(PcActions *actions, const TavikHttp *http, CanalWorkspace canal, QObject *parent = nullptr);
    ~PcLinkService() override;

    // Starts or restarts the link for a robot id (trimmed). With the same id and a socket open,
    // or an attempt for it in flight, nothing happens; otherwise the current socket closes and a
    // connection is attempted at once. An empty id leaves the link idle.
    void iniciar(const QString &deviceId) override;
    Subscription escucharEstado(std::function<void(const Json &)> listener) override;
    // Stops the link: no more attempts until the next iniciar().
    void detener();
    // detener(), then closes the status stream for good.
    void dispose();

    bool conectado() const { return m_conectado; }
    QString deviceId() const { return m_deviceId; }
    // The last status object pushed (never cleared).
    const std::optional<Json> &ultimoEstado() const { return m_estado.last(); }
    // The wait the next scheduled reconnection will use.
    std::chrono::milliseconds espera() const { return m_espera; }
    bool reintentoPendiente() const { return m_timerReintento.isActive(); }

    // The link's address for a robot id: serviceBaseUrl with "https://" turned into "wss://"
    // (else "http://" into "ws://"), then "/pc/link?device=" and the percent-encoded id.
    static QUrl urlDelLink(const QString &baseUrl, const QString &deviceId);

public Q_SLOTS:
    // The system woke up or the network came back: an open socket may be dead without knowing
    // it, so it is dropped and the link rebuilt at once (also skipping a pending retry's wait).
    // Nothing while stopped, without a robot, or while an attempt is in flight.
    void redDeVuelta();

Q_SIGNALS:
    void conectadoChanged(bool conectado);
    // A reconnection was scheduled, to run after `esperaMs`.
    void reintentoProgramado(qint64 esperaMs);

private:
    void reconectarYa();
    void conectar();
    void alConectar(QWebSocket *socket);
    void alFallar(QWebSocket *socket, const QString &why);
    void alCaer(QWebSocket *socket, bool abortar = false);
    void programarReintento();
    // Closes with the handshake an open, healthy socket; aborts any other (or with `abortar`).
    void cerrarSocket(bool abortar = false);
    void alTickPing();
    // How far the clock that counts suspended time is ahead of the one that does not.
    qint64 tiempoSuspendidoMs() const;
    void alSinPong();
    void vigilarRedDelSistema();
    void setConectado(bool conectado);
    // A text frame as it came: decoded here when short, on a worker when long (see m_entrantes).
    void alMensaje(QWebSocket *socket, const QString &frame);
    // Hands over, in the order they came, the decoded frames at the head of m_entrantes.
    void entregarEntrantes();
    void atender(const PcLinkMensaje &mensaje);
    void ejecutarOrden(const QString &id, const QString &accion, const Json &args);
    void responder(quint64 generacion, const QString &deviceId, const QString &id, const PcResultado &resultado);
    void vigilarAudio();
    void mirarAudio();
    void alAudio(quint64 generacion, const std::optional<QVariant> &answer);
    bool enviar(const QByteArray &frame);

    // Frames of this socket waiting for their turn, in the order they came: one still being
    // decoded on a worker (an order carrying thousands of options) holds back those after it.
    // Emptied when the socket goes.
    struct Entrante {
        std::optional<PcLinkMensaje> mensaje;  // empty while being decoded
    };
    std::deque<std::shared_ptr<Entrante>> m_entrantes;

    QPointer<PcActions> m_actions;
    const TavikHttp *m_http;
    CanalWorkspace m_canal;
    Settings m_settings;

    QString m_deviceId;
    QWebSocket *m_socket = nullptr;  // the attempt in flight or the open socket
    bool m_abierto = false;          // m_socket is connected
    quint64 m_generacion = 0;        // counts opened sockets; an answer needs its own
    QTimer m_timerConexion;
    QTimer m_timerReintento;
    bool m_detenido = false;
    std::chrono::milliseconds m_espera;
    bool m_conectado = false;
    Broadcast<Json> m_estado{true};

    QTimer m_timerPing;
    QTimer m_timerPong;
    // How far the clock that counts suspended time ran ahead of the other one, at the last ping
    // tick (or at opening).
    qint64 m_suspendidoMs = 0;

    QTimer m_timerAudio;
    std::optional<bool> m_mediaSonando;
    std::optional<bool> m_mediaReunion;
    std::optional<QString> m_mediaClase;
    int m_positivos = 0;
};

}  // namespace tavik
