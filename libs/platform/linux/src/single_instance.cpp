// The single-instance layer on Linux: an flock on a file and a stream socket, both in an
// owner-only folder of the session's runtime folder.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "orvane/core/thread.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/platform/os_error.hpp"
#include "orvane/platform/single_instance.hpp"

// A namespace of its own: the library is compiled in batches of units, where a helper's name
// must not meet another unit's.
namespace orvane::platform::instance_posix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long a later start waits between two tries while the holder does not answer yet.
constexpr std::chrono::milliseconds kRetryPause{50};

InstanceError unusable(std::string text) { return InstanceError{InstanceError::Kind::Unusable, std::move(text)}; }

InstanceError instance_error(std::string_view what, const std::filesystem::path& path, int code) {
    return unusable(fmt::format("{} {}: {}", what, path.string(), errno_text(code)));
}

// The folder exists, is a folder (not a link to one), belongs to this user and lets no one else
// in. One that is ours but looser (made under another umask) is tightened.
Status<InstanceError> make_private_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(instance_error("instance folder", folder, errno));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail(instance_error("instance folder", folder, errno));
    if (!S_ISDIR(info.st_mode)) return fail(unusable(fmt::format("instance folder {}: not a folder", folder.string())));
    if (info.st_uid != ::geteuid()) {
        return fail(unusable(fmt::format("instance folder {}: owned by another user", folder.string())));
    }
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return fail(instance_error("instance folder", folder, errno));
    }
    return {};
}

Result<sockaddr_un, InstanceError> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& name = path.native();
    if (name.size() >= sizeof(address.sun_path)) {
        return fail(unusable(fmt::format("instance socket {}: path too long", name)));
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    return address;
}

// The peer's user and process, as the system saw them when the connection was made.
std::optional<ucred> peer_of(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return std::nullopt;
    return peer;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a peer that went away is an error here, never a SIGPIPE.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Reads until a line end, the end of the stream, more than `most` bytes or `deadline`, whichever
// comes first. The bytes read.
std::string read_line_until(int fd, std::size_t most, Clock::time_point deadline) {
    std::string bytes;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) return bytes;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return bytes;
        char buffer[128];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > most || bytes.find('\n') != std::string::npos) return bytes;
    }
}

class LinuxInstanceGuard final : public InstanceGuard {
public:
    LinuxInstanceGuard(UniqueFd lock, UniqueFd listener, UniqueFd wake_read, UniqueFd wake_write,
                       std::filesystem::path socket_path, std::chrono::milliseconds read_limit)
        : lock_(std::move(lock)),
          listener_(std::move(listener)),
          wake_read_(std::move(wake_read)),
          wake_write_(std::move(wake_write)),
          socket_path_(std::move(socket_path)),
          read_limit_(read_limit) {
        // Listening starts at once, so a later start that comes while this one is still starting
        // is answered; its request waits for serve().
        thread_ = spawn_named_thread("orvane-instance", [this] { listen(); });
    }

    ~LinuxInstanceGuard() override {
        stop_listening();
        // The name goes while the lock is still held, so it never removes a successor's socket.
        (void)::unlink(socket_path_.c_str());
        lock_.reset();
    }

    void serve(RequestHandler on_request, IgnoredHandler on_ignored) override {
        {
            std::lock_guard lock(mutex_);
            on_request_ = std::move(on_request);
            on_ignored_ = std::move(on_ignored);
        }
        // Requests taken so far are handed over on the guard's thread, as every later one: the
        // caller's thread may be the UI's, and the order stays the order of arrival.
        wake('r');
    }

    void stop_serving() override { stop_listening(); }

private:
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    void wake(char why) {
        if (::write(wake_write_.get(), &why, 1) < 0) {
        }
    }

    void stop_listening() {
        if (!thread_.joinable()) return;
        stopping_.store(true);
        wake('s');
        thread_.join();
        listener_.reset();
    }

