// The quoted form in which error texts and diagnostics show a text they name.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// `text` in double quotes, with quotes, backslashes and control characters escaped by a
// backslash: \" \\ \n \r \t \0, any other control character (and DEL) as \u{hex}. Every other
// byte, UTF-8 included, is kept as it is.
std::string quoted_text(std::string_view text);

}  // namespace orvane
