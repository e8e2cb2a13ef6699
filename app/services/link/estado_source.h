#pragma once

// What the device link needs of the PC link: starting it for a robot id and its stream of
// pushed status objects (the last one replayed to each new listener).

#include "app_export.h"
#include "utils/broadcast.h"
#include "utils/json_fwd.h"

#include <QString>

#include <functional>

namespace tavik {

class TAVIK_APP_EXPORT EstadoSource {
public:
    virtual ~EstadoSource();
    // Starts or restarts the link for the robot id (trimmed; empty closes the link).
    virtual void iniciar(const QString &deviceId) = 0;
    // Listens to the status objects pushed by the service. Each listener first receives the
    // last one pushed, when there is one; deliveries come on a later turn of the event loop.
    virtual Subscription escucharEstado(std::function<void(const Json &)> listener) = 0;
};

}  // namespace tavik
