// The Linux implementation of case mapping: glibc's built-in C.UTF-8 locale carries the Unicode
// case tables.
#include "orvane/platform/text_case.hpp"

#include <locale.h>
#include <wctype.h>

namespace orvane::platform {

namespace {

locale_t unicode_ctype() {
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l != static_cast<locale_t>(0) ? l : ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

}  // namespace

char32_t simple_lower_case(char32_t c) noexcept {
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
    const locale_t locale = unicode_ctype();
    if (locale == static_cast<locale_t>(0)) return c;
    return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), locale));
}

}  // namespace orvane::platform
