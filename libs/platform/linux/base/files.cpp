// The Linux implementation of the file calls.
#include "orvane/platform/files.hpp"
#include "orvane/platform/temporary_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {
namespace {

std::unexpected<int> last_error() noexcept { return std::unexpected<int>(errno); }

OsResult<void> checked(int rc) noexcept {
    if (rc != 0) return last_error();
    return {};
}

FileStatus status_of(const struct stat& info) noexcept {
    FileStatus status;
    status.kind = S_ISREG(info.st_mode)   ? FileStatus::Kind::regular
                  : S_ISDIR(info.st_mode) ? FileStatus::Kind::folder
                                          : FileStatus::Kind::other;
    status.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    status.volume = static_cast<std::uint64_t>(info.st_dev);
    status.file_id = static_cast<std::uint64_t>(info.st_ino);
    status.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return status;
}

OsResult<bool> wait_for(int fd, short events, std::chrono::milliseconds limit) noexcept {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    if (ready < 0) {
        if (errno == EINTR) return false;
        return last_error();
    }
    return ready > 0;
}

}  // namespace

void UniqueFd::reset(int fd) noexcept {
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
}

OsResult<void> UniqueFd::close_checked() noexcept {
    const int rc = ::close(std::exchange(fd_, -1));
    return checked(rc);
}

void close_descriptor(int fd) noexcept {
    if (fd >= 0) ::close(fd);
}

OsResult<UniqueFd> open_for_reading(const std::filesystem::path& path, OpenOptions options) {
    int flags = O_RDONLY | O_CLOEXEC;
    if (options.no_follow) flags |= O_NOFOLLOW;
    if (options.non_blocking) flags |= O_NONBLOCK;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return last_error();
    return UniqueFd(fd);
}

OsResult<UniqueFd> create_new_file(const std::filesystem::path& path, bool owner_only) {
    // O_EXCL: the data always goes into a fresh inode created with this mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only ? 0600 : 0644);
    if (fd < 0) return last_error();
    return UniqueFd(fd);
}

OsResult<UniqueFd> open_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_error();
    return UniqueFd(fd);
}

OsResult<UniqueFd> anonymous_temporary_file() {
    const char* folder = std::getenv("TMPDIR");
    const std::string dir = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    // O_TMPFILE where the file system has it, else a created file unlinked at once.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return UniqueFd(fd);
    std::string name = dir + "/orvane-process-list.XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return last_error();
    ::unlink(name.c_str());
    return UniqueFd(fd);
}

OsResult<std::filesystem::path> make_temporary_folder(std::string_view prefix) {
    const char* folder = std::getenv("TMPDIR");
    std::string name = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    name += '/';
    name += prefix;
    name += "XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return last_error();
    return std::filesystem::path(name);
}

OsResult<std::size_t> read_some(int fd, void* data, std::size_t size) noexcept {
    for (;;) {
        const ssize_t got = ::read(fd, data, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return last_error();
    }
}

OsResult<std::size_t> read_at(int fd, void* data, std::size_t size, std::uint64_t offset) noexcept {
    for (;;) {
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return last_error();
    }
}

OsResult<std::size_t> write_some(int fd, const void* data, std::size_t size) noexcept {
    for (;;) {
        const ssize_t put = ::write(fd, data, size);
        if (put >= 0) return static_cast<std::size_t>(put);
        if (errno != EINTR) return last_error();
    }
}

OsResult<void> write_all(int fd, const void* data, std::size_t size) noexcept {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const OsResult<std::size_t> put = write_some(fd, bytes, size);
        if (!put) return std::unexpected(put.error());
        if (*put == 0) return std::unexpected(EIO);
        bytes += *put;
        size -= *put;
    }
    return {};
}

std::ptrdiff_t write_once(int fd, const void* data, std::size_t size) noexcept { return ::write(fd, data, size); }

int sync_once(int fd) noexcept { return ::fsync(fd); }

OsResult<FileStatus> file_status(int fd) noexcept {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return last_error();
    return status_of(info);
}

OsResult<FileStatus> path_status(const std::filesystem::path& path, bool follow_links) {
    struct stat info {};
    const int rc = follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (rc != 0) return last_error();
    return status_of(info);
}

OsResult<void> rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    return checked(::rename(from.c_str(), to.c_str()));
}

OsResult<void> rename_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return last_error();
    // The file system cannot rename without replacing: link(2) never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0) return last_error();
    ::unlink(from.c_str());
    return {};
}

OsResult<void> remove_file(const std::filesystem::path& path) { return checked(::unlink(path.c_str())); }

OsResult<void> make_folder(const std::filesystem::path& folder, bool owner_only) {
    return checked(::mkdir(folder.c_str(), owner_only ? 0700 : 0777));
}

FileRef standard_output() noexcept { return FileRef(STDOUT_FILENO); }

FileRef standard_error() noexcept { return FileRef(STDERR_FILENO); }

OsResult<std::optional<std::size_t>> read_within(FileRef file, void* data, std::size_t size,
                                                 std::chrono::milliseconds limit) noexcept {
    const int fd = static_cast<int>(file.native());
    const OsResult<bool> ready = wait_for(fd, POLLIN, limit);
    if (!ready) return std::unexpected(ready.error());
    if (!*ready) return std::optional<std::size_t>();
    const OsResult<std::size_t> got = read_some(fd, data, size);
    if (!got && (got.error() == EAGAIN || got.error() == EWOULDBLOCK)) return std::optional<std::size_t>();
    if (!got) return std::unexpected(got.error());
    return std::optional<std::size_t>(*got);
}

OsResult<std::optional<std::size_t>> write_within(FileRef file, const void* data, std::size_t size,
                                                  std::chrono::milliseconds limit) noexcept {
    const int fd = static_cast<int>(file.native());
    const OsResult<bool> ready = wait_for(fd, POLLOUT, limit);
    // A failed wait is left to the write, which reports the hang-up or the error itself.
    if (ready && !*ready) return std::optional<std::size_t>();
    const OsResult<std::size_t> wrote = write_some(fd, data, size);
    if (!wrote) return std::unexpected(wrote.error());
    return std::optional<std::size_t>(*wrote);
}

OsResult<std::size_t> write_some(FileRef file, const void* data, std::size_t size) noexcept {
    return write_some(static_cast<int>(file.native()), data, size);
}

OsResult<void> write_all(FileRef file, const void* data, std::size_t size) noexcept {
    return write_all(static_cast<int>(file.native()), data, size);
}

}  // namespace orvane::platform