    void listen() {
        for (;;) {
            pollfd watched[2] = {{listener_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
            const int ready = ::poll(watched, 2, -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (watched[1].revents != 0) {
                char drained[16];
                if (::read(wake_read_.get(), drained, sizeof drained) < 0) {
                    // Nothing there after all (EAGAIN): the flags below say what to do.
                }
                if (stopping_.load()) return;
                deliver_pending();
            }
            if (watched[0].revents & (POLLERR | POLLNVAL)) return;
            if (watched[0].revents & POLLIN) {
                UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
                if (connection) take(connection.get());
            }
        }
    }

    // One connection: its peer must be this user, its message one hand-over line. A slow peer
    // holds the thread for the read limit at most.
    void take(int fd) {
        const std::optional<ucred> peer = peer_of(fd);
        if (!peer || peer->uid != ::geteuid()) {
            report_ignored(IgnoredHandover::OtherUser);
            return;
        }
        const std::string message = read_line_until(fd, kMaxHandoverBytes, Clock::now() + read_limit_);
        const std::optional<HandoverRequest> request =
            message.size() <= kMaxHandoverBytes ? decode_handover(message) : std::nullopt;
        if (!request) {
            report_ignored(IgnoredHandover::Malformed);
            return;
        }
        (void)send_all(fd, kHandoverAnswer);
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(*request);
        }
        deliver_pending();
    }

    // Hands the requests taken so far to the handler, once there is one. Guard's thread only.
    void deliver_pending() {
        std::deque<HandoverRequest> pending;
        RequestHandler handler;
        {
            std::lock_guard lock(mutex_);
            if (!on_request_) return;
            pending.swap(pending_);
            handler = on_request_;
        }
        for (const HandoverRequest request : pending) handler(request);
    }

    void report_ignored(IgnoredHandover why) {
        IgnoredHandler handler;
        {
            std::lock_guard lock(mutex_);
            handler = on_ignored_;
        }
        if (handler) handler(why);
    }

    UniqueFd lock_;
    UniqueFd listener_;
    UniqueFd wake_read_;
    UniqueFd wake_write_;
    std::filesystem::path socket_path_;
    std::chrono::milliseconds read_limit_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    RequestHandler on_request_;
    IgnoredHandler on_ignored_;
    std::deque<HandoverRequest> pending_;  // taken, not yet handed to on_request_
    std::thread thread_;
};

class LinuxSingleInstance final : public SingleInstance {
public:
    LinuxSingleInstance(std::filesystem::path folder, SingleInstanceLimits limits)
        : folder_(std::move(folder)), limits_(limits) {}

    Result<InstanceClaim, InstanceError> claim(HandoverRequest request) override {
        ORVANE_TRY(make_private_folder(folder_));
        const std::filesystem::path lock_path = folder_ / "instance.lock";
        const std::filesystem::path socket_path = folder_ / "instance.socket";
        const sockaddr_un address = ORVANE_TRY(socket_address(socket_path));
        const Clock::time_point deadline = Clock::now() + limits_.handover_limit;
        for (;;) {
            UniqueFd lock = ORVANE_TRY(open_lock(lock_path));
            if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) return become_first(std::move(lock), socket_path, address);
            if (errno != EWOULDBLOCK && errno != EINTR) return fail(instance_error("instance lock", lock_path, errno));
            lock.reset();
            if (std::optional<Pid> running = hand_over(address, request, deadline)) return InstanceClaim(HandedOver{*running});
            if (Clock::now() >= deadline) {
                return fail(InstanceError{InstanceError::Kind::NoAnswer, "the running instance did not answer"});
            }
            std::this_thread::sleep_for(kRetryPause);
        }
    }

private:
    static Result<UniqueFd, InstanceError> open_lock(const std::filesystem::path& path) {
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) return fail(instance_error("instance lock", path, errno));
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return fail(instance_error("instance lock", path, errno));
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
            return fail(unusable(fmt::format("instance lock {}: not a file of this user", path.string())));
        }
        return fd;
    }

    Result<InstanceClaim, InstanceError> become_first(UniqueFd lock, const std::filesystem::path& socket_path,
                                                      const sockaddr_un& address) {
        // A socket left by an instance that died is only a name now: the lock says so.
        if (::unlink(socket_path.c_str()) != 0 && errno != ENOENT) {
            return fail(instance_error("instance socket", socket_path, errno));
        }
        UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!listener) return fail(instance_error("instance socket", socket_path, errno));
        if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(socket_path.c_str(), 0600) != 0 || ::listen(listener.get(), 16) != 0) {
            return fail(instance_error("instance socket", socket_path, errno));
        }
        int wake[2] = {-1, -1};
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail(instance_error("instance socket", socket_path, errno));
        // The holder's process id, for whoever looks at the folder: written over an earlier note,
        // then cut to its own length. Never cut to nothing first: ext4 writes a file that was
        // truncated to nothing out to the disk when it is closed, and this file's close is the
        // very last step of the program's end, which then waited for the disk (tens of
        // milliseconds on a busy one).
        const std::string pid = fmt::format("{}\n", ::getpid());
        if (::pwrite(lock.get(), pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size()) &&
            ::ftruncate(lock.get(), static_cast<off_t>(pid.size())) != 0) {
            // Only a note for people; the lock holds without it.
        }
        return InstanceClaim(FirstInstance{std::make_unique<LinuxInstanceGuard>(
            std::move(lock), std::move(listener), UniqueFd(wake[0]), UniqueFd(wake[1]), socket_path, limits_.read_limit)});
    }

    // One try: the holder's process when it took the request; none when it could not be reached
    // or did not take it (it is starting or ending), so the caller tries again.
    static std::optional<Pid> hand_over(const sockaddr_un& address, HandoverRequest request, Clock::time_point deadline) {
        // Non-blocking: a holder whose queue of connections is full makes connect fail (EAGAIN)
        // instead of wait.
        UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!connection) return std::nullopt;
        if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return std::nullopt;
        }
        // The folder is this user's alone; the peer is checked all the same.
        const std::optional<ucred> peer = peer_of(connection.get());
        if (!peer || peer->uid != ::geteuid()) return std::nullopt;
        if (!send_all(connection.get(), encode_handover(request))) return std::nullopt;
        if (read_line_until(connection.get(), kHandoverAnswer.size(), deadline) != kHandoverAnswer) return std::nullopt;
        return static_cast<Pid>(peer->pid);
    }

    std::filesystem::path folder_;
    SingleInstanceLimits limits_;
};

}  // namespace
}  // namespace orvane::platform::instance_posix

namespace orvane::platform {

std::filesystem::path single_instance_folder(const Environment& environment) {
    if (const auto runtime = environment.get("XDG_RUNTIME_DIR"); runtime && !runtime->empty() && runtime->front() == '/') {
        return std::filesystem::path(*runtime) / "orvane";
    }
    std::filesystem::path temporary = "/tmp";
    if (const auto tmpdir = environment.get("TMPDIR"); tmpdir && !tmpdir->empty() && tmpdir->front() == '/') {
        temporary = *tmpdir;
    }
    return temporary / fmt::format("orvane-{}", ::geteuid());
}

std::unique_ptr<SingleInstance> system_single_instance(const Environment& environment, SingleInstanceLimits limits) {
    return std::make_unique<instance_posix::LinuxSingleInstance>(single_instance_folder(environment), limits);
}

}  // namespace orvane::platform
