// The venue page's application side: the 150 ms refresh tick, the settings edits and
// selections, the start, stop, abort, exit and export handlers, and the installation that wires
// them to the window once at start-up.
//
// Thread contract: everything runs on the UI thread, except that an abort raised on another
// thread stops the session at once and leaves the record to the UI thread, and the exit finish,
// which runs on the main thread after the UI loop has ended.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account/account_client.hpp"
#include "bindings/passing_toast.hpp"
#include "bindings/shared_settings.hpp"
#include "bindings/venue/venue_output_callbacks.hpp"
#include "bindings/venue/venue_view.hpp"
#include "orvane/api/account_records.hpp"
#include "orvane/engine/archive.hpp"
#include "orvane/providers/session.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "venue/catalog.hpp"
#include "venue/controller.hpp"

namespace orvane {

// A service connection of one output, not yet started; the error text when it cannot be made.
using VenueConnection = Result<std::unique_ptr<ProviderSession>, std::string>;

// What the venue handlers use of other parts, each a function object so tests can record.
struct VenueServices {
    // The signed-in account; empty: the program has no account service.
    std::function<std::optional<Profile>()> account_snapshot;
    // The account's usable access token; none when there is none.
    std::function<std::optional<std::string>()> access_token;
    // The relay address of a service name, or the error text.
    std::function<Result<std::string, std::string>(std::string_view service)> relay_url;
    // A managed output's connection (the options carry the relay target).
    std::function<VenueConnection(ProviderKind, const ProviderKeys&, const SessionOptions&, NodePreference)>
        managed_connection;
    // A personal output's connection with the user's keys.
    std::function<VenueConnection(ProviderKind, const ProviderKeys&, const SessionOptions&)> personal_connection;
    // Refills the history page for a query text (the caller holds the archive lock).
    std::function<void(ui::MainWindow&, const Archive&, std::string_view query)> show_history;
    std::function<std::filesystem::path()> downloads_folder;
    SaveSettings save;
};

// The history page, the Downloads folder and settings.toml; no account and no connections.
VenueServices default_venue_services();

// The program's services: the defaults, personal connections over the TLS set-up of the
// environment and, with an account client, its snapshot, token, relay and managed connections.
VenueServices program_venue_services(const std::optional<AccountClient>& account);

struct VenueBindings {
    ui::WeakWindow window;
    std::shared_ptr<ui::UiLoop> loop;
    SharedSettings settings;
    SharedProviderKeys keys;
    std::shared_ptr<SharedArchive> archive;  // null: no history this run
    // True while the venue uses the personal keys; the start keeps the last access mode here.
    SharedPersonalApi personal_access;
    std::shared_ptr<venue::VenueController> controller;
    SharedVenueView view;
    std::shared_ptr<venue::VenueCatalogClient> catalog;
    VenueServices services;
    // The export's toast, taken away again after a while.
    std::shared_ptr<PassingToast> toast = std::make_shared<PassingToast>();
};

using SharedVenueBindings = std::shared_ptr<const VenueBindings>;

// Pushes a snapshot's phase: venue_failure_cause (the failure's cause while Failed, else 0; the
// sound service's loss in place of a lost device where `sound_server_lost`), venue_running,
// venue_state, and venue_live_view off when no session runs.
void show_venue_phase(ui::MainWindow& window, const venue::VenueState& state, bool sound_server_lost = false);

// The refresh tick: catalog replies, re-rendering when the page's inputs changed, the archive
// record, the history list, the phase line on standard error, and the live values.
void venue_view_tick(const VenueBindings& bindings);

// The shared edit function of the four output edits.
void apply_venue_settings_edit(const VenueBindings& bindings, const VenueEdit& edit);

void on_select_venue_provider(const VenueBindings& bindings, int kind, int index);
// Swaps the source and target languages (the window's select_venue_input).
void on_swap_venue_languages(const VenueBindings& bindings);
void on_save_venue_api_key(const VenueBindings& bindings, int provider, const std::string& key);
void on_open_venue_history(const VenueBindings& bindings);
void on_clear_venue_notice(const VenueBindings& bindings);
void on_refresh_venue_devices(const VenueBindings& bindings);

void on_start_venue_session(const VenueBindings& bindings);
// Mode 0 stops the venue session, mode 2 a running meeting translation.
void on_stop_venue_session(const VenueBindings& bindings, int mode);
// The user's stop (and sign-out's). Off the UI thread only the stop runs at once; the record is
// brought up to date on the UI thread.
void on_abort_venue_session(const SharedVenueBindings& bindings);
void on_export_venue_transcript(const VenueBindings& bindings);

// Copies new caption lines into the venue record and finishes it once the session has ended;
// a session that failed before it captured anything leaves no record (the view forgets its
// id). The archive's error when a save or the removal fails.
std::optional<ArchiveError> venue_archive_finish(VenueViewState& view, const venue::VenueState& state, Archive& archive);

struct VenueInstallation {
    std::shared_ptr<venue::VenueCatalogClient> catalog;
    std::shared_ptr<venue::VenueController> controller;
    SharedVenueView view;
    std::unique_ptr<ui::UiTimer> timer;
    std::shared_ptr<SharedArchive> archive;
    SharedVenueBindings bindings;
};

struct VenueInstallOptions {
    venue::VenueCatalogSource catalog_source;
    venue::ThreadSpawner spawn;
    std::function<Result<std::unique_ptr<venue::VenueController>, std::string>()> create_controller;
    std::chrono::milliseconds catalog_interval = venue::kVenueCatalogInterval;
};

// The system's catalog, named threads and controller.
VenueInstallOptions default_venue_install_options();

inline constexpr std::chrono::milliseconds kVenueTickInterval{150};

// Starts the catalog worker and the controller, renders the page once, registers the venue
// callbacks and starts the 150 ms tick. `bindings` brings the window, loop, shared records and
// services; the rest is made here. Error: the text the caller shows in venue_setup_hint.
Result<VenueInstallation, std::string> venue_catalog_install(ui::MainWindow& window, VenueBindings bindings,
                                                             VenueInstallOptions options);

// The program's exit: stops the session and finishes its record; the archive's error.
std::optional<ArchiveError> finish_venue_on_exit(VenueInstallation& installation);
// The same for the exit path: an error is written as "ORVANE_ARCHIVE venue finish on exit
// failed: <error>" on standard error.
void finish_venue_on_exit_and_report(VenueInstallation& installation);

}  // namespace orvane
