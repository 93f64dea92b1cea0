// What the meeting handlers share, as start-up makes it: the shared records, the UI-thread
// state and the operations of other parts, each a function object so that tests hand in
// recording fakes. One value, copied into every handler.
//
// Thread contract: every handler runs on the UI thread and does nothing once the window is
// gone (or when called on another thread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "admission/admission.hpp"
#include "bindings/shared_settings.hpp"
#include "bindings/venue/venue_output_callbacks.hpp"
#include "orvane/engine/archive.hpp"
#include "orvane/engine/command_channel.hpp"
#include "orvane/engine/transcript_export.hpp"
#include "orvane/platform/config_dir.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "settings/credentials.hpp"
#include "startup/device_watch.hpp"

namespace orvane::platform {
class Launcher;
}

namespace orvane {

using SharedCredentials = std::shared_ptr<Guarded<CredentialsStore>>;

// The account of the signed-in user, or none when signed out (or without an account client).
using AccountSnapshot = std::function<std::optional<Profile>()>;
// Recomputes the account line, balance, prices and start button text.
using UpdateAccountHeader = std::function<void(ui::MainWindow& window, const std::optional<Profile>& account,
                                               bool personal_key_mode, ProviderKind service, const ProviderKeys& keys)>;
// Hands a microphone selection ("uid:<id>", or none) to the microphone follower; the error
// text when it refused.
using RequestMicrophone = std::function<std::optional<std::string>(std::optional<std::string> selection)>;
// Hands a listen source to the source-control worker; its request number or the error text.
using RequestListenSource = std::function<Result<std::uint64_t, std::string>(const AudioSource& source)>;
// Hands an output value ("default" or "uid:<id>") to the output follower; the error text.
using SetListenOutput = std::function<std::optional<std::string>(const std::string& value)>;
// Detects the Hi-Fi Cable, stores its endpoints in the record and saves it (settings lock
// held by the caller); the failure text.
using CheckHifiCable = std::function<Status<std::string>(Settings& settings)>;
using ShowAudioDevices = std::function<void(ui::MainWindow& window, const AudioDeviceChoices& devices)>;
using ShowSpeakerRouteLabel =
    std::function<void(ui::MainWindow& window, const decltype(Settings::windows_audio)& routes, bool english)>;
// Caller holds the archive lock.
using ShowHistory = std::function<void(ui::MainWindow& window, const Archive& archive)>;
using ShowHistorySession = std::function<void(ui::MainWindow& window, const Archive& archive, std::string_view id)>;
// The service's web page of `path` in the interface language, optionally for one service; the
// error text when the address cannot be made.
using ServicePageUrl =
    std::function<Result<std::string, std::string>(std::string_view path, bool english, std::optional<std::string_view> service)>;
using ExportTranscript = std::function<Result<std::filesystem::path, ArchiveError>(
    const Archive& archive, std::string_view id, const std::filesystem::path& folder)>;

struct MeetingBindings {
    // Shared records.
    ui::WeakWindow window;
    std::shared_ptr<ui::UiLoop> loop;
    SharedSettings settings;
    SaveSettings save = default_settings_saver();
    SharedProviderIndex provider;  // the service's index (0 Doubao, 1 Gemini, 2 OpenAI, 3 Qwen)
    SharedProviderKeys keys;
    SharedPersonalApi personal_api;
    SharedCredentials credentials;  // null: none (every key save then keeps the key for this run)
    SharedMeetingPair languages;
    std::shared_ptr<SharedArchive> archive;  // null: no history this run
    std::optional<SessionCommands> commands;
    AudioCatalogPort catalog;  // empty: no catalog worker
    std::shared_ptr<platform::Launcher> launcher;

    // UI-thread state, shared with the start-up timers.
    SharedDeviceChoices devices = std::make_shared<UiCell<AudioDeviceChoices>>();
    std::shared_ptr<RestartMarkers> pending = std::make_shared<RestartMarkers>();
    SessionClock session = std::make_shared<std::optional<UiInstant>>();
    // The timer that clears a passing history notice; a newer notice replaces it.
    std::shared_ptr<std::unique_ptr<ui::UiTimer>> history_notice_timer =
        std::make_shared<std::unique_ptr<ui::UiTimer>>();

    // Operations of other parts. An empty account snapshot counts as "no account client";
    // an empty microphone, listen-source or output operation as a missing worker.
    AccountSnapshot account_snapshot;
    UpdateAccountHeader update_account_header;
    std::function<bool(bool forced)> sync_meeting_languages;
    std::function<void(int role, int index)> save_meeting_languages;
    RequestMicrophone request_microphone;
    RequestListenSource request_listen_source;
    SetListenOutput set_listen_output;
    std::function<void()> update_microphone_level;
    ShowAudioDevices show_audio_devices;
    ShowSpeakerRouteLabel show_speaker_route_label;
    // Shows the venue page again as it now stands (its texts in the interface language); empty
    // while there is no venue page.
    std::function<void()> show_venue_page;
    CheckHifiCable check_hifi_cable_ready;
    ShowHistory show_history;
    ShowHistorySession show_history_session;
    // The four per-service key flags (doubao, gemini, openai, qwen) as the window's list.
    std::function<std::shared_ptr<ui::ListModel>(const ProviderKeys& keys)> configured_key_flags;
    ServicePageUrl service_page_url;  // empty: no account client
    std::function<std::filesystem::path()> downloads_folder = [] { return platform::downloads_folder(); };
    ExportTranscript export_transcript = export_session_transcript;
    VenueEditHandler venue_edit;
};

// The handlers keep this one record and read it when they run, so start-up may complete it
// after registering them.
using SharedMeetingBindings = std::shared_ptr<const MeetingBindings>;

// Sends Stop for Speak, then Listen, each under the direction's next number, after clearing
// both pending starts; a refused send is ignored.
void stop_both_directions(const MeetingBindings& bindings);

// The meeting service the run uses now (Doubao for an index outside the services).
ProviderKind current_meeting_service(const MeetingBindings& bindings);

// The speaker volume as stored and applied: 0..100.
std::uint32_t clamp_percent(int value);

// Registers every handler of the meeting page, the listen source, the settings page, the Qwen
// voice picker, the language switch and the workspace field. Panics without the session
// commands, settings, service, keys or languages. Call on the UI thread.
void install_meeting_handlers(ui::MainWindow& window, const SharedMeetingBindings& bindings);
// The same with a copy of `bindings`.
void install_meeting_handlers(ui::MainWindow& window, const MeetingBindings& bindings);

}  // namespace orvane
