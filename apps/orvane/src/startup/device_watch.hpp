// The UI thread's repeating timers that copy the device threads' and the account's state into
// the window, send the pending start of a direction once its devices are ready, and keep the
// session clock and a few counters current.
//
// Each timer body is a plain function of the window, the state it captures and the current
// instant; start-up drives it with a repeating timer of the UI loop (install_* below), tests
// call it directly. Thread contract: UI thread only.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "orvane/api/account_records.hpp"
#include "account/price_texts.hpp"
#include "account/pending_link.hpp"
#include "bindings/shared_settings.hpp"
#include "orvane/engine/command_channel.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "startup/device_state.hpp"

namespace orvane {

using UiInstant = ui::UiLoop::Clock::time_point;

inline constexpr std::chrono::milliseconds kElapsedTextInterval{250};
inline constexpr std::chrono::milliseconds kRouteWatchInterval{250};
inline constexpr std::chrono::milliseconds kQueuedAudioInterval{100};
inline constexpr std::chrono::milliseconds kSessionAccountPollInterval{5000};
inline constexpr std::chrono::milliseconds kAccountRefreshScheduleInterval{1000};
inline constexpr std::chrono::milliseconds kVirtualDeviceInstallPollInterval{2000};
inline constexpr std::chrono::milliseconds kAudioDeviceRefreshInterval{50};
// How often the device lists' watch looks whether devices came or went (a counter's read).
inline constexpr std::chrono::milliseconds kDeviceChangePollInterval{250};
inline constexpr std::chrono::milliseconds kSmsResendInterval{1000};
inline constexpr std::chrono::milliseconds kAccountHeaderInterval{250};

inline constexpr char kControlThreadClosedNotice[] = "音频会话控制线程已关闭";
inline constexpr char kNoUsableAudioNotice[] = "请选择至少一路可用音频来源，并检查输出设备";

using SharedDeviceChoices = std::shared_ptr<UiCell<AudioDeviceChoices>>;
// The start instant of the running session; none while no session runs.
using SessionClock = std::shared_ptr<std::optional<UiInstant>>;

// When the status line shows no final outcome ("已停止", "连接失败", "配置错误") and no meeting
// runs, shows `text` there.
void show_idle_status_text(ui::MainWindow& window, std::string_view text);

// Clears both pending starts, tells the microphone follower to stop ("ORVANE_MIC stop failed:
// ERROR") and the source control to tap nothing ("ORVANE_TAP stop failed: ERROR"), then resets
// the microphone level on a live window. UI thread.
std::function<void()> make_stop_audio_inputs(ui::WeakWindow window, std::shared_ptr<RestartMarkers> pending,
                                             DeviceThreads threads);

// "MM:SS" of the running session (minutes keep counting past 59); "00:00" otherwise. The
// property is written only when the text changes.
void update_elapsed_text(ui::MainWindow& window, std::optional<UiInstant>& started, UiInstant now);

// translation_audio_queue_text from the virtual microphone and the speak queue.
void show_queued_audio_status(ui::MainWindow& window, UiCell<AudioDeviceChoices>& choices,
                              const std::function<std::optional<std::uint64_t>()>& queued_ms);

// What watch_audio_routes holds between ticks.
struct RouteWatchState {
    SharedDeviceChoices choices;
    std::shared_ptr<RestartMarkers> pending;
    std::optional<SessionCommands> commands;
    SharedProviderIndex provider;
    SharedMeetingPair languages;
    DeviceThreads threads;

    std::uint64_t last_output_revision = 0;
    std::uint64_t last_virtual_mic_revision = 0;
    std::uint64_t last_virtual_mic_reopen = 0;
    std::uint64_t last_source_revision = 0;
    std::uint64_t last_source_selection = 0;
    std::uint64_t last_source_interruptions = 0;
    std::uint64_t last_microphone_revision = 0;
    // The virtual microphone lost its stream and has not been ready since.
    bool virtual_mic_recovering = false;
    // Whether the sound server is away (reached once and gone now); empty: never. While it is
    // away its notice ("声音服务不可用，…") is the one notice of the devices; `server_notice_shown`
    // while it is posted. Each route posts and withdraws its own failure notice on the line
    // (MainWindow::post_notice).
    std::function<bool()> sound_server_away;
    bool server_notice_shown = false;

    // The counters as the threads report them now, so the first tick acts only on changes.
    void take_current_revisions();
};

// Reads the four device threads, sets the ready flags, shows recoveries and failures, and sends
// the pending Start of each direction whose devices are ready. The device choices are released
// before the window's stop-translation callback is raised, so its handler may use them.
void watch_audio_routes(ui::MainWindow& window, RouteWatchState& state);

// What the account timers share.
struct AccountTimerState {
    // Empty without an account client.
    std::function<std::optional<Profile>()> snapshot;
    std::function<bool()> has_sign_in;
    // Start-up is still checking the stored sign-in (it retries by itself); may be empty.
    std::function<bool()> restoring_sign_in;
    SharedPendingLink pending_link;
    // Refresh pacing: the account the fast pace applies to and until when.
    struct Throttle {
        std::optional<std::string> key;
        UiInstant fast_until{};
    };
    std::shared_ptr<Throttle> throttle = std::make_shared<Throttle>();
    // When the refresh-account handler last started a refresh (it writes the cell, manual
    // presses included); the pace counts from it.
    std::shared_ptr<std::optional<UiInstant>> last_refresh = std::make_shared<std::optional<UiInstant>>();
    // Starts one background account refresh while a managed session runs; its result closure
    // clears `refresh_in_flight`. The error when no worker could be started.
    std::function<Status<std::string>()> start_session_refresh;
    std::shared_ptr<std::atomic<bool>> refresh_in_flight = std::make_shared<std::atomic<bool>>(false);

