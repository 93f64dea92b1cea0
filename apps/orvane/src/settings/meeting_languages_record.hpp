// The four language codes of a meeting under the Qwen rules, stored as
// `qwen_meeting_languages` in settings.toml.
#pragma once

#include <string>

#include "orvane/api/language_pair.hpp"

namespace orvane {

struct QwenMeetingLanguages {
    std::string speak_input = "zh";    // the language I speak
    std::string speak_output = "en";   // the language the others hear me in
    std::string listen_input = "en";   // the language the others speak
    std::string listen_output = "zh";  // the language I hear them in

    // ZhToEn gives zh, en, en, zh; EnToZh en, zh, zh, en; Other(a, b) a, b, b, a; a speak pair
    // a to b with a listen pair c to d gives a, b, c, d. The default record is from ZhToEn.
    static QwenMeetingLanguages from_pair(const LanguagePair& pair);

    friend bool operator==(const QwenMeetingLanguages&, const QwenMeetingLanguages&) = default;
};

}  // namespace orvane
