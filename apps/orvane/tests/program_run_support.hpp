// The real program as a child process: both output streams collected as they come; the test
// control channel's FIFO; the steps a run's set-up shares (the cables of orvane-driver-setup, a
// stored sign-in); and a fixture with a private PulseAudio daemon holding both cables, a
// configuration folder whose settings store the cable routes, and the test control channel.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/test/program_ending.hpp"
#include "audio_test_support.hpp"
#include "fake_services_program.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/platform/child_process.hpp"
#include "private_runtime_folder.hpp"

namespace orvane::program_test {

using namespace std::chrono_literals;
using fakes::CableSpec;

inline std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `resolve` (ORVANE_TEST_RESOLVE's "host:443=127.0.0.1:port,..." form) with `host` sent to `port`.
inline std::string resolve_host_to(const std::string& resolve, const std::string& host, std::uint16_t port) {
    std::string out;
    std::size_t from = 0;
    while (from <= resolve.size()) {
        const std::size_t comma = std::min(resolve.find(',', from), resolve.size());
        std::string entry = resolve.substr(from, comma - from);
        if (entry.starts_with(host + ":443=")) entry = host + ":443=127.0.0.1:" + std::to_string(port);
        if (!entry.empty()) out += (out.empty() ? "" : ",") + entry;
        from = comma + 1;
    }
    return out;
}

// The last value the control channel printed for `name` ("ORVANE_TEST name=value").
inline std::string printed(const std::string& out, const std::string& name) {
    const std::string key = "ORVANE_TEST " + name + "=";
    const auto at = out.rfind(key);
    if (at == std::string::npos) return "<not printed>";
    const auto from = at + key.size();
    return out.substr(from, out.find('\n', from) - from);
}

// The texts the window showed, from the texts.json of a dump into `folder`.
inline std::vector<std::string> shown_texts(const std::filesystem::path& folder) {
    std::vector<std::string> texts;
    for (const auto& entry : nlohmann::json::parse(read_file(folder / "texts.json"))) {
        texts.push_back(entry.at("text").get<std::string>());
    }
    return texts;
}

inline bool any_contains(const std::vector<std::string>& texts, const std::string& needle) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(needle) != std::string::npos; });
}

// The texts of the dump in `folder` hold each of `told` somewhere and none of `never`.
inline void expect_shown_texts(const std::filesystem::path& folder, const std::vector<std::string>& told,
                               const std::vector<std::string>& never) {
    SCOPED_TRACE(folder.string());
    const std::vector<std::string> texts = shown_texts(folder);
    for (const std::string& text : told) EXPECT_TRUE(any_contains(texts, text)) << text << "\n" << nlohmann::json(texts);
    for (const std::string& text : never) EXPECT_FALSE(any_contains(texts, text)) << text;
}

inline std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}

// The test control channel's user steps as command lines (see startup/test_control.hpp): each
// acts on the shown window as a user does, through the click or the keys a user gives, on the
// control with that accessible name. A refused step answers "ORVANE_TEST error VERB refused: ..."
// (hidden, covered, scrolled out of view, disabled, not there) and changes nothing. A user's
// step in a program test goes through these; `set`, `invoke` and `call` only arrange the world.
inline std::string press(std::string_view name) { return "press " + std::string(name) + "\n"; }
inline std::string choose(std::string_view title) { return "choose " + std::string(title) + "\n"; }
inline std::string type_into(std::string_view field, std::string_view text) {
    return "type \"" + std::string(field) + "\" " + std::string(text) + "\n";
}
inline std::string press_keys(std::string_view sequence) { return "key " + std::string(sequence) + "\n"; }
// Turns the wheel over the scrolling area that holds `name` until it lies in view.
inline std::string scroll_to(std::string_view name) { return "scroll " + std::string(name) + "\n"; }

