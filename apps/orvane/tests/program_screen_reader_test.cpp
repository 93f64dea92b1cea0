// The real window as a blind user meets it: Debian's screen reader, Orca, over the real
// accessibility bus (program_bus_support.hpp), speaking through speech-dispatcher's dummy
// output module, and real keys from xdotool on the program's own X display. Every utterance is
// a "SPEECH OUTPUT" line of Orca's debug log, which the test reads as it grows. Signed in
// through the fake services, on the meeting page, in the settings and in the key dialog.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_services_program.hpp"
#include "program_bus_support.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

bool installed(const std::filesystem::path& program) { return std::filesystem::exists(program); }

// Whether Debian's Qt has its GTK platform theme (qt6-gtk-platformtheme), in its plugin folder
// under the machine's own library folder (/usr/lib/x86_64-linux-gnu, /usr/lib/aarch64-linux-gnu).
bool gtk_platform_theme_installed() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
        if (installed(entry.path() / "qt6" / "plugins" / "platformthemes" / "libqgtk3.so")) return true;
    }
    return false;
}

// A helper daemon of the test: its output into `log`, asked to end (then ended) when let go.
class Daemon {
public:
    Daemon(platform::ChildSpec spec, const std::filesystem::path& log) {
        log_ = platform::UniqueFd(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        spec.stdin_stream = platform::ChildStdio::null();
        spec.stdout_stream = platform::ChildStdio::file(log_.get());
        spec.stderr_stream = platform::ChildStdio::file(log_.get());
        auto child = platform::spawn_child(spec);
        if (!child) {
            problem_ = child.error().display();
            return;
        }
        child_ = std::move(*child);
    }
    ~Daemon() {
        if (!child_) return;
        (void)child_->terminate();
        if (auto status = child_->wait_for(10s); !status || !*status) (void)child_->kill();
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    const std::string& problem() const { return problem_; }
    bool running() {
        if (!child_) return false;
        auto status = child_->try_wait();
        return status && !*status;
    }

private:
    platform::UniqueFd log_;
    std::unique_ptr<platform::ChildProcess> child_;
    std::string problem_;
};

// The text of an utterance line of Orca's debug log: "SPEECH OUTPUT: 'text'" followed by the
// voice it used ("{...}", "[{...}]", " voice=..."); none for other lines.
std::optional<std::string> utterance_of(const std::string& line) {
    static const std::string kMark = "SPEECH OUTPUT: '";
    const auto at = line.find(kMark);
    if (at == std::string::npos) return std::nullopt;
    const auto from = at + kMark.size();
    std::size_t end = std::string::npos;
    for (const char* voice : {"'{", "' {", "'[", "' voice="}) end = std::min(end, line.find(voice, from));
    if (end == std::string::npos) end = line.rfind('\'');
    if (end == std::string::npos || end < from) return std::nullopt;
    return line.substr(from, end - from);
}

// Orca with settings of its own (speech and key echo on, braille and sounds off), speaking
// through a speech-dispatcher of its own with the dummy output module. Started on the display
// and session bus of the PrivateDesktop alive in this process.
class ScreenReader {
public:
    explicit ScreenReader(const std::filesystem::path& folder) : log_(folder / "orca-debug.log") {
        const auto speechd = folder / "speechd";
        const auto prefs = folder / "orca";
        std::filesystem::create_directories(speechd);
        std::filesystem::create_directories(prefs);
        std::ofstream(speechd / "speechd.conf") << "AddModule \"dummy\" \"sd_dummy\" \"\"\nDefaultModule dummy\nLogLevel 3\n";
        std::ofstream(prefs / "user-settings.conf") << kSettings;
        const std::string socket = (folder / "speechd.sock").string();
        // The dummy module plays a recorded notice for each message: it goes nowhere here.
        platform::ChildSpec dispatcher = child_spec(
            "speech-dispatcher", {"--run-single", "--timeout", "0", "--config-dir", speechd.string(), "--socket-path",
                                  socket, "--log-dir", speechd.string()});
        dispatcher.environment = environment_with({{"PULSE_SERVER", "unix:" + (folder / "no-sound-server").string()}});
        dispatcher_.emplace(std::move(dispatcher), folder / "speechd.out");
        if (!dispatcher_->problem().empty()) {
            problem_ = "speech-dispatcher did not start: " + dispatcher_->problem();
            return;
        }
        const auto script =
            std::filesystem::path(orvane::build_paths::test_data_dir).parent_path() / "atspi" / "screen_reader.py";
        platform::ChildSpec orca = child_spec("/usr/bin/python3", {script.string(), prefs.string(), log_.string()});
        // In English whatever this machine's language: the test reads its words.
        orca.environment = environment_with({{"SPEECHD_ADDRESS", "unix_socket:" + socket},
                                             {"LANG", "C.UTF-8"},
                                             {"LC_ALL", "C.UTF-8"},
                                             {"LANGUAGE", "en"},
                                             {"HOME", folder.string()},
                                             {"XDG_DATA_HOME", (folder / "orca-data").string()},
                                             {"XDG_CONFIG_HOME", (folder / "orca-config").string()}});
        orca_.emplace(std::move(orca), folder / "orca.out");
        if (!orca_->problem().empty()) {
            problem_ = "Orca did not start: " + orca_->problem();
            return;
        }
        // Its greeting ("Screen reader on."): it has joined the bus and speaks. Orca starts slowly
        // on a loaded machine: Python, its scripts, the bus and speech-dispatcher.
        if (!wait_for([](const std::string&) { return true; }, 0, 120s)) {
            problem_ = "Orca never said it was on; it said: " + ::testing::PrintToString(said());
        }
    }

    const std::string& problem() const { return problem_; }

    // Everything said so far, in order.
    const std::vector<std::string>& said() {
        read_new_lines();
        return said_;
    }
    std::size_t count() { return said().size(); }

    // The index of the first utterance from `from` on that `match` takes, once it is said
    // within `bound`; none when the time runs out. The bound is generous: on a machine loaded
    // with twenty desktops, Orca can take tens of seconds to answer a key, and a focus it has
    // not yet spoken when the next key moves the focus on is never spoken.
    std::optional<std::size_t> wait_for(const std::function<bool(const std::string&)>& match, std::size_t from,
                                        std::chrono::milliseconds bound = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + test::scaled(bound);
        for (;;) {
            const auto& all = said();
            for (std::size_t i = from; i < all.size(); ++i) {
                if (match(all[i])) return i;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(20ms);
        }
    }

    // What was said from `from` on, for failure messages: each utterance after the seconds
    // from Orca's start to when the test read it, all of them (gtest cuts a printed vector).
    std::string since(std::size_t from) {
        const auto& all = said();
        std::string text;
        for (std::size_t i = from; i < all.size(); ++i) {
            char at[32];
            std::snprintf(at, sizeof at, "[%.1f s] ", std::chrono::duration<double>(heard_at_[i] - started_).count());
            text += at + all[i] + " | ";
        }
        return text;
    }

private:
    static constexpr const char* kSettings = R"({"general": {"enableSpeech": true, "enableKeyEcho": true,
  "enableBraille": false, "enableSound": false, "activeProfile": ["Default", "default"],
  "startingProfile": ["Default", "default"], "profile": ["Default", "default"]},
 "profiles": {"default": {"profile": ["Default", "default"], "enableSpeech": true, "enableKeyEcho": true,
  "enableBraille": false, "enableSound": false, "pronunciations": {}, "keybindings": {}}},
 "pronunciations": {}, "keybindings": {}})";

