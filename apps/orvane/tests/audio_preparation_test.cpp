// The start button with audio preparation on the headless window: the click phase, a
// preparation and its result (accepted, refused for a changed selection, stale after a cancel),
// and the starts that need no preparation. The format and the prefetch are recording stand-ins
// whose worker runs when the test says.
#include "windows_audio_setup/audio_preparation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "binding_test_support.hpp"
#include "windows_audio_setup/setup_state.hpp"

namespace orvane {
namespace {

using ::testing::HasSubstr;

// A token admission: its contents belong to the route builders and are never read here.
StartAdmission token_admission() {
    // The admission shares ownership of this int and points at its address under another type.
    // That makes it non-null, which is all admission_stored checks; reading it as a route would be
    // invalid.
    static const auto holder = std::make_shared<int>(0);
    return StartAdmission(holder, reinterpret_cast<const PreparedManagedRoute*>(holder.get()));
}

// Fixture that runs the handler without threads. The dependencies record their calls in the
// members below, and background work is queued until run_workers is called, so a test can look at
// the window or change it between the click and the result.
class AudioPreparationTest : public ::testing::Test {
protected:
    AudioPreparationTest() {
        Settings settings;
        // Together with the signed-in window set below, this listen source makes a click prepare
        // audio first. Tests of a direct start change one of these conditions.
        settings.listen_source = "meeting-bus";
        settings.windows_audio = test::ready_detection().routes;
        *h.settings->lock().value() = settings;
        h.window->set_signed_in(true);
        h.window->set_managed_access(true);
        h.window->on_toggle_translation([this] { ++toggles; });
        h.window->on_refresh_audio_devices([this] { ++refreshes; });

        deps.loop = h.loop;
        deps.settings = h.settings;
        deps.save = h.save;
        deps.commands = channel.ends.commands;
        deps.managed_route_for_quick_start = [this]() -> Result<StartAdmission, std::string> {
            // Read at the time of the call, so a test can set or clear the error between clicks.
            if (route_error) return fail(*route_error);
            return token_admission();
        };
        deps.prefetch_account_and_node = [this](const ui::WeakWindow&, const StartPrefetch& prefetch) {
            prefetches.push_back(prefetch);
        };
        deps.apply_format = [this](const std::optional<WindowsAudioRoutes>& expected) -> HifiFormatOutcome {
            // One entry is added per format run, so an empty list proves that no format ran.
            expected_routes.push_back(expected);
            return format_outcome;
        };
        deps.update_driver_status = [this](ui::MainWindow&, const Settings&, const AudioDriverDetection&) {
            ++driver_status_updates;
        };
        deps.spawn = [this](std::function<void()> work) -> Status<std::string> {
            // Queues the work and reports success without running it, which leaves the preparation
            // pending until the test goes on.
            workers.push_back(std::move(work));
            return {};
        };
    }

    void install() {
        // The handler gets a copy of the dependencies, so a test that replaces one must do it
        // before this call. The recorded values can still be changed later, because the lambdas
        // reach them through the fixture.
        install_audio_preparation_handler(h.window, std::make_shared<const AudioPreparationDeps>(deps));
    }
    // The UI's start: "connecting", then the callback.
    void click() {
        // Set before the callback, as the handler is expected to take this flag back when it
        // prepares or refuses.
        h.window->set_translating(true);
        h.window->set_status_text("正在连接");
        h.invoke("start_with_audio_preparation");
    }
    // Runs every worker started so far, then the UI steps they posted.
    void run_workers() {
        // The queue is moved out first, so work that spawns more work adds to a fresh list and
        // does not disturb the loop. Such new work waits for the next call.
        auto started = std::move(workers);
        workers.clear();
        for (auto& work : started) work();
        // Results reach the window through the loop, so without this step the workers would be
        // done but the window unchanged.
        h.loop->run_pending();
    }
    // Whether the next command sent carries a start admission.
    bool admission_stored() {
        // A stop command serves as the probe: it is sent and taken straight back out of the
        // channel. An empty channel also counts as no admission.
        channel.ends.commands.send_stop(Direction::Speak);
        auto envelope = channel.ends.receiver.try_receive();
        return envelope && envelope->start_admission != nullptr;
    }