// The chosen service's key saved as the user saves it (signed in: signed out, the button is
// disabled): Settings on the rail, the Translation page's key button brought into view by the
// wheel ("Replace key" while a key is configured, "Set key" while none is), `key` typed into the
// dialog and Save, then the settings closed by their close button. The save's outcome is left
// to the caller (print api_key_save_state).
inline std::string save_key_in_dialog(std::string_view key, std::string_view button = "Replace key") {
    return press("Settings") + scroll_to(button) + press(button) + type_into("API key", key) + press("Save") +
           "wait api_key_dialog_open false 10000\n" + press("Close settings") + "wait settings_open false 10000\n";
}

// The meeting page's start/stop pill in the English interface (the interface of a settings file
// that names no language): Start once the window offers it (signed in, a route ready, the
// service's access there; `label` names another state's start, "Start again" after a failed
// one), and Stop with the stop's status.
inline std::string press_start(std::string_view label = "Start") {
    return "wait signed_in true 30000\nwait audio_ready true 30000\nwait service_access_ready true 30000\n" + press(label);
}
inline std::string press_stop() { return press("Stop") + "wait status_text 已停止 30000\n"; }

// The interface language switched by the shown page's language button, as the user switches it,
// then the wait until the window follows: the signed-in window's rail names the language it
// switches to ("中", "EN"), the signed-out landing page (`landing`) names it in full ("简体中文",
// "English").
inline std::string switch_language_to(bool english, bool landing = false) {
    const std::string button = landing ? (english ? "English" : "简体中文") : (english ? "EN" : "中");
    return press(button) + "wait english_ui " + (english ? "true" : "false") + " 10000\n";
}

// The settings table that stores both cables' routes as the daemons' cables name them.
inline constexpr std::string_view kStoredCableRoutes =
    "[windows_audio]\n"
    "speak_render_id = \"OrvaneVirtualMic\"\n"
    "speak_capture_id = \"OrvaneVirtualMic.capture\"\n"
    "listen_render_id = \"OrvaneMeetingBus\"\n"
    "listen_capture_id = \"OrvaneMeetingBus.capture\"\n";

// Each of `lines` in `out`, in this order (others may come between); the first one missing or
// out of order fails the test.
inline void expect_in_order(const std::string& out, const std::vector<std::string>& lines) {
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const auto at = out.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << out;
        from = at + line.size();
    }
}

// A normal start's standard output: the start-up lines in their order (others may come
// between), and the engine loop's running line twice (start-up writes it, then the loop).
inline void expect_start_up_lines(const std::string& out) {
    const std::vector<std::string> lines = {
        "ORVANE_UI speak=我说 listen=我听 providers=豆包同声传译 2.0,Gemini 3.5 Live Translate,OpenAI "
        "gpt-realtime-translate,千问 qwen3.8-livetranslate\n",
        "ORVANE_DEVICES speak_inputs=",
        "ORVANE_HELPER ",
        "ORVANE_OUTPUT opened=OrvaneVirtualMic rate=48000\n",
        "ORVANE_CREDENTIALS doubao=true qwen=false qwen_workspace=false gemini=false\n",
        "ORVANE_WINDOW title=Orvane\nORVANE_ENGINE loop=running\n",
    };
    ASSERT_NO_FATAL_FAILURE(expect_in_order(out, lines));
    EXPECT_EQ(count_of(out, "ORVANE_ENGINE loop=running\n"), 2u) << out;
}

// This process's environment with `changes` ("NAME", value) in place.
inline std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool changed = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
            return text.starts_with(change.first + "=");
        });
        if (!changed) out.emplace_back(text);
    }
    for (const auto& [name, value] : changes) out.push_back(name + "=" + value);
    return out;
}

// The lines of `err` (a program's standard error) that are warnings of the window's QML at run
// time: a script error, a binding loop, a read of a deleted object or of a property that is not
// there. Each is a fault of the window, however the test went on.
inline std::string qml_warnings(const std::string& err) {
    static constexpr std::string_view kSigns[] = {"TypeError",        "ReferenceError", "Cannot read property",
                                                  "is not defined",   "Binding loop",   "deleted object",
                                                  "Unable to assign", "Cannot assign",  "is not a function"};
    std::string found;
    std::size_t from = 0;
    while (from < err.size()) {
        std::size_t end = err.find('\n', from);
        if (end == std::string::npos) end = err.size();
        const std::string_view line(err.data() + from, end - from);
        const bool qml = line.find(".qml:") != std::string_view::npos || line.starts_with("qrc:/") ||
                         line.starts_with("qml:") || line.starts_with("file:/");
        const bool sign = std::any_of(std::begin(kSigns), std::end(kSigns),
                                      [&](std::string_view s) { return line.find(s) != std::string_view::npos; });
        if (qml && sign) {
            found.append(line);
            found += '\n';
        }
        from = end + 1;
    }
    return found;
}

