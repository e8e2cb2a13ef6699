#pragma once

// Values that cross a method channel: the standard codec's null, bool, 64-bit int, double,
// text, bytes, list and map (text keys). Anything else is refused at the channel.

#include "engine/engine_export.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace engine {

// Returns the value in codec form (ints widened to qint64, floats to double, string lists to
// lists, hashes to maps), or nothing when it holds a type the codec cannot carry.
TAVIK_ENGINE_EXPORT std::optional<QVariant> toCodecValue(const QVariant &value);

// True when the value is already in codec form.
TAVIK_ENGINE_EXPORT bool isCodecValue(const QVariant &value);

}  // namespace engine
