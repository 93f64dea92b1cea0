#include "audio_sources/audio_source.hpp"

#include <locale.h>
#include <wctype.h>

#include "orvane/core/utf8.hpp"

namespace orvane::audio_sources {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// The one character whose full lower-case mapping is two characters.
constexpr char32_t kCapitalIWithDot = 0x0130;

locale_t unicode_locale() {
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l != static_cast<locale_t>(0) ? l : ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

}  // namespace

std::string AudioSource::setting_value() const {
    return std::visit(Overloaded{
                          [](const OffSource&) { return std::string("off"); },
                          [](const MeetingBusSource&) { return std::string("meeting-bus"); },
                          [](const SystemSource&) { return std::string("system"); },
                          [](const RunningAppSource& app) { return "app:" + app.exe; },
                          [](const StoppedAppSource& app) { return "app:" + app.exe; },
                      },
                      value);
}

std::string unicode_lowercase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const locale_t locale = unicode_locale();
    std::size_t at = 0;
    while (at < text.size()) {
        const char32_t c = utf8::decode_at(text, at);
        if (c == kCapitalIWithDot) {
            out += 'i';
            utf8::append(out, 0x0307);
            continue;
        }
        utf8::append(out, static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), locale)));
    }
    return out;
}

std::map<std::string, std::size_t> source_text_counts(std::span<const AudioSource> candidates) {
    std::map<std::string, std::size_t> counts;
    for (const auto& source : candidates) ++counts[unicode_lowercase(source.setting_value())];
    return counts;
}

bool drop_ambiguous_sources(const AudioSource& source, const std::map<std::string, std::size_t>& counts) {
    const auto found = counts.find(unicode_lowercase(source.setting_value()));
    return found != counts.end() && found->second == 1;
}

}  // namespace orvane::audio_sources
