// A client of RealtimeKit over sd-bus (libsystemd): the library opens the system bus,
// authenticates and speaks the protocol; this file holds the request, its one time limit and the
// CPU-time bound the service demands. The connection lives for one request only.
#include "realtime_kit.hpp"

#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <expected>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

namespace orvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kObject = "/org/freedesktop/RealtimeKit1";

struct CloseBusHandle {
    // Closed without a flush: a flush waits for the peer to take what is queued, and a peer that
    // does not read would hold the caller past its time limit.
    void operator()(sd_bus* bus) const noexcept { sd_bus_close_unref(bus); }
};
struct UnrefMessage {
    void operator()(sd_bus_message* message) const noexcept { sd_bus_message_unref(message); }
};
struct UnrefSlot {
    void operator()(sd_bus_slot* slot) const noexcept { sd_bus_slot_unref(slot); }
};
using BusHandle = std::unique_ptr<sd_bus, CloseBusHandle>;
using BusMessage = std::unique_ptr<sd_bus_message, UnrefMessage>;
using CallSlot = std::unique_ptr<sd_bus_slot, UnrefSlot>;

// One connection to the system bus, every step of which keeps to one deadline. The library's
// own blocking call waits without a bound while it authenticates and greets the bus, so the
// calls here are sent asynchronously and the connection is driven by waits of at most the time
// that is left.
class RealtimeKitConnection {
public:
    explicit RealtimeKitConnection(Clock::time_point deadline) : deadline_(deadline) {}

    // The system bus: DBUS_SYSTEM_BUS_ADDRESS where set, else the system's own socket, as the
    // library reads them. Only starts the connection: the handshake runs during the first call.
    bool open() {
        sd_bus* bus = nullptr;
        if (sd_bus_open_system(&bus) < 0) return false;
        bus_.reset(bus);
        return true;
    }

    // The reply to a call of `member` on RealtimeKit's object: a method return or an error.
    // None when the connection fails or the time is up first.
    template <typename... Arguments>
    BusMessage call(const char* interface, const char* member, const char* signature, Arguments... arguments) {
        sd_bus_message* made = nullptr;
        if (sd_bus_message_new_method_call(bus_.get(), &made, kService, kObject, interface, member) < 0) return {};
        const BusMessage request(made);
        if (sd_bus_message_append(request.get(), signature, arguments...) < 0) return {};
        return wait_for_reply(request.get());
    }

private:
    std::uint64_t remaining_usec() const {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now()).count();
        return left > 0 ? static_cast<std::uint64_t>(left) : 0;
    }

    BusMessage wait_for_reply(sd_bus_message* request) {
        struct Pending {
            BusMessage reply;
            bool answered = false;
        } pending;
        const auto on_reply = [](sd_bus_message* reply, void* userdata, sd_bus_error*) -> int {
            auto* waiting = static_cast<Pending*>(userdata);
            waiting->reply.reset(sd_bus_message_ref(reply));
            waiting->answered = true;
            return 1;
        };
        const std::uint64_t limit = remaining_usec();
        if (limit == 0) return {};
        sd_bus_slot* made = nullptr;
        if (sd_bus_call_async(bus_.get(), &made, request, on_reply, &pending, limit) < 0) return {};
        // Dropped before `pending` goes: a reply after this function returns finds no callback.
        const CallSlot slot(made);
        while (!pending.answered) {
            const int processed = sd_bus_process(bus_.get(), nullptr);
            if (processed < 0) return {};
            if (processed > 0) continue;
            const std::uint64_t left = remaining_usec();
            if (left == 0) return {};
            const int woken = sd_bus_wait(bus_.get(), left);
            if (woken < 0 && woken != -EINTR) return {};
        }
        return std::move(pending.reply);
    }

    Clock::time_point deadline_;
    BusHandle bus_;
};

bool is_error_reply(sd_bus_message* reply) { return sd_bus_message_is_method_error(reply, nullptr) > 0; }