// Another program than orvane run as ProgramRun runs it: a stand-in of the harness's own tests.
struct OtherProgram {
    explicit OtherProgram(std::string program_path) : path(std::move(program_path)) {}
    std::string path;
};

// A program run with both output streams collected as they come. How it ended is part of every
// test that starts it: the test checks its end (expect_end, or kill for a crash it makes), and a
// run let go of unchecked fails the test unless the test has failed already.
class ProgramRun {
public:
    // `launcher`: a command that runs the program after its own arguments (nsenter ... --);
    // empty: the program itself. `environment`: variables ("NAME", value) the program gets over
    // this process's own.
    explicit ProgramRun(std::vector<std::string> args, std::vector<std::string> launcher = {},
                        const std::vector<std::pair<std::string, std::string>>& environment = {})
        : ProgramRun(OtherProgram(orvane::build_paths::orvane_program), std::move(args), std::move(launcher),
                     environment) {}
    ProgramRun(const OtherProgram& program, std::vector<std::string> args, std::vector<std::string> launcher = {},
               const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        use_private_runtime_folder();
        platform::ChildSpec spec;
        spec.program = program.path;
        spec.arguments = std::move(args);
        if (!environment.empty()) spec.environment = environment_with(environment);
        if (!launcher.empty()) {
            spec.arguments.insert(spec.arguments.begin(), spec.program);
            spec.arguments.insert(spec.arguments.begin(), launcher.begin() + 1, launcher.end());
            spec.program = launcher.front();
        }
        command_line_ = spec.program;
        for (const auto& argument : spec.arguments) {
            command_line_ += argument.find_first_of(" \t\"'") == std::string::npos ? " " + argument
                                                                                   : " '" + argument + "'";
        }
        spec.stdout_stream = platform::ChildStdio::pipe();
        spec.stderr_stream = platform::ChildStdio::pipe();
        auto child = platform::spawn_child(spec);
        if (!child) {
            ADD_FAILURE() << command_line_ << ": " << child.error().display();
            return;
        }
        child_ = std::move(*child);
        readers_.emplace_back(child_->take_stdout().release(), [this](std::string_view got) { take(got, out_); },
                              "the program's standard output");
        readers_.emplace_back(child_->take_stderr().release(), [this](std::string_view got) { take(got, err_); },
                              "the program's standard error");
    }
    ~ProgramRun() {
        if (child_ && !end_checked_) let_go_unchecked();
        // A child the program left running may still hold the streams: they are read a little
        // longer, then let go.
        for (auto& reader : readers_) reader.stop();
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return child_ != nullptr; }
    platform::Pid pid() const { return child_->pid(); }
    const std::string& command_line() const { return command_line_; }
    void terminate() { ASSERT_TRUE(child_->terminate().has_value()); }
    // SIGKILL, as a crash or a power cut ends the program: nothing of its own runs after it. The
    // program must still have been running: an end of its own before it fails the test.
    void kill() {
        auto status = child_->kill();
        ASSERT_TRUE(status.has_value()) << command_line_;
        end_checked_ = true;
        for (const auto& reader : readers_) (void)reader.wait_end(10s);
        expect_no_qml_warnings();
        if (*status != platform::ExitStatus::killed(platform::kill_reason())) {
            fail_end("ended on its own (" + test::ending_words(*status) + ") before the test killed it");
        }
    }
    std::string out() const {
        std::lock_guard lock(mutex_);
        return out_;
    }
    std::string err() const {
        std::lock_guard lock(mutex_);
        return err_;
    }
    // The last 20 KB of the standard error: where a crash or a sanitizer's report ends.
    std::string err_tail() const { return test::error_tail(err()); }
    // Waits until `needle` has come `times` times on the standard output, at most a minute, and
    // no longer than the program runs: a program that ended (a crash, a sanitizer's report) is
    // not waited for. When it does not come, how the program ended and its standard error go to
    // the test's output, where a failure's message shows only what its standard output said.
    bool wait_out(const std::string& needle, std::size_t times = 1) const {
        const auto seen = [&] { return count_of(out(), needle) >= times; };
        (void)test::wait_until([&] { return seen() || ended(); }, 60s);
        if (seen()) return true;
        std::fprintf(stderr, "ORVANE_TEST_WAIT \"%s\" did not come on the program's output (%s); its standard error:\n%s\n",
                     needle.substr(0, needle.find('\n')).c_str(), ended() ? "it ended" : "it still runs",
                     err_tail().c_str());
        return false;
    }
    // Waits at most `limit` for the program's end and checks it against `expected`: a clean exit
    // unless the test makes the program fail on purpose. A program that does not end within the
    // bound (it is killed then), ends by a signal or exits with another status fails the test,
    // naming its command line, how it ended and the tail of its standard error. Answers whether
    // it ended as expected, once both streams have been read to their end (or a little later,
    // when something the program started still holds them).
    bool expect_end(std::chrono::milliseconds limit,
                    platform::ExitStatus expected = platform::ExitStatus::exited(0)) {
        if (!child_) return false;
        end_checked_ = true;
        const std::string how = test::unexpected_end(*child_, limit, expected);
        for (const auto& reader : readers_) (void)reader.wait_end(10s);
        expect_no_qml_warnings();
        if (!how.empty()) {
            fail_end(how);
            return false;
        }
        return true;
    }

