/*
 * Brings the program up in separate steps and takes it down again. The steps fill shared cells
 * held by AppStartup, such as settings, keys, device choices and the archive, and later steps copy
 * those pointers into timers, callbacks and the engine thread, so the order of steps decides what
 * each of them sees. Callbacks are provided as a table in the constructor and registered stage by
 * stage; after each stage one shared meeting record is brought up to date, so handlers installed
 * early read values made later. Closing stops the inputs, waits for the engine and then secures
 * the records.
 */
#include "startup/app_startup.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "account/account_snapshot.hpp"
#include "account/browser.hpp"
#include "account/service_url.hpp"
#include "bindings/history/unsaved_records.hpp"
#include "bindings/settings/route_settings.hpp"
#include "bindings/meeting/meeting_languages.hpp"
#include "bindings/meeting/speak_monitor.hpp"
#include "bindings/voices/dialog_language.hpp"
#include "bindings/voices/voice_creation.hpp"
#include "bindings/voices/voice_manager.hpp"
#include "bindings/voices/voice_pickers.hpp"
#include "bindings/voices/voice_reference.hpp"
#include "engine/engine_thread.hpp"
#include "orvane/ui/file_chooser.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/cable_driver.hpp"
#include "orvane/cables/device_choices.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/config_dir.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/platform/this_process.hpp"
#include "orvane/platform/private_files.hpp"
#include "orvane/providers/provider_keys.hpp"
#include "settings/credentials.hpp"
#include "startup/engine_start.hpp"
#include "startup/initial_window.hpp"
#include "startup/status_texts.hpp"
#include "bindings/settings/cable_setup.hpp"
#include "orvane/cables/cable_line_test.hpp"
#include "orvane/cables/hifi_cable_format.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "windows_audio_setup/audio_preparation.hpp"
#include "windows_audio_setup/driver_installer.hpp"
#include "windows_audio_setup/setup_state.hpp"

