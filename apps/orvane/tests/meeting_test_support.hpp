// The meeting handlers on the headless window, with recording stand-ins for the operations of
// other parts, a real session command channel and a real archive in a temporary folder.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "binding_test_support.hpp"
#include "bindings/meeting/meeting_bindings.hpp"
#include "bindings/meeting/meeting_languages.hpp"
#include "engine_test_support.hpp"

namespace orvane::test {

// Price `per_minute` micro-units (CNY) per minute for Doubao and Qwen, a reserve window of
// `window_ms` (by default one window costs 1000), and `spendable` micro-units in the wallet.
inline Profile funded_account(std::int64_t spendable, std::int64_t per_minute = 1000, std::int64_t window_ms = 60000) {
    // Balance and available amount are set to the same figure, so nothing counts as already held
    // back. The price is per minute, so a window's cost scales with its length: 6000 per minute
    // with a 10000 ms window again comes to 1000.
    Profile account;
    account.billing_unit = "per_minute";
    account.reserve_window_ms = window_ms;
    account.wallet.currency = "CNY";
    account.wallet.balance_micro = spendable;
    account.wallet.available_micro = spendable;
    Price price;
    price.version = "2025-06";
    price.currency = "CNY";
    price.micro_per_minute_per_stream = per_minute;
    // Only these two services get a price; a lookup for another one finds no entry in the map.
    account.model_prices["doubao"] = price;
    account.model_prices["qwen"] = price;
    return account;
}

// Builds a complete MeetingBindings around a headless window. Callbacks for operations outside the
// meeting handlers append their arguments to vectors or bump counters, and the public result
// fields decide what some of them return. A test constructs the harness, adjusts fields or
// bindings, calls install(), drives the window and then reads the records. The callbacks capture
// this, so the harness has to stay at one address while they can run.
class MeetingHarness {
public:
    explicit MeetingHarness(Settings initial = {}) : window(std::move(initial)) {
        auto loaded = Archive::load(archive_folder.path() / "sessions", archive_environment);
        // A constructor cannot use the ASSERT macros, so a failed load is recorded as a test
        // failure and archive stays null, and bindings.archive with it.
        EXPECT_TRUE(loaded.has_value());
        if (loaded) archive = std::make_shared<SharedArchive>(std::move(*loaded));

        bindings.window = ui::WeakWindow(window.window);
        bindings.loop = window.loop;
        bindings.settings = window.settings;
        bindings.save = window.save;
        // The chosen service is held as a provider index rather than a ProviderKind; service() and
        // set_service() convert between the two.
        bindings.provider = std::make_shared<Guarded<int>>(0);
        bindings.keys = std::make_shared<Guarded<ProviderKeys>>();
        bindings.personal_api = std::make_shared<Guarded<bool>>(false);
        bindings.languages = make_active_meeting_pair(window.shared());
        bindings.archive = archive;
        bindings.commands = channel.ends.commands;
        // The account is read at call time, so a test can change or reset the field after
        // install() and the next snapshot shows it.
        bindings.account_snapshot = [this] { return account; };
        bindings.update_account_header = [this](ui::MainWindow&, const std::optional<Profile>&, bool personal,
                                                ProviderKind service, const ProviderKeys&) {
            header_updates.push_back({personal, service});
        };
        bindings.sync_meeting_languages = [this](bool forced) {
            // The forced flag is logged before the preset result is returned, so refused syncs are
            // recorded too.
            language_syncs.push_back(forced);
            return language_sync_result;
        };
        bindings.request_microphone = [this](std::optional<std::string> selection) -> std::optional<std::string> {
            microphone_requests.push_back(selection.value_or("<none>"));
            return microphone_error;
        };
        bindings.request_listen_source = [this](const AudioSource& source) -> Result<std::uint64_t, std::string> {
            source_requests.push_back(source.setting_value());
            // The request is already recorded here, so a failing one still counts. Success returns
            // the number of requests so far: if the first fails and the second succeeds, the
            // second returns 2.
            if (source_error) return fail(*source_error);
            return source_requests.size();
        };
        bindings.set_listen_output = [this](const std::string& value) -> std::optional<std::string> {
            output_requests.push_back(value);
            return std::nullopt;
        };
        bindings.update_microphone_level = [this] { ++microphone_level_updates; };
        bindings.show_audio_devices = [this](ui::MainWindow&, const AudioDeviceChoices&) { ++device_list_pushes; };
        bindings.show_speaker_route_label = [this](ui::MainWindow&, const decltype(Settings::windows_audio)&, bool english) {
            route_labels.push_back(english);
        };
        bindings.show_history = [this](ui::MainWindow&, const Archive&) { ++history_shows; };
        bindings.show_history_session = [this](ui::MainWindow&, const Archive&, std::string_view id) {
            // The id arrives as a view, so it is copied into a string that outlives the call.
            history_sessions.push_back(std::string(id));
        };
        // These two callbacks are registered on the window itself, not passed through the
        // bindings.
        window.window->on_sync_account([this] { ++account_syncs; });
        window.window->on_load_sign_in_methods([this] { ++sign_in_loads; });

        // The named borrow lasts until the constructor returns, so nothing below may borrow the
        // devices again. The cell itself comes with MeetingBindings; the constructor does not
        // assign it.
        auto state = devices();
        state->microphones = {workers::CaptureSourceSelector{}, workers::CaptureSourceSelector{workers::CaptureSourceSelector::Device{"mic-1", "Desk Mic"}}};
        // Index 1 selects "Desk Mic"; entry 0 is the default-constructed selector that names no
        // device.
        state->microphone_index = 1;
        state->listen_sources = {AudioSource{audio_sources::OffSource{}}, AudioSource{audio_sources::SystemSource{}}};
        // Index 1 picks the system sound, so listening starts out switched on; index 0 would be
        // the off entry.
        state->listen_source_index = 1;
        state->translation_outputs = {{"default", "系统默认 · Phones"}, {"uid:phones", "Phones"}};
        state->virtual_mic_ready = true;
        state->microphone_ready = true;
        state->translation_output_ready = true;
        state->listen_source_ready = true;
    }

