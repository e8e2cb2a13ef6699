// Reads the input as the two answers of pactl (sink inputs, then source outputs, split at the
// first NUL byte) the way the audio state is read. Nothing may crash; a snapshot lists each
// process once, only real process ids, and an application only for a listed process.

#include "fuzz_common.h"
#include "host/platform/pactl_audio.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok, const char *what)
{
    if (!ok)
        fuzz::broken("fuzz_pactl", what);
}

void distinctAndReal(const QList<qint64> &pids)
{
    QSet<qint64> seen;
    for (qint64 pid : pids) {
        check(pid > 0, "a process id that is not positive");
        check(!seen.contains(pid), "a process listed twice");
        seen.insert(pid);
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
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray sinkInputs = split < 0 ? input : input.left(split);
    const QByteArray sourceOutputs = split < 0 ? QByteArray("[]") : input.mid(split + 1);
    const auto snapshot = tavik::audioDePactl(sinkInputs, sourceOutputs);
    if (!snapshot)
        return 0;
    distinctAndReal(snapshot->salida);
    distinctAndReal(snapshot->entrada);
    for (auto it = snapshot->apps.cbegin(); it != snapshot->apps.cend(); ++it)
        check(snapshot->salida.contains(it.key()) || snapshot->entrada.contains(it.key()),
              "an application for a process that is not listed");
    if (!snapshot->salida.isEmpty())
        check(snapshot->dispositivoSalida, "a playing process without the output device running");
    if (!snapshot->entrada.isEmpty())
        check(snapshot->dispositivoEntrada, "a recording process without the input device running");
    return 0;
}
