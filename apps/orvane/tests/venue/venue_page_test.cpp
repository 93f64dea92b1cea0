// The venue page on the headless main window and a manual UI loop: the device catalog, the
// rendering, the readiness sentence, the output edits saved to settings.toml, the start with its
// admission and connections, the refresh tick, stop, abort, exit and export, and the small
// handlers. The controller runs real sessions on in-memory devices with scripted services; the
// archive and the settings file live in temporary folders.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "audio_test_support.hpp"
#include "binding_test_support.hpp"
#include "bindings/history/history.hpp"
#include "bindings/venue/venue_page.hpp"
#include "orvane/api/language_pair.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/runtime_text.hpp"
#include "meeting_test_support.hpp"
#include "settings_test_support.hpp"
#include "venue/rules.hpp"
#include "voices/voice_choices.hpp"
#include "settings/venue_settings.hpp"
#include "venue_page_support.hpp"
#include "venue_test_support.hpp"
#include "window_access.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ui::Prop;
using venue::VenueCatalogSnapshot;
using venue::VenueDeviceChoice;
using venue::VenuePhase;
using venue::testing::RemoteScript;
using venue::testing::RemoteSession;
using venue::testing::VenueWorld;

// The devices of the venue world: one input, four speakers, spk1 the default.
VenueCatalogSnapshot world_catalog() {
    VenueCatalogSnapshot catalog;
    // One listed input makes the input list two rows long, the system default and the mixer, so a
    // stored input that is gone lands on row index 2. The rendering tests count on this.
    catalog.capture_devices = {{"venue_in", "Venue mixer"}};
    catalog.output_devices = {{"spk1", "Speaker 1"}, {"spk2", "Speaker 2"}, {"spk3", "Speaker 3"}, {"spk4", "Speaker 4"}};
    // Both default ids name listed devices. An output left on the default therefore resolves to
    // spk1, and a further output that names spk1 outright clashes with it.
    catalog.default_capture_id = "venue_in";
    catalog.default_output_id = "spk1";
    return catalog;
}

// A catalog source the test scripts: the listing, an optional capture error, a latch that holds
// a listing, and the number of listings made.
class ScriptedCatalog {
public:
    // The callbacks capture this object and the catalog worker calls them from its own thread, so
    // the ScriptedCatalog must outlive the client that was given its source.
    venue::VenueCatalogSource source() {
        venue::VenueCatalogSource s;
        s.list_capture = [this]() -> Result<std::vector<VenueDeviceChoice>, std::string> {
            // A unique_lock, not a lock_guard, because the wait below has to give the mutex up.
            // Otherwise wait_held() and release() could not get in while a listing is held.
            std::unique_lock lock(mutex_);
            // Counted on entry, before the hold and before the error, so a held or failed listing
            // counts too. A higher count therefore means that a listing has begun, not that its
            // reply is ready.
            ++listings;
            // The latch works once: the flag is cleared first, so the listing after this one runs
            // through. Setting held_ and notifying wakes wait_held(), then this thread sleeps on
            // the same condition variable until release() clears held_. The order for a test is
            // hold_next(), a refresh, wait_held(), release().
            if (hold_next_) {
                hold_next_ = false;
                held_ = true;
                changed_.notify_all();
                // The wait is bounded, so a test that never calls release() ends in give_up with a
                // message instead of hanging on the worker's join.
                if (!changed_.wait_for(lock, orvane::test::kJoinLimit, [this] { return !held_; })) {
                    orvane::test::give_up("the test to release the held capture listing", orvane::test::kJoinLimit);
                }
            }
            // Read after the hold, so an error set while the listing is held is the one this
            // listing returns.
            if (capture_error_) return fail(*capture_error_);
            return snapshot_.capture_devices;
        };
        // Has its own counter, so a test can tell a listing that stopped at the capture list from
        // one that went on to the outputs.
        s.list_output = [this]() -> Result<std::vector<VenueDeviceChoice>, std::string> {
            std::lock_guard lock(mutex_);
            ++output_listings;
            return snapshot_.output_devices;
        };
        // Each callback takes the lock for itself, so a set_snapshot() that falls between two of
        // them can give one listing parts of both snapshots. Tests therefore tick until the page
        // shows the expected state and do not rely on the first reply.
        s.default_capture_id = [this] {
            std::lock_guard lock(mutex_);
            return snapshot_.default_capture_id;
        };
        s.default_output_id = [this] {
            std::lock_guard lock(mutex_);
            return snapshot_.default_output_id;
        };
        // The server's every device: the choices and those the choices leave out.
        s.list_every = [this]() -> Result<std::vector<VenueDeviceChoice>, std::string> {
            // The withheld devices appear in this list and in neither of the two choice lists.
            // That difference is what lets the page call a stored device unavailable instead of
            // disconnected.
            std::lock_guard lock(mutex_);
            std::vector<VenueDeviceChoice> every = snapshot_.capture_devices;
            every.insert(every.end(), snapshot_.output_devices.begin(), snapshot_.output_devices.end());
            every.insert(every.end(), snapshot_.withheld_devices.begin(), snapshot_.withheld_devices.end());
            return every;
        };
        return s;
    }
    void set_snapshot(VenueCatalogSnapshot snapshot) {
        // Seen from the next callback on. The page keeps its old lists until a later listing has
        // been taken in by a tick.
        std::lock_guard lock(mutex_);
        snapshot_ = std::move(snapshot);
    }
    void set_capture_error(std::optional<std::string> error) {
        std::lock_guard lock(mutex_);
        capture_error_ = std::move(error);
    }
    // The next listing waits in the capture list until release().
    void hold_next() {
        std::lock_guard lock(mutex_);
        hold_next_ = true;
    }
    bool wait_held() {
        // The predicate is checked before sleeping, so it does not matter whether the worker
        // reached the latch before or after this call. Returns false when no listing was held
        // within ten seconds.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return held_; });
    }
    void release() {
        // Call it after wait_held(). If it ran before the worker reached the latch, held_ would be
        // false already, and the listing would then set it and wait with nobody left to clear it.
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

    // Atomic because the worker writes them while the test thread reads them without taking the
    // mutex.
    std::atomic<int> listings{0};
    std::atomic<int> output_listings{0};

private:
    // Guards the snapshot, the error and both latch flags, which the test thread and the catalog
    // worker share.
    std::mutex mutex_;
    std::condition_variable changed_;
    // Starts as the world's devices, so a test that scripts nothing still gets a catalog a start
    // can run with.
    VenueCatalogSnapshot snapshot_ = world_catalog();
    std::optional<std::string> capture_error_;
    bool hold_next_ = false;
    bool held_ = false;
};

// A signed-in account billed 1 micro-unit (CNY) per stream and minute.
Profile priced_account(std::int64_t window_ms = 60000, std::int64_t balance = 1'000'000) {
    return test::funded_account(balance, 1, window_ms);
}

// Puts personal access into the stored settings. The shared personal_access flag is separate and
// comes from the `personal` argument of install(), so a test can make the two differ and watch a
// start bring them together.
Settings personal_settings() {
    Settings settings;
    settings.access_mode = "personal_key";
    settings.access_mode_user_selected = true;
    return settings;
}

// The page tests' fixture. The driver base owns the window, the archive and the installation; this
// class adds the scripted world, the catalog and the recorders that the installed callbacks write
// to. Its install() hides the base's function of that name, so the inner call has to be qualified.
// Tests change the public members before the step that reads them.
class VenuePage : public ::testing::Test, public test::VenuePageDriver {
protected:
    // Must happen here and not be left to the driver's destructor: members of this class are
    // destroyed before the base destructor runs, and the installation's callbacks still refer to
    // the world, the catalog and the recorders.
    void TearDown() override { release(); }

    // The page over `initial` with the scripted catalog, the venue world's devices and the
    // recording services, ticked until the first catalog has arrived.
    void install(Settings initial, bool personal = true) {
        // Has to come first, since it creates the harness, the window and the archive that the
        // handlers below use.
        VenueBindings b = prepare(std::move(initial), personal);
        harness->window->on_sync_account([this] { ++sync_requests; });
        harness->window->on_refresh_account([this] { ++refresh_requests; });
        // Notes the id and then runs the real history handler on the same archive, so a test can
        // check both that the page asked for a record and that the history page opened it.
        harness->window->on_open_history_session([this](std::string id) {
            opened_records.push_back(id);
            on_open_history_session(HistoryBinding{ui::WeakWindow(harness->window), archive}, id);
        });
        // The account and the token are read through `this` at each call, so a test can change or
        // reset either one after install() and the next start sees the new value.
        b.services.account_snapshot = [this] { return account; };
        b.services.access_token = [this] { return token; };
        // The service name becomes part of the path, so a test can read from the finished address
        // which service the start chose.
        b.services.relay_url = [](std::string_view service) -> Result<std::string, std::string> {
            return "wss://relay.test/v1/proxy/" + std::string(service) + "/realtime";
        };
        // Personal connections record the service kind, managed ones the session options, because
        // for a managed start the relay target and token travel in the options. Both then get
        // their session from connection().
        b.services.personal_connection = [this](ProviderKind kind, const ProviderKeys&,
                                                const SessionOptions& options) -> VenueConnection {
            connection_kinds.push_back(kind);
            return connection(options);
        };
        b.services.managed_connection = [this](ProviderKind, const ProviderKeys&, const SessionOptions& options,
                                                NodePreference) -> VenueConnection {
            managed_options.push_back(options);
            return connection(options);
        };
        // Counts the call and passes it on to the real rendering, so the history page is still
        // filled.
        b.services.show_history = [this](ui::MainWindow& window, const Archive& shown, std::string_view query) {
            ++history_shows;
            show_history_in_ui(window, shown, query);
        };
        VenueInstallOptions options;
        options.catalog_source = catalog.source();
        options.spawn = test::named_threads();
        // Called by the installation when it makes its controller. The devices and the clock come
        // from the world, so sessions run without sound hardware.
        options.create_controller = [this] {
            venue::VenueEnvironment environment;
            environment.devices = world.devices();
            environment.clock = world.clock;
            environment.seed = 7;
            return venue::VenueController::create(std::move(environment));
        };
        // ASSERT_TRUE needs a function that returns void, which is why this install() does not
        // hand the result back to the test.
        ASSERT_TRUE(VenuePageDriver::install(std::move(b), std::move(options)));
    }