    // Whether the program still runs; one that has ended (a crash, a sanitizer's report) fails
    // the test, naming its command line, how it ended (`when`) and the tail of its standard
    // error, and its end counts as checked.
    bool expect_running(const std::string& when) {
        if (!ended()) return true;
        end_checked_ = true;
        fail_end("ended " + when + " (" + how_it_ended() + ")");
        return false;
    }

    // Whether the program has ended and both its streams have been read to their end.
    bool ended() const {
        if (!child_) return true;
        const bool streams_done =
            std::all_of(readers_.begin(), readers_.end(), [](const test::PipeReader& reader) { return reader.ended(); });
        if (!streams_done) return false;
        auto status = child_->wait_for(std::chrono::milliseconds(0));
        return status && *status;
    }

    // "the program still runs", or how it ended (for failure messages).
    std::string how_it_ended() {
        auto status = child_->wait_for(std::chrono::milliseconds(0));
        if (!status || !*status) return "the program still runs";
        return "the program ended: " + test::ending_words(**status);
    }

private:
    // A warning of the window's QML fails the test that caused it, quoted.
    void expect_no_qml_warnings() const {
        const std::string warnings = qml_warnings(err());
        EXPECT_EQ(warnings, std::string()) << command_line_ << " printed warnings of its QML at run time:\n" << warnings;
    }
    void fail_end(const std::string& how) const {
        ADD_FAILURE() << test::program_end_failure(command_line_, how, err());
    }

    // A run whose end the test never checked. One that ended by itself with anything but a
    // clean exit (a crash, a sanitizer's report) fails the test whatever else the test found;
    // one still running is killed, and fails a test that has not failed already (a test that
    // did fail only says so on standard error).
    void let_go_unchecked() {
        auto status = child_->wait_for(std::chrono::milliseconds(0));
        if (status && *status) {
            if (!(**status).success() || !::testing::Test::HasFailure()) {
                fail_end("ended with " + test::ending_words(**status) + " and the test never checked its end");
            }
            return;
        }
        auto killed = child_->kill();
        const std::string how = "still ran when the test let go of it (" +
                                (killed ? "killed then: " + test::ending_words(*killed) : std::string("it could not be killed")) +
                                ")";
        if (!::testing::Test::HasFailure()) {
            fail_end(how);
        } else {
            std::fprintf(stderr, "ORVANE_TEST the program %s %s\n", command_line_.c_str(), how.c_str());
        }
    }

