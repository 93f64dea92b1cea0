// The Linux wake signal: an eventfd that is never read, so once written it stays readable for
// every later wait.
#include "orvane/platform/wake_signal.hpp"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orvane::platform {

namespace {

bool readable(int fd, int timeout_ms) noexcept {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeout_ms) > 0;
}

}  // namespace

OsResult<WakeSignal> WakeSignal::make() noexcept {
    UniqueFd handle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!handle) return std::unexpected(errno);
    return WakeSignal(std::move(handle));
}

void WakeSignal::raise() const noexcept {
    const std::uint64_t one = 1;
    // Only a counter at its limit refuses the write, and that counter is raised already.
    [[maybe_unused]] const auto wrote = ::write(handle_.get(), &one, sizeof one);
}

bool WakeSignal::raised() const noexcept { return readable(handle_.get(), 0); }

bool WakeSignal::wait_for(std::chrono::milliseconds limit) const noexcept {
    return readable(handle_.get(), static_cast<int>(limit.count()));
}

OsResult<std::optional<std::size_t>> read_within(FileRef file, void* data, std::size_t size,
                                                 std::optional<std::chrono::milliseconds> limit,
                                                 const WakeSignal& wake) noexcept {
    if (wake.raised()) return std::optional<std::size_t>();
    const int fd = static_cast<int>(file.native());
    pollfd watched[2] = {{fd, POLLIN, 0}, {wake.handle_.get(), POLLIN, 0}};
    const int ready = ::poll(watched, 2, limit ? static_cast<int>(limit->count()) : -1);
    if (ready < 0 && errno != EINTR) return std::unexpected(errno);
    if (ready <= 0 || watched[1].revents != 0 || watched[0].revents == 0) return std::optional<std::size_t>();
    const OsResult<std::size_t> got = read_some(fd, data, size);
    if (!got && (got.error() == EAGAIN || got.error() == EWOULDBLOCK)) return std::optional<std::size_t>();
    if (!got) return std::unexpected(got.error());
    return std::optional<std::size_t>(*got);
}

}  // namespace orvane::platform
