#pragma once

// Reading the audio server's streams as `pactl -f json list sink-inputs` and
// `pactl -f json list source-outputs` print them (PulseAudio, and PipeWire through its PulseAudio
// server). A playing stream is one that is not corked; its process and application come from the
// stream's properties.

#include "host/platform/host_platform.h"

#include <QByteArray>
#include <QVariantMap>

#include <optional>

namespace tavik {

// The snapshot of both lists, or nothing when either text is not a JSON list. pactl is run under
// the C locale; a text printed under a locale with a decimal comma (`"balance":0,00`) still reads.
std::optional<AudioSnapshot> audioDePactl(const QByteArray &sinkInputs, const QByteArray &sourceOutputs);

// The application of one stream from its properties: the sandbox or desktop application id, else
// the executable name, as identifier; the application's own name, else the identifier, as name.
AudioApp appDePropiedades(const QVariantMap &properties);

}  // namespace tavik