    VenueConnection connection(const SessionOptions& options) {
        (void)options;
        // The count goes up only while a refusal is set, because && stops at an empty optional.
        // The position counts from 1: with 3, the first two calls succeed and the third is
        // refused. The message carries a stored key on purpose, so that the test can see it
        // redacted on the page.
        if (refuse_connection_at && ++connections_made == *refuse_connection_at) {
            return fail(std::string("connection refused for key doubao-secret"));
        }
        // One script per connection, also kept by the fixture, so a test can count connections and
        // look at what a session did after the session itself is gone.
        auto script = std::make_shared<RemoteScript>();
        // Copied when the connection is made. Set fail_sessions before the start; changing it
        // later does not reach a session that already has its script.
        script->fail_text = fail_sessions;
        scripts.push_back(script);
        return std::unique_ptr<ProviderSession>(std::make_unique<RemoteSession>(script));
    }

    VenueWorld world;
    ScriptedCatalog catalog;
    // Empty stands for no account snapshot, which a managed start answers by asking for an account
    // refresh.
    std::optional<Profile> account = priced_account();
    std::optional<std::string> token = "access-token-1";
    std::optional<std::string> fail_sessions;
    // Position, counted from 1, of the connection to refuse; empty refuses none.
    std::optional<int> refuse_connection_at;
    int connections_made = 0;
    std::vector<std::shared_ptr<RemoteScript>> scripts;
    std::vector<SessionOptions> managed_options;
    std::vector<ProviderKind> connection_kinds;  // the services of the personal connections made
    std::vector<std::string> opened_records;
    int sync_requests = 0;
    int refresh_requests = 0;
    int history_shows = 0;
};

// ---- Readiness ----

TEST(VenueReadiness, TheOneSentenceThatBlocksAStartInItsOrder) {
    // One row of the table: a change to ready settings and keys, the other inputs of the check,
    // and the sentence expected. An empty `expected` means that nothing blocks the start.
    struct Case {
        const char* name;
        std::function<void(Settings&, ProviderKeys&)> change;
        std::string catalog_error;
        bool managed;
        int workspace_state;
        bool english;
        std::optional<std::string> expected;
    };
    // Returns a function that holds its own copy of the rows, since the table runs it after this
    // call's argument is gone. The rows are the further outputs and the first output comes on top:
    // no rows make one output, one row makes two.
    const auto multi = [](std::vector<VenueOutputSettings> rows) {
        return [rows](Settings& s, ProviderKeys&) {
            s.venue.multi_output = true;
            s.venue.additional_outputs = rows;
        };
    };
    const auto nothing = [](Settings&, ProviderKeys&) {};
    // 32 rows and the first output make 33, one over the limit. The rows also share one speaker,
    // so the case shows that the number of outputs is judged before the speakers are compared.
    std::vector<VenueOutputSettings> thirty_two(32, VenueOutputSettings{"uid:spk2", "en"});
    // Cases start from the ready state and mostly change one thing. The catalog error case has two
    // blockers at once, the error and a gone input, and so pins which is told first. The managed
    // cases show that neither a missing key nor a doubtful workspace counts there.
    const Case cases[] = {
        {"ready", nothing, "", false, 0, false, std::nullopt},
        {"a catalog error outranks a missing input",
         [](Settings& s, ProviderKeys&) { s.venue.input = "uid:gone"; }, "device list failed", false, 0, false,
         "device list failed"},
        {"missing input", [](Settings& s, ProviderKeys&) { s.venue.input = "uid:gone"; }, "", false, 0, false,
         "请选择可用的采集设备"},
        {"multi-output with one output", multi({}), "", false, 0, false, "多路输出模式需要 2–32 路输出"},
        {"multi-output with one output, English", multi({}), "", false, 0, true, "Multi-output mode requires 2–32 outputs"},
        {"33 outputs", multi(thirty_two), "", false, 0, false, "多路输出模式需要 2–32 路输出"},
        {"default and the default's id", multi({{"uid:spk1", "en"}}), "", false, 0, false, "每路输出请选择不同的播报扬声器"},
        {"unknown speaker in row 2", multi({{"uid:gone", "en"}}), "", false, 0, false, "输出 2：请选择可用的播报扬声器"},
        {"two outputs on two speakers", multi({{"uid:spk2", "en"}}), "", false, 0, false, std::nullopt},
        {"a key of spaces in personal mode",
         [](Settings&, ProviderKeys& k) { k.doubao = "   "; }, "", false, 0, false, "请配置当前服务的 API Key"},
        {"a key of ideographic spaces in personal mode",
         [](Settings&, ProviderKeys& k) { k.doubao = "\u3000\u3000"; }, "", false, 0, false, "请配置当前服务的 API Key"},
        {"no key in managed mode", [](Settings&, ProviderKeys& k) { k.doubao.reset(); }, "", true, 0, false, std::nullopt},
        {"Qwen in personal mode with the workspace in doubt",
         [](Settings& s, ProviderKeys&) { s.venue.provider = "qwen"; }, "", false, 1, false,
         "请检查北京业务空间 ID 或 API URL"},
        {"Qwen in managed mode ignores the workspace",
         [](Settings& s, ProviderKeys&) { s.venue.provider = "qwen"; }, "", true, 1, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Fresh settings and keys for each case, so a change made by one row cannot leak into the
        // next.
        Settings settings;
        // Filled by position: the first entry is the Doubao key, the third the OpenAI key and the
        // fourth the Qwen key.
        ProviderKeys keys{"doubao-secret", {}, {}, "qwen-secret", {}};
        c.change(settings, keys);
        const VenueCatalogSnapshot catalog = world_catalog();
        const venue::VenueReadinessInputs inputs{catalog, c.catalog_error, c.english, c.workspace_state, c.managed};
        EXPECT_EQ(venue::venue_readiness_check(inputs, settings, keys), c.expected) << c.name;
    }
}

// The key a venue session needs is that of the service it runs on: a stored "gemini" or
// "openai" runs on Doubao, so its Doubao key lets it start and its own key does not. The page's
// key flag once asked for the stored service's key, the readiness check and the start for
// Doubao's: a user with only the Doubao key saw "Set key to start".
TEST(VenueReadiness, TheKeyAskedForIsThatOfTheServiceTheSessionRunsOn) {
    struct Case {
        const char* stored;
        ProviderKind runs_on;
    };
    const Case cases[] = {
        {"doubao", ProviderKind::DoubaoAst},
        {"gemini", ProviderKind::DoubaoAst},
        {"openai", ProviderKind::DoubaoAst},
        {"qwen", ProviderKind::QwenLiveTranslate},
    };
    // Each of the four stored services is tried with each of the four keys as the only one
    // present, 16 combinations in all. Just one key per stored service may satisfy the check.
    const ProviderKind kinds[] = {ProviderKind::DoubaoAst, ProviderKind::GeminiLiveTranslate,
                                  ProviderKind::OpenAiTranslate, ProviderKind::QwenLiveTranslate};
    const VenueCatalogSnapshot catalog = world_catalog();
    const venue::VenueReadinessInputs inputs{catalog, "", false, 0, false};
    for (const Case& c : cases) {
        Settings settings;
        settings.venue.provider = c.stored;
        EXPECT_EQ(venue::venue_session_kind(settings.venue), c.runs_on) << c.stored;
        for (const ProviderKind only : kinds) {
            SCOPED_TRACE(std::string(c.stored) + " with the key of service " + std::to_string(provider_index(only)));
            ProviderKeys keys;
            keys.key(only) = "the-one-key";
            // For a stored "openai" this is true for the Doubao key and false for the OpenAI key,
            // because the session runs on Doubao.
            const bool needed = only == c.runs_on;
            EXPECT_EQ(venue::venue_session_key_configured(settings.venue, keys), needed);
            const auto blocker = venue::venue_readiness_blocker(inputs, settings, keys);
            // The && makes "no blocker at all" count as "key not missing". The key flag is
            // compared and not the text, so the test does not depend on the wording.
            EXPECT_EQ(blocker && blocker->personal_key_missing, !needed) << (blocker ? blocker->text : "");
        }
    }
}

// Walks through one catalog error three times: appearing while idle, where it blocks the start;
// going away again; and returning during a session, where the page stays silent.
TEST_F(VenuePage, TheHintShowsTheCatalogErrorWhileIdleAndNothingWhileASessionRuns) {
    install(personal_settings());
    EXPECT_EQ(text(Prop::venue_setup_hint), "");
    EXPECT_TRUE(flag(Prop::venue_can_start));

    catalog.set_capture_error("PulseAudio unavailable");
    // No refresh is requested here: the worker's own repeated listing brings the error, and a tick
    // puts it on the page. Hence the wait instead of a single tick.
    ASSERT_TRUE(tick_until([&] { return text(Prop::venue_setup_hint) == "PulseAudio unavailable"; }));
    EXPECT_EQ(text(Prop::venue_notice_text), "PulseAudio unavailable") << "the page's notice line says why";
    EXPECT_FALSE(flag(Prop::venue_can_start));
    // The capture count includes failed listings, while the output count rises only when the
    // capture list succeeded. One failed listing is enough to pull them apart.
    EXPECT_GT(catalog.listings.load(), catalog.output_listings.load()) << "a failed capture list skips the outputs";

    catalog.set_capture_error(std::nullopt);
    ASSERT_TRUE(tick_until([&] { return text(Prop::venue_setup_hint).empty(); }));
    // While a session runs, a blocker that appears (the input unplugged) does not show.
    harness->invoke("start_venue_session");
    ASSERT_TRUE(tick_until([&] { return running(); }));
    harness->invoke("select_venue_provider 0 0");  // refused while running: nothing changes
    catalog.set_capture_error("PulseAudio unavailable");
    const int listings = catalog.listings.load();
    harness->invoke("refresh_venue_devices");
    // Waits for two more listings because the counter rises when a listing begins. From 5 it waits
    // for 7: once the seventh has begun, the sixth has ended with the error and its reply can be
    // taken by the next tick. Waiting for 6 could check the page before the error had reached it.
    ASSERT_TRUE(tick_until([&] { return catalog.listings.load() > listings + 1; }));
    tick();
    EXPECT_EQ(text(Prop::venue_setup_hint), "");
    EXPECT_EQ(text(Prop::venue_notice_text), "");
}

// ---- Rendering ----

TEST_F(VenuePage, AGoneInputIsTheLastRowAndAStoredGeminiShowsDoubao) {
    Settings settings = personal_settings();
    settings.venue.input = "uid:gone";
    settings.venue.provider = "gemini";
    install(settings);
    const auto inputs = test::labels_of(model(Prop::venue_inputs));
    // Three rows: the system default, the one listed mixer, and the gone device added at the end.
    // The selection is therefore index 2.
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0], "系统默认（开始时选定） · Venue mixer");
    EXPECT_EQ(inputs[2], "设备未连接 · gone");
    EXPECT_EQ(number(Prop::venue_input_index), 2);
    EXPECT_FALSE(flag(Prop::venue_input_available));
    EXPECT_EQ(text(Prop::venue_input_name), "");

