// The Linux implementation of stop requests: signal handlers that only write a byte to a pipe or
// set an atomic flag.
#include "orvane/platform/stop_request.hpp"

#include <cerrno>
#include <csignal>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace orvane::platform {
namespace {

// The exit handler's only state: how many signals came, and the pipe that wakes the waiting
// thread.
std::atomic<int> g_exit_signals{0};
int g_signal_pipe = -1;

// The stop flag of set_flag_on_stop_request.
std::atomic<std::atomic<bool>*> g_stop_flag{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free, "read from a signal handler");

extern "C" void on_exit_signal(int number) {
    if (g_exit_signals.fetch_add(1) > 0) _exit(128 + number);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signal_pipe, &byte, 1);
}

extern "C" void on_stop_signal(int) {
    if (std::atomic<bool>* flag = g_stop_flag.load()) flag->store(true);
}

}  // namespace

OsResult<void> call_on_stop_request(std::function<void()> on_first) {
    int ends[2];
    if (::pipe(ends) != 0) return std::unexpected(errno);
    g_signal_pipe = ends[1];
    std::thread([read_end = ends[0], on_first = std::move(on_first)] {
        char byte = 0;
        while (::read(read_end, &byte, 1) < 0 && errno == EINTR) {
        }
        on_first();
    }).detach();
    struct sigaction action {};
    action.sa_handler = on_exit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
    return {};
}

OsResult<void> set_flag_on_stop_request(std::atomic<bool>& flag) {
    g_stop_flag.store(&flag);
    struct sigaction action {};
    action.sa_handler = &on_stop_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: blocking calls see EINTR and their loop looks at the flag at once.
    action.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0) return std::unexpected(errno);
    }
    return {};
}

OsResult<void> release_stop_signals() noexcept {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
    if (const int rc = ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr); rc != 0) return std::unexpected(rc);
    return {};
}

void ignore_broken_pipe() noexcept {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace orvane::platform
