#include "bindings/fault_texts.hpp"

#include <array>

#include "bindings/history/archive_notices.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/private_files.hpp"
#include "orvane/ui/runtime_text.hpp"

namespace orvane {
namespace {

// Words of the device layer's texts for a device the server does not list (now): "speak input
// unavailable: …", "configured Output endpoint … is unavailable", "selected physical output
// unavailable: …", "no physical output available", "selected microphone interrupted; …",
// "meeting bus endpoint lost; …", a capture device that vanished.
constexpr std::array<std::string_view, 5> kDeviceGoneWords = {"unavailable", "no physical output", "interrupted",
                                                              "lost", "vanished"};

// One of the program's own texts, which the window already shows in the interface language.
bool is_program_text(std::string_view text) {
    return !text.empty() && ui::localize_runtime_text_default(text, true) != text;
}

}  // namespace

std::string file_fault_text(const IoError& error) {
    if (error.error_number != 0) return write_cause_text(platform::write_cause_of(error.error_number));
    if (error.kind == IoError::Kind::PermissionDenied) return write_cause_text(platform::WriteCause::Denied);
    return write_cause_text(platform::WriteCause::Other);
}

std::string settings_save_fault_text(const IoError& error) {
    log_linef(LogStream::Err, "ORVANE_SETTINGS", "save failed: {}", error.display());
    return file_fault_text(error);
}

namespace {
constexpr std::string_view kNoticeJoiner = " · ";
}  // namespace

std::string settings_not_saved_notice(std::string_view current_notice, const IoError& error) {
    std::string notice = kSettingsNotSavedPrefix + settings_save_fault_text(error);
    if (current_notice.starts_with(kLoginNotSavedNotice)) {
        return std::string(kLoginNotSavedNotice) + std::string(kNoticeJoiner) + notice;
    }
    return notice;
}

std::string login_not_saved_notice(std::string_view current_notice) {
    if (current_notice.starts_with(kSettingsNotSavedPrefix)) {
        return std::string(kLoginNotSavedNotice) + std::string(kNoticeJoiner) + std::string(current_notice);
    }
    // Told already, with or without a failed settings save beside it.
    if (current_notice.starts_with(kLoginNotSavedNotice)) return std::string(current_notice);
    return kLoginNotSavedNotice;
}

std::string device_fault_text(std::string_view reported, bool sound_server_away) {
    if (is_program_text(reported)) return std::string(reported);
    if (sound_server_away) return kSoundServerAwayFault;
    for (const std::string_view word : kDeviceGoneWords) {
        if (reported.find(word) != std::string_view::npos) return "设备未连接";
    }
    return "设备无法使用";
}

std::string session_fault_text(std::string_view reported) {
    // The reads of the service sessions; a close of the connection already says the same.
    for (const std::string_view read_failed : {"socket read failed", "doubao read failed"}) {
        if (reported == read_failed) return std::string(ui::kConnectionDroppedNotice);
    }
    return std::string(reported);
}

ui::SessionFailureCause session_fault_cause(const EngineError& reported) {
    if (reported.get_if<EngineError::ConnectionLost>() != nullptr) return ui::SessionFailureCause::ConnectionDropped;
    if (reported.get_if<EngineError::BalanceSpent>() != nullptr) return ui::SessionFailureCause::BalanceSpent;
    return ui::SessionFailureCause::Unreachable;
}

std::string device_list_fault_text(std::string_view reported, bool sound_server_away) {
    if (is_program_text(reported)) return std::string(reported);
    if (sound_server_away) return kSoundServerAwayFault;
    return "无法读取音频设备";
}

}  // namespace orvane