    EXPECT_EQ(window().get_venue_provider_index(), 0);
    // The expected lists are built from the same settings with "doubao" stored, so the comparison
    // shows that a stored "gemini" gives the same targets and voices as Doubao itself.
    Settings doubao = settings;
    doubao.venue.provider = "doubao";
    std::vector<std::string> doubao_targets;
    for (const std::string_view code : venue_target_candidates(doubao.venue)) {
        doubao_targets.push_back(venue_language_label(code, false));
    }
    EXPECT_EQ(test::labels_of(window().get_venue_target_languages()), doubao_targets);
    const VoiceChoices voices = build_voice_choices(settings_with_venue(doubao.venue, doubao), false);
    EXPECT_EQ(test::labels_of(model(Prop::venue_voices)), voices.doubao_labels);
}

// A stored "gemini" with a target Doubao does not offer: the page preselects the target the
// start runs with (the Doubao default), not a row for the stored one.
TEST_F(VenuePage, AStoredGeminiPreselectsTheTargetTheStartRunsWith) {
    Settings settings = personal_settings();
    settings.venue.provider = "gemini";
    settings.venue.target_language = "ja";
    install(settings);
    const VenueSettings start = venue::effective_venue_settings(settings.venue);
    // Checks the test's own premise: "ja" has to fall back to "en" for a start, otherwise the page
    // comparison below would prove nothing.
    ASSERT_EQ(start.target_language, "en");
    const auto targets = test::labels_of(window().get_venue_target_languages());
    // The row is looked up by its label instead of being written as a number, so a new or
    // reordered target language does not break the test.
    const auto english = std::find(targets.begin(), targets.end(), venue_language_label("en", false));
    ASSERT_NE(english, targets.end()) << ::testing::PrintToString(targets);
    EXPECT_EQ(number(Prop::venue_target_language_index), english - targets.begin());
    EXPECT_TRUE(flag(Prop::venue_language_valid));
}

// The input, the first speaker and every further speaker, chosen and then unplugged: each list
// names the gone device as it was listed a moment before, in either language; a stored device
// never listed in this run is named by its id; the devices back are listed as before. The
// stored choices never change.
TEST_F(VenuePage, AChosenDeviceThatGoesKeepsTheNameItWasListedUnder) {
    Settings settings = personal_settings();
    settings.venue.provider = "qwen";
    settings.venue.input = "uid:venue_in";
    settings.venue.output = "uid:spk2";
    settings.venue.multi_output = true;
    // The second row names a device that no scripted listing contains, so the page has no name for
    // it and has to fall back to its id.
    settings.venue.additional_outputs = {{"uid:spk3", "en"}, {"uid:never", "ja"}};
    install(settings);
    // Column 0 of an output row holds that row's own list of speaker labels. A row not rendered
    // yet gives an empty list, which lets the waits below poll from the start without reading past
    // the model.
    const auto row_speakers = [this](int row) {
        std::vector<std::string> labels;
        const auto rows = model(Prop::venue_output_rows);
        if (rows && row < rows->count()) {
            for (const QString& label : rows->cell(row, 0).toStringList()) labels.push_back(label.toStdString());
        }
        return labels;
    };
    // One list on the page and the labels expected in it. `labels` is a function because a render
    // may replace the model, so the list is read anew at each check. `listed` is null for the
    // device that was never listed.
    struct Place {
        const char* name;
        std::function<std::vector<std::string>()> labels;
        const char* listed;
        const char* gone_zh;
        const char* gone_en;
    };
    const Place places[] = {
        {"input", [this] { return test::labels_of(model(Prop::venue_inputs)); }, "Venue mixer",
         "设备未连接 · Venue mixer", "Device disconnected · Venue mixer"},
        {"first speaker", [this] { return test::labels_of(model(Prop::venue_output_devices)); }, "Speaker 2",
         "设备未连接 · Speaker 2", "Device disconnected · Speaker 2"},
        {"further speaker", [&] { return row_speakers(0); }, "Speaker 3", "设备未连接 · Speaker 3",
         "Device disconnected · Speaker 3"},
        {"further speaker never listed", [&] { return row_speakers(1); }, nullptr, "设备未连接 · never",
         "Device disconnected · never"},
    };
    const auto shows = [](const std::vector<std::string>& labels, const char* label) {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    };
    // The gone device must be the last row of each of the four lists. The check for an empty list
    // comes first because back() on an empty vector is undefined.
    const auto all_show = [&](bool english) {
        return std::all_of(std::begin(places), std::end(places), [&](const Place& place) {
            const auto labels = place.labels();
            return !labels.empty() && labels.back() == (english ? place.gone_en : place.gone_zh);
        });
    };
    // The first listing (install waits for a rendering only) names the chosen devices.
    ASSERT_TRUE(tick_until([&] { return shows(places[2].labels(), "Speaker 3"); }));
    for (const Place& place : places) {
        if (place.listed) {
            EXPECT_TRUE(shows(place.labels(), place.listed)) << place.name;
        }
    }

    // Another microphone takes the input's place and becomes the default, since the old default id
    // would name a missing device. Speakers 2 and 3 go; the default speaker stays.
    VenueCatalogSnapshot unplugged = world_catalog();
    unplugged.capture_devices = {{"hall_in", "Hall microphone"}};
    unplugged.default_capture_id = "hall_in";
    std::erase_if(unplugged.output_devices, [](const VenueDeviceChoice& d) { return d.id == "spk2" || d.id == "spk3"; });
    catalog.set_snapshot(unplugged);
    harness->invoke("refresh_venue_devices");
    ASSERT_TRUE(tick_until([&] { return all_show(false); }));
    // The language is switched while the devices are still gone, so the remembered names have to
    // survive a new rendering in the other language.
    window().set_english_ui(true);
    ASSERT_TRUE(tick_until([&] { return all_show(true); }));
    for (const Place& place : places) {
        // Whole labels are compared, so the bare name must be gone while the longer "disconnected"
        // label that contains it is present. The device that was never listed is checked by its
        // id.
        EXPECT_FALSE(shows(place.labels(), place.listed ? place.listed : "never")) << place.name;
    }
    EXPECT_FALSE(flag(Prop::venue_input_available));
    // The rows are the default, the hall microphone and the gone mixer, so the stored input is
    // still selected, at index 2.
    EXPECT_EQ(number(Prop::venue_input_index), 2);
    EXPECT_EQ(number(Prop::venue_output_index), static_cast<int>(model(Prop::venue_output_devices)->count()) - 1);

    catalog.set_snapshot(world_catalog());
    harness->invoke("refresh_venue_devices");
    // The input and the rows are waited for separately, so the checks below do not depend on both
    // changing in the same tick.
    ASSERT_TRUE(tick_until([&] { return flag(Prop::venue_input_available); }));
    ASSERT_TRUE(tick_until([&] { return shows(row_speakers(0), "Speaker 3"); }));
    for (const Place& place : places) {
        const auto labels = place.labels();
        if (place.listed) {
            EXPECT_TRUE(shows(labels, place.listed)) << place.name;
            // The window is still in English at this point, so the English form is the one that
            // could have been left behind.
            EXPECT_FALSE(shows(labels, place.gone_en)) << place.name;
        } else {
            EXPECT_EQ(labels.back(), place.gone_en) << place.name;
        }
    }
    EXPECT_EQ(test::labels_of(model(Prop::venue_inputs))[static_cast<std::size_t>(number(Prop::venue_input_index))],
              "Venue mixer");
    // Unplugging and plugging back changes what is shown, not what is stored: the choices still
    // carry the ids set at the start.
    const Settings stored = harness->shared();
    EXPECT_EQ(stored.venue.input, "uid:venue_in");
    EXPECT_EQ(stored.venue.output, "uid:spk2");
    EXPECT_EQ(stored.venue.additional_outputs[0].output, "uid:spk3");
}