namespace orvane {
namespace {

// The exit waits this long for the engine's last usage confirmation.
constexpr std::chrono::milliseconds kEngineExitWait{9000};

// The sound server was reached and is gone now (a start-up that never reached it is the
// device layer's own failure, not an outage).
bool sound_server_away() {
    const platform::AudioServerState state = audio_server_watch()->state();
    // A connection number of 0 with connected false gives false; 1 with connected false gives
    // true.
    return state.connection > 0 && !state.connected;
}

// Tells the log only whether a key is there, so the key text stays out of it. A key that is set
// but empty still reads "true".
const char* present(const std::optional<std::string>& key) { return key ? "true" : "false"; }

// Wall-clock milliseconds since 1970 (0 before), what link expiries are kept in.
std::int64_t wall_clock_unix_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace

// Wraps the followers in functions that each own a shared pointer, so a follower lives as long as
// some copy of the result does. A null follower leaves its functions empty, and callers test a
// function before they call it, as update_meeting_bindings does with select_microphone.
DeviceThreads device_threads_of(std::shared_ptr<devices::VirtualMicFollower> virtual_mic,
                                std::shared_ptr<devices::MicrophoneFollower> microphone) {
    DeviceThreads threads;
    if (virtual_mic) {
        threads.virtual_mic_status = [virtual_mic] {
            const devices::VirtualMicStatus status = devices::read_virtual_mic_status(*virtual_mic);
            // Filled by position: the order here must match the field order of VirtualMicStatus,
            // and a reordering between fields of like type would compile without complaint.
            return VirtualMicStatus{status.version, status.reconnects, status.ready, status.error};
        };
    }
    if (microphone) {
        threads.microphone_status = [microphone] {
            const devices::MicrophoneStatus status = devices::read_microphone_status(*microphone);
            return MicrophoneFollowerStatus{status.version, status.ready, status.selected, status.error};
        };
        threads.select_microphone = [microphone](std::optional<std::string> key) -> Status<std::string> {
            // Success says only that the follower accepted the request; what it then selected is
            // read through microphone_status.
            if (auto sent = microphone->request(std::move(key)); !sent) return fail(sent.error());
            return {};
        };
    }
    return threads;
}

// settings_cell_ starts as a copy of settings_, and the two part from there. Handlers and timers
// change the cell, while the start-up steps go on reading settings_, so a value changed through
// the cell during start-up does not show in settings_.
AppStartup::AppStartup(std::shared_ptr<ui::UiLoop> loop, std::shared_ptr<platform::Launcher> launcher, Settings settings)
    : loop_(std::move(loop)),
      launcher_(std::move(launcher)),
      settings_(std::move(settings)),
      // One settings lock for the whole run; the set-up shortcuts registered before the settings
      // binders already share it.
      settings_cell_(std::make_shared<Guarded<Settings>>(settings_)) {
    // Only stores functions that capture `this`; they run when a stage is registered. The object
    // must therefore stay at its address for as long as callbacks_ can be used.
    provide_handlers();
}

AppStartup::~AppStartup() = default;

// Has to run before bind_keys, which fills the gaps left by the environment from stored_keys_. The
// store stays open in credentials_ for the handlers that save keys later.
void AppStartup::load_credentials() {
    credentials_ = std::make_shared<Guarded<CredentialsStore>>(CredentialsStore::open_default());
    const auto store = credentials_->lock_recover();
    // Kept in a member for start_account_timers, which puts it in the notice line ahead of any
    // settings notice.
    if (store.guard->file_unreadable()) credentials_notice_ = credentials_unreadable_notice(*store.guard);
    const Credentials& record = store.guard->record();
    stored_keys_.doubao = record.doubao;
    stored_keys_.gemini = record.gemini;
    stored_keys_.openai = record.openai;
    stored_keys_.qwen = record.qwen;
}

// The inputs supply the labels of push_service_values and the outputs the list in
// build_device_choices; before this step both would work on empty lists.
void AppStartup::list_devices() {
    inputs_ = list_input_devices_or_log();
    outputs_ = list_output_devices_or_log();
    log_linef(LogStream::Out, "ORVANE_DEVICES", "speak_inputs={} listen_outputs={}", inputs_.size(), outputs_.size());
}

void AppStartup::create_command_channel() {
    // Both queues come first because the command channel is created around them. They stay members
    // too: the listen queue goes to the output follower and the speak queue is read for the
    // queued-audio display.
    speak_queue_ = PlaybackQueue::create(kPlaybackQueueCapacity);
    listen_queue_ = PlaybackQueue::create(kPlaybackQueueCapacity);
    // The stored volume applies to the listen queue alone and is set before a follower is attached
    // to it, so playback starts at the user's level.
    listen_queue_->set_volume_percent(settings_.speaker_volume);
    command_channel_.emplace(SessionCommands::create(kSessionCommandCapacity, speak_queue_, listen_queue_));
    // The monitor is built from the channel's speak sequence and is then given back to the same
    // commands, so the channel has to exist first. The stored volume is capped: 150 becomes 100,
    // while 80 stays 80.
    speak_monitor_ = SpeakMonitor::create(command_channel_->commands.sequences().speak, settings_.speak_monitor_enabled,
                                          std::min<std::uint32_t>(settings_.speak_monitor_volume, 100));
    command_channel_->commands.set_speak_monitor(speak_monitor_);
}

void AppStartup::start_output_follower() {
    // Needs the listen queue and the monitor from create_command_channel.
    // translation_output_ready_ is handed over here and copied into the device choices by
    // build_device_choices, which therefore belongs after this step.
    if (auto follower = startup::start_output_follower(listen_queue_, settings_.listen_output, speak_monitor_,
                                                       translation_output_ready_)) {
        output_ = std::make_shared<devices::OutputFollower>(std::move(*follower));
        output_label_ = devices::read_output_status(*output_).device_name;
    } else {
        // Without a follower nothing plays: the window names the output as not found.
        output_label_ = devices::not_found_device_status().device_name;
    }
}

// An optional step. The host path is kept because the listen capture and the catalogue worker need
// it later; if the step is left out, listen_sources_ stays empty and build_device_choices uses the
// fixed entries without a worker.
void AppStartup::list_listen_sources(const std::filesystem::path& audio_host) {
    audio_host_ = audio_host;
    listen_sources_ = startup::list_listen_sources(audio_host, settings_.listen_source);
}

void AppStartup::list_microphones() { microphones_ = startup::list_microphones(settings_.mic_source); }

// Gives the key of the microphone start-up chose, or nothing if no list was read or the index lies
// outside it. An empty list with index 0 also gives nothing, since 0 >= 0.
std::optional<std::string> AppStartup::microphone_selection() const {
    if (!microphones_ || microphones_->index >= microphones_->microphones.size()) return std::nullopt;
    return workers::capture_source_uid_key(microphones_->microphones[microphones_->index]);
}

// Comes before the steps that push values or register callbacks, as these dereference window_
// without a test. Timers get a WeakWindow instead, so the list of timers does not keep the window
// alive.
void AppStartup::attach_window(std::shared_ptr<ui::MainWindow> window) {
    window_ = std::move(window);
    ui::install_runtime_text_handler(*window_);
    timers_.push_back(start_window_timer(*loop_, ui::WeakWindow(window_), kElapsedTextInterval,
                                         [clock = session_clock_](ui::MainWindow& w, UiInstant now) {
                                             update_elapsed_text(w, *clock, now);
                                         }));
}

void AppStartup::push_first_values(bool virtual_mic_ready) {
    push_first_window_values(*window_, settings_, virtual_mic_ready, platform::app_config_dir() / "settings.toml",
                             route_label_endpoints());
}

// The record is refreshed after the stage, so the values which earlier steps have produced reach
// meeting handlers that are already installed. A new step that makes a shared cell should be
// followed by a stage or by finish for the same reason.
void AppStartup::register_callbacks(CallbackStage stage) {
    callbacks_.register_stage(*window_, stage);
    update_meeting_bindings();
}

void AppStartup::open_archive() {
    // Where records go that cannot be written to the configuration folder when they close.
    std::optional<std::filesystem::path> spare;
    // Without a state folder the spare path stays empty and the archive is opened with no second
    // place to write to.
    if (auto state = platform::app_state_dir()) spare = *state / "unsaved-sessions";
    // The result can be null, and the program then runs without a history: later steps pass the
    // null on or test it, as shut_down does. The history rows copy this pointer when they are
    // registered, so their stage has to come after this step.
    archive_ = open_history_archive(*window_, platform::app_config_dir() / "sessions", system_archive_environment(),
                                    std::move(spare));
    // A record that could not be written is tried again whether a session runs or not.
    if (archive_) {
        timers_.push_back(start_window_timer(
            *loop_, ui::WeakWindow(window_), kUnsavedRetryInterval,
            [archive = archive_](ui::MainWindow& w, UiInstant) { retry_unsaved_records(w, *archive); }));
    }
}

void AppStartup::push_service_values(const std::string& output_label) {
    std::vector<std::string> labels;
    labels.reserve(inputs_.size());
    for (const DeviceEntry& input : inputs_) labels.push_back(input.name);
    // The qualification is needed: inside the class the plain name would find this method and not
    // the free function.
    orvane::push_service_values(*window_, settings_, texts_, labels, output_label);
}

// Collects what the earlier device steps found into one AudioDeviceChoices, shows it, and then
// creates the shared cells that the timers, the handlers and the engine work on. Needs the window,
// the command channel and the output list; microphones are read here if that has not happened yet.
void AppStartup::build_device_choices(std::shared_ptr<devices::VirtualMicFollower> virtual_mic, bool virtual_mic_ready,
                                      std::shared_ptr<devices::MicrophoneFollower> microphone) {
    AudioDeviceChoices choices;
    // A list read earlier is kept, so the microphone that microphone_selection reported is the one
    // shown here.
    if (!microphones_) list_microphones();
    const startup::MicrophoneChoices& microphones = *microphones_;
    choices.microphones = microphones.microphones;
    choices.microphone_index = microphones.index;
    std::shared_ptr<workers::SourceControl> source_control;
    if (listen_sources_) {
        choices.meeting_bus_listed = listen_sources_->meeting_bus_listed;
        choices.listen_sources = listen_sources_->sources;
        choices.listen_source_index = listen_sources_->index;
        // Starts the worker for the chosen source. listen_source_ready is passed in from the
        // choices themselves, so the call has to come before they are pushed to the window and
        // moved away.
        source_control = startup::start_listen_source_control(
            *listen_sources_,
            startup::listen_capture_context(audio_host_, listen_capture_, command_channel_->commands, loop_,
                                            ui::WeakWindow(window_)),
            choices.listen_source_ready);
    } else {
        // No process list was asked for: the fixed entries, and no worker to tap them.
        choices.listen_sources = workers::fallback_audio_source_list(false);
        choices.listen_source_index = workers::audio_source_index(choices.listen_sources, settings_.listen_source);
    }
    choices.translation_outputs = workers::output_device_choices(outputs_, default_listen_output());
    // The index is a position in the list built just above, not in outputs_, because that list is
    // made with the default output taken into account.
    choices.translation_output_index =
        workers::find_output_device_index(choices.translation_outputs, settings_.listen_output);
    choices.virtual_mic_ready = virtual_mic_ready;
    choices.translation_output_ready = translation_output_ready_;
    // Both halves are needed: without a follower nothing captures, and a follower alone does not
    // mean the chosen microphone is present. The list and the index must be set before
    // choices.microphone() is asked.
    choices.microphone_ready = microphone != nullptr && is_present_microphone(choices.microphone());

    push_device_values(*window_, choices, speak_queue_->queued_ms());
    // Moves the choices, so the push to the window has to come first. From here on the cell is the
    // one copy that timers and handlers share.
    choices_ = std::make_shared<UiCell<AudioDeviceChoices>>(std::move(choices));
    // Puts new cells in provider_ and languages_, also where an earlier update_meeting_bindings
    // had made some. The meeting record takes the new ones at its next update; other holders must
    // copy the pointers after this step, as start_route_timers and start_engine do.
    provider_ = std::make_shared<Guarded<int>>(startup_provider_index(settings_));
    languages_ = make_active_meeting_pair(settings_);
    threads_ = device_threads_of(std::move(virtual_mic), std::move(microphone));
    // Adds the source and output functions to the set. It stands before stop_audio_inputs_ is made
    // and before start_route_timers copies threads_, because a copy taken earlier would lack those
    // functions.
    startup::add_listen_threads(threads_, std::move(source_control), output_);
    stop_audio_inputs_ = make_stop_audio_inputs(ui::WeakWindow(window_), pending_, threads_);
}

// Copies the cells of build_device_choices and the commands into a state record of its own, so it
// must follow those steps. The timer's function shares ownership of that record.
void AppStartup::start_route_timers() {
    route_watch_ = std::make_shared<RouteWatchState>();
    route_watch_->choices = choices_;
    route_watch_->pending = pending_;
    route_watch_->commands = command_channel_->commands;
    route_watch_->provider = provider_;
    route_watch_->languages = languages_;
    route_watch_->threads = threads_;
    route_watch_->sound_server_away = sound_server_away;
    // Called once the fields above are filled and before the timer that reads the state is
    // started.
    route_watch_->take_current_revisions();
    timers_.push_back(start_window_timer(*loop_, ui::WeakWindow(window_), kRouteWatchInterval,
                                         [state = route_watch_](ui::MainWindow& w, UiInstant) {
                                             watch_audio_routes(w, *state);
                                         }));
    timers_.push_back(start_window_timer(
        *loop_, ui::WeakWindow(window_), kQueuedAudioInterval,
        [choices = choices_, queue = speak_queue_](ui::MainWindow& w, UiInstant) {
            show_queued_audio_status(w, *choices, [&queue] { return queue->queued_ms(); });
        }));
}

void AppStartup::push_readiness_values(const std::optional<std::string>& route_problem,
                                       const std::optional<IoError>& routes_save_failure) {
    // choices_ is dereferenced untested, so build_device_choices must have run. The borrow is a
    // temporary that lasts until the call returns.
    orvane::push_readiness_values(*window_, *choices_->borrow(), route_problem, routes_save_failure);
}

// Connects the settings cell with the window. Its place is after build_device_choices and
// create_command_channel, whose languages_, commands and monitor it uses, and before bind_keys,
// which dereferences personal_key_mode_.
void AppStartup::bind_settings() {
    const SaveSettings save = default_settings_saver();
    push_speaker_volume(*window_, settings_);
    register_callbacks(CallbackStage::SettingsBound);
    bindings_.push_back(apply_speak_monitor_settings(window_, settings_cell_, save, speak_monitor_));
    push_translation_node(*window_, settings_);
    // Made after the SettingsBound stage, so the meeting record gets this cell at its next update
    // and the account context when account_handlers is next called. Only the exact text
    // "personal_key" switches the mode on.
    personal_key_mode_ = std::make_shared<Guarded<bool>>(settings_.access_mode == "personal_key");
    auto meeting = refresh_meeting_language_choices(window_, *loop_, settings_cell_, languages_, save,
                                                    stop_meeting_directions(command_channel_->commands, pending_));
    // Copied here before the next line moves it into bindings_; in the other order
    // meeting_languages_ would be left null and sync_meeting_languages would have nothing to call.
    meeting_languages_ = meeting.binding;
    bindings_.push_back(std::move(meeting.binding));
    timers_.push_back(std::move(meeting.timer));
}

// A failure is not fatal: account_ stays empty and the steps below test it. The venue, the engine
// and the timers each receive account_ as it stands when their step runs, so the client has to be
// created before them.
void AppStartup::create_account_client() {
    if (auto client = AccountClient::from_environment()) account_.emplace(std::move(*client));
}

void AppStartup::show_driver_status() {
    // Detection runs before the settings lock is taken, so the lock is not held while the drivers
    // are looked up. If nothing can be detected the window keeps the status it has.
    auto detection = detect_audio_driver_identities();
    if (!detection) return;
    const auto settings = lock_settings(*settings_cell_);
    update_driver_status(*window_, *settings, *detection);
}

// Without a client the result is an empty function, which callers can test for. With one, the
// function owns a copy of the client and does not depend on this object.
std::function<std::optional<Profile>()> AppStartup::account_snapshots() const {
    if (!account_) return {};
    return [client = *account_] { return account_snapshot(client); };
}

// Settles the keys for the run, with the environment first and the stored credentials as the
// fallback. Needs load_credentials for the fallback, create_account_client for the sign-in state
// and bind_settings for the access mode.
void AppStartup::bind_keys() {
    ProviderKeys keys = read_provider_keys_from_env();
    // The pairs hold pointers, so the loop writes into keys itself. A service with both an
    // environment key and a stored key keeps the one from the environment; with neither it stays
    // unset.
    for (auto [key, stored] : {std::pair{&keys.doubao, &stored_keys_.doubao}, std::pair{&keys.gemini, &stored_keys_.gemini},
                               std::pair{&keys.openai, &stored_keys_.openai}, std::pair{&keys.qwen, &stored_keys_.qwen}}) {
        if (!*key) *key = *stored;
    }
    // The workspace id has its fallback in the settings instead of the credentials; an empty text
    // there counts as not set.
    if (!keys.qwen_workspace_id && !settings_.qwen_workspace_id.empty()) keys.qwen_workspace_id = settings_.qwen_workspace_id;
    log_linef(LogStream::Out, "ORVANE_CREDENTIALS", "doubao={} qwen={} qwen_workspace={} gemini={}", present(keys.doubao),
              present(keys.qwen), present(keys.qwen_workspace_id), present(keys.gemini));
    // The cell gets a copy, so the pushes below can read the local keys without a lock. It also
    // replaces a cell that update_meeting_bindings may have put in keys_, so an object that keeps
    // the pointer should be built after this line.
    keys_ = std::make_shared<Guarded<ProviderKeys>>(keys);
    // With an account client the saved login is being restored until the start-up account
    // check ends.
    push_key_values(*window_, settings_, keys, account_.has_value(), account_.has_value(), "");
    // No profile is known at this point, hence the empty first value; the header timer supplies
    // later states.
    update_account_header(*window_, std::nullopt, *lock_recovering(*personal_key_mode_, "access mode"),
                          startup_provider_index(settings_), keys);
}

// Looks for the exact argument and stops at the first match, so a repeated flag opens the guide
// once.
void AppStartup::open_hifi_guide_if_asked(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--hifi-setup") {
            window_->open_hifi_cable_guide(0);
            return;
        }
    }
}

