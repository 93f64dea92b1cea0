// Journeys of the real program as a new user takes them, once with the English and once with the
// Chinese interface: the first start on a sound system without the cables, the install, the
// signed-in meeting page, a personal-key session started and stopped, the venue page, the
// settings' Audio page and the history. The program runs offscreen on a private PulseAudio
// daemon beside the fake services and is driven through the test control channel; at every step
// the test reads what the window shows (the channel's dump) and the properties behind the device
// texts, and applies the UI walk's rules to them:
// - every control has an accessible name;
// - no system text in Chinese in the English interface (the user's own data aside);
// - no device the daemon lists is said to be disconnected;
// - the cable statuses say what the daemon has.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
// The language switch offers Chinese by its own name.
const std::set<std::string> kLanguageNames = {"中"};

// Every text inside a printed value: the value itself, or each text of a JSON list.
void collect_texts(const Json& value, std::vector<std::string>& out) {
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
    } else if (value.is_array() || value.is_object()) {
        for (const auto& item : value) collect_texts(item, out);
    }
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

        config = use_program_environment(daemon->folder(), "journey-doubao-key");
        // A first start: nothing stored but the interface language.
        std::ofstream(config / "Orvane" / "settings.toml") << "ui_language = \"" << GetParam() << "\"\n";

        std::filesystem::create_directories(daemon->folder() / "fake");
        fake.emplace(daemon->folder() / "fake");
        ASSERT_TRUE(fake->use_for_programs());
        store_login("journey-refresh-token");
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
        ASSERT_TRUE(run->wait_out(done, before + 1)) << run->out() << run->err();
        const std::string answers = run->out().substr(from);
        EXPECT_EQ(answers.find("ORVANE_TEST timeout "), std::string::npos) << answers << run->err();
        EXPECT_EQ(answers.find("ORVANE_TEST error "), std::string::npos) << answers;
    }

    // What the window shows at `step`, with the watched properties.
    StepView look(const std::string& step) {
        StepView view;
        const std::filesystem::path folder = daemon->folder() / "steps" / step;
        const std::size_t from = run->out().size();
        std::vector<std::string> watched = kCableProperties;
        watched.insert(watched.end(), kDeviceTexts.begin(), kDeviceTexts.end());
        std::string commands;
        for (const std::string& name : watched) commands += "print " + name + "\n";
        commands += "dump " + folder.string() + "\n";
        fifo->send(commands);
        const std::string done = "ORVANE_TEST dump=" + folder.string() + "\n";
        EXPECT_TRUE(run->wait_out(done, 1 + count_of(run->out().substr(0, from), done))) << run->out() << run->err();
        std::istringstream lines(run->out().substr(from));
        for (std::string line; std::getline(lines, line);) {
            for (const std::string& name : watched) {
                const std::string prefix = "ORVANE_TEST " + name + "=";
                if (line.starts_with(prefix)) view.values[name] = line.substr(prefix.size());
            }
        }
        view.shown.spec = RunSpec{GetParam(), "light", std::nullopt};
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

    // The checks of every step.
    void check(const std::string& step, const StepView& view, const std::vector<std::string>& own_data) {
        SCOPED_TRACE(step);
        std::vector<Finding> findings = ui::walk::unnamed_controls(step, view.shown);
        for (auto more : {ui::walk::chinese_in_english(step, view.shown, own_data, kLanguageNames),
                          ui::walk::listed_devices_shown_disconnected(step, view.shown, listed_devices())}) {
            findings.insert(findings.end(), more.begin(), more.end());
        }
        for (const Finding& finding : findings) ADD_FAILURE() << finding.display();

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

    void look_and_check(const std::string& step, std::vector<std::string> own_data = kOwnData) {
        StepView view = look(step);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!cables_settled(view) && std::chrono::steady_clock::now() < deadline) {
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

};

TEST_P(ProgramJourney, FirstStartInstallMeetingSessionVenueAudioSettingsAndHistory) {
    ASSERT_FALSE(daemon_has("OrvaneVirtualMic"));
    ASSERT_NO_FATAL_FAILURE(start_program());

    // The first start, signed in, on a sound system without the cables.
    ASSERT_NO_FATAL_FAILURE(act("wait signed_in true 30000\n"));
    look_and_check("1-first-start");

    // The wizard's install step: the install button runs the real installer.
    ASSERT_NO_FATAL_FAILURE(act("set onboarding_step 2\n"));
    look_and_check("2-install-offered");
    ASSERT_NO_FATAL_FAILURE(act("invoke install_virtual_audio_devices\nwait virtual_devices_installing false 80000\n"
                                "wait virtual_devices_missing false 30000\nwait hifi_cable_ready true 30000\n"));
    ASSERT_TRUE(daemon_has("OrvaneVirtualMic.capture") && daemon_has("OrvaneMeetingBus.capture"));
    look_and_check("3-installed");

    // The signed-in meeting page.
    ASSERT_NO_FATAL_FAILURE(act("set onboarding_step 3\ncall finish_onboarding_wizard\nwait onboarding_visible false 10000\n"
                                "set active_mode 0\n"));
    look_and_check("4-meeting-page");

    // A session on the user's own key: started as the window starts it, then stopped.
    ASSERT_NO_FATAL_FAILURE(act("invoke set_access_mode false\n"
                                "call toggle_session\n"
                                "wait session_started true 45000\n"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao start source=zh target=en\n"); }, 60s))
        << fake->out() << run->err();
    look_and_check("5-session-running");
    ASSERT_NO_FATAL_FAILURE(act("invoke stop_translation\nwait status_text 已停止 10000\n"));
    look_and_check("6-session-stopped");

    // The venue page.
    ASSERT_NO_FATAL_FAILURE(act("set active_mode 2\n"));
    look_and_check("7-venue-page");

    // The settings' Audio page.
    ASSERT_NO_FATAL_FAILURE(act("set active_mode 0\nset settings_open true\nset settings_tab 1\n"));
    look_and_check("8-audio-settings");

    // The history, with the session just held.
    ASSERT_NO_FATAL_FAILURE(act("set settings_open false\nset active_mode 1\n"));
    std::vector<std::string> history_own_data = kOwnData;
    history_own_data.push_back(kArchivedServiceLabel);
    look_and_check("9-history", history_own_data);

    fifo->send("quit\n");
    const auto status = run->wait_exit(30s);
    EXPECT_TRUE(status && status->success()) << run->err();
    run.reset();
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramJourney, ::testing::Values("en", "zh"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param == "en" ? "English" : "Chinese"; });

}  // namespace
}  // namespace orvane
