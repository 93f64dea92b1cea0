// Files and descriptors as the operating system offers them: opening, reading, writing, flushing
// to disk, renaming and removing. Paths arrive as std::filesystem::path. Failures carry the
// system's code as an errno value (ENOENT, EEXIST, ...). Any thread; none is real-time safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "orvane/platform/os_result.hpp"

namespace orvane::platform {

// This process's standard output and error.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// A borrowed handle of an open file, pipe or FIFO of this process, as the system names it (a
// descriptor on Linux; a Windows HANDLE fits the same width). Whoever lent it closes it.
class FileRef {
public:
    constexpr FileRef() noexcept = default;
    constexpr explicit FileRef(std::intptr_t native) noexcept : native_(native) {}
    constexpr std::intptr_t native() const noexcept { return native_; }
    constexpr explicit operator bool() const noexcept { return native_ >= 0; }

private:
    std::intptr_t native_ = -1;
};

// This process's standard output and error, as handles.
FileRef standard_output() noexcept;
FileRef standard_error() noexcept;

// One owned file descriptor, closed when the owner goes. Move-only.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    // The handle, lent: it stays this object's.
    FileRef ref() const noexcept { return FileRef(fd_); }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes the held descriptor (if any) and holds `fd`.
    void reset(int fd = -1) noexcept;
    // Closes the held descriptor and reports whether the close succeeded (a failed close may
    // mean lost data on some file systems).
    OsResult<void> close_checked() noexcept;

private:
    int fd_ = -1;
};

// Closes a descriptor that nothing owns (one handed over as a plain int).
void close_descriptor(int fd) noexcept;

struct OpenOptions {
    // A symbolic link as the last component is refused (ELOOP) instead of followed.
    bool no_follow = false;
    // Opening and reading never wait (a FIFO without a writer, a device); a read with nothing
    // there fails with EAGAIN.
    bool non_blocking = false;
};

// Opens an existing file (or FIFO) for reading.
OsResult<UniqueFd> open_for_reading(const std::filesystem::path& path, OpenOptions options = {});

// Creates a file that must not exist yet (EEXIST otherwise), for writing, mode 0600 when
// `owner_only`, else 0644 (both less the umask).
OsResult<UniqueFd> create_new_file(const std::filesystem::path& path, bool owner_only);

// Opens a folder so that it can be flushed with sync_once.
OsResult<UniqueFd> open_folder(const std::filesystem::path& folder);

// A file in the temporary folder ($TMPDIR, else /tmp) that has no name, so the system deletes
// it once its last descriptor is closed; readable and writable, mode 0600.
OsResult<UniqueFd> anonymous_temporary_file();

// Up to `size` bytes; 0 at the end of the file. An interrupted read is retried.
OsResult<std::size_t> read_some(int fd, void* data, std::size_t size) noexcept;

// Up to `size` bytes from `offset`, leaving the file position alone; 0 at the end.
OsResult<std::size_t> read_at(int fd, void* data, std::size_t size, std::uint64_t offset) noexcept;

// Up to `size` bytes; an interrupted write is retried.
OsResult<std::size_t> write_some(int fd, const void* data, std::size_t size) noexcept;

// Every byte, continuing short writes. A write that accepts nothing fails with EIO.
OsResult<void> write_all(int fd, const void* data, std::size_t size) noexcept;

// The bare calls, with the system's own contract (bytes written, or -1 with errno set; 0 or -1
// with errno set), for code that must see each call's outcome, such as a test's stand-ins.
std::ptrdiff_t write_once(int fd, const void* data, std::size_t size) noexcept;
int sync_once(int fd) noexcept;

struct FileStatus {
    enum class Kind : std::uint8_t { regular, folder, other };
    Kind kind = Kind::other;
    std::uint64_t size = 0;
    // Which file it is: its volume and its number there (the device and the inode), both kept
    // while the file exists, whatever its name; a file put in its place has another number.
    std::uint64_t volume = 0;
    std::uint64_t file_id = 0;
    // When its content last changed, in nanoseconds since the epoch.
    std::int64_t modified_ns = 0;

    // Equal: the same file, not changed in between (as far as its size and time tell).
    friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

OsResult<FileStatus> file_status(int fd) noexcept;
// Of the path; with `follow_links` false, of a symbolic link itself.
OsResult<FileStatus> path_status(const std::filesystem::path& path, bool follow_links = true);

// Renames over an existing `to`, atomically.
OsResult<void> rename_file(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames only while `to` does not exist (EEXIST otherwise), also on file systems that cannot
// rename without replacing.
OsResult<void> rename_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes a file (never a folder).
OsResult<void> remove_file(const std::filesystem::path& path);
// Creates one folder, mode 0700 when `owner_only`, else 0777 (both less the umask); EEXIST when
// something of that name exists.
OsResult<void> make_folder(const std::filesystem::path& folder, bool owner_only);

// Reads up to `size` bytes from a pipe or FIFO, waiting at most `limit` for any to come: the
// count, 0 at the end of the stream, none when nothing came in time (or a stop request cut the
// wait short). A FIFO opened non-blocking reads as "nothing came" while no writer has written.
OsResult<std::optional<std::size_t>> read_within(FileRef file, void* data, std::size_t size,
                                                 std::chrono::milliseconds limit) noexcept;
// Writes up to `size` bytes to a pipe, waiting at most `limit` for room: the count, none when no
// room came in time (or a stop request cut the wait short).
OsResult<std::optional<std::size_t>> write_within(FileRef file, const void* data, std::size_t size,
                                                  std::chrono::milliseconds limit) noexcept;
// Up to `size` bytes, and every byte, as write_some and write_all.
OsResult<std::size_t> write_some(FileRef file, const void* data, std::size_t size) noexcept;
OsResult<void> write_all(FileRef file, const void* data, std::size_t size) noexcept;

}  // namespace orvane::platform