void AppStartup::show_account_client_state() {
    if (!account_) window_->set_account_status_text(kNoAccountClientText);
}

// Ties the account timers to the one AccountHandlers object, so that a refresh from a timer and
// one from a button share their state. The order matters: the shared flag and the recharge hooks
// are set before the first refresh is started.
void AppStartup::start_account_timers() {
    account_timers_ = std::make_shared<AccountTimerState>();
    account_timers_->pending_link = pending_link_;
    account_timers_->snapshot = account_snapshots();
    if (account_) account_timers_->has_sign_in = [client = *account_] { return account_has_sign_in(client); };
    // One in-flight flag for the periodic refresh and the refresh-account handler.
    const std::shared_ptr<AccountHandlers> handlers = account_handlers();
    account_timers_->refresh_in_flight = handlers->context.refresh_in_flight;
    account_timers_->last_refresh = handlers->context.last_refresh;
    // These functions own the handlers, which keeps them alive with the timer state even if no
    // callback refers to them.
    account_timers_->start_session_refresh = [handlers] { return start_periodic_account_refresh(*handlers); };
    account_timers_->restoring_sign_in = [handlers] { return handlers->restoring; };
    // An opened recharge page makes that account's refresh faster for a while.
    handlers->context.recharge_started = [throttle = account_timers_->throttle, loop = loop_](const std::string& key) {
        throttle->key = key;
        throttle->fast_until = loop->now() + kRechargeFastRefreshWindow;
    };
    handlers->context.recharge_forgotten = [throttle = account_timers_->throttle] {
        throttle->key.reset();
        // A default time point is the clock's epoch, which ends the fast period at once.
        throttle->fast_until = {};
    };
    // The hooks and the in-flight flag are in place by now, so this first refresh and the periodic
    // one, whose timer starts below, see the same flag.
    start_startup_account_refresh(*handlers);
    timers_.push_back(start_window_timer(*loop_, ui::WeakWindow(window_), kSessionAccountPollInterval,
                                         [state = account_timers_](ui::MainWindow& w, UiInstant) {
                                             poll_account_during_session(w, *state);
                                         }));
    register_callbacks(CallbackStage::AccountTimersStarted);
    timers_.push_back(start_window_timer(*loop_, ui::WeakWindow(window_), kAccountRefreshScheduleInterval,
                                         [state = account_timers_](ui::MainWindow& w, UiInstant now) {
                                             schedule_account_refresh(w, *state, now, wall_clock_unix_ms());
                                         }));
    // One notice line: the keys matter more than the settings' defaults.
    if (credentials_notice_) {
        window_->set_notice_text(*credentials_notice_);
    } else if (settings_notice_) {
        window_->set_notice_text(*settings_notice_);
    }
    // The start function can return no timer, and there is then nothing to keep.
    if (auto route_timer = start_route_settings_timer(loop_, ui::WeakWindow(window_), account_)) {
        timers_.push_back(std::move(route_timer));
    }
}

