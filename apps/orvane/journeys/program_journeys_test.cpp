// Journeys of the real program as a new user takes them, once ending in the English and once in
// the Chinese interface: the first start with no settings file on a sound system without the
// cables, the onboarding wizard by its buttons (the install by the wizard's own button), the
// signed-in meeting page, a personal-key session started and stopped by the Start/Stop button
// and once by Ctrl+Enter, the venue page, the interface language switched by the rail's button
// and back, every settings page by its sidebar entry and the history by the rail. Every step a
// user takes goes through the test control channel's user steps (a click or a key press on the
// control the user sees); `wait` and `print` only watch. The program runs offscreen on a private
// PulseAudio daemon beside the fake services; at every step the test reads what the window shows
// (the channel's dump, and a picture of the window beside it) and the properties behind the
// device texts, and applies the UI walk's rules to them (ORVANE_JOURNEY_STEPS names a folder
// that keeps every step's dump and picture for a reviewer):
// - every control has an accessible name;
// - no system text in Chinese in the English interface (the user's own data aside), and no fixed
//   text of the English interface in the Chinese one;
// - no device the daemon lists is said to be disconnected;
// - no text of the fixed-text tables is cut, a fixed text or one the program composes (the
//   source and device labels it picks by itself after the install, its notices);
// - the cable statuses say what the daemon has.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_services_program.hpp"
#include "fixed_text_table.hpp"
#include "orvane/test/build_paths.hpp"
#include "program_run_support.hpp"
#include "walk_rules.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
using ui::walk::Finding;
using ui::walk::Json;
using ui::walk::RunOutput;
using ui::walk::RunSpec;

// The properties behind the cable statuses, read at every step.
const std::vector<std::string> kCableProperties = {"virtual_devices_missing", "virtual_devices_status_text",
                                                   "hifi_cable_missing", "hifi_cable_ready", "hifi_cable_status_text"};
// The device and source texts the application writes in the interface's language (the pickers'
// entries and the meeting route labels): checked like shown texts, also where no picker is open.
// Statuses and notices are not among them: the window localises those as it shows them.
const std::vector<std::string> kDeviceTexts = {"meeting_microphone_label", "meeting_speaker_label", "microphones",
                                               "listen_sources", "translation_outputs"};

// The account's name as the fake account service gives it: the user's own data. The venue page
// names its languages in their own language (Chinese as "中文"), as the language table gives them.
const std::vector<std::string> kOwnData = {"Fake User", "中文"};
// The archive keeps the service label a session was held with ("{model} · 个人 API"), and the
// history shows it as recorded.
const std::string kArchivedServiceLabel = "Doubao AST 2.0 · 个人 API";
// The language switches offer Chinese by its own name: the rail's button, the General page's
// choice.
const std::set<std::string> kLanguageNames = {"中", "简体中文"};

// Every text inside a printed value: the value itself, or each text of a JSON list.
void collect_texts(const Json& value, std::vector<std::string>& out) {
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
    } else if (value.is_array() || value.is_object()) {
        for (const auto& item : value) collect_texts(item, out);
    }
}

// The fixed-text tables the walk's rules compare with, read once.
const std::vector<ui::walk::FixedTextRow>& fixed_text_rows() {
    static const ui::walk::FixedTextTable table =
        ui::walk::load_fixed_text_tables(std::filesystem::path(build_paths::ui_source_dir) / "tests" / "fixed_texts");
    return table.rows;
}

struct StepView {
    std::map<std::string, std::string> values;  // printed properties
    RunOutput shown;                            // the dump, with the printed texts added as texts
};

