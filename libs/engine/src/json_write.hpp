// Small pieces of the archive's pretty-printed JSON form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::json_write {

// A JSON string: only '"', '\\' and control characters are escaped (\b \f \n \r \t, the others
// as \u00XX); every other character, Chinese included, is written as it is.
void append_string(std::string& out, std::string_view text);

inline void append_indent(std::string& out, std::size_t level) { out.append(level * 2, ' '); }

// `"key": ` at the given level.
inline void append_key(std::string& out, std::size_t level, std::string_view key) {
    append_indent(out, level);
    out += '"';
    out += key;
    out += "\": ";
}

}  // namespace orvane::json_write
