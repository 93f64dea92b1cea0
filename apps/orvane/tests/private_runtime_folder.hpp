// A runtime folder (XDG_RUNTIME_DIR) of this test program's own for the programs it starts. The
// program's instance lock lives in the runtime folder, so test programs that run side by side
// never meet each other's instance; the runs of one test program share it, as one user's starts
// share theirs.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace orvane::program_test {

// Made (mode 0700) and named in XDG_RUNTIME_DIR on the first call; removed when the test program
// ends. Call before starting the program.
inline const std::filesystem::path& use_private_runtime_folder() {
    struct Folder {
        Folder() {
            std::string pattern = "/tmp/orvane-runtime.XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    if (!folder.path.empty()) ::setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
    return folder.path;
}

}  // namespace orvane::program_test