class ProgramJourney : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        // The user's own devices; the cables come with the install.
        ASSERT_TRUE(daemon->add_sink("JourneySpeakers", "Journey Speakers"));
        ASSERT_EQ(daemon->pactl({"set-default-sink", "JourneySpeakers"}).status, 0);
        ASSERT_TRUE(daemon->add_microphone("JourneyMic", "Journey Mic"));
        ASSERT_EQ(daemon->pactl({"set-default-source", "JourneyMic.capture"}).status, 0);

        // A first start: no settings file at all.
        config = use_program_environment(daemon->folder(), "journey-doubao-key");
        ASSERT_FALSE(std::filesystem::exists(config / "Orvane" / "settings.toml"));

        ASSERT_NO_FATAL_FAILURE(start_fakes_signed_in(fake, daemon->folder(), "journey-refresh-token"));
        fifo.emplace(daemon->folder());
    }
    void TearDown() override {
        // A journey that stopped half-way ends its program without the quit command.
        run.reset();
        fifo.reset();
        test::FakeServicesProgram::forget_for_programs();
        forget_program_environment();
    }

    void start_program() {
        run.emplace(std::vector<std::string>{});
        ASSERT_TRUE(run->started());
        ASSERT_TRUE(run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << run->out() << run->err();
    }

    // Sends `commands` and waits until the program has run them all; a wait among them that ran
    // out is a failure.
    void act(const std::string& commands) {
        const std::string done = "ORVANE_TEST active_mode=";
        const std::size_t from = run->out().size();
        const std::size_t before = count_of(run->out(), done);
        fifo->send(commands + "print active_mode\n");
        // Longer than the longest wait among the commands (the install's).
        ASSERT_TRUE(test::wait_until([&] { return count_of(run->out(), done) >= before + 1; }, 150s))
            << run->out() << run->err();
        const std::string answers = run->out().substr(from);
        EXPECT_EQ(answers.find("ORVANE_TEST timeout "), std::string::npos) << answers << run->err();
        EXPECT_EQ(answers.find("ORVANE_TEST error "), std::string::npos) << answers;
    }

    // Where the steps' dumps and pictures go: beside the daemon, gone with it, unless
    // ORVANE_JOURNEY_STEPS names a folder to keep them in (one folder per journey inside it).
    std::filesystem::path steps_folder() const {
        const char* kept = std::getenv("ORVANE_JOURNEY_STEPS");
        if (kept != nullptr && *kept != '\0') return std::filesystem::path(kept) / GetParam();
        return daemon->folder() / "steps";
    }

    // The text of the interface's current language.
    std::string t(const std::string& zh, const std::string& en) const { return english ? en : zh; }

    // Presses the rail's language button (it names the language it switches to) and waits until
    // the interface follows.
    void switch_language() {
        const std::string button = t("EN", "中");
        english = !english;
        ASSERT_NO_FATAL_FAILURE(act(press(button) + "wait english_ui " + (english ? "true" : "false") + " 10000\n"));
    }

    // What the window shows at `step`, with the watched properties.
    StepView look(const std::string& step) {
        StepView view;
        const std::filesystem::path folder = steps_folder() / step;
        const std::size_t from = run->out().size();
        std::vector<std::string> watched = kCableProperties;
        watched.insert(watched.end(), kDeviceTexts.begin(), kDeviceTexts.end());
        std::string commands;
        for (const std::string& name : watched) commands += "print " + name + "\n";
        commands += "dump " + folder.string() + "\nshot " + (folder / "shot.png").string() + "\n";
        fifo->send(commands);
        const std::string done = "ORVANE_TEST shot=" + (folder / "shot.png").string() + "\n";
        EXPECT_TRUE(run->wait_out(done, 1 + count_of(run->out().substr(0, from), done))) << run->out() << run->err();
        std::istringstream lines(run->out().substr(from));
        for (std::string line; std::getline(lines, line);) {
            for (const std::string& name : watched) {
                const std::string prefix = "ORVANE_TEST " + name + "=";
                if (line.starts_with(prefix)) view.values[name] = line.substr(prefix.size());
            }
        }
        view.shown.spec = RunSpec{english ? "en" : "zh", "light", std::nullopt};
        ui::walk::read_run_files(folder, view.shown);
        EXPECT_FALSE(view.shown.texts.empty()) << step << ": the dump shows no text";
        // What the pickers and labels hold counts like a shown text.
        for (const std::string& name : kDeviceTexts) {
            const std::string& value = view.values[name];
            std::vector<std::string> texts;
            const Json parsed = Json::parse(value, nullptr, false);
            if (!value.empty() && (value.front() == '[' || value.front() == '{') && !parsed.is_discarded()) {
                collect_texts(parsed, texts);
            } else {
                texts.push_back(value);
            }
            for (const std::string& text : texts) view.shown.texts.push_back(Json{{"text", text}, {"property", name}});
        }
        return view;
    }

    // The ids and descriptions of every device the daemon lists.
    std::vector<std::string> listed_devices() const {
        std::vector<std::string> out;
        for (const auto& end : daemon->ends()) {
            out.push_back(end.name);
            out.push_back(end.description);
        }
        return out;
    }
    bool daemon_has(const std::string& name) const { return daemon->end(name).has_value(); }

    // What the walk's rules find in a step's view.
    std::vector<Finding> findings_of(const std::string& step, const StepView& view,
                                     const std::vector<std::string>& own_data) const {
        std::vector<Finding> findings = ui::walk::unnamed_controls(step, view.shown);
        for (auto more : {ui::walk::chinese_in_english(step, view.shown, own_data, kLanguageNames),
                          view.shown.spec.english() ? std::vector<Finding>{}
                                                    : ui::walk::other_language_texts(step, view.shown, fixed_text_rows()),
                          ui::walk::listed_devices_shown_disconnected(step, view.shown, listed_devices()),
                          ui::walk::truncated_texts(step, view.shown, fixed_text_rows()),
                          ui::walk::cut_shapes(step, view.shown)}) {
            findings.insert(findings.end(), more.begin(), more.end());
        }
        return findings;
    }

    // The checks of every step.
    void check(const std::string& step, const StepView& view, const std::vector<std::string>& own_data) {
        SCOPED_TRACE(step);
        for (const Finding& finding : findings_of(step, view, own_data)) ADD_FAILURE() << finding.display();

        const bool speak_cable = daemon_has("OrvaneVirtualMic") && daemon_has("OrvaneVirtualMic.capture");
        const bool listen_cable = daemon_has("OrvaneMeetingBus") && daemon_has("OrvaneMeetingBus.capture");
        auto value = [&](const std::string& name) {
            const auto found = view.values.find(name);
            return found != view.values.end() ? found->second : "(not printed)";
        };
        EXPECT_EQ(value("virtual_devices_missing"), speak_cable ? "false" : "true");
        EXPECT_EQ(value("hifi_cable_missing"), listen_cable ? "false" : "true");
        EXPECT_EQ(value("hifi_cable_ready"), listen_cable ? "true" : "false");
        EXPECT_FALSE(value("virtual_devices_status_text").empty());
        EXPECT_FALSE(value("hifi_cable_status_text").empty());
        if (speak_cable) {
            EXPECT_EQ(value("meeting_microphone_label"), "OrvaneVirtualMic");
        }
        if (listen_cable) {
            EXPECT_EQ(value("meeting_speaker_label"), "OrvaneMeetingBus");
        }
    }

    // Whether the cable statuses already say what the daemon has. Right after an install they
    // settle in turns: the installer's result, then the device timers until the cable streams
    // are open.
    bool cables_settled(const StepView& view) const {
        const bool speak_cable = daemon_has("OrvaneVirtualMic") && daemon_has("OrvaneVirtualMic.capture");
        const bool listen_cable = daemon_has("OrvaneMeetingBus") && daemon_has("OrvaneMeetingBus.capture");
        auto is = [&](const std::string& name, bool expected) {
            const auto found = view.values.find(name);
            return found != view.values.end() && found->second == (expected ? "true" : "false");
        };
        return is("virtual_devices_missing", !speak_cable) && is("hifi_cable_missing", !listen_cable) &&
               is("hifi_cable_ready", listen_cable);
    }

    // Looks until the step's view has settled, for at most 30 s, then checks it. Right after a
    // language switch the venue page follows at its next refresh tick (150 ms): a mixed window
    // that lasts is found, one that follows within the limit is not.
    void look_and_check(const std::string& step, std::vector<std::string> own_data = kOwnData) {
        StepView view = look(step);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while ((!cables_settled(view) || !findings_of(step, view, own_data).empty()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(200ms);
            view = look(step);
        }
        check(step, view, own_data);
    }

    std::unique_ptr<fakes::PulseDaemon> daemon;
    std::filesystem::path config;
    std::optional<test::FakeServicesProgram> fake;
    std::optional<ControlFifo> fifo;
    std::optional<ProgramRun> run;
    // The interface's language now: a first start shows the English interface.
    bool english = true;
};

TEST_P(ProgramJourney, FirstStartWizardInstallMeetingSessionsVenueLanguageSettingsAndHistory) {
    const bool chinese_journey = GetParam() == "zh";
    ASSERT_FALSE(daemon_has("OrvaneVirtualMic"));
    ASSERT_NO_FATAL_FAILURE(start_program());

    // The first start, signed in, on a sound system without the cables: the wizard, in English.
    ASSERT_NO_FATAL_FAILURE(act("wait signed_in true 30000\nwait onboarding_visible true 10000\n"));
    look_and_check("01-welcome");
    ASSERT_NO_FATAL_FAILURE(act(press("Get started") + "wait onboarding_step 1 10000\n"));
    look_and_check("02-permissions");
    ASSERT_NO_FATAL_FAILURE(act(press("Continue") + "wait onboarding_step 2 10000\n"));
    look_and_check("03-install-offered");

    // The wizard's install button asks first; its Install runs the real installer.
    ASSERT_NO_FATAL_FAILURE(act(press("Install (requires admin)") + "wait virtual_device_prompt_visible true 10000\n"));
    look_and_check("04-install-prompt");
    ASSERT_NO_FATAL_FAILURE(act(press("Install") + "wait virtual_device_prompt_visible false 10000\n"));
    ASSERT_NO_FATAL_FAILURE(act("wait virtual_devices_installing false 80000\n"));
    ASSERT_NO_FATAL_FAILURE(act("wait virtual_devices_missing false 30000\nwait hifi_cable_ready true 30000\n"));
    ASSERT_TRUE(daemon_has("OrvaneVirtualMic.capture") && daemon_has("OrvaneMeetingBus.capture"));
    look_and_check("05-installed");
    ASSERT_NO_FATAL_FAILURE(act(press("Continue") + "wait onboarding_step 3 10000\n"));
    look_and_check("06-meeting-app-setup");
    ASSERT_NO_FATAL_FAILURE(act(press("Start using Orvane") + "wait onboarding_visible false 10000\n"));
    look_and_check("07-meeting-page");

    // The set-up tour over the meeting page, through its three steps.
    ASSERT_NO_FATAL_FAILURE(act(press("Next") + "wait configuration_guide_step 1 10000\n"));
    ASSERT_NO_FATAL_FAILURE(act(press("Next") + "wait configuration_guide_step 2 10000\n"));
    look_and_check("08-tour-last-step");
    ASSERT_NO_FATAL_FAILURE(act(press("Got it") + "wait configuration_guide_visible false 10000\n"));

    // The Chinese user switches the interface right away.
    if (chinese_journey) {
        ASSERT_NO_FATAL_FAILURE(switch_language());
        look_and_check("09-meeting-page-chinese");
    }

    // A session on the user's own key: started and stopped by the Start/Stop button.
    ASSERT_NO_FATAL_FAILURE(act(press(t("个人 API", "Your own API")) + "wait managed_access false 10000\n"));
    look_and_check("10-own-api");
    ASSERT_NO_FATAL_FAILURE(act(press(t("开始翻译", "Start")) + "wait session_started true 45000\n"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao start source=zh target=en\n"); }, 60s))
        << fake->out() << run->err();
    look_and_check("11-session-running");
    ASSERT_NO_FATAL_FAILURE(act(press(t("停止", "Stop")) + "wait translating false 10000\nwait status_text 已停止 10000\n"));
    look_and_check("12-session-stopped");

    // Once more by the shortcut: Ctrl+Enter starts, Ctrl+Enter stops.
    ASSERT_NO_FATAL_FAILURE(act(press_keys("Ctrl+Return") + "wait session_started true 45000\n"));
    ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), "FAKE doubao start source=zh target=en\n") >= 2; }, 60s))
        << fake->out() << run->err();
    look_and_check("13-shortcut-session-running");
    ASSERT_NO_FATAL_FAILURE(act(press_keys("Ctrl+Return") + "wait translating false 10000\nwait status_text 已停止 10000\n"));
    look_and_check("14-shortcut-session-stopped");

    // The venue page, by the rail.
    ASSERT_NO_FATAL_FAILURE(act(press(t("会场口译", "Venue interpretation")) + "wait active_mode 2 10000\n"));
    look_and_check("15-venue-page");

    // Midway, the interface language by the rail's button: the whole window follows, and back.
    ASSERT_NO_FATAL_FAILURE(switch_language());
    look_and_check("16-venue-page-switched");
    ASSERT_NO_FATAL_FAILURE(act(press(t("会议翻译", "Meeting translation")) + "wait active_mode 0 10000\n"));
    look_and_check("17-meeting-page-switched");
    ASSERT_NO_FATAL_FAILURE(switch_language());
    look_and_check("18-meeting-page-switched-back");

    // Every settings page by its sidebar entry.
    ASSERT_NO_FATAL_FAILURE(act(press(t("设置", "Settings")) + "wait settings_open true 10000\n"));
    const struct {
        const char* zh;
        const char* en;
        const char* step;
    } pages[] = {{"翻译服务", "Translation", "19-service-settings"},
                 {"音频设备", "Audio devices", "20-audio-settings"},
                 {"通用", "General", "21-general-settings"},
                 {"账号", "Account", "22-account-settings"},
                 {"API 用量", "API usage", "23-usage-settings"}};
    for (std::size_t tab = 0; tab < std::size(pages); ++tab) {
        ASSERT_NO_FATAL_FAILURE(act(press(t(pages[tab].zh, pages[tab].en)) + "wait settings_tab " +
                                    std::to_string(tab) + " 10000\n"));
        look_and_check(pages[tab].step);
    }
    ASSERT_NO_FATAL_FAILURE(act(press(t("关闭设置", "Close settings")) + "wait settings_open false 10000\n"));

    // The history, by the rail, with the sessions just held.
    ASSERT_NO_FATAL_FAILURE(act(press(t("历史记录", "History")) + "wait active_mode 1 10000\n"));
    std::vector<std::string> history_own_data = kOwnData;
    history_own_data.push_back(kArchivedServiceLabel);
    look_and_check("24-history", history_own_data);

    fifo->send("quit\n");
    run->expect_end(30s);
    run.reset();
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramJourney, ::testing::Values("en", "zh"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param == "en" ? "English" : "Chinese"; });

}  // namespace
}  // namespace orvane
