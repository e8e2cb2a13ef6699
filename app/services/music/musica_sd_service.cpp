#include "services/music/musica_sd_service.h"

#include "services/http/tavik_http.h"
#include "utils/json.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSet>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace tavik {

const QString MusicaSdService::kClaveIndice = QStringLiteral("musicaSdIndice");
const QString MusicaSdService::kClaveCarpetas = QStringLiteral("musicaSdCarpetas");
const QString MusicaSdService::kSinConexion = QStringLiteral("sin conexion con el servidor");

namespace {

const QString kLista = QStringLiteral("/musica/sd/lista");
const QString kEstado = QStringLiteral("/musica/sd/estado");
const QString kSubir = QStringLiteral("/musica/sd/subir");
const QString kBorrar = QStringLiteral("/musica/sd/borrar");

// A member that must be there: missing or null fails the entry.
QString requerido(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw ReadError(std::string("missing \"") + key + "\"");
    return json::text(object, key);
}

QString llaveDe(const QString &carpeta, const QString &nombre)
{
    return carpeta.toLower() + QLatin1Char('/') + nombre.toLower();
}

// Card lists at least this long are read on a worker (a short one is read at once).
constexpr qsizetype kLeerAparteBytes = 64 * 1024;

// An HTTP answer, whatever its status (Qt reports non-2xx statuses as errors too); transport
// failures that may still carry a status line are failures.
bool esRespuestaHttp(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return error == QNetworkReply::NoError
        || (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

std::optional<QString> utf8Estricto(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Opens `path` for reading when it is a regular file (links followed), else answers null. A pipe
// named like a song must never be opened for reading: that waits for a writer. So the path is
// checked before it is opened, opened without waiting, and checked again on the descriptor (it
// may have been replaced in between).
QFile *abrirArchivoRegular(const QString &path)
{
    const QByteArray nativo = QFile::encodeName(path);
    struct stat st {};
    if (nativo.isEmpty() || ::stat(nativo.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const int fd = ::open(nativo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto *file = new QFile;
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        delete file;
        ::close(fd);
        return nullptr;
    }
    return file;
}

QString microsegundos()
{
    using namespace std::chrono;
    return QString::number(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

// The card's list as the service sends it. Safe on any thread.
MusicaSdService::ListaTarjeta MusicaSdService::leerTarjeta(const QByteArray &body)
{
    // By key; the later entry wins, the first one's place in the order stays.
    // Read as the text is parsed: a card of thousands of songs is never held whole as JSON values.
    ListaTarjeta out;
    const auto reservar = [&]() {
        const qsizetype cuantas = json::Text{body}.objectsOpened();
        out.orden.reserve(cuantas);
        out.porLlave.reserve(cuantas);
    };
    reservar();
    const Json resto = json::parseObjectEach(
        body, "pistas",
        [&](const Json &item) {
            json::requireObject(item, "track");
            EntradaTarjeta e{json::text(item, "c"), json::text(item, "n"), json::text(item, "f")};
            QString llave = llaveDe(e.carpeta, e.nombre);
            auto it = out.porLlave.find(llave);
            if (it == out.porLlave.end()) {
                out.orden.append(llave);
                out.porLlave.insert(std::move(llave), std::move(e));
            } else {
                *it = std::move(e);
            }
        },
        [&]() {
            // "pistas" given again: the last one counts.
            if (!out.orden.isEmpty()) {
                out = ListaTarjeta();
                reservar();
            }
        });
    json::list(resto, "pistas");  // a member that is not a list fails the read
    return out;
}

// --- PistaSd ----------------------------------------------------------------------------------

QString PistaSd::llave() const
{
    return llaveDe(carpeta, nombre);
}

Json PistaSd::toJson() const
{
    Json entry = Json::object();
    entry["id"] = json::toStd(id);
    entry["c"] = json::toStd(carpeta);
    entry["n"] = json::toStd(nombre);
    entry["e"] = json::toStd(estado);
    entry["m"] = json::toStd(mensaje);
    return entry;
}

PistaSd PistaSd::fromJson(const Json &entry)
{
    json::requireObject(entry, "track");
    PistaSd p;
    p.id = requerido(entry, "id");
    p.carpeta = json::text(entry, "c");
    p.nombre = requerido(entry, "n");
    p.estado = json::text(entry, "e", estado_pista::listo);
    p.mensaje = json::text(entry, "m");
    return p;
}

namespace {

// `text` as a JSON string, written as the JSON library writes it: quotes, backslashes and control
// characters escaped, everything else as it is.
void escribirTexto(QString &out, const QString &text)
{
    // A lone surrogate is not a character: it goes as the UTF-8 conversion leaves it.
    const bool suelto = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
    const QString limpio = suelto ? QString::fromUtf8(text.toUtf8()) : text;
    static const char kHex[] = "0123456789abcdef";
    out += QLatin1Char('"');
    for (const QChar c : limpio) {
        const char16_t u = c.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20) {
                out += QLatin1String("\\u00");
                out += QLatin1Char(kHex[u >> 4]);
                out += QLatin1Char(kHex[u & 0xF]);
            } else {
                out += c;
            }
        }
    }
    out += QLatin1Char('"');
}

}  // namespace

QString MusicaSdService::indiceJson(const QList<PistaSd> &pistas)
{
    // Written directly: a library of thousands of songs is saved after every change, and
    // building the JSON tree first costs several times as much.
    QString out;
    qsizetype largo = 2;
    for (const PistaSd &p : pistas)
        largo += 40 + p.id.size() + p.carpeta.size() + p.nombre.size() + p.estado.size() + p.mensaje.size();
    out.reserve(largo);
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < pistas.size(); ++i) {
        const PistaSd &p = pistas.at(i);
        if (i > 0)
            out += QLatin1Char(',');
        out += QLatin1String("{\"id\":");
        escribirTexto(out, p.id);
        out += QLatin1String(",\"c\":");
        escribirTexto(out, p.carpeta);
        out += QLatin1String(",\"n\":");
        escribirTexto(out, p.nombre);
        out += QLatin1String(",\"e\":");
        escribirTexto(out, p.estado);
        out += QLatin1String(",\"m\":");
        escribirTexto(out, p.mensaje);
        out += QLatin1Char('}');
    }
    out += QLatin1Char(']');
    return out;
}

// --- Service ----------------------------------------------------------------------------------

struct MusicaSdService::Lote {
    QList<Envio> envios;
    qsizetype siguiente = 0;
    quint64 vinculo = 0;
    Done done;
};

struct MusicaSdService::Respuesta {
    bool aceptada = false;  // 200 with a job id
    QString id;
    QString estado;
    QString mensaje;        // of a failed upload
};

MusicaSdService::MusicaSdService(TavikHttp &http, Preferences *prefs, MusicaSdTiming timing, QObject *parent)
    : QObject(parent), m_http(http), m_prefs(prefs), m_timing(timing)
{
}

MusicaSdService::~MusicaSdService()
{
    dispose();
}

QStringList MusicaSdService::carpetas() const
{
    QStringList out = m_carpetasGuardadas;
    QSet<QString> vistas(out.cbegin(), out.cend());
    for (const PistaSd &p : m_pistas) {
        if (p.carpeta.isEmpty() || vistas.contains(p.carpeta))
            continue;
        vistas.insert(p.carpeta);
        out.append(p.carpeta);
    }
    return out;
}

bool MusicaSdService::sondeando() const
{
    return m_timer && m_timer->isActive();
}

void MusicaSdService::dispose()
{
    m_disposed = true;
    m_cancelar->store(true);
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

void MusicaSdService::pausarSondeo(bool pausado)
{
    if (pausado == m_pausado)
        return;
    m_pausado = pausado;
    const bool estaba = sondeando();
    _ajustarSondeo();
    if (!estaba && sondeando())
        refrescar();  // what changed while the list was away
}

void MusicaSdService::_ajustarSondeo()
{
    // Only what waits on the service changes without the owner doing anything: with nothing
    // waiting there is nothing to ask, and no timer.
    const bool espera = std::any_of(m_pistas.cbegin(), m_pistas.cend(),
                                    [](const PistaSd &p) { return p.esperaEnServicio(); });
    const bool correr = espera && !m_disposed && !m_pausado && !m_device.isEmpty();
    if (!correr) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(m_timing.sondeo);
        connect(m_timer, &QTimer::timeout, this, [this]() { refrescar(); });
    }
    if (!m_timer->isActive())
        m_timer->start();
}

void MusicaSdService::_notificar()
{
    _ajustarSondeo();
    if (!m_disposed)
        Q_EMIT changed();
}

QUrl MusicaSdService::_uri(const QString &path, const QList<QPair<QString, QString>> &query) const
{
    // Each value percent-encoded in UTF-8 as one component: a space travels as "%20", which a
    // form decoder reads as it reads "+".
    return m_http.endpoint(path, query);
}

qsizetype MusicaSdService::_indice(quint64 clave) const
{
    for (qsizetype i = 0; i < m_pistas.size(); ++i)
        if (m_pistas[i].clave == clave)
            return i;
    return -1;
}

// --- Binding, index -----------------------------------------------------------------------------

void MusicaSdService::iniciar(const QString &deviceId)
{
    if (deviceId.isEmpty() || m_disposed)
        return;
    if (!m_device.isEmpty() && deviceId != m_device) {
        // Another robot: its own library. Work begun for the previous one is dropped.
        ++m_vinculo;
        m_pistas.clear();
        m_carpetasGuardadas.clear();
        m_cargado = false;
        m_listaLeida = false;
        m_listaFallida = false;
    }
    m_device = deviceId;
    if (!m_cargado) {
        m_cargado = true;
        _leerIndice();
        _notificar();
    }
    _ajustarSondeo();
    refrescar();
    _traerLista({});
}

void MusicaSdService::_leerIndice()
{
    if (!m_prefs)
        return;
    // A fault ends the reading; the entries read before it stay.
    try {
        if (const auto text = m_prefs->string(kClaveIndice + QLatin1Char('-') + m_device)) {
            const Json lista = json::parse(text->toUtf8());
            if (!lista.is_array())
                throw ReadError("the index is not a list");
            for (const Json &entry : lista) {
                PistaSd p = PistaSd::fromJson(entry);
                p.clave = _nuevaClave();
                m_pistas.append(p);
            }
        }
    } catch (const std::exception &e) {
        logDebug(QStringLiteral("musica sd: saved index not read whole: ") + QString::fromUtf8(e.what()));
    }
    // The folders are read even when the index had a fault: the next save writes both keys.
    try {
        if (const auto carpetas = m_prefs->stringList(kClaveCarpetas + QLatin1Char('-') + m_device))
            for (const QString &c : *carpetas)
                if (!c.isEmpty() && !m_carpetasGuardadas.contains(c))
                    m_carpetasGuardadas.append(c);
    } catch (...) {
    }
}

void MusicaSdService::_guardar()
{
    if (m_disposed || !m_prefs || m_device.isEmpty())
        return;
    try {
        // The index of thousands of songs is formed and written on the store's worker, from a
        // copy of the list (it shares the tracks until this thread changes them); the store
        // answers the new text at once and writes only the latest of quick saves.
        m_prefs->setLongString(kClaveIndice + QLatin1Char('-') + m_device,
                               [pistas = m_pistas]() { return indiceJson(pistas); });
        // The folders are a short list: written here, and only when they changed.
        const QString clave = kClaveCarpetas + QLatin1Char('-') + m_device;
        if (m_prefs->stringList(clave) != m_carpetasGuardadas)
            m_prefs->setStringList(clave, m_carpetasGuardadas);
    } catch (...) {
    }
}

// --- Merge with the card ----------------------------------------------------------------------

void MusicaSdService::traerLista(Done done)
{
    _traerLista(std::move(done));
}

void MusicaSdService::_traerLista(Done done)
{
    if (m_disposed || m_device.isEmpty()) {
        if (done)
            done();
        return;
    }
    const quint64 vinculo = m_vinculo;
    m_http.get(
        _uri(kLista, {{QStringLiteral("device"), m_device}}), this,
        [this, vinculo, done](const HttpResponse &r) {
            const quint64 turno = ++m_listasLlegadas;
            if (!_vigente(vinculo) || !r.ok() || r.body.size() < kLeerAparteBytes) {
                std::optional<ListaTarjeta> lista;
                if (_vigente(vinculo) && r.ok()) {
                    try {
                        lista = leerTarjeta(r.body);
                    } catch (const std::exception &e) {
                        logDebug(QStringLiteral("musica sd: card list not read: ") + QString::fromUtf8(e.what()));
                    }
                }
                _mezclarLista(vinculo, turno, std::move(lista), done);
                return;
            }
            // A long list is read on a worker, and merged there into a copy of the list as it is
            // now; that merge is taken here when the list has not changed since, else the list
            // is merged again here.
            auto promesa = std::make_shared<QPromise<Leida>>();
            auto *watcher = new QFutureWatcher<Leida>(this);
            const QList<PistaSd> base = m_pistas;
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, vinculo, turno, done, base]() {
                watcher->deleteLater();
                auto future = watcher->future();
                // Taken, not copied: the merged list is not shared, so the new tracks' identities
                // are set in place.
                Leida leida = future.resultCount() > 0 ? future.takeResult() : Leida{};
                const bool mismaBase = m_pistas.isSharedWith(base);
                _mezclarLista(vinculo, turno, std::move(leida.lista), done,
                              mismaBase ? std::move(leida.mezcla) : std::nullopt);
            });
            watcher->setFuture(promesa->future());
            m_pool.start([promesa, body = r.body, base]() {
                promesa->start();
                Leida leida;
                try {
                    leida.lista = leerTarjeta(body);
                    leida.mezcla = mezclar(base, *leida.lista);
                } catch (const std::exception &e) {
                    logDebug(QStringLiteral("musica sd: card list not read: ") + QString::fromUtf8(e.what()));
                } catch (...) {
                }
                if (!leida.lista)
                    leida.mezcla.reset();
                promesa->addResult(std::move(leida));
                promesa->finish();
            });
        },
        m_timing.lista);
}

MusicaSdService::Mezcla MusicaSdService::mezclar(const QList<PistaSd> &pistas, const ListaTarjeta &lista)
{
    const QHash<QString, EntradaTarjeta> &tarjeta = lista.porLlave;
    Mezcla out;
    out.pistas.reserve(pistas.size());
    // The tracks on the card that the card no longer lists go; every other one is known.
    QSet<QString> conocidas;
    conocidas.reserve(pistas.size());
    for (const PistaSd &p : pistas) {
        QString llave = p.llave();
        if (p.estado == estado_pista::enTavik && !tarjeta.contains(llave)) {
            out.cambio = true;
            continue;
        }
        conocidas.insert(std::move(llave));
        out.pistas.append(p);
    }
    for (const QString &llave : std::as_const(lista.orden)) {
        if (conocidas.contains(llave))
            continue;
        const EntradaTarjeta &e = tarjeta[llave];
        PistaSd p;
        p.id = QStringLiteral("sd-") + e.carpeta + QLatin1Char('/') + e.archivo;
        p.carpeta = e.carpeta;
        p.nombre = e.nombre;
        p.estado = estado_pista::enTavik;
        out.pistas.append(std::move(p));
        out.cambio = true;
    }
    return out;
}

void MusicaSdService::_mezclarLista(quint64 vinculo, quint64 turno, std::optional<ListaTarjeta> lista, const Done &done,
                                    std::optional<Mezcla> hecha)
{
    // An answer read after a later one was merged already is dropped.
    const bool vigente = _vigente(vinculo) && turno > m_listaAplicada;
    if (vigente)
        m_listaAplicada = turno;
    if (vigente && lista) {
        Mezcla mezcla = hecha ? std::move(*hecha) : mezclar(m_pistas, *lista);
        const bool cambio = mezcla.cambio;
        if (cambio) {
            // The new tracks (at the end, in the card's order) get their identity here.
            for (PistaSd &p : mezcla.pistas)
                if (p.clave == 0)
                    p.clave = _nuevaClave();
            m_pistas = std::move(mezcla.pistas);
        }
        if (cambio || !m_listaLeida || m_listaFallida) {
            m_listaLeida = true;
            m_listaFallida = false;
            if (cambio)
                _guardar();
            _notificar();
        }
    }
    if (vigente && !lista && !m_listaFallida) {
        m_listaFallida = true;
        _notificar();
    }
    if (!m_disposed)
        Q_EMIT listaTraida();
    if (done)
        done();
}

// --- Job poll ---------------------------------------------------------------------------------

void MusicaSdService::refrescar(Done done)
{
    const bool espera = std::any_of(m_pistas.cbegin(), m_pistas.cend(),
                                    [](const PistaSd &p) { return p.esperaEnServicio(); });
    if (m_disposed || m_device.isEmpty() || !espera) {
        if (done)
            done();
        return;
    }
    const quint64 vinculo = m_vinculo;
    m_http.get(
        _uri(kEstado, {{QStringLiteral("device"), m_device}}), this,
        [this, vinculo, done](const HttpResponse &r) {
            if (_vigente(vinculo) && r.ok()) {
                try {
                    struct Trabajo {
                        std::optional<QString> estado;
                        QString mensaje;
                    };
                    QHash<QString, Trabajo> trabajos;
                    const Json body = json::parseObject(r.body);
                    for (const Json &item : json::list(body, "trabajos")) {
                        json::requireObject(item, "job");
                        Trabajo t;
                        const auto e = item.find("estado");
                        if (e != item.end() && !e->is_null())
                            t.estado = json::text(item, "estado");
                        t.mensaje = json::text(item, "msg");
                        trabajos.insert(json::text(item, "id"), t);
                    }
                    bool cambio = false;
                    for (PistaSd &p : m_pistas) {
                        if (!p.esperaEnServicio())
                            continue;
                        QString estado = estado_pista::enTavik;
                        QString mensaje;
                        const auto t = trabajos.constFind(p.id);
                        if (t != trabajos.constEnd()) {
                            // A job without a state keeps the one the track has.
                            estado = t->estado.value_or(p.estado);
                            mensaje = t->mensaje;
                        }
                        if (estado != p.estado || mensaje != p.mensaje) {
                            p.estado = estado;
                            p.mensaje = mensaje;
                            cambio = true;
                        }
                    }
                    if (cambio) {
                        _guardar();
                        _notificar();
                    }
                } catch (const std::exception &e) {
                    logDebug(QStringLiteral("musica sd: job states not read: ") + QString::fromUtf8(e.what()));
                }
            }
            if (!m_disposed)
                Q_EMIT estadoLeido();
            if (done)
                done();
        },
        m_timing.estado);
}

// --- Uploads ----------------------------------------------------------------------------------

bool MusicaSdService::esAudio(const QString &path)
{
    const QString nombre = QFileInfo(path).fileName();
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    if (punto <= 0)  // no extension (".mp3" is a hidden file's name, not an extension)
        return false;
    static const QSet<QString> kExtensiones{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("wav"),
                                            QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("aac")};
    return kExtensiones.contains(nombre.mid(punto + 1).toLower());
}

QList<MusicaSdService::Envio> MusicaSdService::envios(const QStringList &paths, const QString &carpeta)
{
    const MusicaSdTiming limites;
    return recorrer(paths, carpeta, limites.maxEntradas, limites.maxProfundidad).envios;
}

MusicaSdService::Recorrido MusicaSdService::recorrer(const QStringList &paths, const QString &carpeta, int maxEntradas,
                                                     int maxProfundidad, const std::atomic<bool> *cancelar)
{
    Recorrido out;
    // Each real folder is listed once and each real file goes once, so a link back up the tree
    // ends and a file reached twice (through a link) is not uploaded twice.
    QSet<QString> carpetasVistas;
    QSet<QString> archivosVistos;
    auto tomar = [&](const QFileInfo &file, const QString &destino) {
        const QString real = file.canonicalFilePath();
        const QString llave = real.isEmpty() ? file.absoluteFilePath() : real;
        if (archivosVistos.contains(llave))
            return;
        archivosVistos.insert(llave);
        out.envios.append({file.filePath(), destino});
    };
    qint64 vistas = 0;  // entries looked at, over the whole batch
    auto agotado = [&]() {
        return vistas >= maxEntradas || (cancelar && cancelar->load(std::memory_order_relaxed));
    };
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            // A pipe, socket or device named like a song is not one. (A path that is gone is
            // taken: its upload fails like any file that cannot be read.)
            if (esAudio(path) && (info.isFile() || !info.exists()))
                tomar(info, carpeta);
            continue;
        }
        const QString destino = QFileInfo(QDir::cleanPath(path)).fileName();
        bool cortada = false;
        // Depth first, in name order: a folder's files, then its subfolders.
        struct Pendiente {
            QString dir;
            int profundidad;
        };
        QList<Pendiente> pila{{info.filePath(), 0}};
        while (!pila.isEmpty()) {
            if (agotado()) {
                cortada = true;
                break;
            }
            const Pendiente actual = pila.takeLast();
            const QString real = QFileInfo(actual.dir).canonicalFilePath();
            if (real.isEmpty() || carpetasVistas.contains(real))
                continue;
            carpetasVistas.insert(real);
            // No more entries are read than the bound leaves; a folder holding more is cut.
            QFileInfoList entradas;
            QDirIterator lector(actual.dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            while (lector.hasNext()) {
                if (agotado()) {
                    cortada = true;
                    break;
                }
                lector.next();
                ++vistas;
                entradas.append(lector.fileInfo());
            }
            std::sort(entradas.begin(), entradas.end(),
                      [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
            QList<QString> subcarpetas;
            for (const QFileInfo &e : std::as_const(entradas)) {
                if (e.isDir()) {
                    if (actual.profundidad < maxProfundidad)
                        subcarpetas.append(e.filePath());
                    else if (!carpetasVistas.contains(e.canonicalFilePath()))
                        cortada = true;  // too deep (a link back up the tree is no loss)
                } else if (e.isFile() && esAudio(e.fileName())) {
                    tomar(e, destino);
                }
            }
            for (auto it = subcarpetas.crbegin(); it != subcarpetas.crend(); ++it)
                pila.append({*it, actual.profundidad + 1});
        }
        if (cortada)
            out.recortadas.append(destino);
    }
    return out;
}

void MusicaSdService::agregar(const QStringList &paths, const QString &carpeta, Done done)
{
    if (m_disposed || m_device.isEmpty()) {
        if (done)
            done();
        return;
    }
    auto lote = std::make_shared<Lote>();
    lote->vinculo = m_vinculo;
    lote->done = std::move(done);
    const int maxEntradas = m_timing.maxEntradas;
    const int maxProfundidad = m_timing.maxProfundidad;
    const bool conCarpetas = std::any_of(paths.cbegin(), paths.cend(), [](const QString &p) { return QFileInfo(p).isDir(); });
    if (!conCarpetas) {
        lote->envios = recorrer(paths, carpeta, maxEntradas, maxProfundidad).envios;
        _siguiente(lote);
        return;
    }
    // A folder may hold a whole disk (a link to "/" or to the home folder): it is walked on a
    // worker, within the bounds, and the batch starts on this thread once the list is there.
    ++m_recorridos;
    auto promesa = std::make_shared<QPromise<Recorrido>>();
    auto *watcher = new QFutureWatcher<Recorrido>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, lote]() {
        watcher->deleteLater();
        --m_recorridos;
        const QFuture<Recorrido> future = watcher->future();
        const Recorrido r = future.resultCount() > 0 ? future.result() : Recorrido{};
        lote->envios = r.envios;
        if (!r.recortadas.isEmpty() && _vigente(lote->vinculo))
            Q_EMIT recortado(r.recortadas);
        _siguiente(lote);  // ends the batch at once when the service was disposed or rebound
    });
    watcher->setFuture(promesa->future());
    const std::shared_ptr<std::atomic<bool>> cancelar = m_cancelar;
    m_pool.start([promesa, paths, carpeta, maxEntradas, maxProfundidad, cancelar]() {
        promesa->start();
        promesa->addResult(recorrer(paths, carpeta, maxEntradas, maxProfundidad, cancelar.get()));
        promesa->finish();
    });
}

void MusicaSdService::_siguiente(const std::shared_ptr<Lote> &lote)
{
    // A batch ends early when the service was disposed or bound to another robot: the upload
    // under way runs on, none starts after it.
    if (!_vigente(lote->vinculo) || lote->siguiente >= lote->envios.size()) {
        if (lote->done)
            lote->done();
        return;
    }
    const Envio envio = lote->envios[lote->siguiente++];
    QPointer<MusicaSdService> self(this);
    _subir(envio.first, envio.second, [self, lote]() {
        if (self)
            self->_siguiente(lote);
    });
}

void MusicaSdService::_subir(const QString &archivo, const QString &carpeta, Done done)
{
    if (m_device.isEmpty() || m_disposed) {
        if (done)
            done();
        return;
    }
    PistaSd local;
    local.id = QStringLiteral("local-") + microsegundos();
    local.carpeta = carpeta;
    local.nombre = QFileInfo(archivo).completeBaseName();
    local.estado = estado_pista::subiendo;
    local.clave = _nuevaClave();
    m_pistas.append(local);
    _notificar();

    const quint64 clave = local.clave;
    const quint64 vinculo = m_vinculo;
    QPointer<MusicaSdService> self(this);

    QFile *file = abrirArchivoRegular(archivo);
    if (!file || file->isSequential()) {
        delete file;
        // Answered on a later turn, like every other outcome.
        QTimer::singleShot(0, this, [this, clave, vinculo, done]() {
            Respuesta r;
            r.mensaje = kSinConexion;
            _terminarSubida(clave, vinculo, r, done);
        });
        return;
    }

    const QUrl url = _uri(kSubir, {{QStringLiteral("device"), m_device},
                                   {QStringLiteral("carpeta"), carpeta},
                                   {QStringLiteral("nombre"), local.nombre}});
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // The pairing tokens only to the service's own origins (the client's rule).
    const Headers headers = m_http.conLlave(url, {{"Content-Type", "application/octet-stream"},
                                                  {"Content-Length", QByteArray::number(file->size())}});
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    // The body streams from the file: the reply reads it in pieces as the connection takes them.
    QNetworkReply *reply = m_http.network()->post(request, file);
    file->setParent(reply);

    struct Seguimiento {
        bool enviado = false;   // the whole body went out (or the answer began)
        bool agotado = false;   // a bound ran out
        bool excesiva = false;  // the answer was longer than accepted
        qint64 tomado = 0;      // bytes of the body the connection took so far
    };
    auto seg = std::make_shared<Seguimiento>();
    const auto conexion = m_timing.conexion;
    const auto respuesta = m_timing.respuesta;
    const qint64 maxRespuesta = m_timing.maxRespuesta;

    auto *limite = new QTimer(reply);
    limite->setSingleShot(true);
    connect(limite, &QTimer::timeout, reply, [reply, seg]() {
        seg->agotado = true;
        reply->abort();
    });
    limite->start(conexion);
    auto esperarRespuesta = [seg, limite, respuesta]() {
        if (seg->enviado)
            return;
        seg->enviado = true;
        limite->start(respuesta);
    };
    connect(reply, &QNetworkReply::uploadProgress, limite, [seg, limite, conexion, esperarRespuesta](qint64 sent, qint64 total) {
        if (seg->enviado)
            return;
        if (total >= 0 && sent >= total) {
            esperarRespuesta();
        } else if (sent > seg->tomado) {
            seg->tomado = sent;
            limite->start(conexion);  // the connection keeps taking the body
        }
    });
    // An answer that begins before the body was all sent (a refusal) ends the sending bound too.
    connect(reply, &QNetworkReply::metaDataChanged, limite, esperarRespuesta);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, seg, maxRespuesta](qint64 received, qint64 total) {
        if (seg->excesiva || (received <= maxRespuesta && total <= maxRespuesta))
            return;
        seg->excesiva = true;
        reply->abort();
    });

