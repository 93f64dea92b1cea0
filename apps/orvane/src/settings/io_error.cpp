/*
 * Converts system error numbers, file errors and sealing errors into the one IoError, so callers
 * can branch on its kind without knowing which layer failed.
 */
#include "settings/io_error.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace orvane {
namespace {

IoError::Kind kind_of(int error_number) {
    switch (error_number) {
        case ENOENT: return IoError::Kind::NotFound;
        case EACCES:
        case EPERM: return IoError::Kind::PermissionDenied;
        default: return IoError::Kind::Other;
    }
}

}  // namespace

IoError IoError::from_errno(int error_number, std::string context) {
    return IoError{kind_of(error_number), fmt::format("{}: {}", context, std::strerror(error_number)), error_number};
}

IoError IoError::from_file(const FileError& error) {
    // The stage is looked at before the error number, so a file over the size limit is InvalidData
    // whatever number it carries.
    const Kind kind = error.stage == FileError::Stage::TooLarge ? Kind::InvalidData : kind_of(error.error_number);
    return IoError{kind, error.display(), error.error_number};
}

IoError IoError::from_seal(const platform::SealError& error) {
    Kind kind = Kind::Other;
    switch (error.kind) {
        case platform::SealError::Kind::NotFound: kind = Kind::NotFound; break;
        case platform::SealError::Kind::PermissionDenied: kind = Kind::PermissionDenied; break;
        case platform::SealError::Kind::InvalidData: kind = Kind::InvalidData; break;
        case platform::SealError::Kind::Other: kind = Kind::Other; break;
    }
    // error_number stays 0 on this path. The key paths must be carried over:
    // key_save_failed_notice gives no text when seal_key is empty.
    IoError converted{kind, error.message};
    converted.seal_key = error.key_file;
    converted.seal_key_in_doubt = error.key_in_doubt;
    return converted;
}

}  // namespace orvane
