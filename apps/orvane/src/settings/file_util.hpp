// File helpers shared by the settings and credentials stores.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "orvane/core/atomic_file.hpp"
#include "orvane/core/result.hpp"
#include "settings/io_error.hpp"

namespace orvane {

// The step that puts new bytes in place of a file: write a temporary file beside it, flush it,
// rename it over the target. The stores take it as a parameter so that tests can make it fail
// between the write and the rename, as a killed process would.
using FileReplacer = std::function<Status<FileError>(const std::filesystem::path&, std::string_view, ReplaceOptions)>;

// replace_file_atomically.
FileReplacer default_file_replacer();

// Creates `folder` with every missing parent; folders it creates get mode 0700, since they hold
// keys, tokens and transcripts. An existing folder is fine.
Status<IoError> make_folders(const std::filesystem::path& folder);

// "20250314T101500Z": UTC, for file names.
std::string utc_file_stamp(std::chrono::system_clock::time_point when);

// Renames `file` to "<file name>.unreadable-<UTC stamp>" in the same folder (".1", ".2", ...
// appended while that name is taken); never replaces an existing file. Returns the new path.
Result<std::filesystem::path, IoError> move_aside_unreadable(const std::filesystem::path& file,
                                                             std::chrono::system_clock::time_point when);

}  // namespace orvane