    connect(reply, &QNetworkReply::finished, reply, [reply, seg, self, clave, vinculo, done]() {
        reply->deleteLater();  // the file goes with it
        Respuesta r;
        r.mensaje = kSinConexion;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!seg->agotado && !seg->excesiva && status.isValid() && esRespuestaHttp(reply->error())) {
            const int code = status.toInt();
            if (const auto text = utf8Estricto(reply->readAll())) {
                if (code == 200) {
                    try {
                        const Json body = json::parseObject(text->toUtf8());
                        const auto id = body.find("id");
                        if (id != body.end() && id->is_string()) {
                            r.aceptada = true;
                            r.id = json::text(body, "id");
                            r.estado = json::text(body, "estado", estado_pista::enCola);
                            r.mensaje.clear();
                        }
                    } catch (const std::exception &) {
                    }
                } else {
                    const QString trimmed = text->trimmed();
                    r.mensaje = trimmed.isEmpty() ? QStringLiteral("HTTP ") + QString::number(code) : trimmed;
                }
            }
        }
        if (self)
            self->_terminarSubida(clave, vinculo, r, done);
    });
}

void MusicaSdService::_terminarSubida(quint64 clave, quint64 vinculo, const Respuesta &r, Done done)
{
    if (_vigente(vinculo)) {
        // The track is found again by its identity; one deleted meanwhile stays deleted.
        const qsizetype i = _indice(clave);
        if (i >= 0) {
            PistaSd &p = m_pistas[i];
            if (r.aceptada) {
                PistaSd nueva;
                nueva.id = r.id;
                nueva.carpeta = p.carpeta;
                nueva.nombre = p.nombre;
                nueva.estado = r.estado;
                nueva.clave = p.clave;
                p = nueva;
                m_carpetasGuardadas.removeAll(nueva.carpeta);  // the track carries the folder now
            } else {
                p.estado = estado_pista::error;
                p.mensaje = r.mensaje;
            }
        }
        _guardar();
        _notificar();
    }
    if (done)
        done();
}

