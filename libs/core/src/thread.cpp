#include "orvane/core/thread.hpp"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <utility>

#include <openssl/crypto.h>

#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/platform/this_process.hpp"

namespace orvane {
namespace {
thread_local std::string thread_name;
constexpr size_t kOsNameMax = 15;
}  // namespace

std::string os_thread_name(std::string_view name) {
    if (name.size() <= kOsNameMax) return std::string(name);
    size_t cut = kOsNameMax;
    // Step back over UTF-8 continuation bytes so the OS name stays valid text.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut));
}

void set_current_thread_name(std::string name) {
    platform::set_os_thread_name(os_thread_name(name));
    thread_name = std::move(name);
}

std::string_view current_thread_name() noexcept { return thread_name; }

bool run_catching_panic(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const Panic& p) {
        log_linef(LogStream::Err, "ORVANE_PANIC", "thread={} message={}",
                  thread_name.empty() ? std::string_view("unnamed") : std::string_view(thread_name), p.message());
        return false;
    }
}

std::thread spawn_named_thread(std::string name, std::function<void()> fn) {
    return std::thread([name = std::move(name), fn = std::move(fn)]() mutable {
        set_current_thread_name(std::move(name));
        run_catching_panic(fn);
    });
}

namespace {

struct JobCount {
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t running = 0;
};

// Never destroyed: a job may end after main has returned.
JobCount& job_count() {
    static JobCount* const count = new JobCount;
    return *count;
}

}  // namespace

DetachedJob::DetachedJob() noexcept {
    auto& count = job_count();
    const std::lock_guard lock(count.mutex);
    ++count.running;
}

DetachedJob::~DetachedJob() {
    // What OpenSSL keeps for this thread (its random generators, its error queue) would
    // otherwise be freed at the thread's exit, after the job stopped counting: a program ending
    // then runs OpenSSL's exit-time cleanup, which forgets that state under the thread, and the
    // thread ends without freeing it. The library makes it again if the thread uses it later.
    OPENSSL_thread_stop();
    auto& count = job_count();
    const std::lock_guard lock(count.mutex);
    if (--count.running == 0) count.idle.notify_all();
}

std::size_t running_detached_jobs() noexcept {
    auto& count = job_count();
    const std::lock_guard lock(count.mutex);
    return count.running;
}

bool wait_for_detached_jobs(std::chrono::milliseconds limit) {
    auto& count = job_count();
    std::unique_lock lock(count.mutex);
    return count.idle.wait_for(lock, limit, [&count] { return count.running == 0; });
}

int finish_process(int status, std::chrono::milliseconds grace) {
    if (wait_for_detached_jobs(grace)) return status;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::quick_exit(status);
}

}  // namespace orvane
