#include "orvane/platform/config_dir.hpp"

#include <string>

#include "orvane/core/panic.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane::platform {

std::optional<std::filesystem::path> absolute_env_path(const Environment& environment, std::string_view name) {
    const std::optional<std::string> value = environment.get(name);
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path = path_from_text(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> home_dir(const Environment& environment) {
    if (auto home = absolute_env_path(environment, "HOME")) return home;
    const std::optional<std::string> database_home = environment.home_from_user_database();
    if (database_home && !database_home->empty() && path_from_text(*database_home).is_absolute()) {
        return path_from_text(*database_home);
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
