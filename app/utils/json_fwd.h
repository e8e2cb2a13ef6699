#pragma once

// The JSON value type without the JSON library, for headers that only name it (parameters,
// results, references). A file that builds, reads or copies JSON values includes utils/json.h.

#include <nlohmann/json_fwd.hpp>

namespace tavik {

using Json = nlohmann::ordered_json;

namespace json {
struct Text;
}

}  // namespace tavik