// Installs the voice pages on the cells made earlier. build_device_choices and bind_keys belong
// before it, because choices_ and keys_ are copied into the dependencies as they stand now.
void AppStartup::bind_voices() {
    register_callbacks(CallbackStage::VoicesBound);
    // The cloned-voice choice shares the pickers' binding.
    window_->on_select_cloned_voice([voices = voice_pickers()](bool doubao_picker, std::string value) {
        voices->select_cloned_voice(doubao_picker, value);
    });
    // The voice pages: reference audio, the creation wizard and the voice manager, each with its
    // 100 ms timer for the life of the program.
    const SaveSettings save = default_settings_saver();
    // The reference page reads the microphone from the live choices at each request, with the same
    // bounds test as microphone_selection, so a microphone chosen after start-up is the one it
    // uses. The file chooser looks up the interface language through a weak pointer and takes
    // false once the window is gone.
    auto reference = install_reference_audio(
        window_, *loop_,
        ReferenceAudioDeps{choices_,
                           [choices = choices_]() -> std::optional<std::string> {
                               if (!choices) return std::nullopt;
                               auto borrowed = choices->borrow();
                               if (borrowed->microphone_index >= borrowed->microphones.size()) return std::nullopt;
                               return workers::capture_source_uid_key(borrowed->microphones[borrowed->microphone_index]);
                           },
                           chooser_in_interface_language(ui::make_window_file_chooser(window_),
                                                         [window = std::weak_ptr<ui::MainWindow>(window_)] {
                                                             const auto shown = window.lock();
                                                             return shown && shown->get_english_ui();
                                                         }),
                           {}});
    // The wizard shares the reference audio's binding, so the copy is made here, before
    // reference.binding is moved into bindings_.
    auto creation = install_voice_creation(window_, *loop_,
                                           VoiceCreationDeps{settings_cell_, keys_, save, reference.binding, {}, {}});
    auto manager = install_voice_manager(window_, *loop_, VoiceManagerDeps{settings_cell_, keys_, save});
    // Bindings and timers are kept in members because the results of the install calls are locals
    // and end with this method.
    bindings_.push_back(std::move(reference.binding));
    bindings_.push_back(std::move(creation.binding));
    bindings_.push_back(std::move(manager.binding));
    timers_.push_back(std::move(reference.timer));
    timers_.push_back(std::move(creation.timer));
    timers_.push_back(std::move(manager.timer));
}

