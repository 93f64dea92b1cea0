#include "orvane/engine/transcript_export.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "orvane/core/atomic_file.hpp"
#include "orvane/platform/path_text.hpp"
#include "unicode_text.hpp"

namespace orvane {
namespace {

constexpr std::uint64_t kLastCueMs = 5000;
constexpr std::uint64_t kShortestCueMs = 1000;
constexpr std::uint64_t kLongestCueMs = 6000;

ArchiveError file_error(std::string_view action, const std::filesystem::path& path, int code) {
    return ArchiveError{ArchiveError::Kind::Io,
                        fmt::format("{} {}: {}", action, platform::path_text(path), std::system_category().message(code)),
                        platform::write_cause_of(code)};
}

// A cue's text: trimmed, and free of blank lines, which would end the cue early.
std::string cue_text(std::string_view text) {
    const std::string_view trimmed = text::trim(text);
    if (trimmed.find_first_of("\r\n") == std::string_view::npos) return std::string(trimmed);
    return without_blank_lines(trimmed);
}

}  // namespace

std::string srt_timestamp(std::uint64_t ms) {
    return fmt::format("{:02}:{:02}:{:02},{:03}", ms / 3'600'000, (ms / 60'000) % 60, (ms / 1000) % 60, ms % 1000);
}

std::string session_transcript_srt(const Session& session) {
    const bool venue = session.mode == kVenueMode;
    std::string out;
    const auto& captions = session.captions;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const Caption& caption = captions[i];
        const std::uint64_t start = caption.elapsed_ms;
        std::uint64_t end = i + 1 < captions.size() ? captions[i + 1].elapsed_ms : start + kLastCueMs;
        end = std::min(std::max(end, start + kShortestCueMs), start + kLongestCueMs);
        const std::string_view tag = venue ? "会场" : (caption.mine ? "我" : "对方");
        fmt::format_to(std::back_inserter(out), "{}\n{} --> {}\n[{}] {}\n{}\n\n", i + 1, srt_timestamp(start),
                       srt_timestamp(end), tag, cue_text(caption.original), cue_text(caption.translation));
    }
    return out;
}

Result<std::filesystem::path, ArchiveError> export_session_transcript(const Archive& archive, std::string_view id,
                                                                     const std::filesystem::path& folder) {
    const Session* session = archive.find(id);
    if (!session) return fail(ArchiveError{ArchiveError::Kind::SessionUnknown, {}, {}});
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) return fail(file_error("create folder", folder, code.value()));
    std::filesystem::path path = folder / fmt::format("Orvane-{}.srt", session->id);
    if (auto written = replace_file_atomically(path, session_transcript_srt(*session)); !written) {
        return fail(ArchiveError{ArchiveError::Kind::Io, written.error().display(),
                                 platform::write_cause_of(written.error().error_number)});
    }
    return path;
}

}  // namespace orvane
