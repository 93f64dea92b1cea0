// What the benchmarks of the real window share: the program on a private X display (Xvfb), a
// private PulseAudio daemon with both cables, a microphone and a speaker, and the fake services,
// signed in, as the program tests run it; its children's output collected as it comes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/fakes/virtual_display.hpp"
#include "orvane/platform/child_process.hpp"
#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/build_paths.hpp"

namespace window_bench {

using namespace orvane;
using namespace std::chrono_literals;

// Text a child writes on one of its pipes, collected as it comes.
class Collected {
public:
    void take(std::string_view got) {
        {
            std::lock_guard lock(mutex_);
            if (got.empty()) ended_ = true;
            text_.append(got);
        }
        changed_.notify_all();
    }
    std::string text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    // Waits until `needle` came `times` times, at most `limit`; false when it did not (or the
    // pipe ended first).
    bool wait_for(std::string_view needle, std::size_t times, std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return count_locked(needle) >= times || ended_; }) &&
               count_locked(needle) >= times;
    }

private:
    std::size_t count_locked(std::string_view needle) const {
        std::size_t count = 0;
        for (auto at = text_.find(needle); at != std::string::npos; at = text_.find(needle, at + needle.size())) ++count;
        return count;
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string text_;
    bool ended_ = false;
};

// A child with both output streams collected; killed when let go of while it still runs.
struct Child {
    std::unique_ptr<platform::ChildProcess> process;
    platform::UniqueFd input;
    Collected out;
    Collected err;
    std::vector<test::PipeReader> readers;

    static std::unique_ptr<Child> start(platform::ChildSpec spec, std::string& problem) {
        auto child = std::make_unique<Child>();
        spec.stdin_stream = platform::ChildStdio::pipe();
        spec.stdout_stream = platform::ChildStdio::pipe();
        spec.stderr_stream = platform::ChildStdio::pipe();
        auto spawned = platform::spawn_child(spec);
        if (!spawned) {
            problem = spec.program + ": " + spawned.error().display();
            return nullptr;
        }
        child->process = std::move(*spawned);
        child->input = child->process->take_stdin();
        Child* raw = child.get();
        child->readers.emplace_back(child->process->take_stdout().release(),
                                    [raw](std::string_view got) { raw->out.take(got); }, "a child's output");
        child->readers.emplace_back(child->process->take_stderr().release(),
                                    [raw](std::string_view got) { raw->err.take(got); }, "a child's errors");
        return child;
    }
    ~Child() {
        input.reset();
        if (process) {
            if (auto ended = process->wait_for(10s); !ended || !*ended) (void)process->kill();
        }
        for (auto& reader : readers) reader.stop(2s);
    }
};

// The world every close shares: the sound server, the display, the fake services and the
// folders of the program's files, signed in.
struct World {
    std::unique_ptr<fakes::PulseDaemon> daemon;
    std::unique_ptr<fakes::VirtualDisplay> display;
    std::unique_ptr<Child> services;
    std::filesystem::path folder;
    std::vector<std::string> environment;  // the program's, without the control channel
};

inline std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The value of the "NAME=value" line of `text`.
inline std::string value_of(const std::string& text, const std::string& name) {
    const auto at = text.find("\n" + name + "=");
    if (at == std::string::npos) return {};
    const auto from = at + name.size() + 2;
    return text.substr(from, text.find('\n', from) - from);
}

// Starts the world in a folder `name` of the daemon's, the program's settings file holding
// `settings`; empty when all of it runs, else what failed.
inline std::string set_up(World& world, const std::string& name, const std::string& settings) {
    auto daemon = fakes::PulseDaemon::start();
    if (!daemon) return daemon.error();
    world.daemon = std::move(*daemon);
    if (!world.daemon->add_cable(fakes::CableSpec::speak()) || !world.daemon->add_cable(fakes::CableSpec::listen()) ||
        !world.daemon->add_microphone("BenchMic", "Bench microphone") ||
        !world.daemon->add_sink("Speakers", "Desk speakers")) {
        return "cannot load the cables and devices";
    }
    world.folder = world.daemon->folder() / name;
    std::filesystem::create_directories(world.folder / "config" / "Orvane");
    for (const char* sub : {"data", "state", "cache", "fake"}) std::filesystem::create_directories(world.folder / sub);
    const auto runtime = world.folder / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::ofstream(world.folder / "config" / "Orvane" / "settings.toml") << settings;

    auto display = fakes::VirtualDisplay::start(world.folder);
    if (!display) return display.error();
    world.display = std::move(*display);

    std::string problem;
    platform::ChildSpec services;
    services.program = build_paths::fake_services_program;
    services.arguments = {"all", "--dir", (world.folder / "fake").string()};
    world.services = Child::start(services, problem);
    if (!world.services) return problem;
    if (!world.services->out.wait_for("\nready\n", 1, 60s)) return "the fake services never became ready";
    const std::string announced = "\n" + world.services->out.text();

    std::vector<std::string>& env = world.environment;
    env = {"PATH=" + variable("PATH"),
           "HOME=" + variable("HOME"),
           "PULSE_SERVER=" + world.daemon->server(),
           "XDG_RUNTIME_DIR=" + runtime.string(),
           "XDG_CONFIG_HOME=" + (world.folder / "config").string(),
           "XDG_DATA_HOME=" + (world.folder / "data").string(),
           "XDG_STATE_HOME=" + (world.folder / "state").string(),
           "XDG_CACHE_HOME=" + (world.folder / "cache").string(),
           "ORVANE_DOUBAO_API_KEY=bench-doubao-key"};
    for (const char* name : {"ORVANE_TEST_RESOLVE", "ORVANE_EXTRA_CA_FILE", "ORVANE_SERVER_URL"}) {
        env.push_back(std::string(name) + "=" + value_of(announced, name));
    }
    for (const auto& [name, value] : world.display->program_environment()) env.push_back(name + "=" + value);

    platform::ChildSpec login;
    login.program = build_paths::dev_program;
    login.arguments = {"account", "store-login", "bench-refresh-token"};
    login.environment = env;
    auto stored = Child::start(login, problem);
    if (!stored) return problem;
    auto status = stored->process->wait_for(60s);
    if (!status || !*status || !(**status).success()) return "orvane-dev account store-login failed";
    return {};
}

// The settings of a signed-in user past the onboarding, with the cables' routes stored.
inline constexpr std::string_view kSettledSettings =
    "onboarding_complete = true\n"
    "configuration_coach_complete = true\n"
    "[windows_audio]\n"
    "speak_render_id = \"OrvaneVirtualMic\"\n"
    "speak_capture_id = \"OrvaneVirtualMic.capture\"\n"
    "listen_render_id = \"OrvaneMeetingBus\"\n"
    "listen_capture_id = \"OrvaneMeetingBus.capture\"\n";

}  // namespace window_bench
