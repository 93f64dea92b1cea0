// The hand-over message and the in-memory double of the single-instance layer.
#include "orvane/platform/single_instance.hpp"

#include <utility>
#include <vector>

namespace orvane::platform {
namespace {

// Messages are compared whole, final newline included, so a truncated one or one with extra bytes
// does not decode.
constexpr std::string_view kShowMessage = "orvane-handover 1 show\n";
constexpr std::string_view kHifiSetupMessage = "orvane-handover 1 hifi-setup\n";

}  // namespace

std::string encode_handover(HandoverRequest request) {
    switch (request) {
        case HandoverRequest::Show: return std::string(kShowMessage);
        case HandoverRequest::OpenHifiSetup: return std::string(kHifiSetupMessage);
    }
    // Reached only by a value outside the enumerators; it falls back to the plain show request.
    return std::string(kShowMessage);
}

std::optional<HandoverRequest> decode_handover(std::string_view message) {
    if (message == kShowMessage) return HandoverRequest::Show;
    if (message == kHifiSetupMessage) return HandoverRequest::OpenHifiSetup;
    return std::nullopt;
}

// ---- The in-memory double ----

struct MemoryInstanceSession::Holder {
    // Guards the fields below. claim() takes this mutex while holding the session's, so code that
    // holds this one must not go on to lock the session's.
    std::mutex mutex;
    // Requests that arrive before serve(), in order of arrival.
    std::deque<HandoverRequest> waiting;
    InstanceGuard::RequestHandler on_request;
    InstanceGuard::IgnoredHandler on_ignored;
    // Never reset: once serving has stopped, new claims fail with NoAnswer until the guard is
    // destroyed and the place is free again.
    bool stopped = false;
};

class MemoryInstanceSession::Guard final : public InstanceGuard {
public:
    Guard(std::shared_ptr<MemoryInstanceSession> session, std::shared_ptr<Holder> holder)
        : session_(std::move(session)), holder_(std::move(holder)) {}
    ~Guard() override {
        std::lock_guard lock(session_->mutex_);
        // Clears the session only while it still points to this guard's holder; the next claim
        // then becomes the first instance.
        if (session_->holder_ == holder_) session_->holder_.reset();
    }

    void serve(RequestHandler on_request, IgnoredHandler on_ignored) override {
        std::deque<HandoverRequest> waiting;
        {
            std::lock_guard lock(holder_->mutex);
            holder_->on_request = std::move(on_request);
            holder_->on_ignored = std::move(on_ignored);
            // Takes the queue in the same locked step that installs the handlers, so a request is
            // either queued before it and replayed below, or sees the handler and is delivered
            // directly.
            waiting.swap(holder_->waiting);
        }
        for (const HandoverRequest request : waiting) holder_->on_request(request);
    }

    void stop_serving() override {
        std::lock_guard lock(holder_->mutex);
        holder_->stopped = true;
        holder_->on_request = nullptr;
        holder_->on_ignored = nullptr;
    }

private:
    std::shared_ptr<MemoryInstanceSession> session_;
    std::shared_ptr<Holder> holder_;
};

namespace {

// Hands a decoded request (or the reason it was passed over) to the holder: at once when it
// serves, else queued (a connection passed over before serve() is not reported, as in the
// Linux layer, whose reports start with serve()).
void hand_to(const std::shared_ptr<MemoryInstanceSession::Holder>& holder, std::optional<HandoverRequest> request,
             IgnoredHandover why) {
    InstanceGuard::RequestHandler on_request;
    InstanceGuard::IgnoredHandler on_ignored;
    {
        std::lock_guard lock(holder->mutex);
        if (holder->stopped) return;
        if (!holder->on_request) {
            if (request) holder->waiting.push_back(*request);
            return;
        }
        // Copied so that the calls below run without the mutex; a handler can then call
        // stop_serving() on its own guard without deadlocking.
        on_request = holder->on_request;
        on_ignored = holder->on_ignored;
    }
    if (request) {
        on_request(*request);
    } else if (on_ignored) {
        on_ignored(why);
    }
}

}  // namespace

// True means that a holder existed, not that it accepted the message: a malformed message, another
// user's connection and a holder that has stopped all give true. A message from another user is
// not even decoded.
bool MemoryInstanceSession::deliver_raw(std::string_view message, bool same_user) {
    std::shared_ptr<Holder> holder;
    {
        std::lock_guard lock(mutex_);
        holder = holder_;
    }
    if (!holder) return false;
    if (!same_user) {
        hand_to(holder, std::nullopt, IgnoredHandover::OtherUser);
    } else {
        hand_to(holder, decode_handover(message), IgnoredHandover::Malformed);
    }
    return true;
}

bool MemoryInstanceSession::held() const {
    std::lock_guard lock(mutex_);
    return holder_ != nullptr;
}

void MemoryInstanceSession::set_holder_unresponsive(bool unresponsive) {
    std::lock_guard lock(mutex_);
    unresponsive_ = unresponsive;
}

// The first caller gets a guard and becomes the holder; later callers hand their request to it and
// get its pid, or NoAnswer when it is unresponsive or has stopped.
Result<InstanceClaim, InstanceError> MemorySingleInstance::claim(HandoverRequest request) {
    std::shared_ptr<MemoryInstanceSession::Holder> holder;
    Pid running = 0;
    {
        // Testing for a holder and installing one happen under a single lock, so two concurrent
        // claims cannot both be first.
        std::lock_guard lock(session_->mutex_);
        if (!session_->holder_) {
            session_->holder_ = std::make_shared<MemoryInstanceSession::Holder>();
            return InstanceClaim(FirstInstance{std::make_unique<MemoryInstanceSession::Guard>(session_, session_->holder_)});
        }
        holder = session_->holder_;
        running = session_->holder_pid_;
        bool stopped = false;
        {
            std::lock_guard held(holder->mutex);
            stopped = holder->stopped;
        }
        if (session_->unresponsive_ || stopped) return fail(InstanceError{InstanceError::Kind::NoAnswer, "the running instance did not answer"});
    }
    // Runs after the session lock is released, because the handler may call back into the session.
    // The request is always present here, so the ignored reason goes unused.
    hand_to(holder, request, IgnoredHandover::Malformed);
    return InstanceClaim(HandedOver{running});
}

}  // namespace orvane::platform