void AppStartup::start_device_timers() {
    const auto own_pid = platform::current_process_id();
    // A worker that cannot start is logged and start-up goes on; catalog_ then keeps the value it
    // had, and the timers below are started with that.
    if (auto worker = workers::spawn_audio_catalog_worker(audio_host_, own_pid, device_catalog_sources())) {
        catalog_worker_ = std::move(*worker);
        catalog_ = catalog_port(catalog_worker_, own_pid);
    } else {
        log_line(LogStream::Err, "ORVANE_CATALOG", worker.error());
    }
    // Stands after the catalogue port is set, so the update that follows this stage puts the new
    // port into the meeting record.
    register_callbacks(CallbackStage::DeviceTimersStarted);
    device_refresh_ = std::make_shared<DeviceRefreshState>();
    device_refresh_->choices = choices_;
    device_refresh_->settings = settings_cell_;
    device_refresh_->catalog = catalog_;
    device_refresh_->threads = threads_;
    // The optional carries a problem, not a result: success gives nothing and a failure gives the
    // error text. The settings passed in may be changed and saved by the installation.
    device_refresh_->check_routes = [](Settings& settings,
                                       const AudioDriverDetection& detection) -> std::optional<std::string> {
        auto installed = install_windows_audio_routes(settings, detection, default_settings_saver());
        if (!installed) return installed.error();
        return std::nullopt;
    };
    device_refresh_->audio_preferences_fingerprint = [](const Settings& settings) {
        return audio_preferences_fingerprint(settings);
    };
    device_refresh_->endpoints = [] { return route_label_endpoints(); };
    device_refresh_->listen_cable_available = [] { return listen_cable_available(); };
    device_refresh_->sound_server_away = sound_server_away;
    timers_.push_back(start_window_timer(*loop_, ui::WeakWindow(window_), kVirtualDeviceInstallPollInterval,
                                         [state = device_refresh_](ui::MainWindow& w, UiInstant) {
                                             poll_virtual_device_install(w, *state->settings, state->catalog);
                                         }));
    // Not a member: the timer function below holds it, and it lives as long as that timer does.
    auto device_changes = std::make_shared<DeviceChangeWatch>();
    device_changes->server_connected = [] { return audio_server_watch()->state().connected; };
    device_changes->endpoint_changes = [] { return driver_tree()->endpoint_changes(); };
    // Without an output follower there is no output_status, and playing_device stays empty.
    if (threads_.output_status) {
        device_changes->playing_device = [status = threads_.output_status] { return status().device_id; };
    }
    // The lists start-up has read belong to the devices of now.
    refresh_devices_on_device_changes(*device_changes, catalog_);
    timers_.push_back(start_window_timer(*loop_, ui::WeakWindow(window_), kDeviceChangePollInterval,
                                         [watch = device_changes, catalog = catalog_](ui::MainWindow&, UiInstant) {
                                             refresh_devices_on_device_changes(*watch, catalog);
                                         }));
    // This timer and the install poll share one DeviceRefreshState, so both work with the same
    // settings cell, choices and catalogue port.
    timers_.push_back(start_window_timer(*loop_, ui::WeakWindow(window_), kAudioDeviceRefreshInterval,
                                         [state = device_refresh_](ui::MainWindow& w, UiInstant) {
                                             refresh_audio_devices(w, *state);
                                         }));
}

// Holds the timers that rely on nearly everything before them: the handlers, the keys, the access
// mode and the account client.
void AppStartup::start_late_timers() {
    register_callbacks(CallbackStage::LateTimersStarted);
    // The venue page's recharge button.
    install_account_handler(*window_, account_handlers(), ui::CallbackId::request_venue_recharge);
    timers_.push_back(start_window_timer(*loop_, ui::WeakWindow(window_), kSmsResendInterval,
                                         [](ui::MainWindow& w, UiInstant) { count_down_sms_resend(w); }));
    timers_.push_back(start_configuration_guide_timer(*loop_, setup_handlers()));
    header_ = std::make_shared<AccountHeaderState>();
    // Shares the cells instead of copying their values, so a key, a mode or a service changed
    // after start-up shows in the header at a later tick.
    header_->settings = settings_cell_;
    header_->personal_key_mode = personal_key_mode_;
    header_->provider = provider_;
    header_->keys = keys_;
    header_->snapshot = account_snapshots();
    timers_.push_back(start_window_timer(*loop_, ui::WeakWindow(window_), kAccountHeaderInterval,
                                         [state = header_](ui::MainWindow& w, UiInstant) {
                                             post_account_header_refresh(w, *state);
                                         }));
}

// Hands the venue page its share of the program's cells. It comes after open_archive, bind_keys
// and create_account_client so that the page gets the real archive, keys and account; a null keys_
// is replaced by an empty cell.
void AppStartup::install_venue() {
    VenueBindings bindings;
    bindings.window = ui::WeakWindow(window_);
    bindings.loop = loop_;
    bindings.settings = settings_cell_;
    bindings.keys = keys_ ? keys_ : std::make_shared<Guarded<ProviderKeys>>();
    bindings.archive = archive_;
    bindings.personal_access = std::make_shared<Guarded<bool>>(settings_.access_mode == "personal_key");
    bindings.services = program_venue_services(account_);
    auto installed = venue_catalog_install(*window_, std::move(bindings), default_venue_install_options());
    if (!installed) {
        // Without a controller the venue page cannot run: its notice line says why.
        window_->set_venue_setup_hint(installed.error());
        window_->set_venue_notice_text(installed.error());
        return;
    }
    // The meeting record builds show_venue_page from venue_, so the page becomes reachable from
    // the meeting handlers at the next update, at the latest the one in finish.
    venue_.emplace(std::move(*installed));
}

// Hands the shared cells to the engine thread and keeps two ends for the exit: the sender that
// tells the engine to stop and the receiver that reports it has ended. It runs after the steps
// that create those cells, since the inputs copy the pointers once.
void AppStartup::start_engine() {
    auto shutdown = make_watch(false);
    auto completion = make_unbounded_channel<std::monostate>();
    EngineLoopInputs inputs;
    inputs.commands = command_channel_->commands;
    // Moves the channel's receiver out, so this method can be run once only. The commands stay
    // behind for the window's handlers, which go on sending through their copies.
    inputs.command_receiver.emplace(std::move(command_channel_->receiver));
    inputs.microphone_chunks.emplace(microphone_capture_->renew());
    // The subscription is taken while the sender is still here; further down the sender moves into
    // engine_shutdown_.
    inputs.shutdown.emplace(shutdown.sender.subscribe());
    inputs.speak_monitor = speak_monitor_;
    inputs.listen_capture = listen_capture_;
    inputs.languages = languages_;
    inputs.personal_api = personal_key_mode_;
    inputs.provider_keys = keys_;
    inputs.settings = settings_cell_;
    inputs.archive = archive_;
    inputs.ui = startup::make_window_engine_ui(loop_, ui::WeakWindow(window_), archive_);
    inputs.services = startup::program_engine_services(account_);
    // A detached thread cannot be joined. shut_down therefore waits on the completion channel,
    // which also allows a time limit that a join does not have.
    start_engine_thread(std::move(inputs), std::move(completion.sender)).detach();
    engine_shutdown_.emplace(std::move(shutdown.sender));
    engine_done_.emplace(std::move(completion.receiver));
}