    void read_new_lines() {
        std::ifstream in(log_, std::ios::binary);
        if (!in) return;
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only whole lines: the last one may still be written.
        const auto end = chunk.rfind('\n');
        if (end == std::string::npos) return;
        offset_ += end + 1;
        std::size_t start = 0;
        for (auto next = chunk.find('\n'); start <= end && next != std::string::npos; next = chunk.find('\n', start)) {
            if (auto text = utterance_of(chunk.substr(start, next - start))) {
                said_.push_back(*text);
                heard_at_.push_back(std::chrono::steady_clock::now());
            }
            start = next + 1;
        }
    }

    std::filesystem::path log_;
    std::optional<Daemon> dispatcher_;
    std::optional<Daemon> orca_;
    std::string problem_;
    std::size_t offset_ = 0;
    std::vector<std::string> said_;
    // When the test read each utterance.
    std::vector<std::chrono::steady_clock::time_point> heard_at_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// Orca's echo of a key it saw ("tab ", "left shift "): the key's name and a space.
bool key_echo(const std::string& said) { return !said.empty() && said.back() == ' '; }

bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The settings the tests start from: Doubao with a personal key, the reader's microphone.
constexpr const char* kReaderSettings =
    "provider = \"doubao\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
    "direction = \"zh-en\"\nmic_source = \"uid:ReaderMic.capture\"\nlisten_source = \"off\"\n"
    "onboarding_complete = true\nconfiguration_coach_complete = true\n";

// The same with Qwen chosen and no key for it.
constexpr const char* kQwenReaderSettings =
    "provider = \"qwen\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
    "direction = \"zh-en\"\nmic_source = \"uid:ReaderMic.capture\"\nlisten_source = \"off\"\n"
    "onboarding_complete = true\nconfiguration_coach_complete = true\n";

struct ProgramScreenReader : DesktopProgramFixture<ScreenReader> {
    void SetUp() override {
        for (const char* program : {"/usr/bin/orca", "/usr/bin/speech-dispatcher", "/usr/bin/xdotool"}) {
            if (!installed(program)) GTEST_SKIP() << program << " is not installed (./setup installs it)";
        }
        ProgramFixture::SetUp();
        ASSERT_TRUE(daemon->add_microphone("ReaderMic", "Reader Mic"));
        start_desktop(kReaderSettings, "reader-refresh-token", daemon->folder());
    }