// --- Deleting ---------------------------------------------------------------------------------

void MusicaSdService::borrar(const PistaSd &pista, Done done)
{
    qsizetype i = pista.clave != 0 ? _indice(pista.clave) : -1;
    if (pista.clave == 0) {
        for (qsizetype j = 0; j < m_pistas.size() && i < 0; ++j)
            if (m_pistas[j].mismoContenido(pista))
                i = j;
    }
    if (i < 0) {
        if (done)
            done();
        return;
    }
    // What the list holds now decides (an upload may have been answered since the caller looked).
    const PistaSd quitada = m_pistas.takeAt(i);
    _notificar();
    _guardar();
    if (quitada.estado == estado_pista::error || quitada.estado == estado_pista::subiendo || m_device.isEmpty()) {
        if (done)
            done();
        return;
    }
    m_http.post(_uri(kBorrar, {{QStringLiteral("device"), m_device},
                               {QStringLiteral("carpeta"), quitada.carpeta},
                               {QStringLiteral("nombre"), quitada.nombre}}),
                {}, HttpBody::none(), this,
                [done](const HttpResponse &) {
                    if (done)
                        done();
                },
                m_timing.borrar);
}

void MusicaSdService::borrarCarpeta(const QString &carpeta, Done done)
{
    QList<quint64> claves;
    for (const PistaSd &p : m_pistas)
        if (p.carpeta == carpeta)
            claves.append(p.clave);
    _borrarUna(claves, 0, carpeta, m_vinculo, std::move(done));
}

void MusicaSdService::_borrarUna(const QList<quint64> &claves, qsizetype i, const QString &carpeta, quint64 vinculo,
                                 Done done)
{
    for (; i < claves.size(); ++i) {
        if (!_vigente(vinculo))
            break;
        const qsizetype at = _indice(claves[i]);
        if (at < 0)
            continue;  // gone meanwhile
        QPointer<MusicaSdService> self(this);
        borrar(m_pistas[at], [self, claves, i, carpeta, vinculo, done]() {
            if (self)
                self->_borrarUna(claves, i + 1, carpeta, vinculo, done);
        });
        return;
    }
    if (_vigente(vinculo)) {
        m_carpetasGuardadas.removeAll(carpeta);
        _guardar();
        _notificar();
    }
    if (done)
        done();
}

void MusicaSdService::nuevaCarpeta(const QString &nombre)
{
    const QString limpio = nombre.trimmed();
    if (limpio.isEmpty())
        return;
    if (!m_carpetasGuardadas.contains(limpio))
        m_carpetasGuardadas.append(limpio);
    _guardar();
    _notificar();
}

}  // namespace tavik