// A stored choice naming one of the program's own virtual devices (chosen before the lists left
// them out): the sound server has it, the choices do not, so the page tells it as unavailable,
// never as a device that was unplugged, and the start does not use it.
TEST_F(VenuePage, AStoredVirtualDeviceIsShownUnavailableAndNotUsed) {
    Settings settings = personal_settings();
    settings.venue.output = "uid:OrvaneMeetingBus";
    settings.venue.multi_output = true;
    settings.venue.additional_outputs = {{"uid:OrvaneVirtualMic", "en"}};
    // The two virtual devices go into the withheld list, not into the outputs, and before
    // install(), so that the first listing already knows them.
    VenueCatalogSnapshot listed = world_catalog();
    listed.withheld_devices = {{"OrvaneMeetingBus", "OrvaneMeetingBus"},
                               {"OrvaneVirtualMic", "OrvaneVirtualMic (Orvane output)"}};
    catalog.set_snapshot(listed);
    install(settings);
    const auto last_label = [this](Prop list) {
        const auto labels = test::labels_of(model(list));
        return labels.empty() ? std::string() : labels.back();
    };
    // The last speaker label of the first further output, or an empty string while there is no
    // such row, so that a failed check prints a value instead of reading past the model.
    const auto row_last = [this] {
        const auto rows = model(Prop::venue_output_rows);
        if (!rows || rows->count() == 0) return std::string();
        const QStringList labels = rows->cell(0, 0).toStringList();
        return labels.isEmpty() ? std::string() : labels.back().toStdString();
    };
    ASSERT_TRUE(tick_until([&] { return last_label(Prop::venue_output_devices) == "不可用 · OrvaneMeetingBus"; }))
        << last_label(Prop::venue_output_devices);
    EXPECT_EQ(row_last(), "不可用 · OrvaneVirtualMic (Orvane output)");
    window().set_english_ui(true);
    ASSERT_TRUE(tick_until([&] { return last_label(Prop::venue_output_devices) == "Unavailable · OrvaneMeetingBus"; }));
    EXPECT_EQ(row_last(), "Unavailable · OrvaneVirtualMic (Orvane output)");
    // The unavailable device has the last row and stays selected, so the page shows what is stored
    // and not a replacement.
    EXPECT_EQ(number(Prop::venue_output_index), static_cast<int>(model(Prop::venue_output_devices)->count()) - 1);
    EXPECT_FALSE(flag(Prop::venue_can_start)) << "a start would not use it";
    EXPECT_EQ(harness->shared().venue.output, "uid:OrvaneMeetingBus") << "the stored choice stays as the user left it";
}

// Compares model objects and not their contents: an equal but newly made list would fail here.
TEST_F(VenuePage, RenderingTwiceKeepsTheTargetListAndTheOutputRows) {
    Settings settings = personal_settings();
    settings.venue.multi_output = true;
    settings.venue.additional_outputs = {{"uid:spk2", "en"}};
    install(settings);
    const auto targets = window().get_venue_target_languages();
    const auto rows = model(Prop::venue_output_rows);
    ASSERT_EQ(rows->count(), 1);
    // The second row's speakers leave out the first output's (the default, spk1) but keep its own.
    const QStringList speakers = rows->cell(0, 0).toStringList();
    EXPECT_FALSE(speakers.contains(QStringLiteral("Speaker 1")));
    EXPECT_TRUE(speakers.contains(QStringLiteral("Speaker 2")));
    // Column 1 is the index of the selected speaker within the row's own list in column 0. As that
    // list leaves out spk1, the index is not the device's place in the catalog.
    EXPECT_EQ(rows->cell(0, 1).toInt(), speakers.indexOf(QStringLiteral("Speaker 2")));

    VenueViewState view;
    view.catalog = world_catalog();
    const Settings stored = harness->shared();
    // The rows are taken after this first rendering of the hand-made view, so just the second
    // rendering has to keep them. The target list is compared with the one from before both
    // renderings.
    render_venue_view(window(), view, stored, false);
    const auto first_rows = model(Prop::venue_output_rows);
    render_venue_view(window(), view, stored, false);
    EXPECT_EQ(window().get_venue_target_languages().get(), targets.get());
    EXPECT_EQ(model(Prop::venue_output_rows).get(), first_rows.get());
}

// ---- Edits ----

TEST_F(VenuePage, TurningMultiOutputOnAddsARowOnTheFirstFreeSpeakerWithTheFirstUnusedTarget) {
    Settings settings = personal_settings();
    settings.venue.provider = "qwen";
    install(settings);
    harness->invoke("set_venue_multi_output true");
    std::string first_unused;
    // Works out the expected target from Qwen's own list: the first code that is not "en", which
    // the first output already uses. The expected speaker is spk2, because the first output is on
    // the default, spk1.
    for (const std::string_view code : provider_target_languages(ProviderKind::QwenLiveTranslate)) {
        if (code != "en") {
            first_unused = std::string(code);
            break;
        }
    }
    // Read straight after the call without a tick: the handler saves before it returns.
    EXPECT_THAT(harness->file_text(), HasSubstr("multi_output = true"));
    EXPECT_THAT(harness->file_text(), HasSubstr("[[venue.additional_outputs]]\noutput = \"uid:spk2\"\ntarget_language = \"" +
                                                first_unused + "\""));
    EXPECT_TRUE(flag(Prop::venue_multi_output));
    EXPECT_EQ(model(Prop::venue_output_rows)->count(), 1);
}

// The limit counts the first output as well: 30 rows make 31 outputs, the first call adds a row
// for 32, and the second would make 33.
TEST_F(VenuePage, The32ndOutputIsAcceptedAndThe33rdRefusedWithTheFileUnchanged) {
    Settings settings = personal_settings();
    settings.venue.multi_output = true;
    settings.venue.additional_outputs.assign(30, VenueOutputSettings{"", "en"});
    install(settings);
    harness->invoke("add_venue_output");
    EXPECT_EQ(harness->shared().venue.additional_outputs.size(), 31u);
    const std::string before = harness->file_text();
    // The save count is compared as well as the text, because a save of unchanged settings would
    // leave the file the same and go unnoticed.
    const int saves = harness->save_attempts;
    harness->invoke("add_venue_output");
    EXPECT_EQ(harness->file_text(), before);
    EXPECT_EQ(harness->save_attempts, saves);
    // Handlers leave their notice for the page, and the next tick renders it. Tests that read the
    // hint after a handler therefore tick first.
    tick();
    EXPECT_EQ(text(Prop::venue_setup_hint), "最多支持 32 路输出");
}

TEST_F(VenuePage, AFailedSaveKeepsTheSettingsAndShowsWhy) {
    install(personal_settings());
    harness->fail_saves = true;
    harness->invoke("set_venue_multi_output true");
    // The shared settings keep the old value when the save fails, so memory and file cannot drift
    // apart.
    EXPECT_FALSE(harness->shared().venue.multi_output);
    tick();
    // The expected text is built from the same error type, so the test pins the page's prefix and
    // leaves the wording of the error to display().
    const IoError refused{IoError::Kind::PermissionDenied, "Permission denied (os error 13)"};
    EXPECT_EQ(text(Prop::venue_setup_hint), "会场配置保存失败：" + refused.display());
    EXPECT_FALSE(flag(Prop::venue_multi_output));
}

TEST_F(VenuePage, RemovingTheLastRowTurnsMultiOutputOffAndAStaleChoiceChangesNothing) {
    Settings settings = personal_settings();
    settings.venue.multi_output = true;
    settings.venue.additional_outputs = {{"uid:spk2", "en"}};
    install(settings);
    // The three calls that follow name choices that are not on offer, as a click on an outdated
    // list would. The save count shows that they are dropped before a save is tried.
    const int saves = harness->save_attempts;
    harness->invoke("set_venue_output_choice 0 99 1");
    harness->invoke("set_venue_output_choice 0 0 7");
    harness->invoke("remove_venue_output 3");
    EXPECT_EQ(harness->save_attempts, saves);
    // Taking away the last further output leaves one, which multi-output mode does not accept, so
    // the mode is turned off in the same edit.
    harness->invoke("remove_venue_output 0");
    EXPECT_FALSE(harness->shared().venue.multi_output);
    EXPECT_TRUE(harness->shared().venue.additional_outputs.empty());
}

// ---- Start ----

TEST_F(VenuePage, APersonalStartOfAStoredOpenAiRunsDoubaoAndFilesTheStoredModel) {
    Settings settings = personal_settings();
    settings.venue.provider = "openai";
    settings.venue.multi_output = true;
    settings.venue.additional_outputs = {{"uid:spk2", "en"}};
    install(settings);
    harness->invoke("start_venue_session");
    ASSERT_TRUE(tick_until([&] { return running(); })) << text(Prop::venue_setup_hint);
    // The controller runs on its own thread: the tick that waited may have read the phase just
    // before it turned Running. One more tick shows the running session on the page.
    tick();
    // The first output and one further output, each with a session of its own.
    EXPECT_EQ(scripts.size(), 2u) << "one connection per output";
    EXPECT_TRUE(flag(Prop::venue_live_view));
    EXPECT_TRUE(window().get_venue_running());
    // Targets are joined per output and repeats are kept, so two outputs into English read "en /
    // en".
    EXPECT_EQ(text(Prop::venue_session_languages), "en / en");
    EXPECT_EQ(text(Prop::venue_session_source_language), "zh");
    EXPECT_EQ(text(Prop::venue_setup_hint), "");
    EXPECT_FALSE(flag(Prop::venue_can_start));

    // The session runs on Doubao; its record's label is made from the stored settings.
    const nlohmann::json record = venue_record();
    ASSERT_TRUE(record.is_object()) << text(Prop::venue_session_id);
    EXPECT_EQ(record.value("mode", ""), "venue");
    // The label names the stored service's model although the session runs on Doubao.
    EXPECT_EQ(record.value("provider", ""), "gpt-realtime-translate · 个人 API");
    EXPECT_EQ(record.value("direction", ""), "zh → en / en");

    // Pressing start again while it runs changes nothing.
    harness->invoke("start_venue_session");
    EXPECT_EQ(scripts.size(), 2u);
}

