#include "orvane/platform/launcher.hpp"

#include "orvane/core/net/types.hpp"
#include "orvane/core/thread.hpp"

namespace orvane::platform {

LaunchWait LaunchWait::ready(LaunchOutcome outcome) {
    OnceCell<LaunchOutcome> cell;
    cell.set(std::move(outcome));
    return LaunchWait(std::move(cell));
}

bool url_allowed_for_browser(std::string_view url, bool loopback_http) {
    // The address goes to another program as it stands, so it must read the same to every URL
    // parser: the strict reader of the network clients (scheme, host, port, no credentials).
    const auto parsed = net::parse_net_url(url);
    if (!parsed) return false;
    // Boost.URL 1.81 reads "http://127.0.0.1.example.com/" as the host 127.0.0.1 followed by
    // the path ".example.com/"; a browser goes to the other host. A path must start with '/'.
    if (parsed->target.empty() || parsed->target.front() != '/') return false;
    switch (parsed->scheme) {
        case net::UrlScheme::Https:
            return true;
        case net::UrlScheme::Http:
            return loopback_http && net::is_loopback_host(parsed->host);
        default:
            return false;
    }
}

bool url_allowed_for_browser(std::string_view url) {
#ifdef ORVANE_RELEASE
    return url_allowed_for_browser(url, false);
#else
    return url_allowed_for_browser(url, true);
#endif
}

LaunchWait Launcher::open_url(std::string_view url) { return open_url(url, {}); }

LaunchWait Launcher::open_url(std::string_view url, LaunchCallback done) {
    std::string failure_text(kBrowserOpenFailedText);
    if (!url_allowed_for_browser(url)) {
        OnceCell<LaunchOutcome> cell;
        deliver(cell, done, failure(LaunchError::Kind::refused, {}, failure_text));
        return LaunchWait(std::move(cell));
    }
    return begin({"xdg-open", std::string(url)}, std::move(failure_text), std::move(done));
}

LaunchWait Launcher::start(std::string program, std::vector<std::string> arguments) {
    return start(std::move(program), std::move(arguments), {});
}

LaunchWait Launcher::start(std::string program, std::vector<std::string> arguments, LaunchCallback done) {
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(std::move(program));
    for (auto& argument : arguments) argv.push_back(std::move(argument));
    return begin(std::move(argv), std::nullopt, std::move(done));
}

LaunchWait Launcher::begin(std::vector<std::string> argv, std::optional<std::string> failure_text,
                           LaunchCallback done) {
    OnceCell<LaunchOutcome> cell;
    launch(std::move(argv), std::move(failure_text), cell, std::move(done));
    return LaunchWait(std::move(cell));
}

void Launcher::deliver(const OnceCell<LaunchOutcome>& cell, const LaunchCallback& done, LaunchOutcome outcome) {
    if (!cell.set(outcome)) return;
    if (done) run_catching_panic([&] { done(outcome); });
}

LaunchOutcome Launcher::failure(LaunchError::Kind kind, std::string text, const std::optional<std::string>& failure_text) {
    return fail(LaunchError{kind, failure_text ? *failure_text : std::move(text)});
}

// ---------------------------------------------------------------------------------------------

class MemoryLauncher::MemoryChild::Handle final : public ChildProcess {
public:
    explicit Handle(std::shared_ptr<MemoryChild> child) : child_(std::move(child)) {}

    Pid pid() const override { return child_->pid(); }
    Result<std::optional<ExitStatus>, ProcessError> try_wait() override { return child_->status(); }
    Result<std::optional<ExitStatus>, ProcessError> wait_for(std::chrono::milliseconds limit) override {
        return child_->wait_until(std::chrono::steady_clock::now() + limit);
    }
    Result<ExitStatus, ProcessError> wait() override {
        return *child_->wait_until(std::chrono::steady_clock::time_point::max());
    }
    Result<ExitStatus, ProcessError> kill() override {
        if (auto status = child_->status()) return *status;
        child_->record_request(StopRequest::kill);
        child_->exit(ExitStatus::killed(kill_reason()));
        return *child_->status();
    }
    Status<ProcessError> terminate() override {
        if (!child_->status()) child_->record_request(StopRequest::terminate);
        return {};
    }
    UniqueFd take_stdin() override { return {}; }
    UniqueFd take_stdout() override { return {}; }
    UniqueFd take_stderr() override { return {}; }

private:
    std::shared_ptr<MemoryChild> child_;
};

void MemoryLauncher::MemoryChild::exit(ExitStatus status) {
    std::lock_guard lock(mutex_);
    if (status_) return;
    status_ = status;
    changed_.notify_all();
}

std::optional<ExitStatus> MemoryLauncher::MemoryChild::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::vector<StopRequest> MemoryLauncher::MemoryChild::stop_requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void MemoryLauncher::MemoryChild::record_request(StopRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
}

std::optional<ExitStatus> MemoryLauncher::MemoryChild::wait_until(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        changed_.wait(lock, [&] { return status_.has_value(); });
    } else {
        changed_.wait_until(lock, deadline, [&] { return status_.has_value(); });
    }
    return status_;
}

std::vector<std::vector<std::string>> MemoryLauncher::launched() const {
    std::lock_guard lock(mutex_);
    return launched_;
}

std::vector<ChildSpec> MemoryLauncher::spawned() const {
    std::lock_guard lock(mutex_);
    return spawned_;
}

void MemoryLauncher::set_outcome(std::optional<LaunchOutcome> outcome) {
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
}

bool MemoryLauncher::finish(std::size_t index, LaunchOutcome outcome) {
    std::optional<Held> held;
    {
        std::lock_guard lock(mutex_);
        if (index >= held_.size() || !held_[index]) return false;
        held = std::exchange(held_[index], std::nullopt);
    }
    if (!outcome) outcome = failure(outcome.error().kind, outcome.error().text, held->failure_text);
    deliver(held->cell, held->done, std::move(outcome));
    return true;
}

void MemoryLauncher::set_spawn_error(std::optional<SpawnError> error) {
    std::lock_guard lock(mutex_);
    spawn_error_ = error;
}

std::shared_ptr<MemoryLauncher::MemoryChild> MemoryLauncher::child(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return index < children_.size() ? children_[index] : nullptr;
}

Result<std::unique_ptr<ChildProcess>, SpawnError> MemoryLauncher::spawn(const ChildSpec& spec) {
    std::lock_guard lock(mutex_);
    spawned_.push_back(spec);
    if (spawn_error_) return fail(*spawn_error_);
    auto child = std::make_shared<MemoryChild>(static_cast<Pid>(100'000 + children_.size()));
    children_.push_back(child);
    return std::make_unique<MemoryChild::Handle>(std::move(child));
}

void MemoryLauncher::launch(std::vector<std::string> argv, std::optional<std::string> failure_text,
                            OnceCell<LaunchOutcome> cell, LaunchCallback done) {
    std::optional<LaunchOutcome> outcome;
    {
        std::lock_guard lock(mutex_);
        launched_.push_back(std::move(argv));
        outcome = outcome_;
        if (!outcome) {
            held_.push_back(Held{std::move(failure_text), std::move(cell), std::move(done)});
            return;
        }
        held_.push_back(std::nullopt);
    }
    if (!*outcome) *outcome = failure(outcome->error().kind, outcome->error().text, failure_text);
    deliver(cell, done, std::move(*outcome));
}

}  // namespace orvane::platform