    // Starts the program, waits until it is signed in with its routes ready, gives its window
    // the keyboard, as a click on it would, and Tabs until Orca names the control reached (it
    // follows the window once the window is active). `service_ready` false: the chosen service
    // has no key, and its access is not waited for. With `arguments` (a child the window opens by
    // itself holds the focus), the window gets the keyboard and no Tab is pressed.
    void start_program(bool service_ready = true, const std::vector<std::string>& arguments = {}) {
        control_fifo();
        last_run.emplace(arguments, launcher, desktop->program_environment());
        ASSERT_TRUE(last_run->started());
        ASSERT_TRUE(last_run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << last_run->out() << last_run->err();
        // The translated voice's output open too: the meeting page's speaker field names it.
        step(std::string("wait signed_in true 30000\nwait audio_ready true 30000\n") +
             (service_ready ? "wait service_access_ready true 30000\n" : "") +
             "wait translation_output_ready true 30000\n");
        ASSERT_TRUE(xdotool({"search", "--name", "^Orvane · ", "windowfocus", "--sync"}));
        if (!arguments.empty()) return;
        std::vector<std::string> heard;
        for (int tab = 0; tab < 3 && (heard.empty() || heard.back().empty()); ++tab) heard.push_back(press("Tab"));
        ASSERT_FALSE(heard.back().empty()) << "Orca never followed the window: " << reader->since(0);
        first = heard.back();
    }

    std::string print(const std::string& name) {
        step("print " + name + "\n");
        return printed(last_run->out(), name);
    }

    // After a dialog's second opening was cancelled: "my voice.wav" is still the prepared file,
    // and the window's close, as its title bar's close asks, ends the program cleanly.
    void expect_file_kept_and_clean_close() {
        EXPECT_EQ(print("reference_audio_present"), "true");
        EXPECT_NE(print("reference_source_text").find("my voice.wav"), std::string::npos);
        control->send("window close\n");
        EXPECT_TRUE(last_run->expect_end(quit_bound, platform::ExitStatus::exited(0)));
        last_run.reset();
    }

    // Runs xdotool on the program's display: real key presses that the X server delivers to
    // the focused window, which the accessibility bus sees first.
    static ::testing::AssertionResult xdotool(const std::vector<std::string>& arguments) { return run_xdotool(arguments); }

    // Presses `key` ("Tab", "shift+Tab", "space", "Escape", "ctrl+Return") and answers the
    // first thing Orca says after it besides echoing keys (the control the focus reached), within
    // a bound; empty when it says nothing more. (Orca echoes no key typed in a password field.)
    // With `echoed` (a key Orca always echoes, such as Tab), the answer is what comes after the
    // key's echo: what the previous control still had to say (its description, spoken after its
    // name) can come in after the press but before the echo, and is not this key's answer.
    std::string press(const std::string& key, bool echoed = false) {
        const std::size_t from = reader->count();
        EXPECT_TRUE(xdotool({"key", key})) << key;
        std::optional<std::size_t> echo;
        if (echoed) {
            echo = reader->wait_for(key_echo, from);
            EXPECT_TRUE(echo.has_value()) << "Orca never echoed " << key;
        }
        const auto next = reader->wait_for([](const std::string& said) { return !key_echo(said); },
                                           echo ? *echo + 1 : from);
        return next ? reader->said()[*next] : std::string();
    }

    // Tabs until Orca names the control starting with `name`, at most `tabs` times.
    bool tab_until(const std::string& name, int tabs) {
        std::vector<std::string> heard;
        for (int i = 0; i < tabs; ++i) {
            heard.push_back(press("Tab", true));
            if (starts_with(heard.back(), name)) return true;
        }
        ADD_FAILURE() << tabs << " Tabs never reached " << name << "; Orca said " << ::testing::PrintToString(heard);
        return false;
    }

    // Tabs to the rail's Settings, at most `tabs` times, and opens the settings by Space.
    void open_settings(int tabs) {
        ASSERT_TRUE(tab_until("Settings push button", tabs));
        const std::size_t from = reader->count();
        (void)press("space");
        ASSERT_TRUE(reader->wait_for([](const std::string& said) { return starts_with(said, "Settings dialog"); }, from))
            << reader->since(from);
    }

    // Tabs until Orca names the control starting with `name`, at most `tabs` times, and answers
    // everything said on the way (empty when it was never reached).
    std::vector<std::string> walk_to(const std::string& name, int tabs) {
        const std::size_t from = reader->count();
        if (!tab_until(name, tabs)) return {};
        return {reader->said().begin() + static_cast<std::ptrdiff_t>(from), reader->said().end()};
    }

    // The value the window shows in the combo box named `name` (its own dump); empty when the
    // dump lists no such combo box.
    std::string combo_value(const std::string& name) {
        for (const auto& node : nlohmann::json::parse(read_file(step("") / "a11y.json"))) {
            if (node.value("role", "") == "combo box" && node.value("name", "") == name) return node.value("value", "");
        }
        ADD_FAILURE() << "the window shows no combo box " << name;
        return {};
    }

    // Orca names the combo box `name` at utterance `at` of what it said and reads the value the
    // window shows right after.
    void expect_combo_read(const std::string& name, std::optional<std::size_t> at) {
        ASSERT_TRUE(at.has_value()) << "Orca never named " << name << ": " << reader->since(0);
        EXPECT_EQ(reader->said()[*at], name + " combo box.") << reader->since(*at);
        const std::string value = combo_value(name);
        ASSERT_NE(value, "") << name;
        const auto read = reader->wait_for(
            [](const std::string& said) { return !key_echo(said) && !starts_with(said, "notification "); }, *at + 1);
        ASSERT_TRUE(read.has_value()) << name << " was named without its value: " << reader->since(*at);
        // Orca ends what it reads with a full stop unless it ends in a mark of its own.
        std::string read_value = reader->said()[*read];
        if (read_value.ends_with('.') && !value.ends_with('.')) read_value.pop_back();
        EXPECT_EQ(read_value, value) << reader->since(*at);
    }

    // Presses `key` and expects Orca to name the combo box `name` with its value as the answer.
    // A notification the page gives meanwhile (its status line) answers no key.
    void expect_key_reads_combo(const std::string& key, const std::string& name) {
        const std::size_t from = reader->count();
        const bool echoed = key == "Tab";
        EXPECT_TRUE(xdotool({"key", key})) << key;
        std::optional<std::size_t> echo;
        if (echoed) echo = reader->wait_for(key_echo, from);
        const auto named = reader->wait_for(
            [](const std::string& said) { return !key_echo(said) && !starts_with(said, "notification "); },
            echo ? *echo + 1 : from);
        expect_combo_read(name, named);
    }

    // Two recordings of the reference page's form in `files` (the test's "voices" folder):
    // "my voice.wav" (5 s) and "second.wav" (4 s).
    void write_two_recordings(std::filesystem::path& files) {
        files = daemon->folder() / "voices";
        std::filesystem::create_directories(files);
        for (const auto& [name, seconds] : {std::pair{"my voice.wav", "5"}, std::pair{"second.wav", "4"}}) {
            ASSERT_EQ(fakes::run_command({"sox", "-n", "-r", "24000", "-b", "16", "-c", "1", (files / name).string(),
                                          "synth", seconds, "sine", "440"})
                          .status,
                      0);
        }
    }

    // Debian's openbox on the display, as a desktop has a window manager: it gives the keyboard
    // back to the window a dialog window of its own stood over, as the dialog closes.
    void start_window_manager() {
        manager.emplace(child_spec("openbox", {"--sm-disable"}), daemon->folder() / "openbox.out");
        ASSERT_EQ(manager->problem(), "");
        // wmctrl -m answers once a window manager serves the display.
        ASSERT_TRUE(test::wait_until([] { return fakes::run_command({"wmctrl", "-m"}).status == 0; }, 60s))
            << "openbox never served the display";
    }

    // The launcher of a program on a GNOME desktop, in `folder`: Qt takes its GTK platform theme,
    // and with it GTK's file chooser. In a sanitizer build the leak check's stacks are unwound in
    // full there: GTK, GLib and fontconfig have no frame pointers, so the fast unwinder's stacks
    // stop at their first frame, where the suppressions of their own leaks cannot tell them
    // from ours (tools/sanitizers/lsan.supp).
    std::vector<std::string> on_gnome(const std::filesystem::path& folder) const {
        std::vector<std::string> launcher = {"/usr/bin/env", "-u", "QT_QPA_PLATFORMTHEME", "-C", folder.string(),
                                             "XDG_CURRENT_DESKTOP=GNOME"};
        // The options a program on the display takes (the display's own among them), else this
        // process's.
        std::optional<std::string> options;
        if (const char* own = std::getenv("ASAN_OPTIONS")) options = own;
        for (const auto& [name, value] : desktop->program_environment()) {
            if (name == "ASAN_OPTIONS") options = value;
        }
        if (options) launcher.push_back("ASAN_OPTIONS=" + *options + ":fast_unwind_on_malloc=0");
        return launcher;
    }

    // The window manager, when the test started one.
    std::optional<Daemon> manager;
    // What Orca said of the control the first Tabs reached.
    std::string first;
    // What runs the program (ProgramRun's launcher); empty: the program itself.
    std::vector<std::string> launcher;
};

// The API key is typed into the key dialog unspoken, while Orca echoes keys typed elsewhere;
// Escape gives the focus back to Replace key, and Tab then walks the settings' own controls,
// where Space changes nothing behind them.
TEST_F(ProgramScreenReader, TheKeyIsNeverSpokenAndEscapeReturnsToTheSettings) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(open_settings(6));
    // On the way to the key button: each combo box is read with its value.
    std::size_t from = reader->count();
    ASSERT_TRUE(tab_until("Replace key push button", 20));
    const auto& heard = reader->said();
    const auto combo = std::find(heard.begin() + static_cast<std::ptrdiff_t>(from), heard.end(), "I speak combo box.");
    ASSERT_NE(combo, heard.end()) << reader->since(from);
    ASSERT_NE(combo + 1, heard.end());
    EXPECT_EQ(*(combo + 1), "Chinese.") << reader->since(from);

    from = reader->count();
    (void)press("space");
    ASSERT_TRUE(reader->wait_for([](const std::string& said) { return starts_with(said, "Set API key dialog"); }, from))
        << reader->since(from);
    ASSERT_TRUE(reader->wait_for([](const std::string& said) { return said == "API key password text."; }, from))
        << reader->since(from);

    // The key, typed; the field holds it.
    const std::size_t typing = reader->count();
    ASSERT_TRUE(xdotool({"type", "--delay", "50", "sk-test42"}));
    step("wait api_key_input sk-test42 10000\n");
    // Tab from the field reaches Cancel, where a typed letter is echoed: Orca echoes keys here.
    EXPECT_EQ(press("Tab"), "Cancel push button.") << reader->since(typing);
    const std::size_t at_cancel = reader->count();
    ASSERT_TRUE(xdotool({"type", "x"}));
    const auto echoed = reader->wait_for([](const std::string& said) { return said == "x "; }, at_cancel);
    ASSERT_TRUE(echoed) << reader->since(at_cancel);
    // Orca takes the keys in the order they were typed: once it echoed the x, it has had every
    // key of the key before it, however late a busy machine let it get to them. Nothing of the
    // key was said meanwhile: neither the whole key nor any of its keys.
    const std::set<std::string> keys = {"s", "k", "dash", "t", "e", "4", "2"};
    for (std::size_t i = typing; i < *echoed; ++i) {
        const std::string said = reader->said()[i];
        std::string trimmed = said;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        EXPECT_FALSE(keys.contains(trimmed)) << "a typed key was spoken: " << reader->since(typing);
        EXPECT_EQ(said.find("test42"), std::string::npos) << "the key was spoken: " << reader->since(typing);
    }