    void take(std::string_view got, std::string& into) {
        std::lock_guard lock(mutex_);
        into.append(got);
    }

    std::string command_line_;
    std::unique_ptr<platform::ChildProcess> child_;
    bool end_checked_ = false;
    mutable std::mutex mutex_;
    std::string out_;
    std::string err_;
    std::vector<test::PipeReader> readers_;
};

// The control FIFO of the next program run: made in `folder`, and named by ORVANE_TEST_CONTROL
// while the object lives.
class ControlFifo {
public:
    explicit ControlFifo(const std::filesystem::path& folder) : path_((folder / "control").string()) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
        ::setenv("ORVANE_TEST_CONTROL", path_.c_str(), 1);
    }
    ~ControlFifo() { ::unsetenv("ORVANE_TEST_CONTROL"); }
    ControlFifo(const ControlFifo&) = delete;
    ControlFifo& operator=(const ControlFifo&) = delete;

    const std::string& path() const { return path_; }
    // Writes `commands` as one writer, once the program reads the FIFO; a program that never
    // opens it (it ended) is a failure after a minute, not a test that hangs. A reader that
    // closes the FIFO while the text is being written (its end) is told, never a SIGPIPE that
    // ends the test without a word; a reader that opens it again gets the rest.
    void send(const std::string& commands) const {
        const std::string failed = test::send_to_fifo(path_, commands, 60s);
        EXPECT_EQ(failed, "");
    }

private:
    std::string path_;
};

// The cables as the user's installer creates them, in the daemon PULSE_SERVER names.
inline void install_cables_with_driver_setup() {
    const auto setup = std::filesystem::path(orvane::build_paths::orvane_program).parent_path() / "orvane-driver-setup";
    const auto installed = fakes::run_command({setup.string()});
    ASSERT_EQ(installed.status, 0) << installed.ending << "\n" << installed.out;
}

// A sign-in as an earlier run of the program leaves it (needs the account service's address).
inline void store_login(const std::string& refresh_token) {
    const auto stored = fakes::run_command({orvane::build_paths::dev_program, "account", "store-login", refresh_token});
    ASSERT_EQ(stored.status, 0) << stored.ending << "\n" << stored.out;
}

// The fake services started in `folder`/fake (serving `account_routes` besides their own), the
// program's environment pointed at them, and the login of `refresh_token` stored: the next
// program run starts signed in.
inline void start_fakes_signed_in(std::optional<test::FakeServicesProgram>& fake, const std::filesystem::path& folder,
                                  const std::string& refresh_token, const std::string& account_routes = {}) {
    std::filesystem::create_directories(folder / "fake");
    fake.emplace(folder / "fake", account_routes);
    ASSERT_TRUE(fake->use_for_programs());
    ASSERT_NO_FATAL_FAILURE(store_login(refresh_token));
}

// Takes every personal key the program reads from its environment (each service's names) out of
// this process's environment, so that a developer's own key never reaches a program under test.
inline void forget_personal_keys() {
    for (const char* name : {"ORVANE_DOUBAO_API_KEY", "DOUBAO_TRANSLATE_API_KEY", "ORVANE_GEMINI_API_KEY",
                             "GEMINI_TRANSLATE_API_KEY", "ORVANE_DASHSCOPE_API_KEY", "QIANWEN_TRANSLATE_API_KEY",
                             "ORVANE_QWEN_WORKSPACE_ID", "ORVANE_OPENAI_API_KEY"}) {
        ::unsetenv(name);
    }
}

// The environment of the next program run: its configuration, data and state folders under
// `folder` (config/, data/, state/; sealing keys and records kept aside stay there too),
// offscreen, with `doubao_key` as the only personal key, and nothing else of the user's
// environment that would steer it (another audio host, Windows folders, other keys, a control
// FIFO). Returns the configuration folder, with its "Orvane" folder made.
inline std::filesystem::path use_program_environment(const std::filesystem::path& folder,
                                                     const std::string& doubao_key) {
    const std::filesystem::path config = folder / "config";
    std::filesystem::create_directories(config / "Orvane");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* name : {"ORVANE_AUDIO_HOST", "APPDATA", "USERPROFILE", "ORVANE_TEST_CONTROL"}) ::unsetenv(name);
    forget_personal_keys();
    ::setenv("ORVANE_DOUBAO_API_KEY", doubao_key.c_str(), 1);
    return config;
}