    // Kept apart from the constructor so that a test can replace bindings or settings first.
    void install() { install_meeting_handlers(*window.window, bindings); }

    // The shared device choices, borrowed until the end of the expression.
    UiCell<AudioDeviceChoices>::Borrow devices() { return bindings.devices->borrow(); }

    // The service the handlers hold.
    ProviderKind service() { return provider_from_index(static_cast<std::size_t>(*bindings.provider->lock().value())).value(); }
    // Writes the shared index directly, without going through a window callback, so no handler
    // runs because of the change.
    void set_service(ProviderKind kind) { *bindings.provider->lock().value() = static_cast<int>(provider_index(kind)); }

    // The UI's start action: "connecting", then toggle_translation.
    void press_start() {
        // Both properties are set before the callback runs, so the handler finds the window
        // already marked as translating.
        window.window->set_translating(true);
        window.window->set_status_text("正在连接");
        window.invoke("toggle_translation");
    }

    // Looks at the top level of the folder only and returns paths in no fixed order. Iteration
    // throws if the folder does not exist.
    std::vector<std::filesystem::path> archive_files() const {
        std::vector<std::filesystem::path> files;
        const auto folder = archive_folder.path() / "sessions";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
        }
        return files;
    }
    nlohmann::json only_archive_record() const {
        const auto files = archive_files();
        EXPECT_EQ(files.size(), 1u);
        // The count check above does not stop the test, so this return keeps files[0] from being
        // read on an empty list. The caller then gets a null JSON value.
        if (files.size() != 1) return {};
        return nlohmann::json::parse(read_file(files[0]));
    }

    WindowHarness window;
    CommandChannel channel;
    // Declared before archive and bindings, so it is destroyed after them and the folder outlasts
    // the harness's own references to the archive.
    TempDir archive_folder;
    std::shared_ptr<orvane::testing::FakeArchiveEnvironment> archive_environment =
        std::make_shared<orvane::testing::FakeArchiveEnvironment>();
    std::shared_ptr<SharedArchive> archive;
    MeetingBindings bindings;

    // Covers exactly one reserve window at the default price; a test that needs an account too
    // poor to start can pass 999.
    std::optional<Profile> account = funded_account(1000);
    bool language_sync_result = true;
    // No value means the request succeeds; a text makes the callback above return it as the error.
    std::optional<std::string> microphone_error;
    std::optional<std::string> source_error;

    struct HeaderUpdate {
        bool personal;
        ProviderKind service;
    };
    // The vectors keep call order and repeats, so tests can check both how often and in what
    // sequence an operation was requested.
    std::vector<HeaderUpdate> header_updates;
    std::vector<bool> language_syncs;
    std::vector<std::string> microphone_requests;
    std::vector<std::string> source_requests;
    std::vector<std::string> output_requests;
    std::vector<bool> route_labels;
    std::vector<std::string> history_sessions;
    int microphone_level_updates = 0;
    int device_list_pushes = 0;
    int history_shows = 0;
    int account_syncs = 0;
    int sign_in_loads = 0;
};

}  // namespace orvane::test
