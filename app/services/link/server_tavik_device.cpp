#include "services/link/server_tavik_device.h"

#include "utils/json.h"
#include "utils/unhandled.h"

namespace tavik {

ServerTavikDevice::ServerTavikDevice(const QString &robotId, EstadoSource &link)
    : _robotId(robotId)
    , _link(link)
{
    _estadoSub = _link.escucharEstado([this](const Json &map) { _onEstadoEmpujado(map); });
}

ServerTavikDevice::~ServerTavikDevice()
{
    dispose();
}

void ServerTavikDevice::connect()
{
    _emit(_ultimo.copyWith({.conn = ConnState::connecting}));
    _link.iniciar(_robotId);
}

void ServerTavikDevice::testCmd(const Json &)
{
}

void ServerTavikDevice::refreshState()
{
}

void ServerTavikDevice::setProactiveEnabled(bool)
{
}

void ServerTavikDevice::setProactivitySettings(const TavikProactivitySettings &)
{
}

void ServerTavikDevice::dispose()
{
    _estadoSub.cancel();
    _statusCtrl.close();
}

void ServerTavikDevice::setDeviceId(const QString &id)
{
    _robotId = id.trimmed();
    _ultimo = DeviceStatus{};
    _emit(DeviceStatus{.conn = ConnState::connecting});
    _link.iniciar(_robotId);
}

void ServerTavikDevice::_onEstadoEmpujado(const Json &map)
{
    // Runs as a delivery of the link's stream: nothing may escape into the event loop. A
    // status that cannot be read is reported and dropped; the last snapshot stays.
    guarded([&] {
        if (map.is_object() && map.empty()) {
            _emit(_ultimo.copyWith({.conn = ConnState::connected, .needs = TavikNeeds{}}));
            return;
        }
        _emit(DeviceStatus::fromJson(map, _ultimo));
    });
}

void ServerTavikDevice::_emit(const DeviceStatus &status)
{
    _ultimo = status;
    _statusCtrl.add(status);
}

}  // namespace tavik
