// Files that hold what only their owner may read (transcripts, keys, tokens), and the folder for
// copies that could not be written where they belong.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "orvane/core/result.hpp"
#include "orvane/platform/environment.hpp"

namespace orvane::platform {

// Why a write failed, in the terms a user is told: never the system's own text.
enum class WriteCause : std::uint8_t {
    Other,
    NoSpace,   // the disk or the user's quota is full
    ReadOnly,  // the file system is mounted read-only
    Denied,    // the folder or file refuses this user
};

// The cause of a system error number (errno). Any thread.
WriteCause write_cause_of(int error_number);

// Limits `path` to its owner: a folder to mode 0700, a regular file to 0600. A symbolic link is
// never followed (and left as it is); other kinds are left alone. Returns the system's text when
// the mode cannot be read or changed. Any thread.
Status<std::string> restrict_to_owner(const std::filesystem::path& path);

// Removes a regular file; a file that does not exist counts as removed. Any thread.
Status<std::string> remove_file_if_present(const std::filesystem::path& path);

// The per-user folder for state the program keeps across runs outside the configuration folder,
// "Orvane" under the first usable of LOCALAPPDATA, XDG_STATE_HOME, HOME (else the user
// database's home folder) joined with ".local/state". A variable that is empty or relative
// counts as unset. None when no rule applies. Only names the folder. Any thread.
std::optional<std::filesystem::path> app_state_dir(const Environment& environment);
std::optional<std::filesystem::path> app_state_dir();

}  // namespace orvane::platform
