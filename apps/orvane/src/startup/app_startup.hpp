// The program's start-up state and steps on the UI thread, in the order main() calls them.
// Each step creates what later steps and the handlers need; the timers and handlers it starts
// live as long as this object.
//
// Thread contract: UI thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "account/account_client.hpp"
#include "account/pending_link.hpp"
#include "bindings/account/account_handlers.hpp"
#include "bindings/history/history.hpp"
#include "bindings/meeting/meeting_bindings.hpp"
#include "bindings/meeting/meeting_languages.hpp"
#include "bindings/venue/venue_page.hpp"
#include "bindings/settings/settings_shortcuts.hpp"
#include "bindings/shared_settings.hpp"
#include "bindings/voices/voice_pickers.hpp"
#include "devices/microphone_follower.hpp"
#include "devices/output_follower.hpp"
#include "devices/virtual_mic_follower.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/audio/speak_monitor.hpp"
#include "orvane/engine/command_channel.hpp"
#include "orvane/engine/device_filter.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/watch.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/startup_ui.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "settings/settings.hpp"
#include "startup/callback_table.hpp"
#include "startup/catalog_port.hpp"
#include "startup/device_watch.hpp"
#include "startup/listen_audio.hpp"
#include "startup/setup_handlers.hpp"

namespace orvane {

namespace platform {
class Launcher;
}

inline constexpr std::size_t kPlaybackQueueCapacity = 5'760'000;
inline constexpr std::size_t kSessionCommandCapacity = 32;

// The virtual-microphone and microphone followers as the timers and handlers reach them.
DeviceThreads device_threads_of(std::shared_ptr<devices::VirtualMicFollower> virtual_mic,
                                std::shared_ptr<devices::MicrophoneFollower> microphone);

class AppStartup {
public:
    AppStartup(std::shared_ptr<ui::UiLoop> loop, std::shared_ptr<platform::Launcher> launcher, Settings settings);
    ~AppStartup();
    AppStartup(const AppStartup&) = delete;
    AppStartup& operator=(const AppStartup&) = delete;

    const Settings& settings() const { return settings_; }
    const std::shared_ptr<ui::UiLoop>& loop() const { return loop_; }
    const ui::StartupTexts& texts() const { return texts_; }

    // The sealed personal keys ("ORVANE_CREDENTIALS file unreadable: …" when they
    // cannot be read).
    void load_credentials();
    // The notice for a settings file that could not be used (settings_damage_notice); shown
    // once, with the other start-up notices.
    void note_settings_damage(std::optional<std::string> notice) { settings_notice_ = std::move(notice); }
    // The input and output devices ("ORVANE_DEVICES speak_inputs=N listen_outputs=N").
    void list_devices();
    // The two playback queues, the command channel and the speak monitor.
    void create_command_channel();
    const std::shared_ptr<PlaybackQueue>& speak_queue() const { return speak_queue_; }
    // The output follower on the listen queue with the speak monitor.
    void start_output_follower();
    // The listen capture slot that the source control's capture paths feed; the engine thread
    // renews it at every "I hear" start.
    const std::shared_ptr<CaptureSender>& listen_capture() const { return listen_capture_; }
    // The label of the output the follower opened (empty without a follower).
    const std::string& output_label() const { return output_label_; }
    // Once the window exists: the runtime texts and the session clock timer.
    void attach_window(std::shared_ptr<ui::MainWindow> window);
    // The window's first values: settings, devices and the virtual microphone's state.
    void push_first_values(bool virtual_mic_ready);
    // The callbacks of `stage` (start-up table) that this build has handlers for.
    void register_callbacks(CallbackStage stage);
    // The archive and the history page.
    void open_archive();
    // The service, voice and output values of the window.
    void push_service_values(const std::string& output_label);
    // The listen sources: the audio host's process list (or the fixed entries).
    void list_listen_sources(const std::filesystem::path& audio_host);
    // The microphones: the list and the position of the stored `mic_source` in it.
    void list_microphones();
    // The microphone follower's first selection: "uid:<id>" of the stored microphone
    // when it is present, none otherwise.
    std::optional<std::string> microphone_selection() const;
    // The device choices, the source-control worker, the shared cells and the input stopper,
    // then the device values of the window.
    void build_device_choices(std::shared_ptr<devices::VirtualMicFollower> virtual_mic, bool virtual_mic_ready,
                              std::shared_ptr<devices::MicrophoneFollower> microphone);
    // Right after the device-choice callbacks: the route watch and the queued-audio timers.
    void start_route_timers();
    // The readiness values (microphone, source, output, routes) of the window.
    void push_readiness_values(const std::optional<std::string>& route_problem,
                               const std::optional<IoError>& routes_save_failure = std::nullopt);
    // The settings cell, speak-monitor and meeting-language binders.
    void bind_settings();
    // The account client from the environment; none when its address is refused.
    void create_account_client();
    // The virtual-device and Hi-Fi Cable status of the window from a fresh detection of the
    // cable drivers, so the Audio page and the set-up guide start from what is installed; a
    // detection that fails leaves the status as it was.
    void show_driver_status();
    // The keys cell, its log line and values, and the account header.
    void bind_keys();
    // Opens the Hi-Fi Cable guide when the program was started with --hifi-setup.
    void open_hifi_guide_if_asked(int argc, char** argv);
    // Without an account client the account page says why.
    void show_account_client_state();
    // The account timers and the credentials notice.
    void start_account_timers();
    // The voice pickers.
    void bind_voices();
    // Right after the device-refresh callback: the device install poll and the catalog timers.
    void start_device_timers();
    // The SMS, guide and header timers.
    void start_late_timers();
    // The microphone follower's capture slot; the engine reads it once it runs.
    const std::shared_ptr<CaptureSender>& microphone_capture() const { return microphone_capture_; }
    // After the voice binders: the venue page (catalog worker, controller, callbacks, refresh
    // tick); when it cannot be installed its reason stays in venue_setup_hint and the venue
    // page's notice line, and the program goes on without.
    void install_venue();
    // The engine thread with its shutdown signal and its completion channel.
    void start_engine();
    // The idle status, the two ready lines, then the sign-in methods request.
    void finish();
    // The window's close from the desktop while a session runs: the session ends as its Stop
    // would end it (the venue's as at the exit), so its record is closed with the close's time
    // and written while the window can still say what became of it. UI thread.
    void finish_running_session_at_close(ui::MainWindow& window);
    // The first step of shutting down: the audio inputs stop feeding the engine.
    void stop_audio_inputs();
    // Shutting down, in this order: the audio inputs, the engine's shutdown with its bounded wait, the venue
    // session and its record ("ORVANE_ARCHIVE venue finish on exit failed: …"), then the active
    // archive record.
    void shut_down();

private:
    void provide_handlers();
    std::shared_ptr<SetupHandlers> setup_handlers();
    std::shared_ptr<SettingsShortcuts> settings_shortcuts();
    std::shared_ptr<VoicePickerBinding> voice_pickers();
    // Registers the cable test and the automatic set-up flag (once).
    void cable_setup();
    // The account handlers' shared state, created at the first call; every call brings its
    // context up to the start-up objects that exist by then.
    std::shared_ptr<AccountHandlers> account_handlers();
    // Copies of the signed-in profile; empty without an account client.
    std::function<std::optional<Profile>()> account_snapshots() const;
    // The meeting handlers' shared record, brought up to the start-up objects that exist by
    // now; the handlers read it when they run. Registers them all at the first call.
    void install_meeting_handlers_once(ui::MainWindow& window);
    void update_meeting_bindings();

