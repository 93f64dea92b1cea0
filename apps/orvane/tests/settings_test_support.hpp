// Temporary folders, environment overrides and readable printing for the settings tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "orvane/test/build_paths.hpp"
#include "settings/settings.hpp"

namespace orvane {

// A failed comparison shows the whole record as its settings.toml text.
inline void PrintTo(const Settings& settings, std::ostream* os) {
    // The function sits in the namespace of Settings because gtest finds PrintTo by argument
    // lookup. A record that cannot be written still prints, as the error text.
    const auto text = settings_to_toml(settings);
    *os << "\n" << (text ? *text : "<unwritable: " + text.error().message + ">");
}

namespace test {

namespace fs = std::filesystem;

// Owns one new folder and deletes it with its contents. Copying is disabled, since two owners
// would remove the same path.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X in place, so it needs a modifiable string.
        std::string pattern = (fs::temp_directory_path() / "orvane-settings-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // Owner rights are added back first, so a folder that a test has locked can still be
        // emptied. The error_code overloads report failures without throwing from the destructor.
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Sets (or, with none, unsets) environment variables for the life of the object.
class ScopedEnv {
public:
    ScopedEnv& set(const std::string& name, std::optional<std::string> value) {
        const char* old = std::getenv(name.c_str());
        // An unset variable is saved as none, which differs from an empty value: on restore it is
        // unset again.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        apply(name, value);
        return *this;
    }
    ~ScopedEnv() {
        // Backwards, because a name may be set twice. With APPDATA going from A to B to C, the
        // undo restores B, then A; forwards would end on B.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A missing file reads as an empty string.
inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of the statement, so the bytes can be read back at
    // once.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline fs::path data_path(const std::string& relative) { return fs::path(orvane::build_paths::test_data_dir) / relative; }

// Every file in `folder` whose name starts with `prefix`.
inline std::vector<fs::path> files_starting_with(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    return found;
}

// The lines of `text` that start with `tag`.
inline std::vector<std::string> lines_with_tag(const std::string& text, const std::string& tag) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line counts even without a newline after it.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.starts_with(tag)) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace test
}  // namespace orvane
