#include "orvane/core/atomic_file.hpp"

#include "atomic_file_calls.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "orvane/core/log.hpp"

namespace orvane {

namespace file_detail {

ReplaceCalls& replace_calls() {
    static ReplaceCalls calls{::write, ::fsync};
    return calls;
}

}  // namespace file_detail

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release_close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

std::string_view stage_text(FileError::Stage stage) {
    switch (stage) {
        case FileError::Stage::Open: return "open";
        case FileError::Stage::Write: return "write";
        case FileError::Stage::Sync: return "sync";
        case FileError::Stage::Rename: return "rename";
        case FileError::Stage::SyncFolder: return "sync folder";
        case FileError::Stage::Read: return "read";
        case FileError::Stage::TooLarge: return "read";
    }
    return "file";
}

FileError error_at(FileError::Stage stage, const std::filesystem::path& path, int error_number = errno) {
    return FileError{stage, path, error_number};
}

}  // namespace

std::string FileError::display() const {
    if (stage == Stage::TooLarge) return fmt::format("{}: file too large", path.string());
    if (stage == Stage::Write && error_number == 0) {
        return fmt::format("{} {}: failed to write whole buffer", stage_text(stage), path.string());
    }
    return fmt::format("{} {}: {}", stage_text(stage), path.string(), std::strerror(error_number));
}

Status<FileError> replace_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                          ReplaceOptions options) {
    // Each writer gets its own temp name, so two saves of one file (two threads, or two
    // instances of the program) can never rename each other's half-written data into place.
    static std::atomic<unsigned long> sequence{0};
    std::filesystem::path temp = target;
    temp += fmt::format(".tmp.{}.{}", ::getpid(), sequence.fetch_add(1, std::memory_order_relaxed));
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";

    // O_EXCL: the data is always written into a fresh inode created with the mode below.
    const mode_t mode = options.owner_only ? 0600 : 0644;
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.get() < 0) return fail(error_at(FileError::Stage::Open, temp));

    const file_detail::ReplaceCalls& calls = file_detail::replace_calls();
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = calls.write(fd.get(), data, left);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            // A write that accepts nothing would be asked again forever.
            const FileError error = error_at(FileError::Stage::Write, temp, n == 0 ? 0 : errno);
            ::unlink(temp.c_str());
            return fail(error);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (calls.fsync(fd.get()) != 0 || fd.release_close() != 0) {
        const FileError error = error_at(FileError::Stage::Sync, temp);
        ::unlink(temp.c_str());
        return fail(error);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const FileError error = error_at(FileError::Stage::Rename, target);
        ::unlink(temp.c_str());
        return fail(error);
    }
    // The new file is in place: a folder that cannot be flushed only means the rename might
    // not survive a power cut, so the save has succeeded. Said once, not at every save.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || calls.fsync(dir.get()) != 0) {
        const FileError error = error_at(FileError::Stage::SyncFolder, folder);
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true)) {
            log_linef(LogStream::Err, "ORVANE_FILE", "folder_flush_failed error=\"{}\"", error.display());
        }
    }
    return {};
}

Result<std::string, FileError> read_file_capped(const std::filesystem::path& path, size_t max_bytes) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return fail(error_at(FileError::Stage::Read, path));
    std::string out;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(error_at(FileError::Stage::Read, path));
        }
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > max_bytes) return fail(error_at(FileError::Stage::TooLarge, path, EFBIG));
        out.append(chunk, static_cast<size_t>(n));
    }
    return out;
}

}  // namespace orvane