    // Escape closes the dialog: the focus is back on Replace key, in the settings still open.
    from = reader->count();
    (void)press("Escape");
    ASSERT_TRUE(reader->wait_for([](const std::string& said) { return said == "Replace key push button."; }, from))
        << reader->since(from);
    EXPECT_EQ(print("api_key_dialog_open"), "false");
    // The settings' own controls, as the window's dump lists them with the settings open.
    std::set<std::string> settings_controls;
    for (const auto& node : nlohmann::json::parse(read_file(step("") / "a11y.json"))) {
        if (node.value("child", "") == "SettingsDialog") settings_controls.insert(node.at("name").get<std::string>());
    }
    std::vector<std::string> walked;
    for (int tab = 0; tab < 4; ++tab) {
        walked.push_back(press("Tab"));
        const auto role = walked.back().rfind(" push button.") != std::string::npos   ? walked.back().rfind(" push button.")
                          : walked.back().rfind(" combo box.") != std::string::npos ? walked.back().rfind(" combo box.")
                                                                                     : walked.back().rfind('.');
        ASSERT_NE(role, std::string::npos) << ::testing::PrintToString(walked);
        EXPECT_TRUE(settings_controls.contains(walked.back().substr(0, role)))
            << "Tab left the settings: " << ::testing::PrintToString(walked) << " not among "
            << ::testing::PrintToString(settings_controls);
    }
    // Space on the control reached acts in the settings; the page behind stays as it was.
    from = reader->count();
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(reader->wait_for([](const std::string& said) { return said == "space "; }, from));
    EXPECT_EQ(print("settings_open"), "true");
    EXPECT_EQ(print("active_mode"), "0");
    EXPECT_EQ(print("api_key_dialog_open"), "false");
}

// Orca speaks a session's start and its end while the focus stays where it is.
TEST_F(ProgramScreenReader, ASessionsStartAndStopAreSpoken) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    const std::string before = press("Tab");
    ASSERT_NE(before, "");
    std::size_t from = reader->count();
    ASSERT_TRUE(xdotool({"key", "ctrl+Return"}));
    EXPECT_TRUE(reader->wait_for([](const std::string& said) { return said == "notification Translating."; }, from, 90s))
        << reader->since(from);
    step("wait translating true 30000\n");
    from = reader->count();
    ASSERT_TRUE(xdotool({"key", "ctrl+Return"}));
    EXPECT_TRUE(reader->wait_for([](const std::string& said) { return said == "notification Idle."; }, from, 30s))
        << reader->since(from);
    step("wait translating false 30000\n");
    // The focus stayed where it was: one Tab back is the control before it.
    EXPECT_EQ(press("shift+Tab"), first) << reader->since(0);
}

// The service menu's rows are spoken one by one as Down and Up move its highlight, from the
// one in force as it opens; Escape brings the focus back to the service picker, the service
// unchanged. The picker reads as the menu's collapsed trigger, as the language chips do.
TEST_F(ProgramScreenReader, TheServiceMenusRowsAreSpokenAsTheHighlightMoves) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_TRUE(tab_until("Doubao Interpreter collapsed push button", 12));
    const std::string provider = print("provider_index");
    const std::string opened = press("space");
    EXPECT_TRUE(starts_with(opened, "Doubao Interpreter · ")) << reader->since(0);
    EXPECT_NE(opened.find("Selected"), std::string::npos) << opened;
    const std::string first = press("Down");
    const std::string second = press("Down");
    const std::string back = press("Up");
    for (const auto& row : {first, second, back}) {
        EXPECT_NE(row.rfind(" push button."), std::string::npos) << "not a row: " << row;
    }
    EXPECT_NE(first, opened) << reader->since(0);
    EXPECT_NE(second, first) << reader->since(0);
    EXPECT_EQ(back, first) << reader->since(0);
    EXPECT_EQ(press("Escape"), "Doubao Interpreter collapsed push button.") << reader->since(0);
    EXPECT_EQ(print("service_menu_open"), "false");
    EXPECT_EQ(print("provider_index"), provider);
}

// A picker of the bottom bar gives the focus back to its field: after Escape, and after Return
// has chosen the row Down reached, Orca names the microphone field again (and the next Tab goes
// on from there, not from the top of the window).
TEST_F(ProgramScreenReader, ABottomBarPickerGivesTheFocusBackToItsField) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_TRUE(tab_until("My microphone: ", 40));
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "Down and Return" : "Escape");
        std::size_t from = reader->count();
        const std::string opened = press("space");
        EXPECT_NE(opened, "") << reader->since(from);
        step("wait device_picker_open true 10000\n");
        from = reader->count();
        if (choose) (void)press("Down");
        const std::string back = press(choose ? "Return" : "Escape");
        step("wait device_picker_open false 10000\n");
        EXPECT_TRUE(starts_with(back, "My microphone: ")) << reader->since(from);
    }
    const std::string next = press("Tab", true);
    EXPECT_TRUE(starts_with(next, "My speakers: ")) << reader->since(0);
}

// With Qwen chosen and no key for it, "Configure API key" opens the settings and the key
// dialog; once a key is saved the button is gone, and Escape out of the settings leaves the
// focus on a control of the page that Orca names, where the next Tab goes on.
TEST_F(ProgramScreenReader, EscapeOutOfTheSettingsAfterSavingAKeyNamesAControl) {
    write_settings(kQwenReaderSettings);
    ASSERT_NO_FATAL_FAILURE(start_program(false));
    ASSERT_TRUE(tab_until("Configure API key push button", 40));
    std::size_t from = reader->count();
    (void)press("space");
    ASSERT_TRUE(reader->wait_for([](const std::string& said) { return said == "API key password text."; }, from))
        << reader->since(from);
    ASSERT_TRUE(xdotool({"type", "--delay", "50", "sk-reader0123456789abcdef"}));
    step("wait api_key_input sk-reader0123456789abcdef 10000\n");
    EXPECT_EQ(press("Tab"), "Cancel push button.") << reader->since(from);
    EXPECT_EQ(press("Tab"), "Save push button.") << reader->since(from);
    (void)press("space");
    step("wait api_key_dialog_open false 10000\n");
    EXPECT_EQ(print("settings_open"), "true");
    from = reader->count();
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    step("wait settings_open false 10000\n");
    // A control of the page is named: a button, a radio button or a combo box.
    const auto named = reader->wait_for(
        [](const std::string& said) {
            return said.find("button") != std::string::npos || said.find("combo box") != std::string::npos;
        },
        from);
    ASSERT_TRUE(named.has_value()) << "Orca named no control after Escape: " << reader->since(from);
    const std::string control = reader->said()[*named];
    EXPECT_EQ(control.find("Configure API key"), std::string::npos) << reader->since(from);
    EXPECT_FALSE(starts_with(control, "Meeting translation")) << reader->since(from);
    const std::string next = press("Tab", true);
    EXPECT_NE(next, "") << reader->since(from);
    EXPECT_FALSE(starts_with(next, "Meeting translation")) << reader->since(from);
}

