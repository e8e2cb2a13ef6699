#pragma once

// The desktop's device link: the robot's status is what the service pushes over the PC link,
// merged snapshot over snapshot. Robot commands are answered at once without effect (the desktop
// changes the robot's settings through the service's HTTP endpoints instead).

#include "app_export.h"
#include "models/device_status.h"
#include "services/link/estado_source.h"
#include "services/link/tavik_device.h"
#include "utils/broadcast.h"

#include <QString>

namespace tavik {

class TAVIK_APP_EXPORT ServerTavikDevice : public TavikDevice {
public:
    // Listens to the link's status stream at once; emits nothing and opens nothing.
    // `link` must outlive this object (or dispose() be called first).
    ServerTavikDevice(const QString &robotId, EstadoSource &link);
    ~ServerTavikDevice() override;

    Broadcast<DeviceStatus> &status() override { return _statusCtrl; }
    std::optional<QString> remoteId() const override { return _robotId; }
    // Emits the last snapshot as connecting, then starts the PC link for the robot id.
    void connect() override;
    void testCmd(const Json &command) override;
    void refreshState() override;
    void setProactiveEnabled(bool enabled) override;
    void setProactivitySettings(const TavikProactivitySettings &settings) override;
    // Stops listening and ends the status stream; the PC link keeps running.
    void dispose() override;

    // A new robot id (trimmed): the snapshot starts over from the default status, is emitted
    // as connecting, and the PC link is restarted for the id (an empty id closes it).
    void setDeviceId(const QString &id);

    // The last snapshot emitted (the base of the next merge).
    const DeviceStatus &ultimo() const { return _ultimo; }

private:
    void _onEstadoEmpujado(const Json &map);
    void _emit(const DeviceStatus &status);

    QString _robotId;
    Broadcast<DeviceStatus> _statusCtrl;
    DeviceStatus _ultimo;
    EstadoSource &_link;
    Subscription _estadoSub;
};

}  // namespace tavik
