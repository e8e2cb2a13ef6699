// Reads the input as one answer of the service and hands it to every record reader of the
// robot's personal data: reminders, the agenda, mail alerts and finance. Each one reads it or
// refuses it with ReadError, nothing else; the agenda's made-up ids never equal another
// event's id in the same answer; zone-less times read as valid local times.

#include "fuzz_common.h"
#include "models/calendar_event.h"
#include "models/correo.h"
#include "models/finanzas.h"
#include "models/record_reading.h"
#include "models/reminder.h"
#include "utils/local_datetime.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <functional>

using tavik::Json;

namespace {

void check(bool ok, const char *what)
{
    if (!ok)
        fuzz::broken("fuzz_records", what);
}

// Runs one reader; a refusal must be a ReadError.
void tolerating(const std::function<void()> &read)
{
    try {
        read();
    } catch (const tavik::ReadError &) {
    }
}

void agenda(const Json &answer)
{
    const QList<tavik::CalendarEvent> events = tavik::CalendarEvent::listFromAgenda(answer, 1700000000000000);
    QSet<QString> given;
    const auto list = answer.find("events");
    if (list != answer.end() && list->is_array()) {
        for (const Json &item : *list) {
            if (!item.is_object())
                continue;
            const auto id = item.find("id");
            if (id != item.end() && !id->is_null())
                given.insert(tavik::json::textForm(*id));
        }
    }
    QSet<QString> madeUp;
    for (const auto &e : events) {
        if (given.contains(e.id))
            continue;
        check(!madeUp.contains(e.id), "two events got the same made-up id");
        madeUp.insert(e.id);
    }
}

void times(const Json &value)
{
    if (value.is_string()) {
        const auto read = tavik::leerFechaHoraLocal(tavik::json::fromStd(value.get<std::string>()));
        check(!read || read->isValid(), "a date-time read as invalid");
    } else if (value.is_structured()) {
        for (const Json &item : value)
            times(item);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto parsed = tavik::json::tryParse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!parsed)
        return 0;
    const Json &answer = *parsed;
    times(answer);
    if (!answer.is_object())
        return 0;
    using namespace tavik;
    tolerating([&] { (void)reading::objectsOf<Reminder>(answer, "reminders", &Reminder::fromJson); });
    tolerating([&] { (void)Reminder::fromJson(answer); });
    tolerating([&] { agenda(answer); });
    tolerating([&] { (void)reading::objectsOf<CorreoAviso>(answer, "avisos", &CorreoAviso::fromJson); });
    tolerating([&] { (void)CorreoAviso::fromJson(answer); });
    tolerating([&] { (void)FinResumen::fromJson(answer); });
    tolerating([&] { (void)FinPeriodo::fromJson(answer); });
    tolerating([&] { (void)FinConfig::fromJson(answer); });
    tolerating([&] { (void)reading::objectsOf<FinMesHist>(answer, "meses", &FinMesHist::fromJson); });
    tolerating([&] { (void)reading::objectsOf<Movimiento>(answer, "movimientos", &Movimiento::fromJson); });
    return 0;
}
