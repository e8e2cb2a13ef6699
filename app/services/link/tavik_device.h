#pragma once

// The device link: how the controller talks to "the robot". It gives a stream of status
// snapshots and a few commands. On the desktop the robot is reached only through the service
// (ServerTavikDevice), so the commands complete at once.

#include "app_export.h"
#include "models/device_status.h"
#include "utils/broadcast.h"
#include "utils/json_fwd.h"

#include <QString>

#include <optional>

namespace tavik {

struct TavikProactivitySettings;

class TAVIK_APP_EXPORT TavikDevice {
public:
    virtual ~TavikDevice();

    // Every new status snapshot. Listeners get only the snapshots added after they listened,
    // each on a later turn of the event loop:
    //   Subscription sub = device.status().listen([](const DeviceStatus &s) { ... });
    virtual Broadcast<DeviceStatus> &status() = 0;
    // Id of the linked robot hardware.
    virtual std::optional<QString> remoteId() const = 0;
    // Starts linking to the robot; returns without waiting for the link.
    virtual void connect() = 0;
    // Sends one command object to the robot.
    virtual void testCmd(const Json &command) = 0;
    // Asks the robot for a fresh status.
    virtual void refreshState() = 0;
    // Switches the robot's proactive speech on or off.
    virtual void setProactiveEnabled(bool enabled) = 0;
    // Sends the proactivity settings to the robot.
    virtual void setProactivitySettings(const TavikProactivitySettings &settings) = 0;
    // Releases the link: the status stream ends.
    virtual void dispose() = 0;
};

}  // namespace tavik
