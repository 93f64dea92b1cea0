#include <fmt/format.h>

#include "orvane/audio/backend.hpp"
#include "orvane/audio/types.hpp"
#include "orvane/core/quoted_text.hpp"

namespace orvane {

std::string_view direction_name(StreamDirection direction) noexcept {
    return direction == StreamDirection::Input ? "input" : "output";
}

std::string DeviceSelector::debug() const {
    return fmt::format("{}({})", kind == Kind::Id ? "Id" : "Name", orvane::quoted_text(text));
}

std::string_view stream_state_name(std::uint8_t state) noexcept {
    switch (state) {
        case 1: return "started";
        case 2: return "stopped";
        case 3: return "error";
        case 4: return "drained";
        case 5: return "device-changed";
        default: return "created";
    }
}

std::string_view library_error_name(LibraryCode code) noexcept {
    switch (code) {
        case -2: return "InvalidFormat";
        case -3: return "InvalidParameter";
        case -4: return "NotSupported";
        case -5: return "DeviceUnavailable";
        default: return "Error";
    }
}

}  // namespace orvane
