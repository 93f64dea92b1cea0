// A client of RealtimeKit that speaks just enough D-Bus for its one request: the SASL EXTERNAL
// handshake over the system bus's Unix socket, the bus's Hello, two property reads and the
// request. The connection lives for one request only.
#include "realtime_kit.hpp"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <optional>
#include <string>

#include "dbus_wire.hpp"

namespace orvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDefaultSystemBus = "/run/dbus/system_bus_socket";
constexpr dbus::BusMethodCall kHello{.destination = "org.freedesktop.DBus",
                                  .path = "/org/freedesktop/DBus",
                                  .interface = "org.freedesktop.DBus",
                                  .member = "Hello"};
constexpr std::string_view kService = "org.freedesktop.RealtimeKit1";
constexpr std::string_view kObject = "/org/freedesktop/RealtimeKit1";
constexpr std::string_view kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
// The handshake's lines are short; a peer that sends more than this without a line end is not
// a bus.
constexpr std::size_t kLongestLine = 512;

class BusConnection {
public:
    explicit BusConnection(Clock::time_point deadline) : deadline_(deadline) {}
    ~BusConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    bool open(const dbus::BusSocket& bus) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t room = sizeof(address.sun_path) - (bus.abstract ? 1 : 0);
        if (bus.name.size() >= room) return false;
        std::memcpy(address.sun_path + (bus.abstract ? 1 : 0), bus.name.data(), bus.name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (bus.abstract ? 1 : 0) +
                                                   bus.name.size() + (bus.abstract ? 0 : 1));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) return false;
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0) return true;
        if (errno != EINPROGRESS || !wait_for(POLLOUT)) return false;
        int error = 0;
        socklen_t error_length = sizeof(error);
        return ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &error_length) == 0 && error == 0;
    }

    // The SASL EXTERNAL handshake: this process's user, as the kernel vouches for it.
    bool authenticate() {
        const std::string uid = std::to_string(::geteuid());
        std::string hello("\0AUTH EXTERNAL ", 15);
        constexpr char kHex[] = "0123456789abcdef";
        for (const char c : uid) {
            hello.push_back(kHex[(static_cast<unsigned char>(c) >> 4) & 0xF]);
            hello.push_back(kHex[static_cast<unsigned char>(c) & 0xF]);
        }
        hello += "\r\n";
        if (!send_all(hello)) return false;
        const auto line = read_line();
        if (!line || !line->starts_with("OK ")) return false;
        return send_all("BEGIN\r\n");
    }

    // The reply to the call: a method return or an error. None when the connection fails, the
    // time is up or the peer sends something that is not a message.
    std::optional<dbus::BusMessage> call(const dbus::BusMethodCall& target, const dbus::BusArguments& arguments) {
        const std::uint32_t serial = next_serial_++;
        if (!send_all(dbus::method_call(serial, target, arguments))) return std::nullopt;
        for (;;) {
            while (received_.size() < dbus::kPreambleBytes) {
                if (!receive()) return std::nullopt;
            }
            const auto size = dbus::message_size(std::string_view(received_).substr(0, dbus::kPreambleBytes));
            if (!size) return std::nullopt;
            while (received_.size() < *size) {
                if (!receive()) return std::nullopt;
            }
            auto message = dbus::parse_message(std::string_view(received_).substr(0, *size));
            received_.erase(0, *size);
            if (!message) return std::nullopt;
            // Signals (the bus's NameAcquired) and anything else not answering this call.
            if ((message->type == dbus::MessageType::MethodReturn || message->type == dbus::MessageType::Error) &&
                message->reply_serial == serial) {
                return message;
            }
        }
    }

private:
    int remaining_ms() const {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
    }

    bool wait_for(short events) {
        for (;;) {
            const int left = remaining_ms();
            if (left <= 0) return false;
            pollfd entry{.fd = fd_, .events = events, .revents = 0};
            const int ready = ::poll(&entry, 1, left);
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    }

    bool send_all(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!wait_for(POLLOUT)) return false;
            } else {
                return false;
            }
        }
        return true;
    }

    // Appends what the peer has sent; false at its end, on an error or when the time is up.
    bool receive() {
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::recv(fd_, chunk, sizeof(chunk), 0);
            if (got > 0) {
                received_.append(chunk, static_cast<std::size_t>(got));
                return true;
            }
            if (got == 0) return false;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait_for(POLLIN)) return false;
        }
    }

    std::optional<std::string> read_line() {
        for (;;) {
            const std::size_t end = received_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = received_.substr(0, end);
                received_.erase(0, end + 2);
                return line;
            }
            if (received_.size() > kLongestLine || !receive()) return std::nullopt;
        }
    }

    Clock::time_point deadline_;
    int fd_ = -1;
    std::string received_;
    std::uint32_t next_serial_ = 1;
};

std::optional<std::int64_t> read_property(BusConnection& bus, std::string_view name) {
    const auto reply = bus.call({.destination = kService,
                                 .path = kObject,
                                 .interface = "org.freedesktop.DBus.Properties",
                                 .member = "Get"},
                                dbus::BusArguments().string(kService).string(name));
    if (!reply || reply->type != dbus::MessageType::MethodReturn) return std::nullopt;
    return dbus::variant_integer(*reply);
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

std::optional<int> ask(SystemThreadId thread, int priority, Clock::time_point deadline) {
    const char* named = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const auto bus_socket = named != nullptr ? dbus::parse_bus_address(named)
                                             : std::optional(dbus::BusSocket{.name = kDefaultSystemBus});
    if (!bus_socket) return std::nullopt;
    BusConnection bus(deadline);
    if (!bus.open(*bus_socket) || !bus.authenticate()) return std::nullopt;
    const auto welcome = bus.call(kHello, dbus::BusArguments());
    if (!welcome || welcome->type != dbus::MessageType::MethodReturn) return std::nullopt;

    const auto top = read_property(bus, "MaxRealtimePriority");
    if (!top || *top < 1) return std::nullopt;
    const auto most_usec = read_property(bus, "RTTimeUSecMax");
    if (!most_usec || *most_usec < 1) return std::nullopt;
    if (!bound_realtime_cpu_time(*most_usec)) return std::nullopt;
    const int granted = static_cast<int>(std::min<std::int64_t>(priority, *top));

    const dbus::BusMethodCall request{
        .destination = kService, .path = kObject, .interface = kService, .member = "MakeThreadRealtimeWithPID"};
    auto reply = bus.call(request, dbus::BusArguments()
                                       .uint64(static_cast<std::uint64_t>(::getpid()))
                                       .uint64(thread.value)
                                       .uint32(static_cast<std::uint32_t>(granted)));
    // A service older than the request by process id takes the thread id alone, for a thread of
    // the calling process.
    if (reply && reply->type == dbus::MessageType::Error && reply->error_name == kUnknownMethod) {
        dbus::BusMethodCall older = request;
        older.member = "MakeThreadRealtime";
        reply = bus.call(older, dbus::BusArguments().uint64(thread.value).uint32(static_cast<std::uint32_t>(granted)));
    }
    if (!reply || reply->type != dbus::MessageType::MethodReturn) return std::nullopt;
    return granted;
}

}  // namespace

OsResult<int> ask_realtime_kit(SystemThreadId thread, int priority, std::chrono::milliseconds time_limit) noexcept {
    if (thread.value == 0 || priority < 1) return std::unexpected(EINVAL);
    try {
        if (const auto granted = ask(thread, priority, Clock::now() + time_limit)) return *granted;
    } catch (const std::bad_alloc&) {
    }
    return std::unexpected(EPERM);
}

}  // namespace orvane::platform
