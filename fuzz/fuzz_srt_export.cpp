// The SubRip export of a session whose captions come from the input: a flags byte (bit 0 a venue
// record, bit 1 a venue of two outputs, "zh" and "ja"), then per caption a flags byte, an 8-byte
// elapsed time and the two texts, each ended by a NUL byte. Caption texts are UTF-8 wherever they
// come from, and the export must keep them so.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "fuzz_support.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/engine/transcript_export.hpp"

namespace {

using namespace orvane;

constexpr std::string_view kVenueTag = "[会场] ";
constexpr std::string_view kMarks[] = {"[zh] ", "[ja] "};

struct Cue {
    std::uint64_t start_ms = 0;
    std::uint64_t end_ms = 0;
    std::string_view output;  // its language mark, or empty
};

// "H…H:MM:SS,mmm".
std::optional<std::uint64_t> timestamp_ms(std::string_view text) {
    if (text.size() < 12 || text[text.size() - 4] != ',' || text[text.size() - 7] != ':' || text[text.size() - 10] != ':') {
        return std::nullopt;
    }
    const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
        std::uint64_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9' || value > 1'000'000'000'000'000ull) return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return value;
    };
    const auto hours = number(text.substr(0, text.size() - 10));
    const auto minutes = number(text.substr(text.size() - 9, 2));
    const auto seconds = number(text.substr(text.size() - 6, 2));
    const auto millis = number(text.substr(text.size() - 3, 3));
    if (!hours || !minutes || !seconds || !millis || *minutes > 59 || *seconds > 59) return std::nullopt;
    return *hours * 3'600'000 + *minutes * 60'000 + *seconds * 1000 + *millis;
}

// The venue cues of `srt`, each with the mark of the line after its "[会场] " line (none where the
// cue has no translation line).
std::vector<Cue> venue_cues(std::string_view srt) {
    std::vector<Cue> cues;
    while (!srt.empty()) {
        while (srt.starts_with('\n')) srt.remove_prefix(1);
        if (srt.empty()) break;
        const std::size_t end = std::min(srt.find("\n\n"), srt.size());
        const std::string_view block = srt.substr(0, end);
        srt.remove_prefix(std::min(end + 2, srt.size()));
        const std::size_t first = block.find('\n');
        const std::size_t second = first == std::string_view::npos ? first : block.find('\n', first + 1);
        fuzz::check(second != std::string_view::npos, "a cue has its number, its times and its text");
        const std::string_view times = block.substr(first + 1, second - first - 1);
        const std::size_t arrow = times.find(" --> ");
        fuzz::check(arrow != std::string_view::npos, "a cue's times are joined by an arrow");
        const auto start = timestamp_ms(times.substr(0, arrow));
        const auto stop = timestamp_ms(times.substr(arrow + 5));
        fuzz::check(start && stop, "a cue's times read back");
        fuzz::check(block.substr(second + 1).starts_with(kVenueTag), "every venue cue is tagged");
        Cue cue{*start, *stop, {}};
        const std::size_t third = block.find('\n', second + 1);
        const std::string_view translation = third == std::string_view::npos ? std::string_view() : block.substr(third + 1);
        fuzz::check(third == std::string_view::npos || !utf8::trim(translation).empty(),
                    "a cue's translation line is never empty");
        for (const std::string_view mark : kMarks) {
            if (translation.starts_with(mark)) {
                cue.output = mark;
                fuzz::check(!utf8::trim(translation.substr(mark.size())).empty(), "no translation line is a mark alone");
            }
        }
        cues.push_back(cue);
    }
    return cues;
}

std::string_view without_mark(std::string_view translation, bool two_outputs) {
    if (!two_outputs) return translation;
    for (const std::string_view mark : kMarks) {
        if (translation.starts_with(mark)) return translation.substr(mark.size());
    }
    return translation;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Session session;
    const bool venue = (data[0] & 1) != 0;
    const bool two_outputs = venue && (data[0] & 2) != 0;
    session.mode = venue ? std::string(kVenueMode) : std::string(kMeetingMode);
    if (two_outputs) session.target_code = "zh / ja";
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
    if (!venue) {
        fuzz::check(session.captions.empty() == srt.empty(), "a cue per caption, nothing without captions");
        return 0;
    }

    // A venue record shows its text and nothing else: cues exactly when a caption has a word.
    bool has_text = false;
    bool one_line_each = true;
    for (const Caption& caption : session.captions) {
        has_text = has_text || !utf8::trim(caption.original).empty() ||
                   !utf8::trim(without_mark(caption.translation, two_outputs)).empty();
        for (const std::string* text : {&caption.original, &caption.translation}) {
            one_line_each = one_line_each && text->find_first_of("\r\n") == std::string::npos;
        }
        // Nor may a translation hold a mark past its start, where a cut could bring it forward.
        const std::string_view own = without_mark(caption.translation, two_outputs);
        for (const std::string_view mark : kMarks) {
            one_line_each = one_line_each && (!two_outputs || own.find(mark) == std::string_view::npos);
        }
    }
    fuzz::check(has_text != srt.empty(), "cues exactly when a venue caption has text");
    // A line break in a text would hide where its translation starts.
    if (!one_line_each) return 0;

    // An output's captions are one run of its mark: with every mark in one run, each output's
    // cues can be told apart by their mark.
    std::map<std::string_view, std::size_t> runs;
    std::optional<std::string_view> previous;
    for (const Caption& caption : session.captions) {
        std::string_view mark;
        for (const std::string_view candidate : kMarks) {
            if (two_outputs && std::string_view(caption.translation).starts_with(candidate)) mark = candidate;
        }
        if (!previous || *previous != mark) ++runs[mark];
        previous = mark;
    }
    const std::vector<Cue> cues = venue_cues(srt);
    std::map<std::string_view, const Cue*> last_of_output;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const Cue& cue = cues[i];
        fuzz::check(cue.end_ms >= cue.start_ms + 1000 && cue.end_ms <= cue.start_ms + 6000, "every cue lasts 1-6 s");
        fuzz::check(i == 0 || cues[i - 1].start_ms <= cue.start_ms, "cues in order of their start");
        if (std::any_of(runs.begin(), runs.end(), [](const auto& run) { return run.second > 1; })) continue;
        // A cue without a translation has no mark to tell its output by.
        if (two_outputs && cue.output.empty()) continue;
        const Cue*& before = last_of_output[cue.output];
        fuzz::check(before == nullptr || (before->start_ms + 1000 <= cue.start_ms && before->end_ms <= cue.start_ms),
                    "an output's cues a second apart, none over the next");
        before = &cue;
    }
    return 0;
}
