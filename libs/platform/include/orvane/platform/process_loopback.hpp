// Capturing what one process tree plays (or what everything but one tree plays), delivered
// as packets of interleaved 32-bit float frames in the way a loopback audio client delivers
// them: wait for the event, then take, read and release packets one by one.
//
// The Linux implementation opens a PulseAudio monitor stream on every sink
// input whose process is inside the target tree (include mode) or outside the excluded tree
// (exclude mode), follows sink inputs as they come, go and move, and mixes the streams on a
// steady clock into the requested format. When no chosen stream plays it delivers silent
// packets, so the capture runs on without gaps.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvane/core/result.hpp"
#include "orvane/platform/process_info.hpp"

namespace orvane::platform {

enum class LoopbackMode : std::uint8_t {
    // The target process and every process below it.
    IncludeTargetProcessTree = 0,
    // Everything except the target process and every process below it.
    ExcludeTargetProcessTree = 1,
};

struct LoopbackParams {
    Pid target_pid = 0;
    LoopbackMode mode = LoopbackMode::IncludeTargetProcessTree;
    friend bool operator==(const LoopbackParams&, const LoopbackParams&) = default;
};

// Interleaved 32-bit float frames.
struct LoopbackFormat {
    std::uint32_t rate = 48000;
    std::uint16_t channels = 2;
    friend bool operator==(const LoopbackFormat&, const LoopbackFormat&) = default;
};

// A failure text from the system or the sound server, without a context
// ("Connection refused (pulse error 6)"); callers add the step they were at.
struct LoopbackError {
    std::string text;
    std::string display() const { return text; }
};

struct ActivationError {
    enum class Kind : std::uint8_t { Failed, TimedOut };
    Kind kind = Kind::Failed;
    // Empty for TimedOut.
    std::string text;
};

enum class LoopbackWait : std::uint8_t { Signalled, TimedOut, Failed };

// Packet flags.
inline constexpr std::uint32_t kLoopbackDiscontinuity = 1u << 0;  // audio was lost before this packet
inline constexpr std::uint32_t kLoopbackSilent = 1u << 1;         // treat the data as silence

struct LoopbackPacket {
    // frames x channels samples; valid until release_buffer. May be null for a silent packet.
    const float* data = nullptr;
    std::uint32_t frames = 0;
    std::uint32_t flags = 0;
};

// One capture. The packet operations and wait are called by one consumer thread at a time;
// the consumer never blocks inside them except in wait. Packet operations never allocate.
class LoopbackClient {
public:
    virtual ~LoopbackClient() = default;

    // Fixes the format; once, before start. Fails for a format the layer cannot produce.
    virtual Status<LoopbackError> initialize(LoopbackFormat format) = 0;
    // The most frames the client can hold; no packet is larger. Valid after initialize.
    virtual std::uint32_t buffer_frames() const = 0;
    // Starts delivering packets. Once, after initialize.
    virtual Status<LoopbackError> start() = 0;
    // Stops delivering; idempotent. Packets not yet taken are dropped.
    virtual void stop() = 0;

    // Waits up to `timeout` for the packet event, which is set whenever packets were added
    // (or the capture failed) and cleared by a successful wait. An interrupted wait counts
    // as TimedOut.
    virtual LoopbackWait wait(std::chrono::milliseconds timeout) = 0;
    // Frames of the next packet, 0 when none is ready; fails when the capture broke down.
    virtual Result<std::uint32_t, LoopbackError> next_packet_frames() = 0;
    // The next packet; stays taken until release_buffer.
    virtual Result<LoopbackPacket, LoopbackError> get_buffer() = 0;
    // Gives the taken packet back; `frames` must be what get_buffer reported.
    virtual Status<LoopbackError> release_buffer(std::uint32_t frames) = 0;
};

class ProcessLoopback {
public:
    virtual ~ProcessLoopback() = default;
    // Prepares a capture for `params`; waits at most `timeout` for the system to answer.
    virtual Result<std::unique_ptr<LoopbackClient>, ActivationError> activate(LoopbackParams params,
                                                                              std::chrono::milliseconds timeout) = 0;
};

// The system's process loopback. `processes` decides tree membership of each captured
// process and must outlive every client made here.
std::unique_ptr<ProcessLoopback> system_process_loopback(const ProcessInfo& processes);

// The in-memory double. A test describes the outcome of each step and a list of packets;
// the client hands the packets out in order after start. Packets added after start with
// push_packet follow those. Everything the client was asked is recorded.
class MemoryProcessLoopback final : public ProcessLoopback {
public:
    struct Packet {
        std::vector<float> samples;  // frames x channels
        std::uint32_t frames = 0;
        std::uint32_t flags = 0;
        bool null_data = false;   // hand out a null pointer
        bool misaligned = false;  // hand out a pointer one byte into the samples
    };

    enum class Step : std::uint8_t { NextPacket, GetBuffer, ReleaseBuffer };
    struct Fault {
        std::size_t packet_index = 0;  // the packet at which the step fails
        Step step = Step::NextPacket;
        std::string text;
    };

    struct Script {
        std::optional<ActivationError> activation_error;
        std::optional<std::string> initialize_error;
        std::optional<std::string> start_error;
        std::uint32_t buffer_frames = 4800;
        std::vector<Packet> packets;
        std::optional<Fault> fault;
        // Makes wait fail once every packet has been handed out.
        bool wait_fails_when_empty = false;
        // Called on the consumer's thread: at the end of start, and the first time a wait
        // finds every packet handed out. Must not allocate if the caller counts allocations.
        std::function<void()> on_start;
        std::function<void()> on_exhausted;
    };

    struct Record {
        std::optional<LoopbackParams> params;
        std::optional<std::chrono::milliseconds> timeout;
        std::optional<LoopbackFormat> format;
        bool started = false;
        bool stopped = false;
        bool destroyed = false;
        std::size_t released_packets = 0;
        std::vector<std::uint32_t> released_frames;
    };

    explicit MemoryProcessLoopback(Script script);
    ~MemoryProcessLoopback() override;

    Result<std::unique_ptr<LoopbackClient>, ActivationError> activate(LoopbackParams params,
                                                                      std::chrono::milliseconds timeout) override;

    // Adds a packet for the running client (any thread) and sets its event.
    void push_packet(Packet packet);

    // A copy of what has been recorded so far. Any thread.
    Record record() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orvane::platform
