/*
 * Picks the first base directory the environment yields, in a fixed order, and appends the
 * application's folder; the path is only composed here, and nothing is created on disk.
 */
#include "orvane/platform/private_files.hpp"

#include "orvane/platform/config_dir.hpp"

namespace orvane::platform {

std::optional<std::filesystem::path> app_state_dir(const Environment& environment) {
    if (auto local = absolute_env_path(environment, "LOCALAPPDATA")) return *local / "Orvane";
    if (auto xdg = absolute_env_path(environment, "XDG_STATE_HOME")) return *xdg / "Orvane";
    if (auto home = home_dir(environment)) return *home / ".local" / "state" / "Orvane";
    return std::nullopt;
}

std::optional<std::filesystem::path> app_state_dir() { return app_state_dir(ProcessEnvironment{}); }

}  // namespace orvane::platform
