#include "orvane/engine/transcript_export.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "unicode_text.hpp"

namespace orvane {
namespace {

constexpr std::uint64_t kLastCueMs = 5000;
constexpr std::uint64_t kShortestCueMs = 1000;
constexpr std::uint64_t kLongestCueMs = 6000;

ArchiveError file_error(std::string_view action, const std::filesystem::path& path, int code) {
    return ArchiveError{ArchiveError::Kind::Io,
                        fmt::format("{} {}: {}", action, path.string(), std::system_category().message(code))};
}

Status<ArchiveError> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(file_error("create", path, errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(file_error("write", path, errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) return fail(file_error("flush", path, errno));
    return {};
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
                       srt_timestamp(end), tag, text::trim(caption.original), text::trim(caption.translation));
    }
    return out;
}

Result<std::filesystem::path, ArchiveError> export_session_transcript(const Archive& archive, std::string_view id,
                                                                     const std::filesystem::path& folder) {
    const Session* session = archive.find(id);
    if (!session) return fail(ArchiveError{ArchiveError::Kind::SessionUnknown, {}});
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) return fail(file_error("create folder", folder, code.value()));
    std::filesystem::path path = folder / fmt::format("Orvane-{}.srt", session->id);
    if (auto written = write_whole_file(path, session_transcript_srt(*session)); !written) {
        return fail(std::move(written.error()));
    }
    return path;
}

}  // namespace orvane
