// The real window as a screen reader meets it: an X server of its own (Xvfb), a private session
// bus on which at-spi2-core's bus launcher starts a private accessibility bus, and a reader of
// that bus (atspi/bus_reader.py, on Debian's pyatspi) that the test asks through JSON lines.
// Every daemon here belongs to one test alone, so parallel tests never share a bus or a display.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvane/fakes/virtual_display.hpp"
#include "orvane/platform/child_process.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/program_ending.hpp"
#include "fake_services_program.hpp"
#include "program_run_support.hpp"

namespace orvane::program_test {

// A spec that runs `program` with `arguments`.
inline platform::ChildSpec child_spec(std::string program, std::vector<std::string> arguments) {
    platform::ChildSpec spec;
    spec.program = std::move(program);
    spec.arguments = std::move(arguments);
    return spec;
}

// Runs xdotool with `arguments` on the display this process names (the program's): real key
// presses and window steps that the X server delivers. It must end with status 0 within 30 s;
// any other end (another status, a signal, no end, killed then) fails the assertion, naming the
// command line, how it ended and the tail of its standard error.
inline ::testing::AssertionResult run_xdotool(const std::vector<std::string>& arguments) {
    std::string command_line = "xdotool";
    for (const auto& argument : arguments) command_line += " " + argument;
    platform::ChildSpec spec = child_spec("xdotool", arguments);
    spec.stdin_stream = platform::ChildStdio::null();
    spec.stdout_stream = platform::ChildStdio::pipe();
    spec.stderr_stream = platform::ChildStdio::pipe();
    auto child = platform::spawn_child(spec);
    if (!child) return ::testing::AssertionFailure() << command_line << " could not be started: " << child.error().display();
    const auto out = (*child)->take_stdout();
    const auto err = (*child)->take_stderr();
    const auto finished = test::finish_run(**child, command_line, out.get(), err.get(), std::chrono::seconds(30),
                                           platform::ExitStatus::exited(0));
    if (finished.failure.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << finished.failure;
}

// A child whose standard output is taken line by line as it comes (and whose input is a pipe).
class LineChild {
public:
    explicit LineChild(platform::ChildSpec spec) {
        spec.stdin_stream = platform::ChildStdio::pipe();
        spec.stdout_stream = platform::ChildStdio::pipe();
        auto child = platform::spawn_child(spec);
        if (!child) {
            problem_ = child.error().display();
            return;
        }
        child_ = std::move(*child);
        input_ = child_->take_stdin();
        reader_.emplace(child_->take_stdout().release(), [this](std::string_view got) { collect(got); },
                        "the standard output of " + spec.program);
    }
    ~LineChild() {
        input_ = {};
        if (child_) {
            (void)child_->terminate();
            if (auto status = child_->wait_for(std::chrono::seconds(10)); !status || !*status) (void)child_->kill();
        }
        reader_.reset();
    }
    LineChild(const LineChild&) = delete;
    LineChild& operator=(const LineChild&) = delete;

    const std::string& problem() const { return problem_; }

    // The next whole line of output, within `limit`; none when it ended or the time ran out.
    std::optional<std::string> next_line(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, limit, [this] { return !lines_.empty() || ended_; })) return std::nullopt;
        if (lines_.empty()) return std::nullopt;
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        return line;
    }

    bool write_line(const std::string& line) {
        const std::string whole = line + "\n";
        for (std::size_t sent = 0; sent < whole.size();) {
            const ssize_t wrote = ::write(input_.get(), whole.data() + sent, whole.size() - sent);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) return false;
            sent += static_cast<std::size_t>(wrote);
        }
        return true;
    }

private:
    void collect(std::string_view got) {
        if (got.empty()) {
            std::lock_guard lock(mutex_);
            ended_ = true;
            arrived_.notify_all();
            return;
        }
        pending_.append(got);
        for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            std::lock_guard lock(mutex_);
            lines_.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 1);
            arrived_.notify_all();
        }
    }

    std::string problem_;
    std::unique_ptr<platform::ChildProcess> child_;
    platform::UniqueFd input_;
    std::string pending_;  // the reader's part of a line
    std::optional<test::PipeReader> reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::string> lines_;
    bool ended_ = false;
};

// The display and the session bus of the program runs that follow, set in this process's
// environment while the object lives: DISPLAY, DBUS_SESSION_BUS_ADDRESS, the xcb platform and
// the toolkit's accessibility switched on whether or not a reader announced itself.
class PrivateDesktop {
public:
    explicit PrivateDesktop(const std::filesystem::path& folder) {
        auto started = fakes::VirtualDisplay::start(folder);
        if (!started) {
            problem_ = started.error();
            return;
        }
        xserver_ = std::move(*started);
        const std::string display = xserver_->name();
        const std::string bus_socket = "unix:path=" + (folder / "session-bus").string();
        // The bus launcher that the session bus starts on demand inherits its environment: it puts
        // the accessibility bus's socket in a runtime folder of this test's own, named after this
        // display, so no other test's launcher can take that name.
        const auto runtime = folder / "bus-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        platform::ChildSpec bus =
            child_spec("dbus-daemon", {"--session", "--nofork", "--print-address=1", "--address=" + bus_socket});
        bus.environment = environment_with({{"DISPLAY", display}, {"XDG_RUNTIME_DIR", runtime.string()}});
        bus_.emplace(std::move(bus));
        const auto address = bus_->problem().empty() ? bus_->next_line(std::chrono::seconds(240)) : std::nullopt;
        if (!address) {
            problem_ = "the session bus did not start " + bus_->problem();
            return;
        }
        set("DISPLAY", display);
        set("DBUS_SESSION_BUS_ADDRESS", *address);
        set("QT_QPA_PLATFORM", "xcb");
        set("QT_ACCESSIBILITY", "1");
        set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        // Mesa's software rasteriser: no GPU needed.
        set("LIBGL_ALWAYS_SOFTWARE", "1");
        // The accessibility bus is found through the private session bus alone.
        drop("AT_SPI_BUS_ADDRESS");
    }
    ~PrivateDesktop() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
        // The bus launcher and the accessibility bus end with the session bus.
        bus_.reset();
        xserver_.reset();
    }
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    // Empty when both run; else what failed.
    const std::string& problem() const { return problem_; }
    // What a program shown on the display takes over this process's environment
    // (fakes::VirtualDisplay::program_environment).
    std::vector<std::pair<std::string, std::string>> program_environment() const {
        return xserver_->program_environment();
    }

