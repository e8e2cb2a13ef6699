#pragma once

// What the connecting screen says for a link state, the robot's name as it shows it, and the
// throttle of its retry button. No widgets here.

#include "app_export.h"
#include "models/device_status.h"

#include <QDateTime>
#include <QString>

namespace tavik {

struct TAVIK_APP_EXPORT ConnectingTextos
{
    QString titulo;
    QString frase;
    bool pulsoActivo = false;  // the pulse rings run
    bool reintentar = false;   // "Reintentar" is offered
    bool operator==(const ConnectingTextos &) const = default;
};

class TAVIK_APP_EXPORT ConnectingModel
{
public:
    // The status's device id, else the configured robot id, else the robot's name, else
    // "tu Tavik".
    static QString nombreVisible(const DeviceStatus &status, const QString &robotId);
    // `remoto`: the robot is reached over the internet rather than a nearby radio link.
    static ConnectingTextos textos(ConnState conn, const QString &nombre, bool remoto);
};

// Accepts a retry when at least 2 whole seconds have passed since the last accepted one; the
// first is always accepted. A clock that went back (a retry "before" the last one) is accepted
// too, so a changed system clock never locks the button.
class TAVIK_APP_EXPORT RetryThrottle
{
public:
    static constexpr qint64 kMinSeconds = 2;

    bool aceptar(const QDateTime &now);
    const QDateTime &ultimo() const { return m_last; }

private:
    QDateTime m_last = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
};

}  // namespace tavik
