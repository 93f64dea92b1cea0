// The per-user configuration folder that holds settings.toml, the sealed files and the
// session archive.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/platform/environment.hpp"

namespace orvane::platform {

// The configuration folder, "Orvane" under the first usable of:
//   1. APPDATA;
//   2. USERPROFILE joined with "AppData/Roaming";
//   3. XDG_CONFIG_HOME;
//   4. HOME (else the user database's home folder) joined with ".config".
// A variable that is empty or holds a relative path counts as unset: a relative folder would
// scatter settings, keys and tokens into whatever the working directory happens to be.
// Only names the folder, never creates it; reads the environment at every call.
// Panics with "APPDATA or USERPROFILE is required for Orvane settings" when no rule applies.
// Any thread.
std::filesystem::path app_config_dir(const Environment& environment);
std::filesystem::path app_config_dir();

// The user's "Downloads" folder: under USERPROFILE, else HOME (else the user database's home
// folder), else the configuration folder. Only names it. Any thread.
std::filesystem::path downloads_folder(const Environment& environment);
std::filesystem::path downloads_folder();

// An absolute, non-empty path from `name`, or none.
std::optional<std::filesystem::path> absolute_env_path(const Environment& environment, std::string_view name);

// HOME when absolute, else the user database's home folder when absolute, else none.
std::optional<std::filesystem::path> home_dir(const Environment& environment);

// `path` as a notice writes it for the user, in UTF-8: a path below the home folder (home_dir)
// from that folder, "~/" and the rest ("~/.config/Orvane/settings.toml"), so the part the user
// needs fits the window; any other path (the home folder itself, a path elsewhere, a relative
// one, or any path without a known home folder) whole. Lexical: nothing on disk is read. Any
// thread.
std::string shown_path(const std::filesystem::path& path, const Environment& environment);
std::string shown_path(const std::filesystem::path& path);

}  // namespace orvane::platform