// The Hi-Fi Cable guide that the command line opened, with no control of the user's as its
// opener: Escape closes it and Orca names the page's first control, where the focus is, and no
// other control before it.
TEST_F(ProgramScreenReader, TheGuideTheCommandLineOpenedClosedByEscapeNamesThePagesFirstControl) {
    ASSERT_NO_FATAL_FAILURE(start_program(true, {"--hifi-setup"}));
    step("wait hifi_cable_guide_open true 30000\n");
    // Orca follows the window: it names the guide's control that holds the focus.
    const auto is_control = [](const std::string& said) { return said.find("button") != std::string::npos; };
    ASSERT_TRUE(reader->wait_for(is_control, 0)) << "Orca never named the guide's control: " << reader->since(0);
    const std::size_t from = reader->count();
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    step("wait hifi_cable_guide_open false 10000\n");
    const auto named = reader->wait_for(is_control, from);
    ASSERT_TRUE(named.has_value()) << "Orca named no control after Escape: " << reader->since(from);
    EXPECT_TRUE(starts_with(reader->said()[*named], "Doubao Interpreter")) << reader->since(from);
    for (std::size_t i = from; i < *named; ++i) {
        EXPECT_FALSE(is_control(reader->said()[i])) << "another control was named first: " << reader->since(from);
    }
    // The next Tab goes on from there.
    const std::string next = press("Tab", true);
    EXPECT_NE(next, "") << reader->since(from);
    EXPECT_FALSE(starts_with(next, "Doubao Interpreter")) << reader->since(from);
}

// On the meeting page each device field says what it is for, and the billing choice in force
// reads selected.
TEST_F(ProgramScreenReader, TheMeetingPageSaysWhatEachFieldIsForAndWhichBillingIsInForce) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    const std::size_t from = reader->count();
    ASSERT_TRUE(tab_until("Start push button", 40));
    const std::vector<std::string> walk(reader->said().begin() + static_cast<std::ptrdiff_t>(from), reader->said().end());
    // What follows `said` in the walk.
    const auto after = [&](const std::string& said) -> std::string {
        const auto at = std::find(walk.begin(), walk.end(), said);
        return at == walk.end() || at + 1 == walk.end() ? "<" + said + " not said>" : *(at + 1);
    };
    const std::string spoken = reader->since(from);
    // Each field's purpose follows its device: the microphone, the system default speaker, no
    // incoming audio.
    const auto before = [&](const std::string& said) -> std::string {
        const auto at = std::find(walk.begin(), walk.end(), said);
        return at == walk.end() || at == walk.begin() ? "<" + said + " not said>" : *(at - 1);
    };
    EXPECT_EQ(before("My microphone."), "Reader Mic collapsed push button.") << spoken;
    EXPECT_TRUE(starts_with(before("My speakers."), "System default · ")) << spoken;
    EXPECT_EQ(before("Incoming audio."), "Off collapsed push button.") << spoken;
    // A personal key is in force.
    EXPECT_EQ(after("Your own API."), "selected radio button") << spoken;
    EXPECT_EQ(after("Orvane service."), "not selected radio button") << spoken;
}

// The installing notice over the page takes no keys: real Tabs walk the page's controls behind
// it, Orca names each of them as it does without the notice, and Space presses the one reached.
// As a modal child the notice took the focus on itself, which Orca could not name.
TEST_F(ProgramScreenReader, BehindTheInstallingNoticeTabsReachThePagesControlsAndOrcaNamesThem) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_TRUE(starts_with(first, "Meeting translation")) << reader->since(0);
    // The page's controls after the first one, as Orca names them; then back to the first.
    const std::string second = press("Tab", true);
    const std::string third = press("Tab", true);
    ASSERT_TRUE(starts_with(second, "Venue interpretation")) << reader->since(0);
    ASSERT_NE(third, "") << reader->since(0);
    ASSERT_EQ(press("shift+Tab"), second) << reader->since(0);
    ASSERT_EQ(press("shift+Tab"), first) << reader->since(0);

    const auto shown = step("set virtual_devices_installing true\nwait virtual_devices_installing true 10000\n");
    bool notice = false;
    for (const auto& node : nlohmann::json::parse(read_file(shown / "a11y.json"))) {
        notice = notice || node.value("name", "") == "Installing virtual devices";
    }
    ASSERT_TRUE(notice) << "the window does not show the installing notice";
    const std::size_t from = reader->count();
    EXPECT_EQ(press("Tab", true), second) << reader->since(from);
    EXPECT_EQ(press("Tab", true), third) << reader->since(from);
    EXPECT_EQ(press("shift+Tab"), second) << reader->since(from);
    ASSERT_TRUE(xdotool({"key", "space"}));
    step("wait active_mode 2 10000\n");
    EXPECT_EQ(print("virtual_devices_installing"), "true");
}

// The Hi-Fi Cable guide's Next keeps the focus on its one button, which becomes Done of the
// install step: Orca names the button anew, once, with the step it is on.
TEST_F(ProgramScreenReader, NextInTheHifiCableGuideSpeaksTheInstallStep) {
    // Without the listen cable the guide opens on its first step.
    ASSERT_TRUE(daemon->remove_cable("OrvaneMeetingBus"));
    ASSERT_NO_FATAL_FAILURE(start_program(true, {"--hifi-setup"}));
    step("wait hifi_cable_guide_open true 30000\n");
    ASSERT_TRUE(reader->wait_for([](const std::string& said) { return said == "Next push button."; }, 0))
        << "Orca never named Next: " << reader->since(0);
    const std::size_t from = reader->count();
    ASSERT_TRUE(xdotool({"key", "space"}));
    const auto title =
        reader->wait_for([](const std::string& said) { return said == "Install, then restart Windows."; }, from);
    ASSERT_TRUE(title.has_value()) << "Orca never said the install step: " << reader->since(from);
    const std::vector<std::string> heard(reader->said().begin() + static_cast<std::ptrdiff_t>(from),
                                         reader->said().begin() + static_cast<std::ptrdiff_t>(*title));
    EXPECT_EQ(std::count(heard.begin(), heard.end(), std::string("Done push button.")), 1) << reader->since(from);
    EXPECT_TRUE(!heard.empty() && heard.back() == "Done push button.") << reader->since(from);
}

// A venue page of `outputs` outputs in the interface language chosen: with more than one, the
// multiple-outputs mode with a row for each output after the first; with one, the mode on and no
// row yet, as settings saved that way give it.
std::string venue_reader_settings(bool english, int outputs) {
    std::string settings = kReaderSettings;
    settings += english ? "ui_language = \"en\"\n" : "ui_language = \"zh\"\n";
    settings += "[venue]\ninput = \"uid:ReaderMic.capture\"\nprovider = \"doubao\"\n"
                "source_language = \"zh\"\ntarget_language = \"en\"\nmulti_output = true\n";
    for (int row = 1; row < outputs; ++row) {
        settings += "[[venue.additional_outputs]]\noutput = \"\"\n";
        settings += row % 2 == 1 ? "target_language = \"zh\"\n" : "target_language = \"en\"\n";
    }
    return settings;
}

// A venue page as the user finds it: the interface language, the window's size and the number
// of outputs.
struct VenueCase {
    bool english;
    int width;
    int height;
    int outputs;
};

