// Named threads. Every long-lived thread of the program is started through here.
#pragma once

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

}  // namespace orvane
