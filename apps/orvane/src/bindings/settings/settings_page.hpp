// The settings dialog's and the first-run wizard's handlers: appearance, end of onboarding,
// personal API keys and their guide page, history export and the device list refresh.
//
// Thread contract: UI thread only; nothing happens once the window is gone. The guide page is
// opened without waiting: a failure arrives later through the UI loop.
#pragma once

#include <chrono>
#include <string>

#include "bindings/meeting/meeting_bindings.hpp"
#include "settings/credentials_notices.hpp"

namespace orvane {

inline constexpr std::chrono::milliseconds kHistoryNoticeDuration{1800};
inline constexpr char kServicePageInvalid[] = "服务网页地址无效";
inline constexpr char kCatalogWorkerMissing[] = "音频列表工作线程不可用";
inline constexpr char kApiKeyGuidePath[] = "/guides/api-keys";

// api_key_save_state values.
inline constexpr int kApiKeySaved = 1;
inline constexpr int kApiKeyKeptForThisRun = 2;
inline constexpr int kApiKeyRefused = 3;

void on_set_dark_mode(const MeetingBindings& bindings, bool dark);
void on_finish_onboarding(const MeetingBindings& bindings);
// The key trimmed of white space; an empty key removes the service's key. Saved sealed and used
// by this run at once; a failed save keeps it for this run only. Refused while the store could
// not be read at start-up; the refusal, and a save that the sealing key failed, say which file
// is at fault and how to start over (credentials_notices.hpp).
void on_save_api_key(const MeetingBindings& bindings, int index, const std::string& key);
void on_open_api_key_guide(const MeetingBindings& bindings, int index);
// Writes the record's subtitles into the Downloads folder and shows where for 1.8 s.
void on_export_history_session(const MeetingBindings& bindings, const std::string& id);
void on_refresh_audio_devices(const MeetingBindings& bindings);

// Shows `text` in history_notice_text and empties it after 1.8 s unless a newer notice took its
// place.
void show_history_notice(const MeetingBindings& bindings, ui::MainWindow& window, ui::BilingualText text);

void install_settings_page_handlers(ui::MainWindow& window, const SharedMeetingBindings& bindings);

}  // namespace orvane
