// The machine-readable code of a failed service reply, reduced to what may safely reach a
// message.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orvane/core/json_reader.hpp"

namespace orvane {

// The "code" member of a failed reply (`code` null when the reply has none) as a short
// identifier: a JSON number as the JSON writer prints it (4001, -2, 1.5) or a JSON text as it
// is; kept only when it is 1 to 80 bytes of ASCII letters, digits, '-', '.' and '_' and does
// not contain `api_key` (an empty key rejects every code). Any other value, null, booleans,
// arrays and objects give none. Pure.
std::optional<std::string> safe_error_code(const json::Value* code, std::string_view api_key);

}  // namespace orvane