    std::shared_ptr<ui::UiLoop> loop_;
    std::shared_ptr<platform::Launcher> launcher_;
    Settings settings_;
    ui::StartupTexts texts_ = ui::StartupTexts::standard();
    // The start-up's notice about the key store, when it could not be read.
    std::optional<std::string> credentials_notice_;
    std::optional<std::string> settings_notice_;
    // The sealed keys' store; a key save is refused for the run while its file is unreadable.
    SharedCredentials credentials_;
    ProviderKeys stored_keys_;
    std::vector<DeviceEntry> inputs_;
    std::vector<DeviceEntry> outputs_;
    std::shared_ptr<PlaybackQueue> speak_queue_;
    std::shared_ptr<PlaybackQueue> listen_queue_;
    std::optional<SessionCommandEnds> command_channel_;
    std::shared_ptr<SpeakMonitor> speak_monitor_;
    std::shared_ptr<ui::MainWindow> window_;
    SessionClock session_clock_ = std::make_shared<std::optional<UiInstant>>();
    std::shared_ptr<SharedArchive> archive_;
    StartupCallbacks callbacks_;
    SharedDeviceChoices choices_;
    std::shared_ptr<RestartMarkers> pending_ = std::make_shared<RestartMarkers>();
    SharedProviderIndex provider_;
    SharedMeetingPair languages_;
    DeviceThreads threads_;
    std::function<void()> stop_audio_inputs_;
    SharedSettings settings_cell_;
    std::shared_ptr<Guarded<bool>> personal_key_mode_;
    SharedProviderKeys keys_;
    SharedPendingLink pending_link_ = std::make_shared<PendingLink>();
    std::optional<AccountClient> account_;
    std::shared_ptr<SetupHandlers> setup_;
    std::shared_ptr<SettingsShortcuts> shortcuts_;
    std::shared_ptr<VoicePickerBinding> voices_;
    std::shared_ptr<void> cable_setup_;
    std::shared_ptr<AccountHandlers> account_handlers_;
    std::shared_ptr<MeetingLanguageBinding> meeting_languages_;
    std::shared_ptr<MeetingBindings> meeting_ = std::make_shared<MeetingBindings>();
    bool meeting_installed_ = false;
    std::shared_ptr<workers::AudioCatalogWorker> catalog_worker_;
    AudioCatalogPort catalog_;
    std::shared_ptr<RouteWatchState> route_watch_;
    std::shared_ptr<AccountTimerState> account_timers_;
    std::shared_ptr<AccountHeaderState> header_;
    std::shared_ptr<DeviceRefreshState> device_refresh_;
    std::vector<std::shared_ptr<void>> bindings_;
    std::vector<std::unique_ptr<ui::UiTimer>> timers_;
    std::shared_ptr<devices::OutputFollower> output_;
    bool translation_output_ready_ = false;
    std::string output_label_;
    std::filesystem::path audio_host_;
    std::optional<startup::ListenSources> listen_sources_;
    std::optional<startup::MicrophoneChoices> microphones_;
    // The listen capture slot, fed by the capture paths the source control starts.
    std::shared_ptr<CaptureSender> listen_capture_ = CaptureSender::create(128);
    std::shared_ptr<CaptureSender> microphone_capture_ = CaptureSender::create(128);
    std::optional<VenueInstallation> venue_;
    std::optional<WatchSender<bool>> engine_shutdown_;
    std::optional<ChannelReceiver<std::monostate>> engine_done_;
};

}  // namespace orvane
