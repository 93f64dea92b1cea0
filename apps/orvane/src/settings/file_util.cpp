/*
 * Gives the settings and credentials stores their steps on disk: putting new bytes in place of a
 * file, creating folders, and moving a file out of the way under a stamped name. Errors of the
 * platform's file calls come back as an IoError whose text names the path. No state is kept
 * between calls.
 */
#include "settings/file_util.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>

#include "orvane/platform/calendar.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane {

FileReplacer default_file_replacer() {
    return [](const std::filesystem::path& target, std::string_view bytes, ReplaceOptions options) {
        return replace_file_atomically(target, bytes, options);
    };
}

Status<IoError> make_folders(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    if (const auto info = platform::path_status(folder)) {
        if (info->kind == platform::FileStatus::Kind::folder) return {};
        return fail(IoError::from_errno(ENOTDIR, "create folder " + platform::path_text(folder)));
    }
    const std::filesystem::path parent = folder.parent_path();
    // Parents are made first. A root is its own parent and a single relative name has an empty
    // one; either ends the recursion.
    if (!parent.empty() && parent != folder) ORVANE_TRY(make_folders(parent));
    // EEXIST counts as done, since the name can appear between the check above and this call.
    if (const auto made = platform::make_folder(folder, true); !made && made.error() != EEXIST) {
        return fail(IoError::from_errno(made.error(), "create folder " + platform::path_text(folder)));
    }
    return {};
}

std::string utc_file_stamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const std::tm utc = platform::utc_calendar_time(seconds).value_or(std::tm{});
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text, length);
}

Result<std::filesystem::path, IoError> move_aside_unreadable(const std::filesystem::path& file,
                                                             std::chrono::system_clock::time_point when) {
    const std::string base = fmt::format("{}.unreadable-{}", platform::path_text(file.filename()), utc_file_stamp(when));
    // Attempt 0 uses the bare stamp, attempt 1 adds ".1", and so on up to ".999". The rename
    // itself reports a taken name, so there is no separate existence check that could go stale
    // before the move.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = attempt == 0 ? base : fmt::format("{}.{}", base, attempt);
        const std::filesystem::path aside = file.parent_path() / platform::path_from_text(name);
        const auto moved = platform::rename_file_no_replace(file, aside);
        if (moved) return aside;
        if (moved.error() != EEXIST) return fail(IoError::from_errno(moved.error(), "keep " + platform::path_text(file) + " aside"));
    }
    return fail(IoError{IoError::Kind::Other, "keep " + platform::path_text(file) + " aside: every name is taken"});
}

}  // namespace orvane
