#include "services/link/pc_link_service.h"

#include "services/orders/pc_actions.h"
#include "services/link/pc_link_mensaje.h"
#include "services/orders/pc_resultado.h"
#include "services/http/tavik_http.h"
#include "utils/log.h"
#include "utils/sleep_clocks.h"
#include "utils/unhandled.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QVariantMap>
#include <QWebSocket>

#include <algorithm>
#include <memory>

namespace tavik {

namespace {

const QString kLog = QStringLiteral("pc_link: ");
// Frames from this many characters on are decoded on a worker: parsing them takes milliseconds.
constexpr qsizetype kDecodificarAparte = 64 * 1024;
constexpr std::chrono::milliseconds kEsperaVigilarRed{1000};

// The text form of a channel value: text as it is, numbers in decimal, flags as true/false,
// nothing for null or anything else.
QString textoDe(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return {};
    }
}

bool esVerdad(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

}  // namespace

PcLinkService::PcLinkService(PcActions *actions, const TavikHttp *http, CanalWorkspace canal, Settings settings,
                             QObject *parent)
    : QObject(parent)
    , m_actions(actions)
    , m_http(http)
    , m_canal(std::move(canal))
    , m_settings(settings)
    , m_espera(settings.primeraEspera)
{
    m_timerConexion.setSingleShot(true);
    connect(&m_timerConexion, &QTimer::timeout, this, [this]() {
        if (m_socket && !m_abierto)
            alFallar(m_socket, QStringLiteral("no connection within the time limit"));
    });
    m_timerReintento.setSingleShot(true);
    connect(&m_timerReintento, &QTimer::timeout, this, [this]() { conectar(); });
    connect(&m_timerAudio, &QTimer::timeout, this, [this]() { mirarAudio(); });
    connect(&m_timerPing, &QTimer::timeout, this, [this]() { alTickPing(); });
    m_timerPong.setSingleShot(true);
    connect(&m_timerPong, &QTimer::timeout, this, [this]() { alSinPong(); });
    // Loading the system's network backend takes milliseconds the first attempt need not wait
    // for: the watch starts a moment later (a change meanwhile is still caught by the pings).
    if (m_settings.vigilarRed)
        QTimer::singleShot(kEsperaVigilarRed, this, [this]() { vigilarRedDelSistema(); });
}

void PcLinkService::vigilarRedDelSistema()
{
    // Only where the platform has a backend (NetworkManager on Linux); elsewhere the pings and
    // the clock jump still notice a dead link.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return;
    auto online = std::make_shared<bool>(info->reachability() == QNetworkInformation::Reachability::Online);
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this, online](QNetworkInformation::Reachability reachability) {
                const bool now = reachability == QNetworkInformation::Reachability::Online;
                const bool back = now && !*online;
                *online = now;
                if (back) {
                    logDebug(kLog + QStringLiteral("the network is back"));
                    redDeVuelta();
                }
            });
}

void PcLinkService::redDeVuelta()
{
    if (m_detenido || m_deviceId.isEmpty())
        return;
    // An attempt in flight is already new.
    if (m_socket && !m_abierto)
        return;
    if (m_socket) {
        logDebug(kLog + QStringLiteral("rebuilding the link after a wake-up or a network change"));
        cerrarSocket(true);
        m_mediaSonando.reset();
        m_mediaReunion.reset();
        setConectado(false);
        if (m_detenido || m_socket)  // a listener restarted or stopped the link meanwhile
            return;
    }
    m_espera = m_settings.primeraEspera;
    reconectarYa();
}

void PcLinkService::alTickPing()
{
    if (!m_socket || !m_abierto)
        return;
    // Only time spent suspended counts: a tick held up by a busy thread keeps the link (and the
    // answers still to come on it).
    const qint64 suspendido = tiempoSuspendidoMs();
    const qint64 durmioMs = suspendido - m_suspendidoMs;
    m_suspendidoMs = suspendido;
    if (durmioMs > qint64(m_settings.saltoDeReloj.count())) {
        // The system slept: the link is most likely gone.
        logDebug(kLog + QStringLiteral("the system was suspended for %1 s").arg(durmioMs / 1000));
        redDeVuelta();
        return;
    }
    if (m_timerPong.isActive())  // the previous ping is still within its bound
        return;
    m_socket->ping();
    m_timerPong.start(m_settings.limitePong);
}