    test::WindowHarness h;
    test::CommandChannel channel;
    AudioPreparationDeps deps;
    std::optional<std::string> route_error;
    // Success by default; a test of a failing format replaces it before the workers run.
    HifiFormatOutcome format_outcome = test::ready_detection();
    std::vector<std::function<void()>> workers;
    std::vector<StartPrefetch> prefetches;
    std::vector<std::optional<WindowsAudioRoutes>> expected_routes;
    int toggles = 0;
    int refreshes = 0;
    int driver_status_updates = 0;
};

TEST_F(AudioPreparationTest, APreparedStartFormatsTheCableAndLeavesTheStartToTheRefreshTimer) {
    install();
    // Capturing starts before the click because the click phase is logged during the callback
    // itself.
    test::StderrCapture err;
    click();
    // The click had set this flag; it is taken back because no session runs while audio is being
    // prepared.
    EXPECT_FALSE(h.window->get_translating());
    EXPECT_TRUE(h.window->get_audio_preparation_pending());
    EXPECT_TRUE(h.window->get_audio_setup_busy());
    EXPECT_TRUE(h.window->get_hifi_cable_test_running());
    EXPECT_EQ(h.window->get_audio_preparation_generation(), 1);
    EXPECT_EQ(h.window->get_status_text(), "正在准备音频…");
    // The key is the fingerprint of the audio settings in force at the click.
    EXPECT_EQ(h.window->get_prepared_route_key(), audio_preferences_fingerprint(h.shared()));
    EXPECT_EQ(toggles, 0);
    // Both are still queued, so the checks above describe the window before any work was done.
    ASSERT_EQ(workers.size(), 2u) << "the prefetch and the format";

    run_workers();
    err.restore();
    EXPECT_THAT(err.text(), HasSubstr("ORVANE_START phase=click mark_ms="));
    EXPECT_THAT(err.text(), HasSubstr("ORVANE_START phase=audio_preflight elapsed_ms="));
    ASSERT_EQ(expected_routes.size(), 1u);
    // The format is given the routes from the saved settings, wrapped in an optional.
    EXPECT_EQ(expected_routes[0], std::optional(test::ready_detection().routes));
    // Waiting is set once the result is accepted, while pending stays set from the click on.
    EXPECT_TRUE(h.window->get_audio_preparation_waiting());
    EXPECT_TRUE(h.window->get_audio_preparation_pending());
    EXPECT_TRUE(h.window->get_audio_setup_busy()) << "held until the refresh timer starts the session";
    EXPECT_FALSE(h.window->get_hifi_cable_test_running());
    EXPECT_TRUE((h.print("hifi_cable_test_passed") == "true"));
    // One device refresh is requested after the format, and the toggle is not called by the
    // preparation.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(driver_status_updates, 1);
    // A successful format alone does not mark the cables as verified in the settings.
    EXPECT_TRUE(h.shared().windows_cables_verified.empty());
    EXPECT_TRUE(admission_stored());
}

TEST_F(AudioPreparationTest, StartsWithoutAPreparationGoStraightToTheToggle) {
    // Each case breaks one condition for a preparation: another listen source, no sign-in, or too
    // little balance. Signed out is the one case that stores no admission.
    const struct {
        const char* name;
        std::string listen_source;
        bool signed_in;
        bool balance_insufficient;
        bool admission;
    } cases[] = {
        {"system audio", "system", true, false, true},
        {"signed out", "meeting-bus", false, false, false},
        {"balance insufficient", "meeting-bus", true, true, true},
    };
    install();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lock is a temporary released at the end of this statement, before the click needs
        // the settings.
        h.settings->lock().value()->listen_source = c.listen_source;
        h.window->set_signed_in(c.signed_in);
        h.window->set_balance_insufficient(c.balance_insufficient);
        // The fixture is shared by all cases, so the count has to start again for each.
        toggles = 0;
        click();
        EXPECT_EQ(toggles, 1);
        EXPECT_FALSE(h.window->get_audio_preparation_pending());
        EXPECT_FALSE(h.window->get_audio_setup_busy());
        EXPECT_EQ(admission_stored(), c.admission);
        // Runs whatever the click queued; a format among it would have left an entry in the list
        // checked next.
        run_workers();
        EXPECT_TRUE(expected_routes.empty()) << "no format ran";
    }
}

// A start while the sound server was away did nothing and left "准备就绪".
TEST_F(AudioPreparationTest, AStartWhileTheSoundServerIsAwaySaysWhyItCannotStart) {
    bool away = true;
    // Set before install, which copies the dependencies. The lambda refers to the local flag, so
    // changing the flag later still reaches the handler.
    deps.sound_server_away = [&away] { return away; };
    install();
    // The refusal does not depend on the listen source, so it is checked with a source that would
    // prepare audio and with one that is off.
    for (const std::string source : {"meeting-bus", "off"}) {
        SCOPED_TRACE(source);
        h.settings->lock().value()->listen_source = source;
        // Cleared so that the second round cannot pass on the notice left by the first.
        h.window->set_notice_text("");
        click();
        EXPECT_FALSE(h.window->get_translating());
        EXPECT_EQ(h.window->get_status_text(), "无法开始：声音服务不可用");
        EXPECT_EQ(h.print("notice_text"), "声音服务不可用，恢复前无法开始翻译");
        EXPECT_EQ(toggles, 0);
        EXPECT_FALSE(h.window->get_audio_preparation_pending());
        EXPECT_TRUE(workers.empty()) << "nothing was prepared";
    }
    away = false;
    // The loop ended with the source set to off, so it is put back to show that the same click
    // prepares again once the server has returned.
    h.settings->lock().value()->listen_source = "meeting-bus";
    h.window->set_signed_in(true);
    click();
    EXPECT_TRUE(h.window->get_audio_preparation_pending());
}

TEST_F(AudioPreparationTest, AServiceSwitchedDuringTheWorkerRefusesTheResult) {
    install();
    test::StderrCapture err;
    click();
    // Changed after the click but before the worker runs, so the result no longer fits the
    // selection it was started for.
    h.window->set_provider_index(3);
    run_workers();
    err.restore();
    EXPECT_THAT(err.text(), HasSubstr("ORVANE_HIFI start_preflight_failed error=Audio or account selection changed; "
                                      "start again\n"));
    EXPECT_EQ(h.window->get_status_text(), "准备就绪");
    EXPECT_FALSE(h.window->get_audio_preparation_pending());
    EXPECT_FALSE(h.window->get_audio_preparation_waiting());
    EXPECT_FALSE(h.window->get_audio_setup_busy());
    EXPECT_EQ(h.print("notice_text"), kPreparationFailedText);
    EXPECT_EQ(h.window->get_hifi_cable_test_result_text(), kPreparationFailedText);
    // No refresh is requested for a refused result, unlike after an accepted one.
    EXPECT_EQ(refreshes, 0);
}

TEST_F(AudioPreparationTest, AFailedFormatIsShownInTheInterfaceLanguage) {
    format_outcome = fail(std::string("Hi-Fi Cable input/output sample rates must match; use stereo 48 kHz"));
    h.window->set_english_ui(true);
    install();
    test::StderrCapture err;
    click();
    EXPECT_EQ(h.window->get_status_text(), "Preparing audio…");
    run_workers();
    err.restore();
    // The log carries the detailed error as it came from the format, while the window shows a
    // general text in the chosen language.
    EXPECT_THAT(err.text(), HasSubstr("ORVANE_HIFI start_preflight_failed error=Hi-Fi Cable input/output sample rates "
                                      "must match; use stereo 48 kHz\n"));
    EXPECT_EQ(h.print("notice_text"), kPreparationFailedTextEnglish);
    EXPECT_EQ(h.window->get_status_text(), "准备就绪");
}

TEST_F(AudioPreparationTest, ASecondClickDuringAPreparationOnlyClearsTranslating) {
    install();
    click();
    click();
    EXPECT_FALSE(h.window->get_translating());
    // Still 1, so the second click did not replace the running preparation and its result will be
    // accepted as current.
    EXPECT_EQ(h.window->get_audio_preparation_generation(), 1);
    EXPECT_EQ(workers.size(), 2u) << "no second format or prefetch";
    EXPECT_EQ(toggles, 0);
}

TEST_F(AudioPreparationTest, AResultAfterACancelOnlyClearsTheBusyFlag) {
    install();
    click();
    h.window->cancel_audio_preparation();
    // Cancelling does not stop work already started, so the setup stays busy until that work
    // reports back.
    EXPECT_TRUE(h.window->get_audio_setup_busy()) << "the format still runs";
    run_workers();
    EXPECT_FALSE(h.window->get_audio_setup_busy());
    EXPECT_FALSE(h.window->get_hifi_cable_test_running());
    EXPECT_FALSE(h.window->get_audio_preparation_waiting());
    EXPECT_FALSE((h.print("hifi_cable_test_passed") == "true"));
    // The stale result leaves the status text as the click had set it; it clears the busy and
    // running flags and no more.
    EXPECT_EQ(h.window->get_status_text(), "正在准备音频…");
    EXPECT_EQ(refreshes, 0);
}

TEST_F(AudioPreparationTest, ClickPhaseAdmissionAndPrefetch) {
    // An empty prefetch service means that no prefetch is expected. The node is chosen
    // automatically only with managed access and node index 0: index 2 and the case without
    // managed access both give false.
    const struct {
        const char* name;
        int service;
        bool managed;
        int node;
        std::optional<std::string> route_error;
        bool admission;
        std::optional<int> prefetch_service;
        bool auto_node;
    } cases[] = {
        {"service index 5 counts as 0", 5, true, 0, std::nullopt, true, 0, true},
        {"Qwen on a chosen node", 3, true, 2, std::nullopt, true, 3, false},
        {"personal key", 1, false, 0, std::nullopt, true, 1, false},
        {"route refused", 0, true, 0, "no route", false, std::nullopt, false},
    };
    // With this source a click goes straight to the toggle, so no preparation stays pending to
    // block the next case.
    h.settings->lock().value()->listen_source = "system";
    install();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.window->set_provider_index(c.service);
        h.window->set_managed_access(c.managed);
        h.window->set_translation_node_index(c.node);
        route_error = c.route_error;
        prefetches.clear();
        click();
        // The prefetch is recorded when its worker runs, so the queue must be run before the list
        // is checked.
        run_workers();
        EXPECT_EQ(admission_stored(), c.admission);
        if (!c.prefetch_service) {
            EXPECT_TRUE(prefetches.empty());
            // Leaves the case early, as there is no entry to read when the route was refused.
            continue;
        }
        ASSERT_EQ(prefetches.size(), 1u);
        EXPECT_EQ(prefetches[0].service_index, *c.prefetch_service);
        EXPECT_EQ(prefetches[0].auto_node, c.auto_node);
    }
}

