// Whole-file writes that never leave a half-written file behind, and capped whole-file reads.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "orvane/core/result.hpp"

namespace orvane {

struct FileError {
    enum class Stage { Open, Write, Sync, Rename, SyncFolder, Read, TooLarge };
    Stage stage;
    std::filesystem::path path;
    // errno; 0 where none applies, and for Stage::Write a write that accepted no byte
    // ("failed to write whole buffer").
    int error_number = 0;

    bool not_found() const noexcept { return error_number == ENOENT; }
    std::string display() const;
};

struct ReplaceOptions {
    // Create the file with mode 0600 (sealed keys, login tokens).
    bool owner_only = false;
};

// Writes `bytes` to a temp file ("<target>.tmp.<pid>.<n>") in the target's folder, flushes it to disk, renames it over
// `target` and flushes the folder, so a crash leaves either the old or the new file.
// The folder must exist. Errors: Open, Write, Sync or Rename, the temp file removed again. A
// folder flush that fails after the rename is no error (the new file is in place); the first
// such failure of the process is logged ("ORVANE_FILE folder_flush_failed error=..."). Not
// real-time safe.
Status<FileError> replace_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                          ReplaceOptions options = {});

// Reads a whole file, refusing one larger than max_bytes (Stage::TooLarge).
Result<std::string, FileError> read_file_capped(const std::filesystem::path& path, size_t max_bytes);

}  // namespace orvane