// The last step, because it gives the meeting record the values of steps that were followed by no
// stage of their own, such as the venue.
void AppStartup::finish() {
    update_meeting_bindings();
    window_->set_status_text(kIdleStatusText);
    log_line(LogStream::Out, "ORVANE_WINDOW", "title=Orvane");
    // engine_done_ is set by start_engine alone, so the line appears only if the engine thread was
    // started.
    if (engine_done_) log_line(LogStream::Out, "ORVANE_ENGINE", "loop=running");
    // Output sent to a pipe or a file is usually held in a buffer; the flush makes the start-up
    // lines readable there while the program runs.
    std::fflush(stdout);
    // Raises a window callback, so it waits until the stages have registered the handlers.
    if (window_->get_sign_in_required()) window_->invoke_load_sign_in_methods();
}

// Many rows of the callback table lead here, and the flag lets the first one do the work for all.
// A second install would put these handlers back over ones that a later step had registered for
// the same callbacks.
void AppStartup::install_meeting_handlers_once(ui::MainWindow& window) {
    if (meeting_installed_) return;
    // The record is filled before the handlers get it. They share meeting_, so later updates reach
    // them without another install.
    update_meeting_bindings();
    orvane::install_meeting_handlers(window, meeting_);
    meeting_installed_ = true;
}

// Rewrites the shared record in place from the members of this object. It may run before some
// steps have happened: the provider, key and language cells get stand-by values, and optional
// parts stay empty or keep what they had. The record must not be replaced by a new one, since the
// installed handlers hold this one.
void AppStartup::update_meeting_bindings() {
    MeetingBindings& b = *meeting_;
    b.window = ui::WeakWindow(window_);
    b.loop = loop_;
    b.settings = settings_cell_;
    // Made if not there yet and stored back in the member, so that repeated updates hand out the
    // same cell and not a new one with the start-up value each time. The keys and the languages
    // below follow the same pattern.
    b.provider = provider_ ? provider_ : std::make_shared<Guarded<int>>(startup_provider_index(settings_));
    provider_ = b.provider;
    b.keys = keys_ ? keys_ : std::make_shared<Guarded<ProviderKeys>>();
    keys_ = b.keys;
    b.personal_api = personal_key_mode_;
    b.credentials = credentials_;
    b.languages = languages_ ? languages_ : make_active_meeting_pair(settings_);
    languages_ = b.languages;
    b.archive = archive_;
    if (command_channel_) b.commands = command_channel_->commands;
    b.catalog = catalog_;
    b.launcher = launcher_;
    if (choices_) b.devices = choices_;
    b.pending = pending_;
    b.session = session_clock_;
    b.account_snapshot = account_snapshots();
    b.update_account_header = [](ui::MainWindow& window, const std::optional<Profile>& account, bool personal,
                                 ProviderKind service, const ProviderKeys& keys) {
        update_account_header(window, account, personal, static_cast<int>(provider_index(service)), keys);
    };
    // Holds the language binding weakly. If it is gone or was not made yet the function returns
    // true, as there is nothing left to bring in line.
    b.sync_meeting_languages = [binding = std::weak_ptr(meeting_languages_)](bool forced) {
        const auto held = binding.lock();
        return !held || held->sync(forced);
    };
    const DeviceThreads threads = threads_;
    // Cleared first and set again only if the function exists, so an update cannot leave an old
    // function behind. The source, output and venue entries below do the same.
    b.request_microphone = nullptr;
    if (threads.select_microphone) {
        // Turns the status round for the handlers: a request that was sent gives nothing, a failed
        // one gives its error text.
        b.request_microphone = [select = threads.select_microphone](std::optional<std::string> key) {
            auto sent = select(std::move(key));
            return sent ? std::nullopt : std::optional<std::string>(sent.error());
        };
    }
    b.request_listen_source = nullptr;
    if (threads.select_source) {
        b.request_listen_source = [select = threads.select_source](const AudioSource& source) { return select(source); };
    }
    b.set_listen_output = nullptr;
    if (threads.set_output_preference) {
        b.set_listen_output = [set = threads.set_output_preference](const std::string& value) {
            auto sent = set(value);
            return sent ? std::nullopt : std::optional<std::string>(sent.error());
        };
    }
    // Puts the level back to its waiting state, and does nothing once the window is closed.
    b.update_microphone_level = [weak = ui::WeakWindow(window_)] {
        if (const auto shown = weak.upgrade()) {
            shown->set_microphone_level(0.0F);
            shown->set_microphone_level_text("等待麦克风输入");
        }
    };
    b.show_audio_devices = [](ui::MainWindow& window, const AudioDeviceChoices& devices) {
        show_audio_devices_in_ui(window, devices);
    };
    b.show_speaker_route_label = [](ui::MainWindow& window, const WindowsAudioRoutes& routes, bool english) {
        show_speaker_route_label(window, routes, english);
    };
    b.show_venue_page = nullptr;
    if (venue_ && venue_->bindings) {
        // Weak, so the meeting record does not keep the venue's bindings alive after the
        // controller has gone.
        b.show_venue_page = [weak = std::weak_ptr<const VenueBindings>(venue_->bindings)] {
            if (const auto held = weak.lock()) venue_view_tick(*held);
        };
    }
    b.check_hifi_cable_ready = [](Settings& settings) {
        // The check and the saving are kept apart. The inner function tries the routes on a copy
        // of the settings with a saver that writes nothing and reports success, so it only finds
        // out whether they can be installed; the real saver is passed separately for
        // use_hifi_cable_routes to store the outcome.
        return use_hifi_cable_routes(
            settings, [] { return detect_audio_driver_identities(); },
            [](const Settings& stored, const AudioDriverDetection& detection) -> std::optional<std::string> {
                Settings checked = stored;
                if (auto installed = install_windows_audio_routes(checked, detection, [](const Settings&) {
                        return Status<IoError>{};
                    });
                    !installed) {
                    return installed.error();
                }
                return std::nullopt;
            },
            default_settings_saver());
    };
    b.show_history = [](ui::MainWindow& window, const Archive& archive) { refresh_history_view(window, archive); };
    b.show_history_session = [](ui::MainWindow& window, const Archive& archive, std::string_view id) {
        show_history_session(window, archive, id);
    };
    b.configured_key_flags = [](const ProviderKeys& keys) { return configured_key_flags(keys); };
    b.service_page_url = nullptr;
    if (account_) {
        // Takes a copy of the base address, so the function does not depend on account_ later. The
        // path argument is not used: the address follows from the language and the service.
        b.service_page_url = [base = account_->base_url()](std::string_view path, bool english,
                                                           std::optional<std::string_view> service)
            -> Result<std::string, std::string> {
            (void)path;
            auto url = service_page_url(base, english, service);
            if (!url) return fail(url.error());
            return std::move(*url);
        };
    }
}