    bool has_client() const { return static_cast<bool>(snapshot); }
};

// Clears managed_session_text unless a managed session runs; then starts at most one
// background refresh at a time. A worker that cannot start clears the in-flight flag again.
void poll_account_during_session(ui::MainWindow& window, AccountTimerState& state);

// Expires the kept browser link, then raises refresh_account while idle and signed in once 30 s
// have passed since the last refresh the handler started, or 5 s while the fast pace applies to
// the signed-in account; nothing while start-up still restores the stored sign-in
// (restoring_sign_in), whose check retries by itself. The handler records the refreshes it starts, so a refused raise is
// raised again on the next tick.
void schedule_account_refresh(ui::MainWindow& window, AccountTimerState& state, UiInstant now, std::int64_t now_unix_ms);

// Asks the catalog worker for fresh lists while the virtual devices are missing and no
// installation runs (only with automatic set-up on, or no routes configured).
void poll_virtual_device_install(ui::MainWindow& window, Guarded<Settings>& settings, const AudioCatalogPort& catalog);

// The device lists follow the devices: whenever an input or output device came or went (a
// headset unplugged, a sound server that comes back and brings its devices back one by one), and
// whenever the translated speech moved to another device (the system's default changed), the
// catalog is asked again, so "System default · <device>" names the device that plays and the
// pickers list what is there. Nothing is asked while the sound server is away (its return counts
// as a change), nor for what start-up has read itself.
struct DeviceChangeWatch {
    // Whether the sound server answers now; empty: it is taken to answer.
    std::function<bool()> server_connected;
    // The device watch's count of endpoints that came or went (and of its new connections).
    std::function<std::uint64_t()> endpoint_changes;
    // The id of the device the translated speech plays on now (empty when none).
    std::function<std::string()> playing_device;

    // What the last accepted request was asked for; none before the first reading.
    std::optional<std::uint64_t> requested_changes;
    std::optional<std::string> requested_device;
};
void refresh_devices_on_device_changes(DeviceChangeWatch& watch, const AudioCatalogPort& catalog);

void count_down_sms_resend(ui::MainWindow& window);

// What the header timer holds.
struct AccountHeaderState {
    std::function<std::optional<Profile>()> snapshot;  // empty without a client
    SharedSettings settings;
    std::shared_ptr<Guarded<bool>> personal_key_mode;
    SharedProviderIndex provider;
    SharedProviderKeys keys;
    // The price texts this timer wrote last.
    std::optional<ModelPriceTexts> shown_prices;
};

// Follows a change of the personal-key mode into the header while idle, and refreshes the
// price texts on every tick.
void post_account_header_refresh(ui::MainWindow& window, AccountHeaderState& state);

// The operations a catalog applies through.
struct DeviceRefreshState {
    SharedDeviceChoices choices;
    SharedSettings settings;
    AudioCatalogPort catalog;
    DeviceThreads threads;
    // The stored routes brought in line with the detection and installed (settings lock held
    // by the caller, saved when they change); the problem text.
    std::function<std::optional<std::string>(Settings&, const AudioDriverDetection&)> check_routes;
    // The fingerprint of the audio preferences a prepared start was made with.
    std::function<std::string(const Settings&)> audio_preferences_fingerprint;
    // Every endpoint the sound server lists, the cable ends included: what the route labels
    // look the routes up in.
    std::function<std::vector<AudioEndpoint>()> endpoints;
    // Whether the sound server is away; empty: never.
    std::function<bool()> sound_server_away;
    // Whether the installed Listen cable resolves on the live devices (`listen_cable_available`),
    // asked once the routes are checked: the meeting bus is offered only then, as at start-up.
    // Empty: never.
    std::function<bool()> listen_cable_available;

    // The device rows show the devices as not connected since the server went away.
    bool devices_shown_away = false;
};

// Applies the newest catalog reply: an error keeps the lists ("刷新音频来源失败，保留原选择：CAUSE",
// the cause in the user's terms; nothing while the sound server is away, whose notice stays) and
// cancels a pending audio preparation; a catalog replaces the lists with the stored choices
// resolved in them, tells the followers about changed choices, takes a refresh failure's notice
// down, updates the texts and starts or refuses a waiting preparation. Returns at once when no
// reply waits. First, once the sound server is away, the chosen microphone and output read as
// not connected until lists are read again.
void refresh_audio_devices(ui::MainWindow& window, DeviceRefreshState& state);

// The timers of start-up, each over a weak window handle; every one does nothing once the
// window is gone or off the UI thread.
std::unique_ptr<ui::UiTimer> start_window_timer(ui::UiLoop& loop, ui::WeakWindow window,
                                                std::chrono::milliseconds interval,
                                                std::function<void(ui::MainWindow&, UiInstant now)> tick);

}  // namespace orvane