qint64 PcLinkService::tiempoSuspendidoMs() const
{
    const SleepClocks &relojes = m_settings.relojes ? *m_settings.relojes : SleepClocks::system();
    return relojes.totalMs() - relojes.awakeMs();
}

void PcLinkService::alSinPong()
{
    if (!m_socket || !m_abierto)
        return;
    logDebug(kLog + QStringLiteral("no pong within the limit; the link is taken as dead"));
    alCaer(m_socket, true);
}

PcLinkService::PcLinkService(PcActions *actions, const TavikHttp *http, CanalWorkspace canal, QObject *parent)
    : PcLinkService(actions, http, std::move(canal), Settings{}, parent)
{
}

PcLinkService::~PcLinkService()
{
    m_timerConexion.stop();
    m_timerReintento.stop();
    m_timerAudio.stop();
    m_timerPing.stop();
    m_timerPong.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
        m_socket = nullptr;
    }
}

QUrl PcLinkService::urlDelLink(const QString &baseUrl, const QString &deviceId)
{
    QString base = baseUrl;
    const qsizetype https = base.indexOf(QLatin1String("https://"));
    if (https >= 0) {
        base.replace(https, 8, QStringLiteral("wss://"));
    } else {
        const qsizetype http = base.indexOf(QLatin1String("http://"));
        if (http >= 0)
            base.replace(http, 7, QStringLiteral("ws://"));
    }
    return QUrl::fromEncoded(base.toUtf8() + "/pc/link?device=" + QUrl::toPercentEncoding(deviceId));
}

void PcLinkService::iniciar(const QString &deviceId)
{
    const QString id = deviceId.trimmed();
    // Same robot, and a socket open or an attempt in flight: keep it (at most one socket).
    if (id == m_deviceId && m_socket && !m_detenido)
        return;
    cerrarSocket();
    m_deviceId = id;
    m_detenido = false;
    m_timerReintento.stop();
    setConectado(false);
    // A listener of the change may have restarted or stopped the link meanwhile.
    if (m_deviceId != id || m_detenido || m_socket)
        return;
    reconectarYa();
}

Subscription PcLinkService::escucharEstado(std::function<void(const Json &)> listener)
{
    return m_estado.listen(std::move(listener));
}

void PcLinkService::detener()
{
    m_detenido = true;
    m_timerReintento.stop();
    cerrarSocket();
    setConectado(false);
}

void PcLinkService::dispose()
{
    detener();
    m_estado.close();
}

void PcLinkService::reconectarYa()
{
    m_timerReintento.stop();
    conectar();
}

