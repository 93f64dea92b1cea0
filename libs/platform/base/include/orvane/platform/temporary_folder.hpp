// Folders of the system's temporary area that a program creates for itself and removes again.
#pragma once

#include <filesystem>
#include <string_view>

#include "orvane/platform/os_result.hpp"

namespace orvane::platform {

// Creates a new folder of mode 0700 in the temporary folder ($TMPDIR, else /tmp, on Linux), its
// name `prefix` followed by characters that make it unique. The caller removes it. Any thread.
OsResult<std::filesystem::path> make_temporary_folder(std::string_view prefix);

}  // namespace orvane::platform
