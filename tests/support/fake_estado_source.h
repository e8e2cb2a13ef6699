#pragma once

// A PC link's status stream without a socket: records each start and pushes status objects to
// its listeners (the last one replayed to new listeners, as the real link does).

#include "services/link/estado_source.h"
#include "utils/json.h"

#include <QStringList>

namespace tavik::testing {

class FakeEstadoSource : public tavik::EstadoSource {
public:
    void iniciar(const QString &deviceId) override { m_iniciados.append(deviceId); }
    tavik::Subscription escucharEstado(std::function<void(const tavik::Json &)> listener) override
    {
        ++m_listens;
        return m_estado.listen(std::move(listener));
    }

    void push(const tavik::Json &status) { m_estado.add(status); }

    // Every id iniciar was called with, in order.
    const QStringList &iniciados() const { return m_iniciados; }
    int listenCount() const { return m_listens; }
    bool hasListeners() const { return m_estado.hasListeners(); }

private:
    tavik::Broadcast<tavik::Json> m_estado{true};
    QStringList m_iniciados;
    int m_listens = 0;
};

}  // namespace tavik::testing