void AppStartup::stop_audio_inputs() {
    // The function is empty until build_device_choices has run, so a close during an early step
    // passes over it.
    if (stop_audio_inputs_) stop_audio_inputs_();
}

// Called while the window still exists, because both parts need it: its flags tell what is
// running, and the meeting session is ended through its stop callback.
void AppStartup::finish_running_session_at_close(ui::MainWindow& window) {
    if (venue_ && window.get_venue_running()) finish_venue_on_exit_and_report(*venue_);
    // The Stop button's own path: the streams end (their final usage follows from the engine)
    // and the record is closed with this moment as its end.
    if (window.get_translating() || window.get_session_started()) window.invoke_stop_translation();
}

// The order carries the final usage into the records: capture stops, the engine is told to end and
// is given time to report, the venue is finished, and the archive is closed last. Closing the
// archive earlier would leave out what the engine files during the wait.
void AppStartup::shut_down() {
    stop_audio_inputs();
    if (engine_shutdown_) engine_shutdown_->send(true);
    // Waits at most 9000 ms, so an engine that does not answer cannot hold the exit up for longer.
    // The test covers an exit before start_engine.
    if (engine_done_) startup::await_engine_completion(*engine_done_, kEngineExitWait);
    // Not tied to the running flag, unlike the call in finish_running_session_at_close, so it also
    // runs when the close handler has already finished the venue.
    if (venue_) finish_venue_on_exit_and_report(*venue_);
    if (archive_) {
        // One lock covers both steps. The engine thread is detached and may still be running after
        // a wait that timed out, so it cannot file anything between the finish and the securing.
        SharedArchive::Guard archive = lock_archive(*archive_);
        // A failure is only logged, so that the unsaved records below still get their turn.
        if (auto finished = archive->finish_active(); !finished) {
            log_linef(LogStream::Err, "ORVANE_ARCHIVE", "finish on exit failed: {}", finished.error().display());
        }
        // What the engine filed after the window went (the streams' final usage) and could not
        // write is kept in the spare folder rather than lost with the program.
        if (auto secured = archive->secure_unsaved(); !secured) {
            log_linef(LogStream::Err, "ORVANE_ARCHIVE", "not saved on exit: {}", secured.error().display());
        }
    }
}

// Built at the first call and shared by the install, usage page and guide rows and by the guide
// timer. The window, the launcher and the settings cell are taken at that moment, so the window
// must be attached before.
std::shared_ptr<SetupHandlers> AppStartup::setup_handlers() {
    if (!setup_) {
        setup_ = std::make_shared<SetupHandlers>(
            ui::WeakWindow(window_),
            SetupHandlerDeps{.loop = loop_,
                             .settings = settings_cell_,
                             .run_installer =
                                 [launcher = launcher_, settings = settings_cell_]() -> Status<std::string> {
                                 DriverInstallerDeps installer;
                                 installer.launcher = launcher;
                                 installer.refresh_cable_detection = [settings] {
                                     return refresh_cable_detection(settings, default_settings_saver());
                                 };
                                 return run_driver_installer(installer);
                             },
                             .open_in_browser = browser_opener(launcher_),
                             .service_web_origin = [this]() -> std::optional<std::string> {
                                 // Reads account_ through `this` at each call, so the answer is
                                 // right even if the handlers were built before the client. In
                                 // return this object must outlive them.
                                 if (!account_) return std::nullopt;
                                 return account_->base_url();
                             },
                             .sound_server_away = sound_server_away});
    }
    return setup_;
}

// Made at the first call and then reused. Its format function names no expected routes, unlike the
// one for audio preparation, which passes on the routes it was given.
std::shared_ptr<SettingsShortcuts> AppStartup::settings_shortcuts() {
    if (!shortcuts_) {
        shortcuts_ = std::make_shared<SettingsShortcuts>(
            ui::WeakWindow(window_),
            SettingsShortcutDeps{.loop = loop_,
                                 .launcher = launcher_,
                                 .settings = settings_cell_,
                                 .apply_format = [] { return apply_hifi_cable_format(std::nullopt); },
                                 .update_driver_status = update_driver_status});
    }
    return shortcuts_;
}

void AppStartup::cable_setup() {
    // Two rows of the callback table lead here, cable detection and the automatic audio set-up;
    // whichever is registered first installs for both.
    if (cable_setup_) return;
    cable_setup_ = install_cable_setup(
        window_, CableSetupDeps{.loop = loop_,
                                .settings = settings_cell_,
                                .detect = [] { return detect_audio_driver_identities(); },
                                .line_test = [](const WindowsAudioRoutes& routes) { return run_cable_line_test(routes); }});
}

// Keeps the keys_ cell of the first call. A cell put in keys_ afterwards does not reach it, so the
// first call belongs after bind_keys; a changed value inside the same cell is seen.
std::shared_ptr<VoicePickerBinding> AppStartup::voice_pickers() {
    if (!voices_) {
        voices_ = std::make_shared<VoicePickerBinding>(ui::WeakWindow(window_), settings_cell_, keys_,
                                                       default_settings_saver());
    }
    return voices_;
}

// One object for all account callbacks and timers. The parts set at creation stay, while the rest
// of the context is copied again at every call, so cells made by later steps reach the handlers
// that are already registered.
std::shared_ptr<AccountHandlers> AppStartup::account_handlers() {
    if (!account_handlers_) {
        account_handlers_ = std::make_shared<AccountHandlers>(ui::WeakWindow(window_), AccountHandlerContext{});
        account_handlers_->context.loop = loop_;
        account_handlers_->context.pending_link = pending_link_;
        account_handlers_->context.save = default_settings_saver();
        account_handlers_->context.launcher = launcher_;
    }
    AccountHandlerContext& context = account_handlers_->context;
    context.account = account_;
    context.settings = settings_cell_;
    context.personal_key_mode = personal_key_mode_;
    context.provider = provider_;
    context.keys = keys_;
    // Without a channel the context keeps the commands it had.
    if (command_channel_) context.commands = command_channel_->commands;
    context.archive = archive_;
    return account_handlers_;
}

