// Loading and saving settings.toml in the configuration folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "orvane/core/result.hpp"
#include "settings/file_util.hpp"
#include "settings/io_error.hpp"
#include "settings/settings.hpp"

namespace orvane {

inline constexpr char kSettingsFileName[] = "settings.toml";
// The most bytes a load reads: far above any real settings file, so a larger one is treated as
// unreadable and kept aside.
inline constexpr std::size_t kMaxSettingsBytes = 16u * 1024u * 1024u;

// The configuration folder joined with "settings.toml".
std::filesystem::path settings_file_path();

// Never fails. A missing file gives the defaults quietly. A file that cannot be read or parsed,
// or holds any bad value, also gives the defaults, but is first moved aside beside itself as
// "settings.toml.unreadable-<UTC stamp>" and reported with one ORVANE_SETTINGS line, so the next
// save cannot destroy the user's voices and receipts. A file that was read gets the load
// corrections: the monitor volume limited to 100, Pending receipts turned Unknown, the
// key-presence rules for files of earlier versions, and a pasted Qwen workspace address turned
// into its bare id. Writes nothing else, creates no folder. Takes no lock.
Settings load_settings();
Settings load_settings_from(const std::filesystem::path& file);

// What start-up tells the user about the load: the file was there but could not be used.
struct SettingsLoad {
    Settings settings;
    bool unreadable = false;                             // the defaults replaced a bad file
    std::optional<std::filesystem::path> kept_aside;     // where the bad file now is
};
// load_settings, saying whether the file was bad and where it was kept.
SettingsLoad load_settings_noting_damage();
SettingsLoad load_settings_noting_damage_from(const std::filesystem::path& file);

// The notice for a bad settings file, in Chinese (the runtime localizer gives the English form):
// "设置文件无法读取，已改用默认设置；原文件已保存为 PATH", or without a kept copy
// "设置文件无法读取，已改用默认设置". PATH is written as platform::shown_path gives it ("~/…"
// below the home folder). None when the file was fine or missing.
std::optional<std::string> settings_damage_notice(const SettingsLoad& load);

// Writes the whole record: the text is built first (a value TOML cannot hold fails here, with
// kind Other, before any file is touched), the folder is created if missing, and the file is
// replaced through `replace` (temporary file, flush, rename), so the file on disk is always the
// old or the new complete document. A file already in place that no longer reads is moved aside
// and reported as load_settings does; when it cannot be moved, the save is refused rather than
// overwrite it.
// The caller holds the settings lock: saves must not overlap.
Status<IoError> save_settings(const Settings& settings);
Status<IoError> save_settings_to(const std::filesystem::path& file, const Settings& settings,
                                 const FileReplacer& replace = default_file_replacer());

}  // namespace orvane
