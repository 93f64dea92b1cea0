/*
 * Works out where the program keeps its settings and downloads, and how a path is written for
 * display, from environment variables and the user database. The folder functions try their
 * sources in a fixed order and take the first usable one, where a variable that is empty or holds
 * a relative path counts as unset. Overloads without an environment argument use the process's
 * own.
 */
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
    // The user database is asked only when HOME is unusable, and its answer must pass the same
    // absolute-path test.
    const std::optional<std::string> database_home = environment.home_from_user_database();
    if (database_home && !database_home->empty() && path_from_text(*database_home).is_absolute()) {
        return path_from_text(*database_home);
    }
    return std::nullopt;
}

namespace {

std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

// Shortens paths below the home folder: with home /home/me, /home/me/docs/a.txt becomes
// "~/docs/a.txt". The work is purely lexical, so the path need not exist and symbolic links are
// not resolved.
std::string shown_path(const std::filesystem::path& path, const Environment& environment) {
    const std::optional<std::filesystem::path> home = home_dir(environment);
    if (!home || !path.is_absolute()) return utf8_text(path);
    std::filesystem::path folder = home->lexically_normal();
    // A home of "/home/me/" has an empty last component after normalising; its parent path is
    // "/home/me". The root folder is left as it is.
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path()) folder = folder.parent_path();
    // Compares whole components, so /home/mel is not taken to lie in /home/me: it yields "../mel"
    // and is shown in full.
    const std::filesystem::path below = path.lexically_normal().lexically_relative(folder);
    // Outside the home folder the relative path climbs out of it ("../x"); the folder itself is
    // "." and is written whole.
    if (below.empty() || below == "." || *below.begin() == "..") return utf8_text(path);
    return "~/" + utf8_text(below);
}

std::string shown_path(const std::filesystem::path& path) { return shown_path(path, ProcessEnvironment{}); }

// The Windows variables come first, then XDG_CONFIG_HOME, then ~/.config. With none of them usable
// there is nowhere to keep settings, and the call panics instead of returning.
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
    // Reached without a profile or home folder, so it succeeds only through APPDATA or
    // XDG_CONFIG_HOME: /cfg in the latter gives /cfg/Orvane/Downloads. Otherwise app_config_dir
    // panics.
    return app_config_dir(environment) / "Downloads";
}

std::filesystem::path downloads_folder() { return downloads_folder(ProcessEnvironment{}); }

}  // namespace orvane::platform