template <typename Integer>
std::optional<std::int64_t> read_integer(sd_bus_message* message, char type) {
    Integer value{};
    if (sd_bus_message_read_basic(message, type, &value) < 0) return std::nullopt;
    if (!std::in_range<std::int64_t>(value)) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// A property's value, of any of the bus's integer types (the service declares
// MaxRealtimePriority a 32-bit and RTTimeUSecMax a 64-bit integer).
std::optional<std::int64_t> read_integer_property(RealtimeKitConnection& bus, const char* name) {
    const BusMessage reply = bus.call("org.freedesktop.DBus.Properties", "Get", "ss", kService, name);
    if (!reply || is_error_reply(reply.get())) return std::nullopt;
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(reply.get(), &type, &contents) <= 0 || type != SD_BUS_TYPE_VARIANT ||
        contents == nullptr || std::string_view(contents).size() != 1 ||
        sd_bus_message_enter_container(reply.get(), SD_BUS_TYPE_VARIANT, contents) < 0) {
        return std::nullopt;
    }
    type = contents[0];
    switch (type) {
    case SD_BUS_TYPE_INT32:
        return read_integer<std::int32_t>(reply.get(), type);
    case SD_BUS_TYPE_UINT32:
        return read_integer<std::uint32_t>(reply.get(), type);
    case SD_BUS_TYPE_INT64:
        return read_integer<std::int64_t>(reply.get(), type);
    case SD_BUS_TYPE_UINT64:
        return read_integer<std::uint64_t>(reply.get(), type);
    default:
        return std::nullopt;
    }
}

// Bounds the CPU time a real-time thread of this process may take without blocking by
// `most_usec`: a thread that spins past it is stopped by the kernel, which is what lets the
// service hand out real-time scheduling to any user.
bool bound_realtime_cpu_time(std::int64_t most_usec) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
    const auto most = static_cast<rlim_t>(most_usec);
    const rlimit bounded{std::min(limit.rlim_cur, most), std::min(limit.rlim_max, most)};
    if (bounded.rlim_cur == limit.rlim_cur && bounded.rlim_max == limit.rlim_max) return true;
    return ::setrlimit(RLIMIT_RTTIME, &bounded) == 0;
}

std::optional<int> ask_service(SystemThreadId thread, int priority, Clock::time_point deadline) {
    RealtimeKitConnection bus(deadline);
    if (!bus.open()) return std::nullopt;
    const auto top = read_integer_property(bus, "MaxRealtimePriority");
    if (!top || *top < 1) return std::nullopt;
    const auto most_usec = read_integer_property(bus, "RTTimeUSecMax");
    if (!most_usec || *most_usec < 1) return std::nullopt;
    if (!bound_realtime_cpu_time(*most_usec)) return std::nullopt;
    const int granted = static_cast<int>(std::min<std::int64_t>(priority, *top));

    BusMessage reply = bus.call(kService, "MakeThreadRealtimeWithPID", "ttu", static_cast<std::uint64_t>(::getpid()),
                             thread.value, static_cast<std::uint32_t>(granted));
    // A service older than the request by process id takes the thread id alone, for a thread of
    // the calling process.
    if (reply && sd_bus_message_is_method_error(reply.get(), SD_BUS_ERROR_UNKNOWN_METHOD) > 0) {
        reply = bus.call(kService, "MakeThreadRealtime", "tu", thread.value, static_cast<std::uint32_t>(granted));
    }
    if (!reply || is_error_reply(reply.get())) return std::nullopt;
    return granted;
}

}  // namespace

OsResult<int> ask_realtime_kit(SystemThreadId thread, int priority, std::chrono::milliseconds time_limit) noexcept {
    if (thread.value == 0 || priority < 1) return std::unexpected(EINVAL);
    try {
        if (const auto granted = ask_service(thread, priority, Clock::now() + time_limit)) return *granted;
    } catch (const std::bad_alloc&) {
    }
    return std::unexpected(EPERM);
}

}  // namespace orvane::platform
