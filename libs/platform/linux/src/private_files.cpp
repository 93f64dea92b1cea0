// Owner-only modes and removal of private files on Linux.
#include "orvane/platform/private_files.hpp"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "orvane/platform/os_error.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane::platform {

WriteCause write_cause_of(int error_number) {
    switch (error_number) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return WriteCause::NoSpace;
        case EROFS: return WriteCause::ReadOnly;
        case EACCES:
        case EPERM: return WriteCause::Denied;
        default: return WriteCause::Other;
    }
}

Status<std::string> restrict_to_owner(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return fail(with_context("stat " + platform::path_text(path), errno_text(errno)));
    mode_t wanted = 0;
    if (S_ISDIR(info.st_mode)) {
        wanted = 0700;
    } else if (S_ISREG(info.st_mode)) {
        wanted = 0600;
    } else {
        return {};
    }
    if ((info.st_mode & 07777) == wanted) return {};
    if (::chmod(path.c_str(), wanted) != 0) return fail(with_context("chmod " + platform::path_text(path), errno_text(errno)));
    return {};
}

Status<std::string> remove_file_if_present(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return fail(with_context("remove " + platform::path_text(path), errno_text(errno)));
    }
    return {};
}

}  // namespace orvane::platform