private:
    void save(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    void set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void drop(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
    }

    std::unique_ptr<fakes::VirtualDisplay> xserver_;
    std::optional<LineChild> bus_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    std::string problem_;
};

// The reader of the accessibility bus, started before the program so that the program's bridge
// finds its focus listener when it joins the bus. Each question waits at most its own bound on
// the reader's side; the answer is awaited a minute longer.
class BusReader {
public:
    BusReader() {
        const auto script =
            std::filesystem::path(orvane::build_paths::test_data_dir).parent_path() / "atspi" / "bus_reader.py";
        // Debian's own interpreter: pyatspi is a Debian package.
        reader_.emplace(child_spec("/usr/bin/python3", {script.string()}));
        if (!reader_->problem().empty()) {
            problem_ = reader_->problem();
            return;
        }
        // The registry starts on demand; twenty desktops starting at once beside busy loops have
        // taken over a minute for it.
        const auto first = reader_->next_line(std::chrono::seconds(240));
        if (!first || !nlohmann::json::accept(*first) || !nlohmann::json::parse(*first).value("ready", false)) {
            problem_ = "the bus reader did not start: " + first.value_or("<nothing>");
        }
    }

    const std::string& problem() const { return problem_; }

    nlohmann::json ask(const nlohmann::json& request) {
        if (!reader_->write_line(request.dump())) return {{"error", "the reader ended"}};
        const int bound = request.value("ms", 30000);
        const auto line = reader_->next_line(std::chrono::milliseconds(bound) + std::chrono::seconds(60));
        if (!line) return {{"error", "no answer to " + request.dump()}};
        if (!nlohmann::json::accept(*line)) return {{"error", "not JSON: " + *line}};
        return nlohmann::json::parse(*line);
    }

private:
    std::optional<LineChild> reader_;
    std::string problem_;
};

// A test of the program on a private desktop with a reader of its bus (or a screen reader)
// beside it: how the fixtures start the fakes, the desktop and the reader, and how they end.
template <class Reader>
struct DesktopProgramFixture : ProgramFixture {
    // Writes `settings`, starts the fakes signed in with `refresh_token`, then the private
    // desktop and the reader (made from `reader_args`). Skips the test where no desktop can be
    // had; called last in SetUp, so a skip or a failure here keeps the test body from running.
    template <class... ReaderArgs>
    void start_desktop(std::string_view settings, const std::string& refresh_token, ReaderArgs&&... reader_args) {
        write_settings(settings);
        ASSERT_NO_FATAL_FAILURE(start_fakes_signed_in(fake, daemon->folder(), refresh_token));
        desktop.emplace(daemon->folder());
        if (!desktop->problem().empty()) GTEST_SKIP() << "no private desktop: " << desktop->problem();
        reader.emplace(std::forward<ReaderArgs>(reader_args)...);
        ASSERT_EQ(reader->problem(), "");
    }

    void TearDown() override {
        quit_last_run();
        last_run.reset();
        reader.reset();
        desktop.reset();
        test::FakeServicesProgram::forget_for_programs();
        ProgramFixture::TearDown();
    }

    std::optional<test::FakeServicesProgram> fake;
    std::optional<PrivateDesktop> desktop;
    std::optional<Reader> reader;
};

// Whether the bus node `node` reads `state`.
inline bool has_state(const nlohmann::json& node, const std::string& state) {
    if (!node.is_object()) return false;
    const auto& states = node.at("states");
    return std::find(states.begin(), states.end(), state) != states.end();
}

// How a bus node or a window dump entry reads in a failure message: its role and name, then
// the states, actions and place it carries.
inline std::string brief(const nlohmann::json& node) {
    if (!node.is_object()) return node.dump();
    std::string text = node.value("role", "") + " \"" + node.value("name", "") + "\"";
    if (node.contains("states")) {
        std::string states;
        for (const auto& state : node.at("states")) {
            states += " " + (state.is_string() ? state.get<std::string>() : state.dump());
        }
        text += " [" + states + " ]";
    }
    if (node.contains("actions")) text += " actions " + node.at("actions").dump();
    if (node.contains("extents")) text += " at " + node.at("extents").dump();
    if (node.contains("box")) text += " at " + node.at("box").dump();
    if (node.contains("x")) {
        text += " at [" + node.at("x").dump() + "," + node.at("y").dump() + "," + node.at("w").dump() + "," +
                node.at("h").dump() + "]";
    }
    return text;
}

// The window's own dump role as the bus names it.
inline std::string bus_role(const std::string& dump_role) {
    if (dump_role == "button") return "push button";
    if (dump_role == "text input") return "text";
    return dump_role;
}

}  // namespace orvane::program_test