// A stored "openai" runs on Doubao: with only the Doubao key the page's key flag is set (the
// start control offers the start, not "Set key to start"), the key dialog would name Doubao, and
// the start connects to Doubao; with only the OpenAI key the flag is clear, the page says the
// key is missing and the start opens the key dialog, naming Doubao, and connects nothing.
TEST_F(VenuePage, AStoredOpenAiAsksForTheDoubaoKeyOnThePageInTheDialogAndAtTheStart) {
    struct Case {
        const char* name;
        ProviderKeys keys;
        bool starts;
    };
    const Case cases[] = {
        {"only the OpenAI key", ProviderKeys{{}, {}, "openai-secret", {}, {}}, false},
        {"only the Doubao key", ProviderKeys{"doubao-secret", {}, {}, {}, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop installs a new page for each case. The old installation has to go before
        // prepare() replaces the harness, because its controller and callbacks still use the old
        // window.
        release();
        // These two collect across installations, so they are emptied to make the checks speak for
        // the current case alone.
        scripts.clear();
        connection_kinds.clear();
        Settings settings = personal_settings();
        settings.venue.provider = "openai";
        *lock_provider_keys(*keys) = c.keys;
        install(settings);
        // The keys were put in place before install(), so the key flag, the hint and the start
        // button can be judged before anything is pressed.
        tick();
        EXPECT_EQ(flag(Prop::venue_api_key_configured), c.starts);
        EXPECT_EQ(flag(Prop::venue_can_start), c.starts);
        EXPECT_EQ(text(Prop::venue_setup_hint), c.starts ? "" : "请配置当前服务的 API Key");
        EXPECT_EQ(number(Prop::venue_provider_index), static_cast<int>(provider_index(ProviderKind::DoubaoAst)))
            << "the key dialog opened from the venue page names Doubao";

        harness->invoke("start_venue_session");
        if (c.starts) {
            ASSERT_TRUE(tick_until([&] { return running(); })) << text(Prop::venue_setup_hint);
            EXPECT_EQ(connection_kinds, std::vector<ProviderKind>{ProviderKind::DoubaoAst});
            EXPECT_FALSE(flag(Prop::api_key_dialog_open));
        } else {
            tick();
            // The text differs from the hint shown before the press: the hint came from the
            // readiness check, this one from the refused admission, which also opens the key
            // dialog.
            EXPECT_EQ(text(Prop::venue_setup_hint), "请配置个人密钥");
            EXPECT_TRUE(flag(Prop::api_key_dialog_open));
            EXPECT_TRUE(connection_kinds.empty());
        }
    }
}

// Qwen is given no source language, so the page shows AUTO where a Doubao session shows its
// source. The checks follow the press without a wait because the start fills these fields and the
// record before it returns.
TEST_F(VenuePage, AQwenStartShowsAutoAsItsSourceAndJoinsItsTargets) {
    Settings settings = personal_settings();
    settings.venue.provider = "qwen";
    settings.venue.multi_output = true;
    settings.venue.additional_outputs = {{"uid:spk3", "ja"}};
    install(settings);
    harness->invoke("start_venue_session");
    EXPECT_EQ(text(Prop::venue_session_source_language), "AUTO");
    EXPECT_EQ(text(Prop::venue_session_languages), "en / ja");
    EXPECT_EQ(venue_record().value("provider", ""), "qwen3.8-livetranslate-flash-realtime · 个人 API");
}

// Three outputs with the third connection refused: the two sessions already made must be dropped,
// with no record, no session id and an idle controller left.
TEST_F(VenuePage, AConnectionThatCannotBeMadeLeavesNoRecordAndARedactedNotice) {
    Settings settings = personal_settings();
    settings.venue.multi_output = true;
    settings.venue.additional_outputs = {{"uid:spk2", "en"}, {"uid:spk3", "en"}};
    install(settings);
    // Set after install() and before the start, the one step here that makes connections.
    refuse_connection_at = 3;
    harness->invoke("start_venue_session");
    tick();
    // The refusal's text contained the stored key; the page must show the message with the key
    // replaced.
    EXPECT_EQ(text(Prop::venue_setup_hint), "connection refused for key <redacted>");
    EXPECT_EQ(text(Prop::venue_session_id), "");
    EXPECT_EQ(lock_archive(*archive)->sessions().size(), 0u);
    EXPECT_EQ(controller().snapshot().phase, VenuePhase::Idle);
}

TEST(VenueAdmission, VerdictsOfTheAccountAndTheReserveWindow) {
    // One row of the admission table. `key` tells whether the service's own key is present, which
    // matters in personal mode; `personal` picks which set of rules applies.
    struct Case {
        const char* name;
        std::optional<Profile> account;
        bool personal;
        ProviderKind kind;
        bool key;
        venue::VenueAdmission expected;
    };
    using V = venue::VenueAdmission;
    // Minus 5 has to count as 0 and not be added to anything, so even the smallest reserve of 1 is
    // refused.
    Profile negative = priced_account(60000, -5);
    // Nothing is available and 5 are reserved in the wallet, of which 1 belongs to this session.
    // The session's share counts towards the need: 0 plus the smaller of 5 and 1 gives 1, which
    // just covers a 60000 ms window.
    Profile reserved = priced_account(60000, 1000);
    reserved.wallet.available_micro = 0;
    reserved.wallet.reserved_micro = 5;
    reserved.session_reserved_micro = 1;
    // At a price of 1 per minute the need is the window rounded up to whole minutes: 60000 ms
    // needs 1 and 60001 ms needs 2. A window is accepted from 1000 to 600000 ms, both ends
    // included. Personal mode with a key passes with a window of 999 ms, so the window is not
    // judged there.
    const Case cases[] = {
        {"signed out", std::nullopt, false, ProviderKind::DoubaoAst, true, V::NeedsSignIn},
        {"gemini is never priced", priced_account(), true, ProviderKind::GeminiLiveTranslate, true, V::PriceUnavailable},
        {"window of 999 ms", priced_account(999), false, ProviderKind::DoubaoAst, false, V::PriceUnavailable},
        {"window of 600001 ms", priced_account(600001), false, ProviderKind::DoubaoAst, false, V::PriceUnavailable},
        {"window of 1000 ms", priced_account(1000), false, ProviderKind::DoubaoAst, false, V::Admitted},
        {"window of 600000 ms", priced_account(600000), false, ProviderKind::DoubaoAst, false, V::Admitted},
        {"60000 ms needs 1", priced_account(60000, 1), false, ProviderKind::DoubaoAst, false, V::Admitted},
        {"60001 ms needs 2", priced_account(60001, 1), false, ProviderKind::DoubaoAst, false, V::BalanceInsufficient},
        {"60001 ms with 2", priced_account(60001, 2), false, ProviderKind::QwenLiveTranslate, false, V::Admitted},
        {"a negative balance counts as 0", negative, false, ProviderKind::DoubaoAst, false, V::BalanceInsufficient},
        {"reserved counts up to the session's reservation", reserved, false, ProviderKind::DoubaoAst, false,
         V::Admitted},
        {"personal with a key", priced_account(999), true, ProviderKind::DoubaoAst, true, V::Admitted},
        {"personal without a key", priced_account(), true, ProviderKind::QwenLiveTranslate, false, V::PersonalKeyMissing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(venue::venue_admission(c.account, c.personal, c.kind, c.key), c.expected) << c.name;
    }
}

// Default settings have one output on Doubao, so one connection is expected, carrying the relay
// address, the token and the mode.
TEST_F(VenuePage, AManagedStartHandsTheRelayTargetToEachConnection) {
    install(Settings{}, false);
    harness->invoke("start_venue_session");
    // Asserted and not just expected, because the next lines read the first element.
    ASSERT_EQ(managed_options.size(), 1u) << text(Prop::venue_setup_hint);
    ASSERT_TRUE(managed_options[0].relay.has_value());
    const RelayOptions& relay = *managed_options[0].relay;
    EXPECT_EQ(relay.url, "wss://relay.test/v1/proxy/doubao/realtime");
    EXPECT_EQ(relay.access_token, "access-token-1");
    EXPECT_EQ(relay.mode, "venue");
    EXPECT_EQ(relay.direction, Direction::Speak);
    // No cloned Qwen voice may be handed over when the session runs on Doubao.
    EXPECT_FALSE(managed_options[0].qwen_cloned_voice.has_value());
    EXPECT_EQ(venue_record().value("provider", ""), "Doubao AST 2.0 · Orvane 服务");
}

// A stored "gemini" runs on Doubao's relay; the record is filed under the stored model.
TEST_F(VenuePage, AManagedStartOfAStoredGeminiRunsDoubaoAndFilesTheStoredModel) {
    Settings settings;
    settings.venue.provider = "gemini";
    install(settings, false);
    harness->invoke("start_venue_session");
    ASSERT_EQ(managed_options.size(), 1u) << text(Prop::venue_setup_hint) << text(Prop::venue_notice_text);
    ASSERT_TRUE(managed_options[0].relay.has_value());
    EXPECT_EQ(managed_options[0].relay->url, "wss://relay.test/v1/proxy/doubao/realtime");
    // The relay address above is Doubao's while this label names the stored model: routing follows
    // the service that runs, filing follows the setting.
    EXPECT_EQ(venue_record().value("provider", ""), "gemini-3.5-live-translate-preview · Orvane 服务");
}

// An account is there but no access token. The start connects nothing and asks for one sync
// instead, with a notice telling the user to try again.
TEST_F(VenuePage, AManagedStartWithoutATokenAsksForAnAccountSync) {
    install(Settings{}, false);
    token.reset();
    harness->invoke("start_venue_session");
    EXPECT_TRUE(managed_options.empty());
    EXPECT_EQ(sync_requests, 1);
    tick();
    EXPECT_EQ(text(Prop::venue_setup_hint), "正在同步账户，请稍后重试");
}

// Two refusals in a row on one page: a balance of 0, which opens the account settings, and then no
// account at all, which asks for a refresh.
TEST_F(VenuePage, RefusedAdmissionsShowTheirNoticeAndOpenWhatTheyNeed) {
    install(Settings{}, false);
    // The default window of 60000 ms needs a reserve of 1, so a balance of 0 is the largest that
    // is still refused.
    account = priced_account(60000, 0);
    harness->invoke("start_venue_session");
    tick();
    EXPECT_EQ(text(Prop::venue_setup_hint), "余额不足");
    EXPECT_EQ(number(Prop::settings_tab), 3) << "the account settings open";
    EXPECT_EQ(text(Prop::account_status_text), "余额不足，请前往网页充值");
    EXPECT_EQ(sync_requests, 2) << "opening the account settings syncs, and the refusal asks again";

    account.reset();
    harness->invoke("start_venue_session");
    // The counter covers both starts, so 1 also shows that the refusal for the balance did not ask
    // for a refresh.
    EXPECT_EQ(refresh_requests, 1) << "no account snapshot: the account is refreshed";
    EXPECT_TRUE(scripts.empty());
}

// A personal start without the key of the service it runs on (none, or one of blanks) is
// refused with the admission's own notice and opens the key dialog with the Qwen workspace
// filled in, in either interface language; it connects nothing and records nothing. A gone
// input still says so first.
TEST_F(VenuePage, APersonalStartWithoutTheServicesKeyOpensTheKeyDialogWithTheWorkspace) {
    // One press of start with the key, language and input given, the notice it must leave, and
    // whether the key dialog opens.
    struct Case {
        const char* name;
        std::optional<std::string> doubao_key;
        bool english;
        const char* input;
        const char* notice;
        bool dialog;
    };
    // Blanks count as no key, ideographic spaces included. The last case has two reasons to
    // refuse, and the missing input wins, so the dialog stays closed.
    const Case cases[] = {
        {"a key of spaces", "   ", false, "default", "请配置个人密钥", true},
        {"a key of ideographic spaces, English", "\u3000\u3000", true, "default", "请配置个人密钥", true},
        {"no key", std::nullopt, false, "default", "请配置个人密钥", true},
        {"no key and the input gone", std::nullopt, false, "uid:gone", "请选择可用的采集设备", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        release();
        Settings settings = personal_settings();
        settings.venue.input = c.input;
        // Installed with the fixture's keys; the case's keys replace them afterwards, so the start
        // has to read the keys when it is pressed.
        install(settings);
        *lock_provider_keys(*keys) = ProviderKeys{c.doubao_key, {}, {}, "qwen-secret", {}};
        window().set_english_ui(c.english);
        window().set_qwen_workspace("ws-beijing-7");
        // Emptied first, so that a workspace found in the dialog afterwards can only have been
        // filled in by this start.
        window().set_api_key_dialog_workspace("");
        harness->invoke("start_venue_session");
        tick();
        EXPECT_EQ(text(Prop::venue_setup_hint), c.notice);
        EXPECT_EQ(flag(Prop::api_key_dialog_open), c.dialog);
        EXPECT_EQ(text(Prop::api_key_dialog_workspace), c.dialog ? "ws-beijing-7" : "");
        EXPECT_FALSE(flag(Prop::managed_access));
        EXPECT_TRUE(scripts.empty()) << "no connection is made";
        EXPECT_EQ(lock_archive(*archive)->sessions().size(), 0u);
        EXPECT_EQ(controller().snapshot().phase, VenuePhase::Idle);
    }
}

// The start handler does nothing off the UI thread: no access mode stored, no notice, no
// connection, no record; the same press on the UI thread starts.
TEST_F(VenuePage, AStartOffTheUiThreadDoesNothing) {
    // The stored mode is personal while the shared flag says managed, and the window is set to
    // managed as well. A start would switch both, so a handler that got past its thread check
    // would be seen.
    install(personal_settings(), false);
    window().set_managed_access(true);
    const SharedVenueBindings bindings = installation->bindings;
    // The shared bindings are copied into the thread, so they stay alive for the call whatever
    // happens to the installation.
    orvane::test::BoundedThread([bindings] { on_start_venue_session(*bindings); }).join();
    // Runs whatever the call might have posted to the UI loop. Without it, the checks below could
    // pass just because the work was still waiting.
    harness->loop->run_pending();
    tick();
    EXPECT_TRUE(flag(Prop::managed_access)) << "the access mode is left alone";
    EXPECT_FALSE(*lock_personal_api(*bindings->personal_access));
    EXPECT_EQ(text(Prop::venue_setup_hint), "");
    EXPECT_TRUE(scripts.empty());
    EXPECT_EQ(lock_archive(*archive)->sessions().size(), 0u);
    EXPECT_FALSE(flag(Prop::venue_live_view));

    // The same call on the UI thread. It switches the flags before it returns, so they are checked
    // without a tick; the session itself needs the wait.
    harness->invoke("start_venue_session");
    EXPECT_FALSE(flag(Prop::managed_access));
    EXPECT_TRUE(*lock_personal_api(*bindings->personal_access));
    ASSERT_TRUE(tick_until([&] { return running(); })) << text(Prop::venue_setup_hint);
    EXPECT_EQ(scripts.size(), 1u);
}

// ---- Tick ----

TEST_F(VenuePage, TheFirstTickLogsTheIdlePhaseAndFillsTheHistory) {
    // The capture begins before install(), because the first tick happens inside it. It is
    // restored before the text is read.
    test::StderrCapture err;
    install(personal_settings());
    err.restore();
    EXPECT_THAT(err.text(), HasSubstr("ORVANE_VENUE generation=0 stage=Idle captured_frames=0 played_frames=0 "
                                      "output=\"\"\n"));
    EXPECT_GE(history_shows, 1);
}

// Writes straight into the controller's shared state, with no session running, and reads what the
// next tick makes of it.
TEST_F(VenuePage, ElapsedTimeAndInputLevelAsShown) {
    install(personal_settings());
    {
        // The inner block ends the lock before tick(), which reads the same state.
        auto state = controller().shared().state->lock_recover();
        // 3725 seconds are 62 minutes and 5 seconds, shown as "62:05": the minutes run past 59 and
        // there is no hour field.
        state.guard->elapsed = std::chrono::seconds(3725);
        state.guard->input_level = 0.05F;
    }
    tick();
    EXPECT_EQ(text(Prop::venue_elapsed_text), "62:05");
    // The level is shown ten times as large: 0.05 becomes 0.5. The tolerance absorbs the rounding
    // of the float.
    EXPECT_NEAR(real(Prop::venue_input_level), 0.5, 1e-6);
    {
        auto state = controller().shared().state->lock_recover();
        // Ten times 0.2 would be 2.0, so this value shows that the meter stops at 1.0.
        state.guard->input_level = 0.2F;
    }
    tick();
    EXPECT_NEAR(real(Prop::venue_input_level), 1.0, 1e-6);
}

// Follows a failure from the controller to the page, through the removal of its empty record, and
// past a later stop that must not wipe it.
TEST_F(VenuePage, AFailedSessionShowsItsNoticeAndEndsTheLiveView) {
    install(personal_settings());
    fail_sessions = "service refused the start";
    harness->invoke("start_venue_session");
    // The phase changes on the controller's side. The single tick after the wait makes sure that
    // the page has seen it.
    ASSERT_TRUE(tick_until([&] { return controller().snapshot().phase == VenuePhase::Failed; }));
    tick();
    EXPECT_EQ(number(Prop::venue_state), 5);
    EXPECT_FALSE(window().get_venue_running());
    EXPECT_FALSE(flag(Prop::venue_live_view));
    // The session's own words, framed by the output's number in the user's terms.
    EXPECT_EQ(controller().snapshot().notice, "venue output 1: service refused the start");
    EXPECT_EQ(text(Prop::venue_setup_hint), "会场第1路：service refused the start");
    EXPECT_EQ(text(Prop::venue_notice_text), "会场第1路：service refused the start");
    // The failed start never heard anything: the tick removes its record.
    ASSERT_TRUE(tick_until([&] { return lock_archive(*archive)->sessions().empty(); }));
    EXPECT_EQ(text(Prop::venue_session_id), "");

    // The user visits the meeting page and comes back: the failure still stands, with its notice
    // and its cause, until the next start.
    const int cause = number(Prop::venue_failure_cause);
    harness->invoke("stop_venue_session 0");
    tick();
    EXPECT_EQ(controller().snapshot().phase, VenuePhase::Failed);
    EXPECT_EQ(number(Prop::venue_state), 5);
    EXPECT_EQ(number(Prop::venue_failure_cause), cause);
    EXPECT_EQ(text(Prop::venue_notice_text), "会场第1路：service refused the start");
}

// A start the device check refuses (the catalog still lists a speaker the sound server no
// longer has, as in the second after it was unplugged): the page names the output and the
// speaker as it was listed, in the interface language, and the failure's cause is a refused
// device, not a service that could not be reached.
TEST_F(VenuePage, AStartTheDeviceCheckRefusesNamesTheOutputAndItsSpeaker) {
    Settings settings = personal_settings();
    settings.venue.multi_output = true;
    settings.venue.additional_outputs = {{"uid:spk2", "en"}, {"uid:annex", "en"}};
    VenueCatalogSnapshot listed = world_catalog();
    // Listed in the catalog but absent from the world's devices. It has to be listed, because
    // otherwise the readiness check would refuse the start before the device check is reached.
    listed.output_devices.push_back({"annex", "Hall Annex"});
    catalog.set_snapshot(listed);
    install(settings);
    ASSERT_TRUE(tick_until([&] { return flag(Prop::venue_can_start); }));
    harness->invoke("start_venue_session");
    ASSERT_TRUE(tick_until([&] { return controller().snapshot().phase == VenuePhase::Failed; }));
    tick();
    EXPECT_EQ(number(Prop::venue_state), 5);
    // Cause 3 stands for a device that was refused; the service failure further down gives 0.
    EXPECT_EQ(number(Prop::venue_failure_cause), 3);
    // The further output at index 1 is output 3 for the user, since the first output is number 1
    // and the rows begin at 2.
    const std::string notice = "会场第3路扬声器（Hall Annex）不可用，口译未开始；请接回或另选扬声器后重新开始";
    EXPECT_EQ(text(Prop::venue_notice_text), notice);
    EXPECT_EQ(ui::localize_runtime_text_default(notice, true),
              "Venue speaker 3 (Hall Annex) is unavailable, so interpretation did not start. Reconnect it or choose "
              "another speaker, then start again.");
    // Connections may exist by the time the devices are checked, so the test looks at whether a
    // session was started, not at whether scripts were made.
    for (const auto& script : scripts) EXPECT_EQ(script->starts, 0) << "no service session was started";
    // A start that never ran leaves no record: an empty file stayed behind, which History never listed.
    const auto no_record_left = [&] {
        EXPECT_EQ(text(Prop::venue_session_id), "");
        EXPECT_EQ(lock_archive(*archive)->sessions().size(), 0u);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(archive_folder())) {
            files.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(files, std::vector<std::string>{});
    };
    no_record_left();

    // A start that then fails on the service is told by its own cause.
    harness->invoke("remove_venue_output 1");
    ASSERT_EQ(harness->shared().venue.additional_outputs.size(), 1u);
    fail_sessions = "service refused the start";
    ASSERT_TRUE(tick_until([&] { return flag(Prop::venue_can_start); }));
    harness->invoke("start_venue_session");
    // The phase is still Failed from the first start, so waiting for it alone would succeed at
    // once. The empty refusal text tells the new failure from the old one.
    ASSERT_TRUE(tick_until([&] {
        return controller().snapshot().phase == VenuePhase::Failed && !controller().snapshot().notice.empty() &&
               controller().snapshot().refusal.text.empty();
    }));
    tick();
    EXPECT_EQ(number(Prop::venue_failure_cause), 0);
    EXPECT_EQ(text(Prop::venue_notice_text), "会场第1路：service refused the start");
    no_record_left();
}

// Each output's speaker is told on its own row: output 1's on the summary's speaker row
// (venue_output_ready), every further output's in its row (speaker_ready). With four outputs
// and the third's speaker gone, only the third's row is marked.
TEST_F(VenuePage, EachOutputsRowTellsItsOwnSpeaker) {
    Settings settings = personal_settings();
    settings.venue.output = "uid:spk1";
    settings.venue.multi_output = true;
    settings.venue.additional_outputs = {{"uid:spk2", "en"}, {"uid:spk3", "ja"}, {"uid:spk4", "ko"}};
    install(settings);
    // Column 3 of an output row tells whether its speaker is there. Rows that are not rendered yet
    // give an empty vector, which simply does not match.
    const auto rows_ready = [this] {
        std::vector<bool> ready;
        const auto rows = model(Prop::venue_output_rows);
        for (int row = 0; rows && row < rows->count(); ++row) ready.push_back(rows->cell(row, 3).toBool());
        return ready;
    };
    ASSERT_TRUE(tick_until([&] { return rows_ready() == std::vector<bool>{true, true, true}; }));
    EXPECT_TRUE(flag(Prop::venue_output_ready));

    VenueCatalogSnapshot unplugged = world_catalog();
    // Removes the speaker of output 3, which is row index 1, so the middle value is the one that
    // must turn false.
    std::erase_if(unplugged.output_devices, [](const VenueDeviceChoice& d) { return d.id == "spk3"; });
    catalog.set_snapshot(unplugged);
    harness->invoke("refresh_venue_devices");
    ASSERT_TRUE(tick_until([&] { return rows_ready() == std::vector<bool>{true, false, true}; }));
    EXPECT_TRUE(flag(Prop::venue_output_ready)) << "output 1's speaker is there";
    EXPECT_FALSE(flag(Prop::venue_outputs_valid)) << "the start still waits for output 3";

    // Now speaker 1 is gone and speaker 3 is back: the mark has to move from the row to output 1's
    // own flag, and the rows must all be ready again.
    unplugged.output_devices = {{"spk2", "Speaker 2"}, {"spk3", "Speaker 3"}, {"spk4", "Speaker 4"}};
    catalog.set_snapshot(unplugged);
    harness->invoke("refresh_venue_devices");
    ASSERT_TRUE(tick_until([&] { return !flag(Prop::venue_output_ready); }));
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas in the list would split the macro's arguments.
    EXPECT_EQ(rows_ready(), (std::vector<bool>{true, true, true}));
}

// Feeds a caption into the controller's shared state in place of a recognised one and follows it
// to the page's rows and, after the stop, into the record file.
TEST_F(VenuePage, CaptionsReachThePageAndTheRecord) {
    install(personal_settings());
    harness->invoke("start_venue_session");
    ASSERT_TRUE(tick_until([&] { return running(); }));
    // The update carries the generation of the session it belongs to, so it has to be read once
    // the session runs.
    const venue::VenueState state = controller().snapshot();
    venue::VenueCaptionRow row;
    row.display_lines = {CaptionRow{"你好世界朋友们", "Hello", {}, false}};
    row.display_texts = {"你好世界朋友们"};
    row.archive_lines = row.display_lines;
    controller().shared().update_output_captions(state.generation, 0, row);
    ASSERT_TRUE(tick_until([&] { return model(Prop::venue_caption_rows)->count() == 1; }));
    // At the tick that brings the row, five of the text's seven characters are shown.
    EXPECT_EQ(text(Prop::venue_live_text), "你好世界朋");
    // The texts are the caption rows' own; neither the notice line nor the status line holds them.
    EXPECT_EQ(model(Prop::venue_caption_rows)->get(0, QStringLiteral("translation")).toString(), QStringLiteral("Hello"));
    EXPECT_EQ(text(Prop::venue_notice_text), "");
    EXPECT_EQ(text(Prop::venue_status_text), "");
    harness->invoke("stop_venue_session 0");
    tick();
    EXPECT_EQ(text(Prop::venue_notice_text), "");
    const nlohmann::json record = venue_record();
    ASSERT_EQ(record["captions"].size(), 1u) << record.dump();
    EXPECT_EQ(record["captions"][0].value("translation", ""), "Hello");
    // The stop closes the record, which shows as an end time in the file.
    EXPECT_FALSE(record["ended_at"].is_null());
}

// The outputs' rows stand one after another in the record; a row of a later output used to take
// the time of the position it shifted to when an earlier output gained a row.
TEST_F(VenuePage, EachOutputsRowsKeepTheTimeTheirOwnTextCameInTheRecord) {
    Settings settings = personal_settings();
    settings.venue.multi_output = true;
    settings.venue.additional_outputs = {{"uid:spk2", "en"}};
    install(settings);
    harness->invoke("start_venue_session");
    ASSERT_TRUE(tick_until([&] { return running(); }));
    const auto generation = controller().snapshot().generation;
    // Builds an output's complete row set, as each update replaces the former one. The texts get
    // one entry per line, and the vector is moved last because the steps before it still read it.
    const auto captions = [](std::vector<CaptionRow> lines) {
        venue::VenueCaptionRow row;
        row.display_lines = lines;
        row.display_texts.assign(lines.size(), "");
        row.archive_lines = std::move(lines);
        return row;
    };
    controller().shared().update_output_captions(generation, 0, captions({CaptionRow{"A", "[zh] 甲", {}, true}}));
    controller().shared().update_output_captions(generation, 1, captions({CaptionRow{"A", "[en] a", {}, true}}));
    // This tick files both outputs' first rows together, so they share their time.
    tick();
    // The first output's next row comes later, by the archive's own clock.
    const auto first_stored = std::chrono::steady_clock::now();
    // Waits in real time while the manual loop goes on ticking, because the record's times come
    // from the steady clock and not from the loop's own.
    ASSERT_TRUE(tick_until([&] { return std::chrono::steady_clock::now() >= first_stored + std::chrono::milliseconds(50); }));
    // Output 1 now has two rows, which pushes the second output's row from position 1 to position
    // 2 in the record.
    controller().shared().update_output_captions(
        generation, 0, captions({CaptionRow{"A", "[zh] 甲", {}, true}, CaptionRow{"B", "[zh] 乙", {}, true}}));
    tick();
    harness->invoke("stop_venue_session 0");
    const nlohmann::json record = venue_record();
    ASSERT_EQ(record["captions"].size(), 3u) << record.dump();
    // The record's order is output 1's two rows and then output 2's one. Rows 0 and 2 came
    // together and row 1 at least 50 ms later, so the times are not in ascending order.
    const auto at = [&](std::size_t i) { return record["captions"][i].value("elapsed_ms", std::uint64_t{0}); };
    EXPECT_EQ(record["captions"][2].value("translation", ""), "[en] a");
    EXPECT_EQ(at(2), at(0)) << "the second output's row came with the first output's";
    EXPECT_GE(at(1), at(0) + 50) << record.dump();
}

// ---- Stop, abort, exit, export ----

TEST_F(VenuePage, StoppingTwiceLeavesTheFinishedRecordAlone) {
    install(personal_settings());
    harness->invoke("start_venue_session");
    ASSERT_TRUE(tick_until([&] { return running(); }));
    harness->invoke("stop_venue_session 0");
    EXPECT_EQ(controller().snapshot().phase, VenuePhase::Stopped);
    EXPECT_FALSE(window().get_venue_running());
    // The page keeps the session id after the stop, so the path can still be built from it.
    const fs::path file = archive_folder() / (text(Prop::venue_session_id) + ".json");
    const std::string finished = test::read_file(file);
    ASSERT_FALSE(venue_record()["ended_at"].is_null());
    // The generation shows that the second stop really reached the controller. Together with the
    // unchanged file it proves that the record was left alone and not that the call was ignored.
    const auto generation = controller().snapshot().generation;
    harness->invoke("stop_venue_session 0");
    EXPECT_GT(controller().snapshot().generation, generation) << "the second stop stops again";
    EXPECT_EQ(test::read_file(file), finished);
    // Mode 2 only stops a meeting translation.
    window().set_translating(true);
    // The page's stop handler is replaced by a counter, so the test sees one request to stop the
    // meeting translation; the translating flag must be cleared as well.
    int stops = 0;
    window().on_stop_translation([&] { ++stops; });
    harness->invoke("stop_venue_session 2");
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(window().get_translating());
}

// An abort has two halves: the controller stops on the thread that calls, while the record is
// finished by work posted to the UI loop.
TEST_F(VenuePage, AnAbortFromAnotherThreadStopsAtOnceAndFinishesTheRecordOnTheUiThread) {
    install(personal_settings());
    harness->invoke("start_venue_session");
    ASSERT_TRUE(tick_until([&] { return running(); }));
    orvane::test::BoundedThread worker([this] { window().invoke_abort_venue_session(); });
    // Joined before the checks and with the loop not yet run, so whatever has changed by now was
    // done on the worker thread.
    worker.join();
    EXPECT_EQ(controller().snapshot().phase, VenuePhase::Stopped) << "the session stops on the calling thread";
    EXPECT_TRUE(venue_record()["ended_at"].is_null()) << "the record waits for the UI thread";
    // Runs the posted half, after which the record has its end time and the window no longer
    // counts as running.
    harness->loop->run_pending();
    EXPECT_FALSE(venue_record()["ended_at"].is_null());
    EXPECT_FALSE(window().get_venue_running());
}

TEST_F(VenuePage, AFailedFinishAtExitIsReported) {
    install(personal_settings());
    harness->invoke("start_venue_session");
    ASSERT_TRUE(tick_until([&] { return running(); }));
    // The record's folder becomes a file: every save of the record fails.
    fs::rename(archive_folder(), home.path() / "moved");
    { std::ofstream(archive_folder()) << "x"; }
    test::StderrCapture err;
    finish_venue_on_exit_and_report(*installation);
    err.restore();
    EXPECT_THAT(err.text(), HasSubstr("ORVANE_ARCHIVE venue finish on exit failed: "));
    // The session is stopped even though its record could not be saved.
    EXPECT_EQ(controller().snapshot().phase, VenuePhase::Stopped);
}

// Exports at four moments: without a record, with a record but no captions, with one caption, and
// once more while the first toast is still showing.
TEST_F(VenuePage, ExportWritesTheRecordIntoDownloadsUnderHome) {
    install(personal_settings());
    harness->invoke("export_venue_transcript");
    EXPECT_EQ(text(Prop::toast_text), "") << "no record yet: nothing";
    harness->invoke("start_venue_session");
    ASSERT_TRUE(tick_until([&] { return running(); }));
    // Nothing said yet: nothing to export, and no empty file reported as exported.
    harness->invoke("export_venue_transcript");
    const fs::path expected = home.path() / "Downloads" / ("Orvane-" + text(Prop::venue_session_id) + ".srt");
    EXPECT_EQ(text(Prop::toast_text), "");
    EXPECT_FALSE(fs::exists(expected));
    // The refusal is a notice, not a toast, so it needs a tick to appear.
    tick();
    EXPECT_EQ(text(Prop::venue_notice_text), "导出失败：没有可导出的字幕");
    // The English window shows it wholly in English (it read "Export failed: 没有可导出的字幕").
    EXPECT_EQ(ui::localize_runtime_text(text(Prop::venue_notice_text), true, 0),
              "Export failed: There are no subtitles to export");
    venue::VenueCaptionRow row;
    row.display_lines = {CaptionRow{"你好", "Hello", {}, true}};
    row.display_texts = {""};
    row.archive_lines = row.display_lines;
    controller().shared().update_output_captions(controller().snapshot().generation, 0, row);
    // No tick comes between the update and the export, so the export has to take in the newest
    // captions by itself.
    harness->invoke("export_venue_transcript");
    EXPECT_EQ(text(Prop::toast_text), "已导出：" + expected.string());
    EXPECT_TRUE(fs::exists(expected));
    EXPECT_TRUE(venue_record()["ended_at"].is_null()) << "the running session's record stays open";
    // The toast is a passing one: a second export restarts its time, then it goes.
    harness->loop->advance(kToastDuration - 500ms);
    harness->invoke("export_venue_transcript");
    harness->loop->advance(kToastDuration - 1ms);
    EXPECT_EQ(text(Prop::toast_text), "已导出：" + expected.string());
    harness->loop->advance(1ms);
    EXPECT_EQ(text(Prop::toast_text), "");
}

// ---- Handlers ----

TEST_F(VenuePage, ChoosingGeminiChangesNothingAndSwappingWithMultiOutputDoesNothing) {
    install(personal_settings());
    const std::string before = harness->file_text();
    // The last number is the service's index: 1 is Gemini, which is not accepted, and 3 is Qwen,
    // which is.
    harness->invoke("select_venue_provider 2 1");
    EXPECT_EQ(harness->file_text(), before);
    tick();
    EXPECT_EQ(text(Prop::venue_setup_hint), "");
    harness->invoke("select_venue_provider 2 3");
    EXPECT_EQ(harness->shared().venue.provider, "qwen");
    EXPECT_EQ(window().get_venue_provider_index(), 3);

    // With several outputs there is no single target to exchange, so the swap that
    // select_venue_input performs must neither change the file nor try a save.
    harness->invoke("set_venue_multi_output true");
    const std::string multi = harness->file_text();
    const int saves = harness->save_attempts;
    harness->invoke("select_venue_input");
    EXPECT_EQ(harness->file_text(), multi);
    EXPECT_EQ(harness->save_attempts, saves);
}

// Starts from the default pair zh to en. The first swap gives en to zh and the second brings the
// old pair back.
TEST_F(VenuePage, SwappingExchangesTheDoubaoLanguagesWhenBothDirectionsWork) {
    install(personal_settings());
    harness->invoke("select_venue_input");
    const Settings once = harness->shared();
    EXPECT_EQ(once.venue.source_language, "en");
    EXPECT_EQ(once.venue.target_language, "zh");
    harness->invoke("select_venue_input");
    EXPECT_EQ(harness->shared().venue.source_language, "zh");
    EXPECT_EQ(harness->shared().venue.target_language, "en");
}

TEST_F(VenuePage, AKeyKeptForThisRunOnlySaysSo) {
    install(personal_settings());
    // Takes the place of the real key saving and reports state 2, a key held in memory whose save
    // failed. The page's status text has to come from that state.
    window().on_save_api_key([this](int, std::string) { window().set_api_key_save_state(2); });
    harness->invoke("save_venue_api_key 0 new-key");
    EXPECT_EQ(text(Prop::venue_api_key_status_text), "仅本次运行可用 · 保存失败");
}

TEST_F(VenuePage, OpeningTheVenueHistoryShowsTheVenueRecordOnTheHistoryPage) {
    install(personal_settings());
    // Without a record the history page still opens, in mode 1, but no record is asked for.
    harness->invoke("open_venue_history");
    EXPECT_TRUE(opened_records.empty());
    EXPECT_EQ(window().get_active_mode(), 1);
    // Moves away from mode 1 first, so that finding it again at the end shows a real change by the
    // second call.
    window().set_active_mode(2);
    harness->invoke("start_venue_session");
    const std::string record = text(Prop::venue_session_id);
    ASSERT_FALSE(record.empty());
    harness->invoke("open_venue_history");
    ASSERT_EQ(opened_records.size(), 1u);
    EXPECT_EQ(opened_records[0], record);
    // The record itself is open on the history page, not a search for its id.
    EXPECT_EQ(window().get_history_session_id(), record);
    EXPECT_EQ(window().get_active_mode(), 1);
}

// ---- Catalog worker ----

TEST(VenueCatalog, ABurstOfRefreshesDuringAListingCausesOneMoreListing) {
    ScriptedCatalog source;
    // An interval of 60 seconds keeps the worker's own repeated listing out of the test, so the
    // counts come from the first listing and the requests. The source is declared before the
    // client and therefore outlives it.
    auto client = venue::VenueCatalogClient::start(source.source(), test::named_threads(), 60s);
    ASSERT_TRUE(client);
    // Takes the reply of the first listing out of the way, so that the count further down begins
    // at zero.
    ASSERT_TRUE(test::wait_until([&] { return (*client)->take_replies().size() == 1; }));
    source.hold_next();
    ASSERT_TRUE((*client)->request_refresh());
    // From here on the worker is inside a listing and has already taken its request, so the
    // channel is empty again.
    ASSERT_TRUE(source.wait_held());
    int accepted = 0;
    // The first of the ten fills the channel's single place, and the other nine find it taken.
    for (int i = 0; i < 10; ++i) accepted += (*client)->request_refresh() ? 1 : 0;
    EXPECT_EQ(accepted, 1) << "the channel holds one request";
    source.release();
    std::size_t replies = 0;
    ASSERT_TRUE(test::wait_until([&] {
        // Added up over the polls because take_replies() empties the queue each time. Two are
        // expected: the held listing and the one for the burst.
        replies += (*client)->take_replies().size();
        return replies == 2;
    }));
    // The client is closed before the counter is read, so the worker can add nothing more.
    client->reset();
    EXPECT_EQ(source.listings.load(), 3) << "first, the held one, and one for the whole burst";
}

// With 600 seconds between listings the worker is asleep when the client is closed. Closing has to
// wake it, or the join would take the rest of that time.
TEST(VenueCatalog, ClosingTheClientWakesAWaitingWorkerAtOnce) {
    ScriptedCatalog source;
    auto client = venue::VenueCatalogClient::start(source.source(), test::named_threads(), 600s);
    ASSERT_TRUE(client);
    ASSERT_TRUE(test::wait_until([&] { return !(*client)->take_replies().empty(); }));
    const auto before = std::chrono::steady_clock::now();
    client->reset();
    // A wide limit: it allows for a slow machine and is still far below the ten minutes that a
    // worker left asleep would need.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s) << "not the rest of the ten-minute wait";
}

// The catalog's thread is started before the controller is made, so a failure there must come back
// as an error from the installation with nothing else built.
TEST(VenueCatalog, AThreadThatCannotStartFailsTheInstallationBeforeAnyController) {
    auto window = ui::MainWindow::create_headless();
    bool controller_made = false;
    VenueBindings b;
    b.window = ui::WeakWindow(window);
    b.loop = std::make_shared<ui::ManualUiLoop>();
    b.settings = std::make_shared<Guarded<Settings>>();
    b.keys = std::make_shared<Guarded<ProviderKeys>>();
    b.personal_access = std::make_shared<Guarded<bool>>(false);
    ScriptedCatalog source;
    VenueInstallOptions options;
    options.catalog_source = source.source();
    // Throws the same kind of exception std::thread does when the system has no thread to give.
    // The installation has to turn it into its error result and not let it pass through.
    options.spawn = [](std::string, std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    options.create_controller = [&] {
        controller_made = true;
        return venue::VenueController::create();
    };
    auto installed = venue_catalog_install(*window, std::move(b), std::move(options));
    ASSERT_FALSE(installed);
    EXPECT_FALSE(installed.error().empty());
    EXPECT_FALSE(controller_made);
}

}  // namespace
}  // namespace orvane