std::string venue_case_label(const VenueCase& c) {
    return std::string(c.english ? "English" : "Chinese") + "_" + std::to_string(c.width) + "x" +
           std::to_string(c.height) + "_" + std::to_string(c.outputs) + "Outputs";
}
std::string venue_case_name(const ::testing::TestParamInfo<VenueCase>& info) { return venue_case_label(info.param); }
void PrintTo(const VenueCase& c, std::ostream* out) { *out << venue_case_label(c); }

struct ProgramVenueScreenReader : ProgramScreenReader, ::testing::WithParamInterface<VenueCase> {};

// On the venue page Orca names each output's pickers as the focus reaches them, by what each is
// for and with the entry it shows: Tab from a row's Remove to its language list and on to its
// speaker list, Shift+Tab back, and Return on "Add language and speaker", which gives the focus
// to the new row's language list. The toolkit's own combo box holds the focus, hidden from
// assistive technology; a screen reader told of the focus on it alone said nothing but the
// key's name.
TEST_P(ProgramVenueScreenReader, TheOutputPickersAreNamedAsTheFocusReachesThem) {
    const VenueCase c = GetParam();
    write_settings(venue_reader_settings(c.english, c.outputs));
    ASSERT_NO_FATAL_FAILURE(start_program());
    // The window opens at the preferred size; xdotool waits for the change to another.
    if (c.width != 1280 || c.height != 880) {
        ASSERT_TRUE(xdotool({"search", "--name", "^Orvane · ", "windowsize", "--sync", std::to_string(c.width),
                             std::to_string(c.height)}));
    }
    // The rail's venue button, after the meeting button the first Tabs reached.
    ASSERT_TRUE(tab_until(c.english ? "Venue interpretation push button." : "会场口译 push button.", 4));
    // The focus stays on the button as the page changes: Orca says nothing more than the key.
    ASSERT_TRUE(xdotool({"key", "space"}));
    step("wait active_mode 2 10000\n");
    const auto picker = [&](int output, bool language) {
        return std::string(c.english ? "Output " : "输出 ") + std::to_string(output) + " · " +
               (language ? (c.english ? "Target language" : "目标语言") : (c.english ? "Playback speaker" : "播报扬声器"));
    };
    const std::string add = std::string(c.english ? "Add language and speaker" : "添加语言与扬声器") + " push button.";

    // The walk to Add passes each row's Remove, language list and speaker list, each named.
    const std::vector<std::string> walked = walk_to(add, 60);
    ASSERT_FALSE(walked.empty()) << reader->since(0);
    for (int output = 2; output <= c.outputs; ++output) {
        for (const bool language : {true, false}) {
            EXPECT_NE(std::find(walked.begin(), walked.end(), picker(output, language) + " combo box."), walked.end())
                << "the walk to Add never named " << picker(output, language) << ": " << ::testing::PrintToString(walked);
        }
    }

    // Return adds an output: its language list takes the focus and is named as it does.
    const int added = c.outputs + 1;
    ASSERT_NO_FATAL_FAILURE(expect_key_reads_combo("Return", picker(added, true)));
    ASSERT_NO_FATAL_FAILURE(expect_key_reads_combo("Tab", picker(added, false)));
    const std::size_t before_add = reader->count();
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    EXPECT_TRUE(reader->wait_for([&](const std::string& said) { return said == add; }, before_add))
        << "Tab from the speaker list never reached Add: " << reader->since(before_add);
    ASSERT_NO_FATAL_FAILURE(expect_key_reads_combo("shift+Tab", picker(added, false)));
    ASSERT_NO_FATAL_FAILURE(expect_key_reads_combo("shift+Tab", picker(added, true)));
}

// Each interface language, each window size (the smallest and the preferred) and one, two and
// four outputs.
INSTANTIATE_TEST_SUITE_P(Outputs, ProgramVenueScreenReader,
                         ::testing::Values(VenueCase{false, 1280, 880, 1}, VenueCase{true, 980, 760, 2},
                                           VenueCase{false, 980, 760, 4}, VenueCase{true, 1280, 880, 4}),
                         venue_case_name);

// A venue output's language list opened by Space speaks: Orca names the entry the highlight
// opens on and each entry Down reaches, and after Escape the picker again, with the entry it
// shows. The toolkit's list kept its highlight to itself: Orca said "space" and then nothing.
TEST_F(ProgramScreenReader, AVenueLanguageListSpeaksTheEntriesTheHighlightReaches) {
    // A venue through Qwen, whose spoken languages give the list many entries.
    write_settings(std::string(kReaderSettings) +
                   "ui_language = \"en\"\n[venue]\ninput = \"uid:ReaderMic.capture\"\nprovider = \"qwen\"\n"
                   "source_language = \"zh\"\ntarget_language = \"en\"\nmulti_output = true\n"
                   "[[venue.additional_outputs]]\noutput = \"\"\ntarget_language = \"ja\"\n");
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_TRUE(tab_until("Venue interpretation push button.", 4));
    ASSERT_TRUE(xdotool({"key", "space"}));
    step("wait active_mode 2 10000\n");
    const std::string picker = "Output 2 · Target language";
    ASSERT_TRUE(tab_until(picker + " combo box.", 60));
    const std::string shown = combo_value(picker);
    ASSERT_NE(shown, "");
    // The pointer off the window: a list opening under it would highlight the entry it rests on.
    ASSERT_TRUE(xdotool({"mousemove", "0", "0"}));
    const std::size_t from = reader->count();
    // The entry in force, where the highlight opens.
    ASSERT_TRUE(xdotool({"key", "space"}));
    const auto opened = reader->wait_for([&](const std::string& said) { return said.starts_with(shown); }, from);
    ASSERT_TRUE(opened.has_value()) << "Orca never named the entry the list opened on: " << reader->since(from);
    // The entry in force says so in the words of the window's own lists, and the open list is
    // no dialog (the toolkit makes a dialog of every popup, which Orca announced as "dialog").
    EXPECT_TRUE(reader->said()[*opened].starts_with(shown + " · Selected")) << reader->since(from);
    for (std::size_t at = from; at <= *opened; ++at) {
        EXPECT_EQ(reader->said()[at].find("dialog"), std::string::npos) << reader->since(from);
    }
    std::vector<std::string> reached;
    for (int down = 0; down < 2; ++down) {
        reached.push_back(press("Down"));
        EXPECT_NE(reached.back(), "") << "Down " << down << " was not spoken: " << reader->since(from);
        EXPECT_FALSE(reached.back().starts_with(shown)) << reader->since(from);
        EXPECT_FALSE(reached.back().starts_with(picker)) << reader->since(from);
    }
    EXPECT_NE(reached[0], reached[1]) << reader->since(from);
    ASSERT_NO_FATAL_FAILURE(expect_key_reads_combo("Escape", picker));
    EXPECT_EQ(combo_value(picker), shown);
}

