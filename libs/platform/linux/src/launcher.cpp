// The Linux launcher: programs and web pages start through posix_spawn with an argument list,
// never a shell.
#include "orvane/platform/launcher.hpp"

#include <system_error>

#include "orvane/core/thread.hpp"

namespace orvane::platform {

// The Linux launcher: posix_spawnp and a detached waiter thread per launch.
class PosixLauncher final : public Launcher {
public:
    explicit PosixLauncher(std::chrono::milliseconds opened_after) : opened_after_(opened_after) {}

    Result<std::unique_ptr<ChildProcess>, SpawnError> spawn(const ChildSpec& spec) override;

protected:
    void launch(std::vector<std::string> argv, std::optional<std::string> failure_text, OnceCell<LaunchOutcome> cell,
                LaunchCallback done) override;

private:
    std::chrono::milliseconds opened_after_;
};

Result<std::unique_ptr<ChildProcess>, SpawnError> PosixLauncher::spawn(const ChildSpec& spec) { return spawn_child(spec); }

void PosixLauncher::launch(std::vector<std::string> argv, std::optional<std::string> failure_text,
                           OnceCell<LaunchOutcome> cell, LaunchCallback done) {
    ChildSpec spec;
    spec.program = argv.front();
    spec.arguments.assign(argv.begin() + 1, argv.end());
    spec.stdin_stream = ChildStdio::null();
    spec.stdout_stream = ChildStdio::null();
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

std::shared_ptr<Launcher> system_launcher(std::chrono::milliseconds opened_after) {
    return std::make_shared<PosixLauncher>(opened_after);
}

}  // namespace orvane::platform