// Takes back what use_program_environment set that would otherwise reach the next test.
inline void forget_program_environment() {
    forget_personal_keys();
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME"}) ::unsetenv(name);
}

// `sentence` spoken in Mandarin by espeak-ng and cut to 1.5 s, as `folder`/`name`.wav: the fake
// services answer each full second of sound, so it draws one reply.
inline void write_spoken_sentence(const std::filesystem::path& folder, const std::string& sentence,
                                  std::filesystem::path& speech, const std::string& name = "speech") {
    const auto whole = folder / (name + "-whole.wav");
    speech = folder / (name + ".wav");
    ASSERT_EQ(fakes::run_command({"espeak-ng", "-v", "cmn", "-w", whole.string(), sentence}).status, 0);
    ASSERT_EQ(fakes::run_command({"sox", whole.string(), speech.string(), "trim", "0", "1.5"}).status, 0);
}

// The value the next `print NAME` answers on `run`'s channel (`send` writes to it), once it has
// come; none when it does not come.
inline std::optional<std::string> print_next(ProgramRun& run, const std::function<void(const std::string&)>& send,
                                             const std::string& name) {
    const std::string key = "ORVANE_TEST " + name + "=";
    const std::size_t before = count_of(run.out(), key);
    send("print " + name + "\n");
    if (!run.wait_out(key, before + 1)) return std::nullopt;
    const std::string out = run.out();
    std::size_t at = std::string::npos;
    for (std::size_t n = 0, from = 0; n <= before; ++n, from = at + key.size()) at = out.find(key, from);
    const std::size_t begin = at + key.size();
    return out.substr(begin, out.find('\n', begin) - begin);
}

