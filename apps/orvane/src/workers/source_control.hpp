// The source-control worker "orvane-source-control": the only thread that starts and stops
// the capture of the other party's audio. The UI side sends it numbered requests naming the
// wanted source and reads back a shared status record. Every request makes every earlier one
// stale, so a slow start of an earlier choice never overwrites a later one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "orvane/core/channel.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/core/result.hpp"
#include "workers/host_capture.hpp"

namespace orvane::workers {

struct SourceRequest {
    AudioSource source;
    std::uint64_t selection = 0;
};

struct SourceStatus {
    AudioSource source;
    std::optional<std::string> error;
    std::uint64_t selection = 0;
    // 0 after a start; the meeting-bus follower's count while it is the source; 1 once a host
    // capture was reported interrupted.
    std::uint64_t interruptions = 0;
    std::uint64_t revision = 0;
    bool ready = false;
    friend bool operator==(const SourceStatus&, const SourceStatus&) = default;
};

inline constexpr const char* kSourceInterruptedText = "对方音频采集已中断；请重新选择来源或检查权限";
inline constexpr const char* kSourceWorkerClosedText = "source control worker closed";
inline constexpr const char* kSourceWorkerExitedText = "source control exited during initialization";

// Stores `next` unless its selection is no longer the counter's or it changes nothing; a stored
// record takes the next revision and prints "ORVANE_SOURCE_STATE selection=N source=<stored
// text> ready=<bool> error=<None|Some("...")>" (under the lock, so lines follow revisions).
void publish_source_status(Guarded<SourceStatus>& status, const std::atomic<std::uint64_t>& selection,
                           SourceStatus next);

// The handle the UI side keeps. Releasing it makes every request and capture stale, stops the
// worker and waits for it (the running capture is stopped before that returns).
class SourceControl {
public:
    ~SourceControl();
    SourceControl(const SourceControl&) = delete;
    SourceControl& operator=(const SourceControl&) = delete;

    struct Shared;
    SourceControl(std::shared_ptr<Shared> shared, ChannelSender<SourceRequest> requests, std::thread thread);

private:
    friend Result<std::uint64_t, std::string> source_control_request(SourceControl&, AudioSource);
    friend SourceStatus source_status_snapshot(const SourceControl&);
    std::shared_ptr<Shared> shared_;
    ChannelSender<SourceRequest> requests_;
    std::thread thread_;
};

// Starts the worker, which captures `initial` on its first pass, and waits up to `ready_wait`
// for the end of that pass. A worker still busy with its first start after the wait is kept
// (its handle works as usual). Errors: "source control worker: <system error>" when the thread
// cannot start, kSourceWorkerExitedText when it ended before its first pass was done.
Result<std::unique_ptr<SourceControl>, std::string> start_source_control(
    AudioSource initial, CaptureContext context, std::chrono::milliseconds ready_wait = std::chrono::seconds(1));

// Numbers the request, shows it at once as requested (not ready), and hands it to the worker.
// Returns its selection number, or kSourceWorkerClosedText when the worker is gone. Never
// blocks. Any thread.
Result<std::uint64_t, std::string> source_control_request(SourceControl& control, AudioSource source);

SourceStatus source_status_snapshot(const SourceControl& control);

}  // namespace orvane::workers
