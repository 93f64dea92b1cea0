// The process environment on Linux: the C library's variables and the user database.
#include "orvane/platform/environment.hpp"
#include "orvane/platform/child_environment.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

extern char** environ;

namespace orvane::platform {

std::vector<std::string> process_environment_entries() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string set_message_languages(const std::string& languages) {
    const char* before = std::getenv("LANGUAGE");
    std::string previous = before != nullptr ? before : "";
    // The C library keeps every value it was given, so a reader on another thread that found the
    // old value still reads it whole.
    if (previous != languages) ::setenv("LANGUAGE", languages.c_str(), 1);
    return previous;
}

void keep_message_languages_in_place() {
    if (std::getenv("LANGUAGE") == nullptr) ::setenv("LANGUAGE", "", 0);
}

std::optional<std::string> ProcessEnvironment::home_from_user_database() const {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

}  // namespace orvane::platform
