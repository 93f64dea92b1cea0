// A signal that wakes a thread waiting on a pipe or FIFO from another thread, and the read that
// watches it. Any thread; none is real-time safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <utility>

#include "orvane/platform/files.hpp"
#include "orvane/platform/os_result.hpp"

namespace orvane::platform {

// Once raised it stays raised, so the wait in progress and every later one return at once. For
// a reader that is asked to stop: it ends as soon as it is asked, instead of at its next look at
// a stop flag. Raising it again changes nothing.
class WakeSignal {
public:
    // A signal not raised yet. Fails only when the system has no descriptor left.
    static OsResult<WakeSignal> make() noexcept;

    void raise() const noexcept;
    bool raised() const noexcept;
    // Waits at most `limit` for the raise; true once raised.
    bool wait_for(std::chrono::milliseconds limit) const noexcept;

private:
    friend OsResult<std::optional<std::size_t>> read_within(FileRef, void*, std::size_t,
                                                            std::optional<std::chrono::milliseconds>,
                                                            const WakeSignal&) noexcept;
    explicit WakeSignal(UniqueFd handle) noexcept : handle_(std::move(handle)) {}
    UniqueFd handle_;
};

// As read_within (files.hpp), watching `wake` besides the file: none at once when it is raised,
// before or during the wait, so the caller looks at why it was woken. Without a `limit` it waits
// for data, the stream's end or the wake alone.
OsResult<std::optional<std::size_t>> read_within(FileRef file, void* data, std::size_t size,
                                                 std::optional<std::chrono::milliseconds> limit,
                                                 const WakeSignal& wake) noexcept;

}  // namespace orvane::platform
