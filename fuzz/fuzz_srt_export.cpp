// The SubRip export of a session whose captions come from the input: a venue flag, then per
// caption a flags byte, an 8-byte elapsed time and the two texts, each ended by a NUL byte.
// Caption texts are UTF-8 wherever they come from, and the export must keep them so.
#include <cstring>

#include "fuzz_support.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/engine/transcript_export.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    if (size == 0) return 0;
    Session session;
    session.mode = (data[0] & 1) != 0 ? std::string(kVenueMode) : std::string(kMeetingMode);
    std::string_view rest = fuzz::as_text(data + 1, size - 1);
    const auto take_text = [&rest] {
        const std::size_t end = rest.find('\0');
        std::string text(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return text;
    };
    while (rest.size() >= 9) {
        Caption caption;
        caption.mine = (rest[0] & 1) != 0;
        std::memcpy(&caption.elapsed_ms, rest.data() + 1, sizeof caption.elapsed_ms);
        rest.remove_prefix(9);
        caption.original = take_text();
        caption.translation = take_text();
        if (!utf8::is_valid(caption.original) || !utf8::is_valid(caption.translation)) return 0;
        session.captions.push_back(std::move(caption));
    }
    const std::string srt = session_transcript_srt(session);
    fuzz::check(utf8::is_valid(srt), "the export is UTF-8");
    fuzz::check(session.captions.empty() == srt.empty(), "a cue per caption, nothing without captions");
    return 0;
}
