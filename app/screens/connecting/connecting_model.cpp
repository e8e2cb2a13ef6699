/*
 * Turns the link state and the robot's identity into the connecting screen's texts, and limits how
 * often a retry is accepted. The texts depend only on their arguments; RetryThrottle alone keeps
 * state, the time of the last accepted retry.
 */
#include "screens/connecting/connecting_model.h"

namespace tavik {

QString ConnectingModel::nombreVisible(const DeviceStatus &status, const QString &robotId)
{
    if (!status.deviceId.isEmpty())
        return status.deviceId;
    if (!robotId.isEmpty())
        return robotId;
    if (!status.name.isEmpty())
        return status.name;
    return QStringLiteral("tu Tavik");
}

ConnectingTextos ConnectingModel::textos(ConnState conn, const QString &nombre, bool remoto)
{
    switch (conn) {
    case ConnState::scanning:
        return {QStringLiteral("Buscando a ") + nombre, QStringLiteral("Manteniendo el enlace con tu robot."), true,
                false};
    case ConnState::connecting:
        return {QStringLiteral("Conectando…"), QStringLiteral("Manteniendo el enlace con tu robot."), true, false};
    case ConnState::disconnected:
    case ConnState::connected:
        break;
    }
    const QString frase = remoto ? QStringLiteral("No se pudo alcanzar a ") + nombre
                                       + QStringLiteral(" por internet. Revisa que esté encendido y con WiFi.")
                                 : QStringLiteral("No se pudo enlazar con ") + nombre
                                       + QStringLiteral(". Asegúrate de que esté encendido y cerca.");
    // A connected state shares this text but is not offered the retry.
    return {QStringLiteral("Sin conexión"), frase, false, conn == ConnState::disconnected};
}

bool RetryThrottle::aceptar(const QDateTime &now)
{
    // After 1999 ms the division gives 1 and the retry is refused; at 2000 ms it gives 2 and
    // passes. An invalid `now` counts as 0 ms and is refused.
    const qint64 elapsedMs = m_last.msecsTo(now);
    // Whole seconds, truncated.
    if (elapsedMs >= 0 && elapsedMs / 1000 < kMinSeconds)
        return false;
    // Set only on acceptance, so repeated early presses do not prolong the wait.
    m_last = now;
    return true;
}

}  // namespace tavik
