// The Linux launcher: programs and web pages start through posix_spawn with an argument list,
// never a shell.
#include "orvane/platform/launcher.hpp"

#include <system_error>

#include "orvane/core/thread.hpp"
#include "orvane/platform/child_environment.hpp"

namespace orvane::platform {

// The Linux launcher: posix_spawnp and a detached waiter thread per launch.
class PosixLauncher final : public Launcher {
public:
    PosixLauncher(std::chrono::milliseconds opened_after, std::vector<std::string> passed_variables)
        : opened_after_(opened_after), passed_variables_(std::move(passed_variables)) {}

    Result<std::unique_ptr<ChildProcess>, SpawnError> spawn(const ChildSpec& spec) override;

protected:
    void launch(std::vector<std::string> argv, std::optional<std::string> failure_text, OnceCell<LaunchOutcome> cell,
                LaunchCallback done) override;

private:
    // The environment of one child: what every child gets, `named` and the launcher's own names.
    std::vector<std::string> environment_with(std::vector<std::string> named) const {
        named.insert(named.end(), passed_variables_.begin(), passed_variables_.end());
        return child_environment(process_environment_entries(), named);
    }

    std::chrono::milliseconds opened_after_;
    std::vector<std::string> passed_variables_;
};

namespace {

// What the programs of open_url and start get besides the common variables: the desktop's, and
// in the development build those of the stand-in browser that tests put first on PATH as
// xdg-open (its log, its mode, an extra page to fetch, the test CA).
std::vector<std::string> desktop_program_variables() {
    std::vector<std::string> names(desktop_variables().begin(), desktop_variables().end());
#ifndef ORVANE_RELEASE
    names.insert(names.end(),
                 {"ORVANE_FAKE_BROWSER_LOG", "ORVANE_FAKE_BROWSER_MODE", "ORVANE_FAKE_BROWSER_EXTRA", "ORVANE_EXTRA_CA_FILE"});
#endif
    return names;
}

}  // namespace

Result<std::unique_ptr<ChildProcess>, SpawnError> PosixLauncher::spawn(const ChildSpec& spec) {
    if (spec.environment) return spawn_child(spec);
    ChildSpec own = spec;
    own.environment = environment_with(spec.passed_variables);
    return spawn_child(own);
}

void PosixLauncher::launch(std::vector<std::string> argv, std::optional<std::string> failure_text,
                           OnceCell<LaunchOutcome> cell, LaunchCallback done) {
    ChildSpec spec;
    spec.program = argv.front();
    spec.arguments.assign(argv.begin() + 1, argv.end());
    spec.stdin_stream = ChildStdio::null();
    spec.stdout_stream = ChildStdio::null();
    spec.environment = environment_with(desktop_program_variables());
    auto started = spawn_child(spec);
    if (!started) {
        deliver(cell, done, failure(LaunchError::Kind::spawn_failed, started.error().display(), failure_text));
        return;
    }
    std::shared_ptr<ChildProcess> child = std::move(*started);
    auto waiter = [child, cell, done, failure_text, limit = opened_after_] {
        auto ended = child->wait_for(limit);
        if (!ended) {
            deliver(cell, done, failure(LaunchError::Kind::wait_failed, ended.error().display(), failure_text));
        } else if (!*ended) {
            // Still running: it started, which is all a caller waits for. Reaped when it ends.
            deliver(cell, done, LaunchOutcome{});
            (void)child->wait();
        } else if ((*ended)->success()) {
            deliver(cell, done, LaunchOutcome{});
        } else {
            deliver(cell, done, failure(LaunchError::Kind::unsuccessful_exit, (*ended)->display(), failure_text));
        }
    };
    try {
        spawn_named_thread("orvane-launch-wait", std::move(waiter)).detach();
    } catch (const std::system_error& error) {
        // The program runs, but nobody can tell when it is done: report what is known. The
        // child is reaped in the background when the last reference goes.
        deliver(cell, done,
                failure(LaunchError::Kind::wait_failed, std::string("failed to spawn thread: ") + error.what(),
                        failure_text));
    }
}

std::shared_ptr<Launcher> system_launcher(std::chrono::milliseconds opened_after,
                                          std::vector<std::string> passed_variables) {
    return std::make_shared<PosixLauncher>(opened_after, std::move(passed_variables));
}

}  // namespace orvane::platform