void AppStartup::provide_handlers() {
    using ui::CallbackId;
    // The meeting handlers share one record and register together at the first of their rows
    // (the history export), ahead of the later rows' own steps. They are one install
    // because each of them reads the same record, which start-up keeps completing after every
    // step (update_meeting_bindings), so a handler sees the values of the steps after its
    // registration when it runs. The early registration shows nowhere: no callback runs before
    // the event loop starts, start-up raises none of these itself, and where a later step
    // registers one of the same callbacks (the voice manager's notify, the venue's output
    // removal) it still replaces this install's handler, as the table's order has it.
    for (CallbackId id :
         {CallbackId::export_history_session, CallbackId::set_speaker_volume, CallbackId::select_translation_node,
          CallbackId::set_dark_mode, CallbackId::set_ui_language, CallbackId::finish_onboarding,
          CallbackId::select_provider, CallbackId::set_direction, CallbackId::select_saved_voice,
          CallbackId::save_api_key, CallbackId::check_qwen_workspace, CallbackId::select_microphone,
          CallbackId::select_listen_source, CallbackId::select_translation_output, CallbackId::use_hifi_cable,
          CallbackId::select_recommended_source, CallbackId::refresh_audio_devices, CallbackId::toggle_translation,
          CallbackId::stop_translation, CallbackId::open_api_key_guide}) {
        // Every id in the list gets the same one-time install, so it does not matter which of them
        // the table reaches first.
        callbacks_.provide(id, [this](ui::MainWindow& w) { install_meeting_handlers_once(w); });
    }
    for (CallbackId id : account_handler_callbacks()) {
        // account_handlers is called when the row is registered, not now, so each row also
        // refreshes the shared context with the cells that exist by then.
        callbacks_.provide(id, [this, id](ui::MainWindow& w) { install_account_handler(w, account_handlers(), id); });
    }
    // The four set-up shortcuts share one object; each is registered at its own step.
    callbacks_.provide(CallbackId::open_microphone_privacy_settings, [this](ui::MainWindow& w) {
        // The capture is evaluated at registration, which is when the shared object is built if no
        // earlier row has done so.
        w.on_open_microphone_privacy_settings([s = settings_shortcuts()] { s->open_microphone_privacy_settings(); });
    });
    callbacks_.provide(CallbackId::set_hifi_cable_format, [this](ui::MainWindow& w) {
        w.on_set_hifi_cable_format([s = settings_shortcuts()] { s->set_hifi_cable_format(); });
    });
    callbacks_.provide(CallbackId::open_cable_download_page, [this](ui::MainWindow& w) {
        w.on_open_cable_download_page([s = settings_shortcuts()] { s->open_cable_download_page(); });
    });
    callbacks_.provide(CallbackId::start_with_audio_preparation, [this](ui::MainWindow&) {
        // The record is completed here and then frozen as const and shared with the handler.
        // install_managed_start has to come before that, since it still changes deps.
        AudioPreparationDeps deps;
        deps.loop = loop_;
        deps.settings = settings_cell_;
        if (command_channel_) deps.commands = command_channel_->commands;
        deps.apply_format = [](const std::optional<WindowsAudioRoutes>& expected) {
            return apply_hifi_cable_format(expected);
        };
        deps.update_driver_status = update_driver_status;
        deps.sound_server_away = sound_server_away;
        startup::install_managed_start(deps, account_);
        install_audio_preparation_handler(window_, std::make_shared<const AudioPreparationDeps>(std::move(deps)));
    });
    callbacks_.provide(CallbackId::detect_virtual_cables, [this](ui::MainWindow&) { cable_setup(); });
    callbacks_.provide(CallbackId::set_windows_audio_auto, [this](ui::MainWindow&) { cable_setup(); });
    callbacks_.provide(CallbackId::open_sound_control_panel, [this](ui::MainWindow& w) {
        w.on_open_sound_control_panel([s = settings_shortcuts()] { s->open_sound_control_panel(); });
    });
    // Registered also without an archive: the handler then leaves the history alone.
    callbacks_.provide(CallbackId::open_history_session, [this](ui::MainWindow& w) {
        // Copies archive_ at registration; an archive opened after this row was registered would
        // not be seen by the handler.
        w.on_open_history_session([binding = HistoryBinding{ui::WeakWindow(window_), archive_}](std::string id) {
            on_open_history_session(binding, id);
        });
    });
    callbacks_.provide(CallbackId::filter_history, [this](ui::MainWindow& w) {
        w.on_filter_history([binding = HistoryBinding{ui::WeakWindow(window_), archive_}](std::string search) {
            on_filter_history(binding, search);
        });
    });
    // The desktop's close ends a running session first and writes its record, then asks while
    // a record could be lost with the program.
    callbacks_.provide(CallbackId::window_close_requested, [this](ui::MainWindow& w) {
        // Uses `this` when the window is closed, long after registration, so this object must
        // outlive the window's callbacks. The window itself is held weakly, as the handler is
        // stored in it.
        w.on_window_close_requested([this, weak = ui::WeakWindow(window_), archive = archive_] {
            const auto window = weak.upgrade();
            if (!window || !archive) return;
            finish_running_session_at_close(*window);
            (void)hold_close_for_unsaved_records(*window, *archive);
        });
    });
    callbacks_.provide(CallbackId::install_virtual_audio_devices, [this](ui::MainWindow& w) {
        register_install_handler(w, setup_handlers());
        w.set_install_prompt_flag(false);
    });
    callbacks_.provide(CallbackId::finalize_history_session,
                       [this](ui::MainWindow&) { install_finalize_history_handler(*window_, archive_, stop_audio_inputs_); });
    callbacks_.provide(CallbackId::select_doubao_voice, [this](ui::MainWindow& w) {
        // Uses the same picker object as the cloned-voice handler in bind_voices, so both choices
        // go through one binding.
        w.on_select_doubao_voice([voices = voice_pickers()](int row) { voices->select_doubao_voice(row); });
    });
    callbacks_.provide(CallbackId::open_usage_page,
                       [this](ui::MainWindow& w) { register_usage_page_handler(w, setup_handlers()); });
    callbacks_.provide(CallbackId::finish_configuration_guide,
                       [this](ui::MainWindow& w) { register_finish_guide_handler(w, setup_handlers()); });
}

}  // namespace orvane
