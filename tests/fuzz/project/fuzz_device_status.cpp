// Merges each line of the input, read as a compact status object, over the status the previous
// lines left (starting from a status that differs from the defaults everywhere). A line is
// either refused whole (ReadError, the status unchanged) or merged; merging the same line again
// changes nothing; an empty object only marks the robot connected; the age and staleness
// computations never overflow.

#include "fuzz_common.h"
#include "models/device_status.h"
#include "utils/clock.h"

#include <cstddef>
#include <cstdint>

using tavik::DeviceStatus;
using tavik::Json;

namespace {

void check(bool ok, const char *what)
{
    if (!ok)
        fuzz::broken("fuzz_device_status", what);
}

DeviceStatus unusual()
{
    DeviceStatus s;
    s.battery = 3;
    s.charging = true;
    s.firmware = QStringLiteral("1.2.3");
    s.updateAvailable = QStringLiteral("1.3.0");
    s.name = QStringLiteral("Pipo");
    s.configured = false;
    s.mood = tavik::Mood::love;
    s.needs = tavik::TavikNeeds{1, 2, 3, 4, 5};
    s.deviceId = QStringLiteral("tavik-a1b2c3");
    s.nino = true;
    s.rawPlant = QStringLiteral("cactus");
    s.reportedAt = QDateTime::fromSecsSinceEpoch(1700000000);
    s.proximoReporteS = 600;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv);
    static tavik::ManualClock clock(QDateTime::fromSecsSinceEpoch(1700000600));
    tavik::Clock::setCurrent(&clock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    DeviceStatus status = unusual();
    for (const QByteArray &line : input.split('\n')) {
        const auto parsed = tavik::json::tryParse(line);
        if (!parsed)
            continue;
        DeviceStatus merged;
        try {
            merged = DeviceStatus::fromJson(*parsed, status);
        } catch (const tavik::ReadError &) {
            continue;  // refused whole: the status stays as it was
        }
        check(merged.conn == tavik::ConnState::connected, "a merged status is not connected");
        DeviceStatus again;
        try {
            again = DeviceStatus::fromJson(*parsed, merged);
        } catch (const tavik::ReadError &) {
            check(false, "a line merged once is refused the second time");
        }
        check(again == merged, "merging the same line twice changed the status");
        check(DeviceStatus::fromJson(Json::object(), merged) == merged, "an empty object changed the status");
        (void)merged.antiguedad();
        (void)merged.margenEsperado();
        (void)merged.datoViejo();
        status = merged;
    }
    return 0;
}
