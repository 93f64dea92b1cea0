// Named threads. Every long-lived thread of the program is started through here.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace orvane {

// Starts a thread named `name` ("orvane-..."). The full name is kept for logs; the OS name
// is cut to 15 bytes, the Linux limit. A Panic escaping `fn` is caught at the thread entry
// and logged ("ORVANE_PANIC thread=NAME message=TEXT"); the thread then ends.
std::thread spawn_named_thread(std::string name, std::function<void()> fn);

// The full name given to spawn_named_thread for the calling thread, or "" for others.
std::string_view current_thread_name() noexcept;

// Sets the calling thread's names as spawn_named_thread does (for threads made elsewhere).
void set_current_thread_name(std::string name);

// The name the OS shows for `name`: its first 15 bytes, never splitting a UTF-8 sequence.
std::string os_thread_name(std::string_view name);

// Runs `fn`, catching a Panic and logging it with the calling thread's name. Returns false
// when a panic ended the work. Used by thread and task entry points.
bool run_catching_panic(const std::function<void()>& fn);

// Detached jobs (a network request, a file check) are not joined, but each counts itself while
// it runs so that the program's end knows whether one may still be inside a library whose
// exit-time cleanup would pull the ground from under it. Hold one for the job's whole body:
// its end also frees what OpenSSL keeps for the thread, so that nothing of the library's is
// left on the thread once the job stops counting.
class DetachedJob {
public:
    DetachedJob() noexcept;
    ~DetachedJob();
    DetachedJob(const DetachedJob&) = delete;
    DetachedJob& operator=(const DetachedJob&) = delete;
};

// How many DetachedJob scopes are open now.
std::size_t running_detached_jobs() noexcept;

// Waits until no DetachedJob scope is open or `limit` has passed; true when none is open.
bool wait_for_detached_jobs(std::chrono::milliseconds limit);

// The last step of a program: gives running detached jobs `grace` to end, then returns
// `status` for main to return. When a job is still running it flushes the standard streams
// and ends the process with std::quick_exit(status) instead, so that no static destructor or
// exit handler (OpenSSL's among them) runs under that job.
int finish_process(int status, std::chrono::milliseconds grace);

}  // namespace orvane
