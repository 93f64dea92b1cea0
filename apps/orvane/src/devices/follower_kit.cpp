#include "devices/follower_kit.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "orvane/audio/types.hpp"
#include "orvane/core/quoted_text.hpp"
#include "orvane/core/thread.hpp"

namespace orvane::devices {

std::string debug_text(const std::optional<std::string>& text) {
    return text ? fmt::format("Some({})", orvane::quoted_text(*text)) : std::string("None");
}

void Parker::park_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, limit, [this] { return token_; });
    token_ = false;
}

void Parker::unpark() {
    {
        std::lock_guard lock(mutex_);
        token_ = true;
    }
    wake_.notify_all();
}

void FollowerThread::stop() {
    if (request_stop_) std::exchange(request_stop_, nullptr)();
    if (thread_.joinable()) thread_.join();
}

Result<std::thread, std::string> spawn_follower_thread(std::string name, std::string_view label,
                                                       std::function<void(StartupReport&)> body) {
    std::promise<void> promise;
    std::future<void> reported = promise.get_future();
    std::thread thread;
    try {
        thread = spawn_named_thread(std::move(name), [promise = std::make_shared<std::promise<void>>(std::move(promise)),
                                                      body = std::move(body)]() mutable {
            StartupReport report(std::move(*promise));
            body(report);
        });
    } catch (const std::system_error& error) {
        return fail(fmt::format("{}: {}", label, error.what()));
    }
    try {
        reported.get();
    } catch (const std::future_error&) {
        // The thread ended (or panicked) before its first pass was done.
        thread.detach();
        return fail(fmt::format("{} exited during initialization", label));
    }
    return thread;
}

}  // namespace orvane::devices
