/*
 * Counts or stores what a controller asks of the device. connect() and dispose() then go on to the
 * real link's code, while commands, refreshes and settings stop here.
 */
#include "tests/support/fake_tavik_device.h"

namespace tavik::testing {

// The holder base precedes ServerTavikDevice in the class, so `link` is already built when it is
// passed on.
FakeTavikDevice::FakeTavikDevice(const QString &robotId)
    : ServerTavikDevice(robotId, link)
{
}

FakeTavikDevice::~FakeTavikDevice() = default;

std::optional<QString> FakeTavikDevice::remoteId() const
{
    // The flag decides, not the value: a nullopt set by the test is an answer too.
    return m_remoteSet ? m_remoteId : ServerTavikDevice::remoteId();
}

void FakeTavikDevice::connect()
{
    ++connectCount;
    ServerTavikDevice::connect();
}

void FakeTavikDevice::testCmd(const tavik::Json &command)
{
    commands.append(command);
}

void FakeTavikDevice::refreshState()
{
    ++refreshCount;
}

void FakeTavikDevice::setProactiveEnabled(bool enabled)
{
    proactiveEnabled.append(enabled);
}

void FakeTavikDevice::setProactivitySettings(const tavik::TavikProactivitySettings &settings)
{
    settingsSent.append(settings);
}

void FakeTavikDevice::dispose()
{
    ++disposeCount;
    ServerTavikDevice::dispose();
}

QList<tavik::Json> FakeTavikDevice::commandsNamed(const char *name) const
{
    QList<tavik::Json> out;
    for (const auto &c : commands)
        if (c.is_object() && c.value("cmd", std::string()) == name)
            out.append(c);
    return out;
}

}  // namespace tavik::testing
