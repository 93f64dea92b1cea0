// The error of the settings and credentials files: a kind callers can test and a display text
// they show or log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "orvane/core/atomic_file.hpp"
#include "orvane/platform/user_seal.hpp"

namespace orvane {

struct IoError {
    enum class Kind : std::uint8_t { NotFound, PermissionDenied, InvalidData, Other };

    Kind kind = Kind::Other;
    std::string message;
    // The system's error number where one applies (0: none), so the window can name the cause in
    // the user's terms while the message goes to the log.
    int error_number = 0;
    // The sealing key at fault when sealing or unsealing failed because of the key rather than
    // the file's bytes (platform::SealError::key_file); empty otherwise.
    std::filesystem::path seal_key{};
    // The sealing key that may be at fault as well as the file's bytes: the file is in the
    // sealed format and does not open under it (platform::SealError::key_in_doubt).
    std::filesystem::path seal_key_in_doubt{};

    std::string display() const { return message; }

    static IoError from_errno(int error_number, std::string context);
    static IoError from_file(const FileError& error);
    static IoError from_seal(const platform::SealError& error);
};

}  // namespace orvane
