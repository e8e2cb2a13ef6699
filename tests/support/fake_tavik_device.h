#pragma once

// The desktop's device link for controller tests: a real ServerTavikDevice (so the controller
// hands it robot ids like the app does) over a PC link that only records where it was started,
// with every robot command recorded and statuses emitted by the test.

#include "models/tavik_proactivity_settings.h"
#include "tests/support/fake_estado_source.h"
#include "services/link/server_tavik_device.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace tavik::testing {

namespace detail {
struct EstadoSourceHolder {
    FakeEstadoSource link;
};
}  // namespace detail

class FakeTavikDevice : private detail::EstadoSourceHolder, public tavik::ServerTavikDevice {
public:
    explicit FakeTavikDevice(const QString &robotId = {});
    ~FakeTavikDevice() override;

    // Emits a snapshot to the controller (on a later turn, as the real link does).
    void emitStatus(const tavik::DeviceStatus &status) { this->status().add(status); }
    // Pushes a compact status object through the PC link, merged like the service's pushes.
    void pushEstado(const tavik::Json &object) { link.push(object); }

    // The ids the PC link was started with (by connect() and setDeviceId()).
    const QStringList &linkStarts() const { return link.iniciados(); }

    // remoteId() answers this when set, else the robot id like the real link.
    void setRemoteId(std::optional<QString> id) { m_remoteId = std::move(id); m_remoteSet = true; }
    std::optional<QString> remoteId() const override;

    void connect() override;
    void testCmd(const tavik::Json &command) override;
    void refreshState() override;
    void setProactiveEnabled(bool enabled) override;
    void setProactivitySettings(const tavik::TavikProactivitySettings &settings) override;
    void dispose() override;

    // What the controller asked of the link.
    int connectCount = 0;
    QList<tavik::Json> commands;                           // testCmd, in order
    int refreshCount = 0;
    QList<bool> proactiveEnabled;                          // setProactiveEnabled, in order
    QList<tavik::TavikProactivitySettings> settingsSent;   // setProactivitySettings, in order
    int disposeCount = 0;

    // The commands whose "cmd" is `name`.
    QList<tavik::Json> commandsNamed(const char *name) const;

private:
    std::optional<QString> m_remoteId;
    bool m_remoteSet = false;
};

}  // namespace tavik::testing