// With Qwen chosen, the Service page of the settings edits its two routes in four language
// boxes; Orca names each as Tab or Shift+Tab reaches it, by its route and side, with the
// language it shows.
TEST_F(ProgramScreenReader, TheQwenRouteLanguageBoxesAreNamedAsTabReachesThem) {
    write_settings(kQwenReaderSettings);
    ASSERT_NO_FATAL_FAILURE(start_program(false));
    ASSERT_NO_FATAL_FAILURE(open_settings(12));
    const std::vector<std::string> boxes = {"I speak · Input language", "They hear · Spoken output",
                                            "They speak · Input language", "I hear · Spoken output"};
    const std::size_t from = reader->count();
    ASSERT_TRUE(tab_until(boxes[0] + " combo box.", 30));
    const auto named = reader->wait_for([&](const std::string& said) { return said == boxes[0] + " combo box."; }, from);
    ASSERT_NO_FATAL_FAILURE(expect_combo_read(boxes[0], named));
    for (std::size_t box = 1; box < boxes.size(); ++box) ASSERT_NO_FATAL_FAILURE(expect_key_reads_combo("Tab", boxes[box]));
    ASSERT_NO_FATAL_FAILURE(expect_key_reads_combo("shift+Tab", boxes[2]));
}


// The reference-audio page's file dialog by keys and ear, over the real window: Space on "Choose
// WAV file" opens it with the focus on the folder's first file, which Orca names; Tab walks the
// dialog's controls, each named, and comes back to the file list; Down and Up move between the
// files, each named; Return opens the file reached, which the page then shows as prepared, and
// the focus is back on "Choose WAV file", which Orca names. A second opening is cancelled by its
// Cancel, with the focus back there again. The window's close then ends the program cleanly:
// the toolkit's dialog had left its popup to be deleted with the window, whose controls then
// showed to the screen reader half deleted, and the program died at every close.
TEST_F(ProgramScreenReader, AReferenceFileIsChosenByKeysAndEarAndTheWindowClosesCleanly) {
    // The dialog opens in the program's working folder: two recordings there. No desktop named
    // (./test names none): the toolkit's own dialog.
    std::filesystem::path files;
    ASSERT_NO_FATAL_FAILURE(write_two_recordings(files));
    launcher = {"/usr/bin/env", "-C", files.string()};
    ASSERT_NO_FATAL_FAILURE(start_program());
    step("set reference_page_open true\nwait reference_page_open true 10000\n");
    const auto is_row = [](const std::string& file) {
        return [file](const std::string& said) { return starts_with(said, file); };
    };
    ASSERT_TRUE(tab_until("Choose WAV file push button", 30));

    // Space opens the dialog on the folder's first file.
    std::size_t from = reader->count();
    ASSERT_TRUE(xdotool({"key", "space"}));
    const auto opened = reader->wait_for(is_row("my voice.wav"), from);
    ASSERT_TRUE(opened.has_value()) << "Orca never named the first file: " << reader->since(from);
    std::fprintf(stderr, "ORVANE_TEST Orca at the opening: %s\n", reader->since(from).c_str());

    // Tab walks the dialog and comes back to the list; every control on the way has a name.
    from = reader->count();
    std::vector<std::string> walked;
    for (int tab = 0; tab < 14; ++tab) {
        walked.push_back(press("Tab", true));
        if (starts_with(walked.back(), "my voice.wav") || starts_with(walked.back(), "second.wav")) break;
    }
    std::fprintf(stderr, "ORVANE_TEST Orca on the Tab walk: %s\n", reader->since(from).c_str());
    ASSERT_TRUE(!walked.empty() && (starts_with(walked.back(), "my voice.wav") || starts_with(walked.back(), "second.wav")))
        << "Tab never came back to the file list: " << reader->since(from);
    for (const std::string& control : walked) {
        EXPECT_FALSE(starts_with(control, "push button") || starts_with(control, "combo box") || control.empty())
            << "a control without a name: " << reader->since(from);
    }
    for (const char* expected : {"Open push button.", "Cancel push button.", "Parent folder push button."}) {
        EXPECT_NE(std::find(walked.begin(), walked.end(), std::string(expected)), walked.end())
            << expected << " not met: " << reader->since(from);
    }

    // The arrows move between the files, each named; Return opens the one reached.
    const std::string back = starts_with(walked.back(), "my voice.wav") ? "Down" : "Up";
    from = reader->count();
    EXPECT_TRUE(starts_with(press(back), starts_with(walked.back(), "my voice.wav") ? "second.wav" : "my voice.wav"))
        << reader->since(from);
    if (back == "Down") {
        EXPECT_TRUE(starts_with(press("Up"), "my voice.wav")) << reader->since(from);
    }
    std::fprintf(stderr, "ORVANE_TEST Orca on the arrows: %s\n", reader->since(from).c_str());
    // Once the page has taken the file, the focus is back on the button that opened the dialog.
    const auto back_on_choose = [](const std::string& said) { return said == "Choose WAV file push button."; };
    from = reader->count();
    ASSERT_TRUE(xdotool({"key", "Return"}));
    step("wait reference_audio_present true 30000\nwait reference_busy false 30000\n");
    EXPECT_EQ(print("reference_source_text").find("my voice.wav") != std::string::npos, true)
        << print("reference_source_text");
    const auto returned = reader->wait_for(back_on_choose, from);
    std::fprintf(stderr, "ORVANE_TEST Orca after Return: %s\n", reader->since(from).c_str());
    ASSERT_TRUE(returned.has_value()) << "the focus did not come back to Choose WAV file: " << reader->since(from);

    // A second opening from there, cancelled by its Cancel: the file stays prepared, and the
    // focus is back on "Choose WAV file" again.
    from = reader->count();
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(reader->wait_for(is_row("my voice.wav"), from)) << reader->since(from);
    ASSERT_TRUE(tab_until("Cancel push button", 14));
    const std::size_t cancel = reader->count();
    ASSERT_TRUE(xdotool({"key", "space"}));
    step("wait reference_busy false 30000\n");
    const auto again = reader->wait_for(back_on_choose, cancel);
    std::fprintf(stderr, "ORVANE_TEST Orca on the second opening and its Cancel: %s\n", reader->since(from).c_str());
    EXPECT_TRUE(again.has_value()) << "the focus did not come back to Choose WAV file: " << reader->since(cancel);
    expect_file_kept_and_clean_close();
}

