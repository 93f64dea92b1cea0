#include <fmt/format.h>

#include "orvane/audio/backend.hpp"
#include "orvane/audio/types.hpp"

namespace orvane {

std::string_view direction_name(StreamDirection direction) noexcept {
    return direction == StreamDirection::Input ? "input" : "output";
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += fmt::format("\\u{{{:x}}}", c);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
    return out;
}

std::string DeviceSelector::debug() const {
    return fmt::format("{}({})", kind == Kind::Id ? "Id" : "Name", orvane::quoted(text));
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