void PcLinkService::conectar()
{
    if (m_detenido || m_deviceId.isEmpty() || m_socket)
        return;
    const QUrl url = urlDelLink(m_http ? m_http->config().baseUrl : serviceBaseUrl(), m_deviceId);
    QNetworkRequest request(url);
    // The tokens are read at every attempt, and only ever go to the service's own origins.
    if (m_http && m_http->esServerTavik(url)) {
        if (const auto value = m_http->valorAutorizacion())
            request.setRawHeader("Authorization", *value);
    }

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Frames above maxFrameBytes are read and ignored; far larger ones end the connection
    // rather than fill the memory.
    const quint64 hardLimit = quint64(std::max<qsizetype>(m_settings.maxFrameBytes, 1)) * 16;
    socket->setMaxAllowedIncomingMessageSize(hardLimit);
    socket->setMaxAllowedIncomingFrameSize(hardLimit);
    m_socket = socket;
    m_abierto = false;

    connect(socket, &QWebSocket::connected, this, [this, socket]() { alConectar(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket]() {
        if (socket != m_socket)
            return;
        if (m_abierto)
            alCaer(socket);
        else
            alFallar(socket, QStringLiteral("closed before opening"));
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
        if (socket != m_socket)
            return;
        // A socket that failed has nobody to close with: aborted.
        if (m_abierto)
            alCaer(socket, true);
        else
            alFallar(socket, socket->errorString());
    });
    connect(socket, &QWebSocket::pong, this, [this, socket](quint64, const QByteArray &) {
        if (socket == m_socket)
            m_timerPong.stop();
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &message) { alMensaje(socket, message); });
    // Binary frames carry nothing the link reads: they are not listened to at all.

    m_timerConexion.start(m_settings.limiteConexion);
    socket->open(request);
}

void PcLinkService::alConectar(QWebSocket *socket)
{
    if (socket != m_socket || m_abierto)
        return;
    m_timerConexion.stop();
    m_abierto = true;
    ++m_generacion;
    m_espera = m_settings.primeraEspera;
    setConectado(true);
    if (socket != m_socket)  // a listener restarted the link meanwhile
        return;
    m_suspendidoMs = tiempoSuspendidoMs();
    m_timerPong.stop();
    m_timerPing.start(m_settings.intervaloPing);
    vigilarAudio();
}

void PcLinkService::alFallar(QWebSocket *socket, const QString &why)
{
    if (socket != m_socket)
        return;
    logDebug(kLog + QStringLiteral("connection failed: ") + why);
    cerrarSocket(true);
    setConectado(false);
    programarReintento();
}

void PcLinkService::alCaer(QWebSocket *socket, bool abortar)
{
    if (socket != m_socket)
        return;
    cerrarSocket(abortar);
    m_mediaSonando.reset();
    m_mediaReunion.reset();
    setConectado(false);
    programarReintento();
}

void PcLinkService::programarReintento()
{
    // Nothing either when a listener of conectadoChanged already started a new attempt.
    if (m_detenido || m_timerReintento.isActive() || m_socket)
        return;
    m_timerReintento.start(m_espera);
    Q_EMIT reintentoProgramado(qint64(m_espera.count()));
    m_espera = std::min(m_espera * 2, m_settings.esperaMaxima);
}

void PcLinkService::cerrarSocket(bool abortar)
{
    m_timerConexion.stop();
    m_timerAudio.stop();
    m_timerPing.stop();
    m_timerPong.stop();
    // Frames of this socket still waiting are never used.
    m_entrantes.clear();
    QWebSocket *socket = std::exchange(m_socket, nullptr);
    const bool abierto = std::exchange(m_abierto, false);
    if (!socket)
        return;
    socket->disconnect(this);
    if (!abortar && abierto && socket->state() == QAbstractSocket::ConnectedState) {
        // Let the closing handshake finish, but never keep the socket for long.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(std::chrono::seconds(5), socket, &QObject::deleteLater);
        socket->close();
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void PcLinkService::setConectado(bool conectado)
{
    if (m_conectado == conectado)
        return;
    m_conectado = conectado;
    Q_EMIT conectadoChanged(conectado);
}

void PcLinkService::alMensaje(QWebSocket *socket, const QString &frame)
{
    if (socket != m_socket || !m_abierto)
        return;
    const qsizetype maxBytes = m_settings.maxFrameBytes;
    if (frame.size() < kDecodificarAparte) {
        PcLinkMensaje mensaje = PcLinkMensaje::decodificar(frame.toUtf8(), maxBytes);
        if (m_entrantes.empty()) {
            atender(mensaje);
            return;
        }
        // Behind one still being decoded.
        auto entrante = std::make_shared<Entrante>();
        entrante->mensaje = std::move(mensaje);
        m_entrantes.push_back(std::move(entrante));
        return;
    }
    // A long frame (a choice among thousands of files) is decoded on a worker: the GUI thread goes
    // on meanwhile, and the frames after it wait for it. The result comes back through the event
    // loop, and is used only while this socket is the one that brought it (the queue is emptied
    // when the socket goes).
    auto entrante = std::make_shared<Entrante>();
    m_entrantes.push_back(entrante);
    QPointer<PcLinkService> self(this);
    QThreadPool::globalInstance()->start([self, entrante, frame, maxBytes]() {
        PcLinkMensaje mensaje = PcLinkMensaje::decodificar(frame.toUtf8(), maxBytes);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, entrante, mensaje = std::move(mensaje)]() mutable {
                entrante->mensaje = std::move(mensaje);
                if (self)
                    guarded([&]() { self->entregarEntrantes(); });
            },
            Qt::QueuedConnection);
    });
}

void PcLinkService::entregarEntrantes()
{
    while (!m_entrantes.empty() && m_entrantes.front()->mensaje) {
        const std::shared_ptr<Entrante> entrante = m_entrantes.front();
        m_entrantes.pop_front();
        atender(*entrante->mensaje);
    }
}

void PcLinkService::atender(const PcLinkMensaje &mensaje)
{
    switch (mensaje.tipo) {
    case PcLinkMensaje::Tipo::ignorado:
        // Frames the link cannot use are dropped without a word.
        return;
    case PcLinkMensaje::Tipo::estado:
        m_estado.add(mensaje.estado);
        return;
    case PcLinkMensaje::Tipo::orden:
        if (!mensaje.argsValidos) {
            // Not run and not answered: the service sent something it should not.
            reportUnhandled(QStringLiteral("PC link: the \"args\" of order \"%1\" is not an object")
                                .arg(mensaje.id.left(80)));
            return;
        }
        ejecutarOrden(mensaje.id, mensaje.accion, mensaje.args);
        return;
    }
}

void PcLinkService::ejecutarOrden(const QString &id, const QString &accion, const Json &args)
{
    // The answer belongs to this connection of this robot.
    const quint64 generacion = m_generacion;
    const QString deviceId = m_deviceId;
    auto answer = [this, generacion, deviceId, id](const PcResultado &resultado) {
        responder(generacion, deviceId, id, resultado);
    };
    if (m_actions.isNull()) {
        answer(PcResultado::noPudeHacerlo());
        return;
    }
    try {
        m_actions->ejecutar(accion, args, this, answer);
    } catch (...) {
        answer(PcResultado::noPudeHacerlo());
    }
}

void PcLinkService::responder(quint64 generacion, const QString &deviceId, const QString &id,
                              const PcResultado &resultado)
{
    if (id.isEmpty())
        return;
    if (!m_socket || !m_abierto || generacion != m_generacion || deviceId != m_deviceId) {
        logDebug(kLog + QStringLiteral("answer dropped: the link that brought the order is gone"));
        return;
    }
    enviar(PcLinkMensaje::respuestaOrden(id, resultado));
}

bool PcLinkService::enviar(const QByteArray &frame)
{
    if (!m_socket || !m_abierto)
        return false;
    const bool sent = m_socket->sendTextMessage(QString::fromUtf8(frame)) > 0;
    // Out now, not when the event loop next looks at the socket: work queued behind an answer
    // (a screen being built) must not hold it back.
    m_socket->flush();
    return sent;
}

void PcLinkService::vigilarAudio()
{
    m_timerAudio.stop();
    m_mediaSonando.reset();
    m_mediaReunion.reset();
    m_mediaClase.reset();
    m_timerAudio.start(m_settings.intervaloAudio);
    mirarAudio();
}

void PcLinkService::mirarAudio()
{
    if (!m_socket || !m_abierto)
        return;
    const quint64 generacion = m_generacion;
    m_canal.invocarCanal(QStringLiteral("audioEstado"), QVariant(), this,
                         [this, generacion](const std::optional<QVariant> &answer) { alAudio(generacion, answer); });
}

void PcLinkService::alAudio(quint64 generacion, const std::optional<QVariant> &answer)
{
    // A poll whose socket is gone tells nothing about the new connection, which starts afresh.
    if (!m_socket || !m_abierto || generacion != m_generacion)
        return;
    QVariantMap estado;
    if (answer && answer->typeId() == QMetaType::QVariantMap)
        estado = answer->toMap();

    const bool positivo = esVerdad(estado.value(QStringLiteral("sonando")));
    m_positivos = positivo ? std::min(m_positivos + 1, 1 << 20) : 0;
    // Playing is confirmed by three positive polls in a row, and ends with one negative poll.
    const bool sonando = m_mediaSonando.value_or(false) ? positivo : m_positivos >= 3;
    const bool reunion = esVerdad(estado.value(QStringLiteral("reunion")));
    const QString clase = (sonando || !positivo) ? textoDe(estado.value(QStringLiteral("clase"))) : QStringLiteral("nada");
    const QString app = sonando ? textoDe(estado.value(QStringLiteral("app"))) : QString();

    if (m_mediaSonando == sonando && m_mediaReunion == reunion && m_mediaClase == clase)
        return;
    m_mediaSonando = sonando;
    m_mediaReunion = reunion;
    m_mediaClase = clase;
    enviar(PcLinkMensaje::media(sonando, reunion, clase, app));
}

}  // namespace tavik
