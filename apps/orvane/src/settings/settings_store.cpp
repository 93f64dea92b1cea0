/*
 * Turns the settings file into a Settings record and back, with read_settings_file deciding for
 * both directions whether the file is missing, unreadable or read. A load answers the first two
 * states with defaults and passes a record that was read through apply_load_rules, which needs the
 * set of keys the file held. A save builds its text, makes the folder, looks at the file in place
 * and then calls the replacer, in that order. On both paths an unreadable file goes through
 * keep_aside; a failed move is tolerated by the load but stops the save.
 */
#include "settings/settings_store.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/platform/config_dir.hpp"
#include "orvane/providers/qwen_workspace.hpp"
#include "orvane/platform/path_text.hpp"
#include "settings/settings_toml.hpp"

namespace orvane {
namespace {

// The result of one read. settings and keys are filled in the Read state and reason in the
// Unreadable state; Missing leaves all three as constructed.
struct ReadOutcome {
    enum class State { Missing, Unreadable, Read } state = State::Missing;
    std::string reason;  // why the file is unreadable
    Settings settings;
    std::set<std::string, std::less<>> keys;  // top-level keys present in the file
};

ReadOutcome read_settings_file(const std::filesystem::path& file) {
    ReadOutcome outcome;
    Result<std::string, FileError> bytes = read_file_capped(file, kMaxSettingsBytes);
    if (!bytes) {
        // A file that is not there counts as Missing, while every other read error counts as
        // Unreadable, so a file that exists but cannot be opened is not taken for an absent one.
        if (bytes.error().not_found()) return outcome;
        outcome.state = ReadOutcome::State::Unreadable;
        outcome.reason = bytes.error().display();
        return outcome;
    }
    // Set before the checks so that each early return below carries it; a file must pass the
    // UTF-8, syntax and conversion steps to reach the change to Read.
    outcome.state = ReadOutcome::State::Unreadable;
    if (!toml_out::valid_utf8(*bytes)) {
        outcome.reason = "not valid UTF-8";
        return outcome;
    }
    Result<toml::table, toml_in::ReadError> document = parse_toml(*bytes);
    if (!document) {
        outcome.reason = document.error().display();
        return outcome;
    }
    Result<Settings, toml_in::ReadError> settings = settings_from_toml(*document);
    if (!settings) {
        outcome.reason = settings.error().display();
        return outcome;
    }
    outcome.state = ReadOutcome::State::Read;
    outcome.settings = std::move(*settings);
    // The record alone cannot show which keys were absent, because the conversion fills those with
    // defaults, so apply_load_rules gets the names found in the document.
    for (const auto& [key, value] : *document) outcome.keys.emplace(key.str());
    return outcome;
}

// Moves an unreadable file out of the way of the next save and says so in one line. Returns
// where the file went.
Result<std::filesystem::path, IoError> keep_aside(const std::filesystem::path& file, std::string_view reason) {
    Result<std::filesystem::path, IoError> aside = move_aside_unreadable(file, std::chrono::system_clock::now());
    if (!aside) {
        log_line(LogStream::Err, "ORVANE_SETTINGS",
                 fmt::format("unreadable_file={} keep_aside_failed=\"{}\" reason=\"{}\"", platform::path_text(file),
                             aside.error().display(), reason));
        return fail(aside.error());
    }
    log_line(LogStream::Err, "ORVANE_SETTINGS",
             fmt::format("unreadable_file={} kept_as={} reason=\"{}\"", platform::path_text(file), platform::path_text(*aside),
                         reason));
    return std::move(*aside);
}

// Runs on records that were read, not on plain defaults. A save writes all four flags tested here,
// so the rules for absent keys matter until the file has been saved once.
void apply_load_rules(Settings& s, const std::set<std::string, std::less<>>& keys) {
    s.speak_monitor_volume = std::min<std::uint8_t>(s.speak_monitor_volume, 100);
    // An attempt that was under way when the program last ended is no longer followed.
    for (CreationReceipt& receipt : s.voice_creations) {
        if (receipt.outcome.is_pending()) receipt.outcome = CreationOutcome{CreationOutcome::Unknown{}};
    }
    // Files of earlier versions lack some flags; their absence says what the user had done.
    const auto has = [&](std::string_view key) { return keys.contains(key); };
    // With listen_source in the file but not this flag, the source counts as the user's choice;
    // with neither key it does not.
    if (!has("listen_source_user_selected")) s.listen_source_user_selected = has("listen_source");
    if (!has("onboarding_complete")) s.onboarding_complete = true;
    // Must follow the line above, whose result it copies: with both keys absent both flags become
    // true, while a file holding just onboarding_complete = false leaves both false.
    if (!has("configuration_coach_complete")) s.configuration_coach_complete = s.onboarding_complete;
    // Without the flag, a stored qwen_voice key or a selected clone turns it off; otherwise the
    // value supplied by the conversion stays.
    if (!has("qwen_realtime_clone") && (has("qwen_voice") || !s.selected_qwen_clone.empty())) {
        s.qwen_realtime_clone = false;
    }
    if (std::optional<std::string> id = parse_qwen_workspace_id(s.qwen_workspace_id)) {
        s.qwen_workspace_id = std::move(*id);
    }
}

}  // namespace

std::filesystem::path settings_file_path() { return platform::app_config_dir() / kSettingsFileName; }

Settings load_settings() { return load_settings_from(settings_file_path()); }

Settings load_settings_from(const std::filesystem::path& file) {
    return load_settings_noting_damage_from(file).settings;
}

SettingsLoad load_settings_noting_damage() { return load_settings_noting_damage_from(settings_file_path()); }

SettingsLoad load_settings_noting_damage_from(const std::filesystem::path& file) {
    ReadOutcome outcome = read_settings_file(file);
    SettingsLoad load;
    switch (outcome.state) {
        case ReadOutcome::State::Missing: load.settings = Settings::defaults(); return load;
        case ReadOutcome::State::Unreadable:
            load.settings = Settings::defaults();
            load.unreadable = true;
            // A failure to move it is reported; the next save tries again and refuses to
            // overwrite it.
            if (auto aside = keep_aside(file, outcome.reason)) load.kept_aside = std::move(*aside);
            return load;
        case ReadOutcome::State::Read: break;
    }
    apply_load_rules(outcome.settings, outcome.keys);
    load.settings = std::move(outcome.settings);
    return load;
}

std::optional<std::string> settings_damage_notice(const SettingsLoad& load) {
    if (!load.unreadable) return std::nullopt;
    if (!load.kept_aside) return std::string("设置文件无法读取，已改用默认设置");
    // The path from the home folder, so the end the user needs to find the file fits the window.
    return fmt::format("设置文件无法读取，已改用默认设置；原文件已保存为 {}", platform::shown_path(*load.kept_aside));
}

Status<IoError> save_settings(const Settings& settings) { return save_settings_to(settings_file_path(), settings); }

Status<IoError> save_settings_to(const std::filesystem::path& file, const Settings& settings,
                                 const FileReplacer& replace) {
    Result<std::string, toml_out::WriteError> text = settings_to_toml(settings);
    if (!text) return fail(IoError{IoError::Kind::Other, text.error().display()});

    if (!file.has_parent_path()) panic("settings parent");
    ORVANE_TRY(make_folders(file.parent_path()));

    // Used for its state, not its settings: Missing and Read both go on to the replacement.
    const ReadOutcome current = read_settings_file(file);
    if (current.state == ReadOutcome::State::Unreadable) {
        if (auto aside = keep_aside(file, current.reason); !aside) return fail(aside.error());
    }

    const Status<FileError> replaced = replace(file, *text, ReplaceOptions{});
    if (!replaced) return fail(IoError::from_file(replaced.error()));
    return {};
}

}  // namespace orvane
