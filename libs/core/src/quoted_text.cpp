/*
 * Puts text in double quotes and escapes quotes, backslashes and control characters, so the result
 * stays on one line. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
 */
#include "orvane/core/quoted_text.hpp"

#include <fmt/format.h>

namespace orvane {

std::string quoted_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char ch : text) {
        // With a signed char, bytes from 0x80 up would be negative and would pass the c < 0x20
        // test below.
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
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace orvane