// The same page on a GNOME desktop, where the toolkit takes the desktop's own chooser (GTK's,
// through Qt's GTK platform theme) instead of its own dialog: Space on "Choose WAV file" opens
// it, with the one filter; Tab reaches the program's working folder among the places, Return
// opens it, Tab reaches its file list, whose files Orca names as the arrows reach them, and
// Return opens the one reached, which the page then shows as prepared; the focus is back on
// "Choose WAV file", as Orca says. A second opening is cancelled by Escape, with the focus back
// there again, and the window's close then ends the program cleanly. The chooser is a window of
// its own: a window manager (openbox here, as a desktop has one) gives the keyboard back to the
// window it stood over as it closes.
TEST_F(ProgramScreenReader, AReferenceFileIsChosenInTheDesktopsChooserByKeysAndEar) {
    if (!gtk_platform_theme_installed()) {
        GTEST_SKIP() << "Qt's GTK platform theme is not installed (./setup installs qt6-gtk-platformtheme)";
    }
    ASSERT_NO_FATAL_FAILURE(start_window_manager());
    std::filesystem::path files;
    ASSERT_NO_FATAL_FAILURE(write_two_recordings(files));
    launcher = on_gnome(files);
    ASSERT_NO_FATAL_FAILURE(start_program());
    step("set reference_page_open true\nwait reference_page_open true 10000\n");
    ASSERT_TRUE(tab_until("Choose WAV file push button", 30));

    // Space opens the desktop's chooser, on its recent files (none here), its file list focused.
    std::size_t from = reader->count();
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(reader->wait_for([](const std::string& said) { return said == "file chooser."; }, from))
        << "Orca never named the desktop's chooser: " << reader->since(from);
    ASSERT_TRUE(reader->wait_for([](const std::string& said) { return said == "Files."; }, from)) << reader->since(from);
    std::fprintf(stderr, "ORVANE_TEST Orca at the opening: %s\n", reader->since(from).c_str());

    // Its one filter, as the accessibility bus shows the chooser's filter box and its entries.
    {
        BusReader bus;
        ASSERT_EQ(bus.problem(), "");
        const auto tree = bus.ask({{"op", "tree"}, {"app", "orvane"}, {"ms", 30000}});
        ASSERT_TRUE(tree.contains("nodes")) << tree.dump();
        std::vector<int> box;
        std::vector<std::string> entries;
        for (const auto& node : tree.at("nodes")) {
            if (box.empty() && node.value("role", "") == "combo box") {
                box = node.at("path").get<std::vector<int>>();
                continue;
            }
            const auto path = node.at("path").get<std::vector<int>>();
            if (!box.empty() && node.value("role", "") == "menu item" && path.size() > box.size() &&
                std::equal(box.begin(), box.end(), path.begin())) {
                entries.push_back(node.value("name", ""));
            }
        }
        ASSERT_FALSE(box.empty()) << "the chooser shows no filter box: " << tree.dump();
        ASSERT_EQ(entries.size(), 1u) << ::testing::PrintToString(entries);
        EXPECT_TRUE(starts_with(entries[0], "PCM16 mono WAV")) << entries[0];
    }

    // Tab walks the chooser to the working folder among its places; Return opens it.
    from = reader->count();
    ASSERT_TRUE(tab_until("voices.", 16)) << reader->since(from);
    std::fprintf(stderr, "ORVANE_TEST Orca on the Tab walk to the folder: %s\n", reader->since(from).c_str());
    from = reader->count();
    ASSERT_TRUE(xdotool({"key", "Return"}));
    // The folder's path shows it: Tab walks on to the file list, which Orca names with its first file.
    ASSERT_TRUE(tab_until("Files.", 10)) << reader->since(from);
    ASSERT_TRUE(reader->wait_for([](const std::string& said) { return starts_with(said, "my voice.wav"); }, from))
        << reader->since(from);
    std::fprintf(stderr, "ORVANE_TEST Orca from the folder to its files: %s\n", reader->since(from).c_str());

    // The arrows move between the files, each named; Return opens the one reached.
    from = reader->count();
    EXPECT_TRUE(starts_with(press("Down"), "second.wav")) << reader->since(from);
    EXPECT_TRUE(starts_with(press("Up"), "my voice.wav")) << reader->since(from);
    std::fprintf(stderr, "ORVANE_TEST Orca on the arrows: %s\n", reader->since(from).c_str());
    from = reader->count();
    ASSERT_TRUE(xdotool({"key", "Return"}));
    step("wait reference_audio_present true 30000\nwait reference_busy false 30000\n");
    EXPECT_NE(print("reference_source_text").find("my voice.wav"), std::string::npos) << print("reference_source_text");
    const auto back = reader->wait_for([](const std::string& said) { return said == "Choose WAV file push button."; }, from);
    std::fprintf(stderr, "ORVANE_TEST Orca after Return: %s\n", reader->since(from).c_str());
    EXPECT_TRUE(back.has_value()) << "the focus did not come back to Choose WAV file: " << reader->since(from);

    // A second opening, cancelled by Escape: the file stays prepared, the focus is back.
    from = reader->count();
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(reader->wait_for([](const std::string& said) { return said == "file chooser."; }, from))
        << reader->since(from);
    ASSERT_TRUE(reader->wait_for([](const std::string& said) { return said == "Files."; }, from)) << reader->since(from);
    const std::size_t cancel = reader->count();
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    step("wait reference_busy false 30000\n");
    const auto again = reader->wait_for([](const std::string& said) { return said == "Choose WAV file push button."; }, cancel);
    std::fprintf(stderr, "ORVANE_TEST Orca on the second opening and its Escape: %s\n", reader->since(from).c_str());
    EXPECT_TRUE(again.has_value()) << "the focus did not come back to Choose WAV file: " << reader->since(from);
    expect_file_kept_and_clean_close();
}

// The desktop's chooser in the Chinese window speaks Chinese whatever the desktop's language
// (./test's is C.UTF-8, English): its own texts (its places, its columns) from GTK's Chinese
// catalogue, its buttons from the toolkit's translations, as the accessibility bus shows them.
TEST_F(ProgramScreenReader, TheDesktopsChooserInTheChineseWindowSpeaksChinese) {
    if (!gtk_platform_theme_installed()) {
        GTEST_SKIP() << "Qt's GTK platform theme is not installed (./setup installs qt6-gtk-platformtheme)";
    }
    write_settings(std::string(kReaderSettings) + "ui_language = \"zh\"\n");
    ASSERT_NO_FATAL_FAILURE(start_window_manager());
    std::filesystem::path files;
    ASSERT_NO_FATAL_FAILURE(write_two_recordings(files));
    launcher = on_gnome(files);
    ASSERT_NO_FATAL_FAILURE(start_program());
    step("set reference_page_open true\nwait reference_page_open true 10000\ninvoke import_reference_audio\n"
         "wait reference_busy true 10000\n");
    BusReader bus;
    ASSERT_EQ(bus.problem(), "");
    // The chooser is GTK's, a bus application of its own beside the window's.
    ASSERT_TRUE(bus.ask({{"op", "tree"}, {"app", "orvane"}, {"ms", 30000}}).contains("nodes"));
    const auto named = [&](const std::string& role, const std::string& name) {
        return bus.ask({{"op", "wait_node"}, {"name", name}, {"role", role}, {"ms", 30000}});
    };
    for (const auto& [role, name] : {std::pair{"push button", "取消"}, std::pair{"push button", "打开"},
                                     std::pair{"label", "最近使用"}, std::pair{"label", "主目录"},
                                     std::pair{"table column header", "名称"}}) {
        const auto found = named(role, name);
        EXPECT_FALSE(found.value("timeout", false) || found.contains("error")) << role << " " << name << ": " << found.dump();
    }
    for (const char* english : {"Cancel", "Open", "Recent", "Home", "Name"}) {
        EXPECT_TRUE(bus.ask({{"op", "node"}, {"name", english}}).value("missing", false)) << english;
    }
    // Escape closes it with nothing chosen.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    step("wait reference_busy false 30000\n");
    EXPECT_EQ(print("reference_audio_present"), "false");
    control->send("window close\n");
    EXPECT_TRUE(last_run->expect_end(quit_bound, platform::ExitStatus::exited(0)));
    last_run.reset();
}

}  // namespace
}  // namespace orvane
