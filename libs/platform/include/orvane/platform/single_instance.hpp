// One instance of the program per user session. The first start holds a lock for as long as it
// runs and listens for later starts; a later start finds the lock held, hands its request to the
// running instance and ends. A lock whose holder has died, however it ended, is free again.
//
// The Linux layer keeps the lock and a local socket in an owner-only folder ("orvane") of the
// session's runtime folder (XDG_RUNTIME_DIR; without one, "orvane-UID" in the temporary folder):
// the lock is an flock on "instance.lock", which the system lets go when the process ends, and
// the request travels over the stream socket "instance.socket". Where Windows would use a named
// mutex and a window message, a Windows build implements the same interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "orvane/core/result.hpp"
#include "orvane/platform/environment.hpp"
#include "orvane/platform/process_info.hpp"

namespace orvane::platform {

// What a later start asks of the running instance.
enum class HandoverRequest : std::uint8_t {
    Show,           // bring the window to the front
    OpenHifiSetup,  // the same, and open the Hi-Fi Cable guide (the start had --hifi-setup)
};

// The hand-over message, one line: "orvane-handover 1 show\n" or "orvane-handover 1 hifi-setup\n".
std::string encode_handover(HandoverRequest request);
// The request of a message that is exactly one of those lines; none for anything else (another
// version, extra bytes, a missing line end, more than one line). The bytes come from another
// process: nothing else is read from them.
std::optional<HandoverRequest> decode_handover(std::string_view message);
// The answer the running instance gives to a message it took: "ok\n".
inline constexpr std::string_view kHandoverAnswer = "ok\n";
// The longest message a running instance reads; a longer one is malformed.
inline constexpr std::size_t kMaxHandoverBytes = 64;

struct InstanceError {
    enum class Kind : std::uint8_t {
        Unusable,  // the lock's folder, file or socket cannot be used safely
        NoAnswer,  // the lock is held, but its holder took no request within the limit
    };
    Kind kind = Kind::Unusable;
    // In its final form: "instance folder /run/user/1000/orvane: owned by another user", "the
    // running instance did not answer".
    std::string text;
    std::string display() const { return text; }
    friend bool operator==(const InstanceError&, const InstanceError&) = default;
};

// Why a running instance passed a connection over without taking a request.
enum class IgnoredHandover : std::uint8_t {
    OtherUser,  // the peer runs as another user
    Malformed,  // not a hand-over message (or nothing within the read limit)
};

// The running instance's hold on the lock, from claim() to its destruction (which lets the lock
// go). Thread-safe.
class InstanceGuard {
public:
    virtual ~InstanceGuard() = default;
    using RequestHandler = std::function<void(HandoverRequest)>;
    using IgnoredHandler = std::function<void(IgnoredHandover)>;
    // From now on each request of a later start goes to `on_request`, and each connection passed
    // over to `on_ignored`; requests taken before this call are handed over first, in order.
    // Both run on the guard's own thread (never the caller's), one at a time; they must not block.
    // Called once. The in-memory double runs them on the thread that delivers the request.
    virtual void serve(RequestHandler on_request, IgnoredHandler on_ignored) = 0;
    // The instance is ending: later starts are no longer answered and take over once the lock
    // goes with this guard (or the process). Returns once no handler runs any more.
    virtual void stop_serving() = 0;
};

struct FirstInstance {
    std::unique_ptr<InstanceGuard> guard;
};
// The request reached the running instance, which took it.
struct HandedOver {
    // The running instance's process, as the system reports the socket's peer.
    Pid running = 0;
};
using InstanceClaim = std::variant<FirstInstance, HandedOver>;

struct SingleInstanceLimits {
    // How long a later start keeps trying to reach a running instance that holds the lock but
    // does not answer yet (it is starting, or ending), trying the lock again in between.
    std::chrono::milliseconds handover_limit{10000};
    // How long the running instance waits for a connection's message before passing it over.
    std::chrono::milliseconds read_limit{2000};
};

// Thread-safe.
class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // Takes the lock (FirstInstance), or hands `request` to the instance holding it
    // (HandedOver). Fails when the lock's folder cannot be made safe (InstanceError names the
    // folder and why), or when the holder took no request within the hand-over limit ("the
    // running instance did not answer").
    virtual Result<InstanceClaim, InstanceError> claim(HandoverRequest request) = 0;
};

// The system's layer for the session `environment` describes (on Linux: XDG_RUNTIME_DIR, TMPDIR).
std::unique_ptr<SingleInstance> system_single_instance(const Environment& environment,
                                                       SingleInstanceLimits limits = {});
// The owner-only folder it keeps the lock and the socket in, for that environment: "orvane"
// under XDG_RUNTIME_DIR when it is set and absolute, else "orvane-UID" under TMPDIR (else /tmp).
std::filesystem::path single_instance_folder(const Environment& environment);

// The in-memory double: instances made over one session share its lock. What a session's
// holder is sent can be read back, and a raw message can be delivered as another process would.
class MemoryInstanceSession {
public:
    explicit MemoryInstanceSession(Pid holder_pid = 4242) : holder_pid_(holder_pid) {}
    // Delivers `message` to the holder as a connection from a process of the same user (or of
    // another user), decoded as the Linux layer decodes it. False when no one holds the lock.
    bool deliver_raw(std::string_view message, bool same_user = true);
    bool held() const;
    // When set, claims that find the lock held fail as an unanswered hand-over.
    void set_holder_unresponsive(bool unresponsive);

    // The double's own parts, defined in its source.
    class Guard;
    struct Holder;

private:
    friend class MemorySingleInstance;
    mutable std::mutex mutex_;
    std::shared_ptr<Holder> holder_;
    Pid holder_pid_;
    bool unresponsive_ = false;
};

class MemorySingleInstance final : public SingleInstance {
public:
    explicit MemorySingleInstance(std::shared_ptr<MemoryInstanceSession> session) : session_(std::move(session)) {}
    Result<InstanceClaim, InstanceError> claim(HandoverRequest request) override;

private:
    std::shared_ptr<MemoryInstanceSession> session_;
};

}  // namespace orvane::platform