TEST_F(AudioPreparationTest, WithoutARouteConfigurationTheAdmissionIsCleared) {
    // An empty function stands for having no route configuration; it is set before install copies
    // the dependencies.
    deps.managed_route_for_quick_start = nullptr;
    install();
    // An admission left by an earlier click.
    channel.ends.commands.set_start_admission(token_admission());
    h.settings->lock().value()->listen_source = "system";
    click();
    // An admission was set before the click, so its absence shows that the click removed it and
    // did not merely add none.
    EXPECT_FALSE(admission_stored());
    EXPECT_TRUE(prefetches.empty());
    EXPECT_EQ(toggles, 1);
}

TEST_F(AudioPreparationTest, BusyGuideOrVenueRefuseTheClick) {
    install();
    // Each flag is set alone and reset at the end of its round, so every refusal has a single
    // cause.
    for (const char* flag : {"audio_setup_busy", "hifi_cable_guide_open", "venue_running"}) {
        SCOPED_TRACE(flag);
        h.set(flag, "true");
        test::StderrCapture err;
        click();
        err.restore();
        EXPECT_FALSE(h.window->get_translating());
        EXPECT_EQ(toggles, 0);
        EXPECT_TRUE(workers.empty());
        // The phase line is logged at the start of an accepted click, so its absence shows how
        // early the refusal comes.
        EXPECT_EQ(err.text().find("phase=click"), std::string::npos) << "refused before the click phase";
        h.set(flag, "false");
    }
}

}  // namespace
}  // namespace orvane
