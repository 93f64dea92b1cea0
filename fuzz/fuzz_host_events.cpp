// The audio host's standard error as the application reads it: lines of JSON events among other
// lines (the capture statistics, a runtime's reports). The input is the whole stream, read by
// the reader's loop from a file; each of its lines is also read on its own, and as the message
// of the host's own error line.
//
// What the application relies on: an event is acted on only when its line is one JSON object
// saying so through its own members (never through a message that quotes one, never from a line
// that is no JSON); each line the stream holds is acted on once, in order, the last one without
// a line break included; the sample rate stays within 8000..192000 Hz and is the last valid one
// announced; the host's own lines always read as what they are.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "audio_sources/host_event_reader.hpp"
#include "fuzz_support.hpp"
#include "host_output.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/platform/this_process.hpp"

namespace {

using namespace orvane;
using audio_sources::HostEventLine;

// The line as an independent reader sees it: nlohmann's own parser, with no strictness of ours.
void check_against_plain_json(std::string_view line, const HostEventLine& read) {
    if (read.kind == HostEventLine::Kind::other && read.sample_rate.empty()) return;
    const nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    fuzz::check(!value.is_discarded() && value.is_object(), "only a JSON object line says anything");
    const auto text_of = [&](const char* key) {
        const auto member = value.find(key);
        return member != value.end() && member->is_string() ? member->get<std::string>() : std::string();
    };
    if (read.kind == HostEventLine::Kind::no_permission) {
        fuzz::check(text_of("event") == "silent_no_permission" || text_of("code") == "silent_no_permission",
                    "a no-permission line says so in its event or code");
    } else if (read.kind == HostEventLine::Kind::error) {
        fuzz::check(text_of("event") == "error", "an error line's event is error");
    }
    if (!read.sample_rate.empty()) {
        const auto rate = value.find("sampleRate");
        fuzz::check(rate != value.end() && rate->dump() == read.sample_rate, "a rate is the line's own member");
    }
}

struct Expected {
    int no_permission = 0;
    int errors = 0;
    std::uint32_t rate = audio_sources::SharedSampleRate::kInitial;
};

// The stream cut into lines as the reader promises: at line feeds, a carriage return before one
// dropped, the last line without a line feed kept.
Expected expected_from(std::string_view stream) {
    Expected expected;
    const auto take = [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const HostEventLine read = audio_sources::read_host_event_line(line);
        check_against_plain_json(line, read);
        expected.no_permission += read.kind == HostEventLine::Kind::no_permission;
        expected.errors += read.kind == HostEventLine::Kind::error;
        if (!read.sample_rate.empty()) {
            std::uint64_t rate = 0;
            bool digits = read.sample_rate.size() <= 7;
            for (const char c : read.sample_rate) {
                digits = digits && c >= '0' && c <= '9';
                rate = rate * 10 + static_cast<std::uint64_t>(c - '0');
            }
            if (digits && rate >= audio_sources::SharedSampleRate::kMin && rate <= audio_sources::SharedSampleRate::kMax) {
                expected.rate = static_cast<std::uint32_t>(rate);
            }
        }
    };
    while (!stream.empty()) {
        const std::size_t end = std::min(stream.find('\n'), stream.size());
        // A line longer than the limit is cut once that much of it is pending; where exactly
        // depends on the reads, so such a stream is left to the other promises.
        if (end > audio_sources::kHostEventMaxLine) return Expected{-1, -1, 0};
        take(stream.substr(0, end));
        stream.remove_prefix(std::min(end + 1, stream.size()));
    }
    return expected;
}

struct Seen {
    std::vector<std::function<void()>> posted;
    int no_permission = 0;
    int errors = 0;
};

void check_reader(std::string_view stream) {
    const Expected expected = expected_from(stream);
    static const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("fuzz-host-events-" + std::to_string(platform::current_process_id()));
    if (!fuzz::write_scratch_file(scratch, stream)) return;
    auto file = platform::open_for_reading(scratch);
    if (!file) return;
    // The reader runs on this thread here, so the notices can count into locals.
    Seen seen;
    audio_sources::HostEventReader reader;
    reader.fd = file->release();  // the reader closes it
    reader.capture_failed = std::make_shared<std::atomic<bool>>(false);
    const auto failed = reader.capture_failed;
    const audio_sources::SharedSampleRate rate = reader.sample_rate;
    reader.post_to_ui = [&seen](std::function<void()> step) { seen.posted.push_back(std::move(step)); };
    reader.show_no_permission = [&seen] { ++seen.no_permission; };
    reader.show_capture_failed = [&seen] { ++seen.errors; };
    audio_sources::run_host_event_reader(std::move(reader));
    for (auto& step : seen.posted) step();
    seen.posted.clear();

    fuzz::check(rate.load() >= audio_sources::SharedSampleRate::kMin && rate.load() <= audio_sources::SharedSampleRate::kMax,
                "the sample rate stays within 8000..192000 Hz");
    fuzz::check(failed->load() == (seen.no_permission + seen.errors > 0), "a failed capture is one that was told");
    if (expected.errors < 0) return;
    fuzz::check(seen.no_permission == expected.no_permission, "each no-permission line is told once");
    fuzz::check(seen.errors == expected.errors, "each error line is told once");
    fuzz::check(rate.load() == expected.rate, "the rate is the last valid one announced");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    if (size > 4 * audio_sources::kHostEventMaxLine) return 0;
    check_reader(text);

    // The host's own lines, whatever its message carries.
    const std::string error_line = audio_host::error_event_line(text);
    if (error_line.size() <= audio_sources::kHostEventMaxLine) {
        fuzz::check(audio_sources::read_host_event_line(error_line) == HostEventLine{HostEventLine::Kind::error, ""},
                    "the host's error line reads as an error, whatever its message says");
    }
    const HostEventLine format = audio_sources::read_host_event_line(audio_host::format_event_line());
    fuzz::check(format == HostEventLine{HostEventLine::Kind::other, "48000"}, "the host's format line gives 48000");
    return 0;
}
