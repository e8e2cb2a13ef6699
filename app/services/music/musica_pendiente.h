#pragma once

// Asks the service, at start and each time the app comes back to the foreground, whether a song
// the owner asked the robot for waits to be played here, and opens its link. At most one check
// runs at a time. A check that finds no robot id yet tries again a few times (the controller
// learns the id from the preferences or the first status a moment after start).

#include "app_export.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace tavik {

class AppContext;
class MusicaService;
class TavikHttp;

struct TAVIK_APP_EXPORT ChequeoTiming {
    std::chrono::milliseconds limite{6000};     // bound of the request
    std::chrono::milliseconds reintento{3000};  // wait before a check with no id tries again
    int maxReintentos = 20;
};

class TAVIK_APP_EXPORT MusicaPendiente : public QObject {
    Q_OBJECT
public:
    using DeviceId = std::function<QString()>;

    // Nothing is owned; `musica` and `http` must outlive this object.
    MusicaPendiente(MusicaService &musica, TavikHttp &http, DeviceId deviceId, ChequeoTiming timing = {},
                    QObject *parent = nullptr);

    // Listens to the app's returns to the foreground and checks once now.
    void iniciar(AppContext &context);
    // Stops listening (a retry already scheduled still runs).
    void terminar();
    void revisar(int intento = 0);

    bool ocupado() const { return m_ocupado; }

Q_SIGNALS:
    // A check ended (whatever its outcome); for tests and the log.
    void revisado();

private:
    MusicaService &m_musica;
    TavikHttp &m_http;
    DeviceId m_deviceId;
    ChequeoTiming m_timing;
    bool m_ocupado = false;
    QMetaObject::Connection m_activa;
};

}  // namespace tavik
