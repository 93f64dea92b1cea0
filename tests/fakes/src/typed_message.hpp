// The JSON services' messages as the fakes write them: an object with its "type" member.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::fakes::detail {

// `message` with "type" set to `type`, as text.
inline std::string typed_message(std::string_view type, nlohmann::json message = nlohmann::json::object()) {
    message["type"] = type;
    return message.dump();
}

}  // namespace orvane::fakes::detail
