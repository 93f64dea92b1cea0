#include "settings/file_util.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace orvane {
namespace {

// rename(2) that fails with EEXIST instead of replacing the destination.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // The file system cannot rename without replacing: link(2) never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

FileReplacer default_file_replacer() {
    return [](const std::filesystem::path& target, std::string_view bytes, ReplaceOptions options) {
        return replace_file_atomically(target, bytes, options);
    };
}

Status<IoError> make_folders(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {};
        return fail(IoError::from_errno(ENOTDIR, "create folder " + folder.string()));
    }
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) ORVANE_TRY(make_folders(parent));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return fail(IoError::from_errno(errno, "create folder " + folder.string()));
    }
    return {};
}

std::string utc_file_stamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text, length);
}

Result<std::filesystem::path, IoError> move_aside_unreadable(const std::filesystem::path& file,
                                                             std::chrono::system_clock::time_point when) {
    const std::string base = fmt::format("{}.unreadable-{}", file.filename().string(), utc_file_stamp(when));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = attempt == 0 ? base : fmt::format("{}.{}", base, attempt);
        const std::filesystem::path aside = file.parent_path() / name;
        if (rename_no_replace(file, aside) == 0) return aside;
        if (errno != EEXIST) return fail(IoError::from_errno(errno, "keep " + file.string() + " aside"));
    }
    return fail(IoError{IoError::Kind::Other, "keep " + file.string() + " aside: every name is taken"});
}

}  // namespace orvane
