#pragma once

// Image generation on the Tavik web service ("/ai/image"), behind the "Imagen" template of the
// Files screen. Requests go without the pairing tokens, through the app's HTTP client (and its
// bound on answer size).
//
// disponible: the first answer of the health check (GET "/ai/image/health", 4 s) is kept for the
// rest of the run, the negative one too; calls made before it arrived each send their own check
// and the last to finish sets the kept answer. Keep one instance for the whole run.
//
// generar: POST {"prompt", "device": ""} (90 s). Only a 200 whose body is a PNG image (its
// signature, and it decodes) gives bytes; any other answer logs "imagen: HTTP <status>" and fails
// with the "needs an image model" message; a time-out or network failure fails as such.

#include "app_export.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tavik {

class TavikHttp;

struct TAVIK_APP_EXPORT ImagenResultado {
    enum class Estado {
        lista,        // bytes hold the PNG exactly as the service sent it
        sinModelo,    // the service answered, but no image: mensaje is the message to show
        falloDeRed,   // no answer (time-out, network failure): mensaje is that failure
    };
    Estado estado = Estado::falloDeRed;
    QByteArray bytes;
    QString mensaje;
    int status = 0;  // HTTP status; 0 when no answer came

    bool ok() const { return estado == Estado::lista; }
};

class TAVIK_APP_EXPORT ImageGenService : public QObject {
    Q_OBJECT
public:
    struct Tiempos {
        std::chrono::milliseconds salud{4000};
        std::chrono::milliseconds generar{90000};
    };

    explicit ImageGenService(TavikHttp &http, QObject *parent = nullptr);
    ImageGenService(TavikHttp &http, Tiempos tiempos, QObject *parent = nullptr);

    // "Necesita un modelo de imagen conectado al server de Tavik. Todavía no hay ninguno."
    static QString mensajeSinModelo();

    // Whether the service can draw images now. Answers on a later turn of the event loop, once,
    // while `context` (when given) lives. Never fails: no answer counts as false.
    void disponible(QObject *context, std::function<void(bool)> done);
    // The kept answer of the health check, if one arrived.
    std::optional<bool> enCache() const { return m_enCache; }

    // Asks for an image drawn from `descripcion`. Answers once, while `context` lives.
    void generar(const QString &descripcion, QObject *context, std::function<void(const ImagenResultado &)> done);

    // A PNG signature followed by data that decodes as an image.
    static bool esPng(const QByteArray &bytes);

private:
    TavikHttp &m_http;
    Tiempos m_tiempos;
    std::optional<bool> m_enCache;
};

}  // namespace tavik
