/*
 * Asks the server whether it can generate images and sends it descriptions to turn into PNG
 * images, handing each answer to a callback. The availability check remembers its first answer and
 * serves later calls from it. Generation does not consult that answer: it always sends its request
 * and sorts the outcome into network failure, finished image or no model. Callbacks are tied to a
 * context object given by the caller.
 */
#include "services/workspace/imagen_service.h"

#include "services/http/tavik_http.h"
#include "utils/context_guard.h"
#include "utils/json.h"
#include "utils/log.h"

#include <QBuffer>
#include <QImageReader>
#include <QMetaObject>

namespace tavik {

ImageGenService::ImageGenService(TavikHttp &http, QObject *parent)
    : ImageGenService(http, Tiempos{}, parent)
{
}

ImageGenService::ImageGenService(TavikHttp &http, Tiempos tiempos, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_tiempos(tiempos)
{
}

QString ImageGenService::mensajeSinModelo()
{
    return QStringLiteral("Necesita un modelo de imagen conectado al server de Tavik. Todavía no hay ninguno.");
}

bool ImageGenService::esPng(const QByteArray &bytes)
{
    // The signature test is cheap and turns away HTML or error text before any decoding.
    static const QByteArray firma("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.startsWith(firma))
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    // The format is fixed and content detection is off, so only the PNG decoder is tried.
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    // Decodes the whole image, so bytes with a valid signature but unreadable content are refused
    // too.
    return !reader.read().isNull();
}

void ImageGenService::disponible(QObject *context, std::function<void(bool)> done)
{
    const ContextGuard caller(context);
    if (m_enCache) {
        const bool answer = *m_enCache;
        // Queued, so a cached answer also arrives after this method has returned, and the caller
        // may finish its own setup first. The guard is tested when the callback runs, since the
        // context may go in between.
        QMetaObject::invokeMethod(
            this, [caller, answer, done = std::move(done)]() {
                if (caller.alive() && done)
                    done(answer);
            },
            Qt::QueuedConnection);
        return;
    }
    HttpRequest request;
    request.url = m_http.endpoint(QStringLiteral("/ai/image/health"));
    request.timeout = m_tiempos.salud;
    request.withPairingTokens = false;
    // The answer is kept even when the caller is gone by then.
    m_http.send(request, this, [this, caller, done = std::move(done)](const HttpResponse &response) {
        // A server may answer an unknown path with a web page and status 200, so HTML counts as
        // not available.
        const bool html = QString::fromLatin1(response.header("content-type")).contains(QLatin1String("text/html"));
        const bool answer = response.answered() && response.status == 200 && !html;
        // A yes and a no are both kept, so later calls send no request.
        m_enCache = answer;
        if (caller.alive() && done)
            done(answer);
    });
}

void ImageGenService::generar(const QString &descripcion, QObject *context,
                              std::function<void(const ImagenResultado &)> done)
{
    Json body = Json::object();
    body["prompt"] = json::toStd(descripcion);
    body["device"] = "";

    HttpRequest request;
    request.method = "POST";
    request.url = m_http.endpoint(QStringLiteral("/ai/image"));
    request.headers = {{"Content-Type", "application/json"}};
    request.body = HttpBody::json(body);
    request.timeout = m_tiempos.generar;
    request.withPairingTokens = false;
    // The callback does not capture this; all it needs is the response and static methods.
    m_http.send(request, context, [done = std::move(done)](const HttpResponse &response) {
        ImagenResultado result;
        // Tested first, because status and body mean something only when a response came.
        if (!response.answered()) {
            result.estado = ImagenResultado::Estado::falloDeRed;
            result.mensaje = response.error;
        } else if (response.status == 200 && esPng(response.body)) {
            result.estado = ImagenResultado::Estado::lista;
            result.status = response.status;
            result.bytes = response.body;
        } else {
            // A 200 that is not a PNG image (an HTML page, an error text) is no image either.
            logDebug(response.status == 200 ? QStringLiteral("imagen: HTTP 200 sin imagen PNG")
                                            : QStringLiteral("imagen: HTTP ") + QString::number(response.status));
            // Every other answer ends here, such as a 404, a 500 or a 200 with HTML. The user sees
            // the same fixed message, while status keeps the real code.
            result.estado = ImagenResultado::Estado::sinModelo;
            result.status = response.status;
            result.mensaje = mensajeSinModelo();
        }
        if (done)
            done(result);
    });
}

}  // namespace tavik
