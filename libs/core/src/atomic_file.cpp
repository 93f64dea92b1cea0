/*
 * Saves a whole buffer over a file by writing a temporary sibling and renaming it onto the target,
 * and reads a file back under a size limit. A save runs in a fixed order: create, write, flush,
 * close, rename, flush the folder. A failure after the create and up to the rename removes the
 * temporary file and reports an error, with the target not yet replaced. Failures become a
 * FileError holding a stage, a path and an error number, which display() turns into text. Writes
 * and flushes go through the table from replace_calls(); the other operations call the platform
 * layer directly.
 */
#include "orvane/core/atomic_file.hpp"

#include "atomic_file_calls.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "orvane/core/log.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/platform/this_process.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane {

namespace file_detail {

// Callers share one static table by reference, so an entry changed through it also affects later
// saves.
ReplaceCalls& replace_calls() {
    static ReplaceCalls calls{platform::write_once, platform::sync_once};
    return calls;
}

}  // namespace file_detail

namespace {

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

// The default argument is evaluated at each call, so a caller that omits it must call this before
// anything else can change errno.
FileError error_at(FileError::Stage stage, const std::filesystem::path& path, int error_number = errno) {
    return FileError{stage, path, error_number};
}

}  // namespace

std::string FileError::display() const {
    if (stage == Stage::TooLarge) return fmt::format("{}: file too large", platform::path_text(path));
    // A write that accepted zero bytes is stored with error number 0, for which strerror has no
    // reason to give.
    if (stage == Stage::Write && error_number == 0) {
        return fmt::format("{} {}: failed to write whole buffer", stage_text(stage), platform::path_text(path));
    }
    return fmt::format("{} {}: {}", stage_text(stage), platform::path_text(path), std::strerror(error_number));
}

Status<FileError> replace_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                          ReplaceOptions options) {
    // Each writer gets its own temp name, so two saves of one file (two threads, or two
    // instances of the program) can never rename each other's half-written data into place.
    static std::atomic<unsigned long> sequence{0};
    // The temporary file sits beside the target because a rename cannot cross file systems. The
    // first save made by process 812, to notes.json, writes notes.json.tmp.812.0.
    std::filesystem::path temp = target;
    temp += fmt::format(".tmp.{}.{}", platform::current_process_id(), sequence.fetch_add(1, std::memory_order_relaxed));
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";

    // A fresh file every time, created with the mode below (0600 or 0644).
    platform::OsResult<platform::UniqueFd> fd = platform::create_new_file(temp, options.owner_only);
    if (!fd) return fail(error_at(FileError::Stage::Open, temp, fd.error()));

    const file_detail::ReplaceCalls& calls = file_detail::replace_calls();
    const char* data = bytes.data();
    size_t left = bytes.size();
    // A write may take only part of the data: if it accepts 4 of 10 bytes, the next pass starts at
    // byte 4 with 6 left. Empty input skips the loop, and an empty file replaces the target.
    while (left > 0) {
        const std::ptrdiff_t n = calls.write(fd->get(), data, left);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            // A write that accepts nothing would be asked again forever.
            const FileError error = error_at(FileError::Stage::Write, temp, n == 0 ? 0 : errno);
            (void)platform::remove_file(temp);
            return fail(error);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // The data must be flushed before the rename, or a power cut could leave the target's name on
    // incomplete contents.
    if (calls.fsync(fd->get()) != 0) {
        // Built before the removal, which may overwrite errno.
        const FileError error = error_at(FileError::Stage::Sync, temp);
        (void)platform::remove_file(temp);
        return fail(error);
    }
    // Some file systems report a delayed write error only at close, so this must succeed before
    // the old file is replaced.
    if (const platform::OsResult<void> closed = fd->close_checked(); !closed) {
        const FileError error = error_at(FileError::Stage::Sync, temp, closed.error());
        (void)platform::remove_file(temp);
        return fail(error);
    }
    if (const platform::OsResult<void> renamed = platform::rename_file(temp, target); !renamed) {
        const FileError error = error_at(FileError::Stage::Rename, target, renamed.error());
        (void)platform::remove_file(temp);
        return fail(error);
    }
    // The new file is in place: a folder that cannot be flushed only means the rename might
    // not survive a power cut, so the save has succeeded. Said once, not at every save.
    const platform::OsResult<platform::UniqueFd> dir = platform::open_folder(folder);
    if (!dir || calls.fsync(dir->get()) != 0) {
        // errno describes the flush only if the folder was opened; otherwise the reason is in dir.
        const FileError error = error_at(FileError::Stage::SyncFolder, folder, dir ? errno : dir.error());
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true)) {
            log_linef(LogStream::Err, "ORVANE_FILE", "folder_flush_failed error=\"{}\"", error.display());
        }
    }
    return {};
}

Result<std::string, FileError> read_file_capped(const std::filesystem::path& path, size_t max_bytes) {
    const platform::OsResult<platform::UniqueFd> fd = platform::open_for_reading(path);
    if (!fd) return fail(error_at(FileError::Stage::Read, path, fd.error()));
    std::string out;
    char chunk[16384];
    for (;;) {
        const platform::OsResult<std::size_t> n = platform::read_some(fd->get(), chunk, sizeof chunk);
        if (!n) return fail(error_at(FileError::Stage::Read, path, n.error()));
        if (*n == 0) break;
        // Tested before appending, so out never grows past the limit, and a file of exactly
        // max_bytes is accepted. With a limit of 20000, reads of 16384 and then 3617 bytes make
        // 20001 and fail.
        if (out.size() + *n > max_bytes) return fail(error_at(FileError::Stage::TooLarge, path, EFBIG));
        out.append(chunk, *n);
    }
    return out;
}

}  // namespace orvane
