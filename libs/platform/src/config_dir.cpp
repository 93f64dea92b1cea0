#include "orvane/platform/config_dir.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "orvane/core/panic.hpp"

namespace orvane::platform {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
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

std::optional<std::filesystem::path> absolute_env_path(const Environment& environment, std::string_view name) {
    const std::optional<std::string> value = environment.get(name);
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> home_dir(const Environment& environment) {
    if (auto home = absolute_env_path(environment, "HOME")) return home;
    const std::optional<std::string> database_home = environment.home_from_user_database();
    if (database_home && !database_home->empty() && std::filesystem::path(*database_home).is_absolute()) {
        return std::filesystem::path(*database_home);
    }
    return std::nullopt;
}

std::filesystem::path app_config_dir(const Environment& environment) {
    if (auto appdata = absolute_env_path(environment, "APPDATA")) return *appdata / "Orvane";
    if (auto profile = absolute_env_path(environment, "USERPROFILE")) {
        return *profile / "AppData/Roaming" / "Orvane";
    }
    if (auto xdg = absolute_env_path(environment, "XDG_CONFIG_HOME")) return *xdg / "Orvane";
    if (auto home = home_dir(environment)) return *home / ".config" / "Orvane";
    panic("APPDATA or USERPROFILE is required for Orvane settings");
}

std::filesystem::path app_config_dir() { return app_config_dir(ProcessEnvironment{}); }

std::filesystem::path downloads_folder(const Environment& environment) {
    if (auto profile = absolute_env_path(environment, "USERPROFILE")) return *profile / "Downloads";
    if (auto home = home_dir(environment)) return *home / "Downloads";
    return app_config_dir(environment) / "Downloads";
}

std::filesystem::path downloads_folder() { return downloads_folder(ProcessEnvironment{}); }

}  // namespace orvane::platform