// A daemon with both cables and a configuration folder whose settings store the cable routes.
// Starts the program with `args` into `run`, hands `commands` (ending with quit) to `send` once
// the program runs, and waits for its end, which must be a clean one. `environment`: variables
// ("NAME", value) the program gets over this process's own (ProgramRun).
template <class Send>
ProgramRun& run_until_quit(std::optional<ProgramRun>& run, std::vector<std::string> args, const std::string& commands,
                           const Send& send, const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    run.emplace(std::move(args), std::vector<std::string>{}, environment);
    EXPECT_TRUE(run->started());
    EXPECT_TRUE(run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << run->out() << run->err();
    send(commands);
    (void)run->expect_end(std::chrono::seconds(90));
    return *run;
}

// Every wait of the run's commands was met and no step was refused.
inline void expect_every_step_taken(const ProgramRun& run) {
    EXPECT_EQ(run.out().find("ORVANE_TEST timeout"), std::string::npos) << run.out();
    EXPECT_EQ(run.out().find("ORVANE_TEST error"), std::string::npos) << run.out();
}

// A null sink of the suite's shared sound server (the one ./test starts, which the library
// tests' temporary sinks come and go on), loaded for as long as the object lives. A program
// test that holds the lock on that server (the PULSE tests of its CMakeLists) makes one to show
// that its program sees nothing of that server: its own daemon is all the program lists.
class SuiteSink {
public:
    SuiteSink(std::string server, std::string name) : server_(std::move(server)), name_(std::move(name)) {
        EXPECT_FALSE(server_.empty()) << "no shared sound server: the test runs outside ./test";
        const auto loaded = fakes::run_command({"pactl", "--server=" + server_, "load-module", "module-null-sink",
                                                "sink_name=" + name_, "sink_properties=device.description=" + name_});
        EXPECT_EQ(loaded.status, 0) << loaded.out;
        if (loaded.status == 0) module_ = loaded.out.substr(0, loaded.out.find_first_of("\r\n"));
    }
    ~SuiteSink() {
        if (!module_.empty()) (void)fakes::run_command({"pactl", "--server=" + server_, "unload-module", module_});
    }
    SuiteSink(const SuiteSink&) = delete;
    SuiteSink& operator=(const SuiteSink&) = delete;

    const std::string& name() const { return name_; }

private:
    std::string server_;
    std::string name_;
    std::string module_;
};

struct ProgramFixture : ::testing::Test {
    void SetUp() override {
        // The suite's shared server, before the test's own daemon takes PULSE_SERVER over.
        if (const char* shared = std::getenv("PULSE_SERVER")) suite_server = shared;
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
        ASSERT_TRUE(daemon->add_cable(CableSpec::listen()));
        config = use_program_environment(daemon->folder(), "doubao-test-key");
        write_settings("listen_source = \"off\"\n");
    }
    void TearDown() override {
        last_run.reset();
        control.reset();
        forget_program_environment();
    }

    // The settings file: `top_level` (lines before any table), then the stored cable routes.
    void write_settings(std::string_view top_level) {
        std::ofstream(config / "Orvane" / "settings.toml") << top_level << kStoredCableRoutes;
    }

    // A control FIFO the next program run reads.
    std::string control_fifo() {
        control.reset();
        std::filesystem::remove(daemon->folder() / "control");
        control.emplace(daemon->folder());
        return control->path();
    }

    // Starts the program with `args`, sends `commands` (ending with quit) once it runs, waits for
    // its end and expects every step taken; the run stays in `last_run` for the test to read.
    // `environment` as for ProgramRun: a program shown on a test's display takes that display's
    // (PrivateDesktop::program_environment).
    ProgramRun& run_every_step(std::vector<std::string> args, const std::string& commands,
                               const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        control_fifo();
        ProgramRun& done = run_until_quit(
            last_run, std::move(args), commands, [this](const std::string& text) { control->send(text); }, environment);
        expect_every_step_taken(done);
        return done;
    }

    // Sends `commands` to the running program's control channel and waits until it has run
    // them all and its window has drawn what they changed (its own dump answers last), none of
    // them out of time or failed. Answers the dump's folder. A program that has ended is not
    // written to: nothing would read the channel.
    std::filesystem::path step(const std::string& commands) {
        const auto folder = daemon->folder() / ("step-" + std::to_string(++steps));
        if (!last_run->expect_running("before the step " + commands.substr(0, commands.find('\n')))) return folder;
        control->send(commands + "dump " + folder.string() + "\n");
        EXPECT_TRUE(last_run->wait_out("ORVANE_TEST dump=" + folder.string() + "\n")) << last_run->out();
        const std::string out = last_run->out();
        EXPECT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
        EXPECT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
        return folder;
    }

    // Asks the program to quit, when it still runs, and checks its end: `expected` (a clean
    // exit unless the test makes the program fail on purpose) within `quit_bound`. A program
    // that ended on its own while the test ran (a crash, a sanitizer's report), one that does
    // not end within the bound, ends by a signal or exits with another status fails the test,
    // naming its command line, how it ended and the tail of its standard error. A test that
    // failed otherwise gets the standard error too: what the program logged of its devices and
    // services is what tells a slow machine from a fault.
    void quit_last_run(platform::ExitStatus expected = platform::ExitStatus::exited(0)) {
        if (!last_run || !last_run->started()) return;
        if (!last_run->expect_running("before the test asked it to quit")) return;
        control->send("quit\n");
        if (last_run->expect_end(quit_bound, expected) && ::testing::Test::HasFailure()) {
            std::fprintf(stderr, "ORVANE_TEST the failed test's program said on standard error:\n%s\n",
                         last_run->err_tail().c_str());
        }
    }

    // How long a program has to end after quit (stretched in an instrumented build): generous,
    // since a loaded machine can take long to close the window and stop every thread.
    std::chrono::milliseconds quit_bound = std::chrono::seconds(60);

    std::unique_ptr<fakes::PulseDaemon> daemon;
    // The sound server PULSE_SERVER named before this test's own daemon (./test's shared one).
    std::string suite_server;
    std::optional<ControlFifo> control;
    std::filesystem::path config;
    std::optional<ProgramRun> last_run;
    int steps = 0;
};

}  // namespace orvane::program_test
