/*
 * Plays a scripted loopback capture without an audio server. The owner and its clients share one
 * State: activation hands out a client, which waits, reads the packet at the cursor and releases
 * it, and only a successful release moves the cursor on. Scripted errors and faults replace the
 * normal results, and what the client did is kept in a record the owner can copy out. Script hooks
 * run with the mutex released, so they can call back into the double.
 */
#include <condition_variable>
#include <mutex>

#include "orvane/platform/process_loopback.hpp"

namespace orvane::platform {

struct MemoryProcessLoopback::State {
    explicit State(Script s) : script(std::move(s)) {}

    Script script;
    mutable std::mutex mutex;
    std::condition_variable changed;
    Record record;
    std::vector<Packet> packets;  // script packets, then pushed ones
    std::size_t next = 0;         // index of the next packet to hand out
    bool taken = false;           // the packet at `next` is out with the consumer
    // Set by the first wait that finds no packets, so that on_exhausted runs once at most.
    bool exhausted_reported = false;
};

namespace {

using State = MemoryProcessLoopback::State;
using Step = MemoryProcessLoopback::Step;
using Packet = MemoryProcessLoopback::Packet;

class MemoryLoopbackClient final : public LoopbackClient {
public:
    explicit MemoryLoopbackClient(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~MemoryLoopbackClient() override {
        std::lock_guard lock(state_->mutex);
        state_->record.destroyed = true;
    }

    Status<LoopbackError> initialize(LoopbackFormat format) override {
        std::lock_guard lock(state_->mutex);
        // Recorded before the scripted error is returned, so a refused format can still be
        // inspected.
        state_->record.format = format;
        if (state_->script.initialize_error) return fail(LoopbackError{*state_->script.initialize_error});
        return {};
    }

    std::uint32_t buffer_frames() const override { return state_->script.buffer_frames; }

    Status<LoopbackError> start() override {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->script.start_error) return fail(LoopbackError{*state_->script.start_error});
            state_->record.started = true;
        }
        // The mutex is not recursive: a hook that pushes a packet would deadlock if it ran inside
        // the block above.
        if (state_->script.on_start) state_->script.on_start();
        return {};
    }

    void stop() override {
        std::lock_guard lock(state_->mutex);
        state_->record.stopped = true;
    }

    LoopbackWait wait(std::chrono::milliseconds timeout) override {
        {
            std::unique_lock lock(state_->mutex);
            // The double's event is level-triggered: it stays set while packets are waiting.
            const auto waiting = [&] { return state_->next < state_->packets.size(); };
            if (waiting()) return LoopbackWait::Signalled;
            if (state_->script.wait_fails_when_empty) return LoopbackWait::Failed;
            // The first empty wait returns TimedOut at once after the hook, even if the hook
            // pushed packets; the next wait sees those. Later empty waits really block, until a
            // push or the timeout.
            if (state_->exhausted_reported) {
                state_->changed.wait_for(lock, timeout, waiting);
                return waiting() ? LoopbackWait::Signalled : LoopbackWait::TimedOut;
            }
            state_->exhausted_reported = true;
        }
        // Outside the lock: the hook may push packets or change the test's world.
        if (state_->script.on_exhausted) state_->script.on_exhausted();
        return LoopbackWait::TimedOut;
    }

    Result<std::uint32_t, LoopbackError> next_packet_frames() override {
        std::lock_guard lock(state_->mutex);
        // Checked before the end of the list, so a fault whose index equals the packet count fires
        // once all packets are released.
        if (auto fault = fault_at(Step::NextPacket)) return fail(std::move(*fault));
        if (state_->next >= state_->packets.size()) return 0u;
        return state_->packets[state_->next].frames;
    }

    // Does not move the cursor: until a release succeeds, a second call returns the same packet.
    // With nothing left it returns an empty packet and marks nothing as taken.
    Result<LoopbackPacket, LoopbackError> get_buffer() override {
        std::lock_guard lock(state_->mutex);
        if (auto fault = fault_at(Step::GetBuffer)) return fail(std::move(*fault));
        if (state_->next >= state_->packets.size()) return LoopbackPacket{};
        const Packet& packet = state_->packets[state_->next];
        state_->taken = true;
        const float* data = packet.samples.data();
        if (packet.null_data) data = nullptr;
        if (packet.misaligned && data != nullptr) {
            // One byte past the start breaks float alignment, which lets a script exercise the
            // consumer's handling of such a pointer.
            data = reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(data) + 1);
        }
        return LoopbackPacket{data, packet.frames, packet.flags};
    }

    Status<LoopbackError> release_buffer(std::uint32_t frames) override {
        std::lock_guard lock(state_->mutex);
        // A fault here leaves both the cursor and the taken mark as they were, so the same packet
        // is still out and the fault repeats on the next call.
        if (auto fault = fault_at(Step::ReleaseBuffer)) return fail(std::move(*fault));
        if (!state_->taken) return fail(LoopbackError{"no packet is taken"});
        // Stops recording sizes at the reserved capacity rather than allocate; released_packets
        // goes on counting.
        if (state_->record.released_frames.size() < state_->record.released_frames.capacity()) {
            state_->record.released_frames.push_back(frames);
        }
        ++state_->record.released_packets;
        state_->taken = false;
        ++state_->next;
        return {};
    }

private:
    // The scripted failure for `step` at the current packet (lock held).
    std::optional<LoopbackError> fault_at(Step step) const {
        const auto& fault = state_->script.fault;
        if (!fault || fault->step != step || fault->packet_index != state_->next) return std::nullopt;
        return LoopbackError{fault->text};
    }

    std::shared_ptr<State> state_;
};

}  // namespace

MemoryProcessLoopback::MemoryProcessLoopback(Script script) : state_(std::make_shared<State>(std::move(script))) {
    // Must come before the reserve, which sizes the record from this list; script.packets is not
    // used afterwards.
    state_->packets = std::move(state_->script.packets);
    // Room to record every scripted release without growing on the consumer's path.
    state_->record.released_frames.reserve(state_->packets.size() + 1024);
}

MemoryProcessLoopback::~MemoryProcessLoopback() = default;

Result<std::unique_ptr<LoopbackClient>, ActivationError> MemoryProcessLoopback::activate(
    LoopbackParams params, std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(state_->mutex);
        state_->record.params = params;
        state_->record.timeout = timeout;
        if (state_->script.activation_error) return fail(*state_->script.activation_error);
    }
    // The client shares the state, so the record stays readable after the client is gone, and the
    // client may outlive this object.
    return std::unique_ptr<LoopbackClient>(std::make_unique<MemoryLoopbackClient>(state_));
}

void MemoryProcessLoopback::push_packet(Packet packet) {
    {
        std::lock_guard lock(state_->mutex);
        state_->packets.push_back(std::move(packet));
    }
    // Wakes a client blocked in wait(), which then checks the packet list again under the mutex.
    state_->changed.notify_all();
}

MemoryProcessLoopback::Record MemoryProcessLoopback::record() const {
    std::lock_guard lock(state_->mutex);
    return state_->record;
}

}  // namespace orvane::platform
