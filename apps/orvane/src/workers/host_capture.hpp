// Captures of the other party's audio for the "I hear" direction, switched by the
// source-control worker: the meeting-bus follower, or the audio host capturing the whole system
// or one application's process tree, whose standard output and standard error two reader
// threads turn into capture chunks and notices.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_sources/audio_source.hpp"
#include "audio_sources/host_event_reader.hpp"
#include "orvane/cables/meeting_bus_capture.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/result.hpp"
#include "orvane/engine/command_channel.hpp"
#include "orvane/platform/child_process.hpp"

namespace orvane::workers {

using audio_sources::AudioSource;

// What the source control reads of a running meeting-bus capture.
struct MeetingAudioStatus {
    std::optional<std::string> message;
    std::uint64_t interruptions = 0;
    bool ready = false;
};

// A running meeting-bus capture; releasing it stops the capture.
class MeetingBusCapture {
public:
    virtual ~MeetingBusCapture() = default;
    virtual MeetingAudioStatus status() const = 0;
};

// Starts a meeting-bus capture delivering into the context's target. Error: the follower's text.
using MeetingBusStarter = std::function<Result<std::unique_ptr<MeetingBusCapture>, std::string>(BusReopenContext)>;
// The meeting-bus follower thread of the device layer.
MeetingBusStarter meeting_bus_follower_starter();

// Starts a child process. Tests can refuse or watch starts.
using ChildStarter =
    std::function<Result<std::unique_ptr<platform::ChildProcess>, platform::SpawnError>(const platform::ChildSpec&)>;

// Everything a capture needs besides the selection: fixed for the life of the worker.
struct CaptureContext {
    std::filesystem::path host;
    std::uint32_t own_pid = 0;
    std::shared_ptr<CaptureSender> sender;
    std::optional<SessionCommands> commands;
    // Posts a closure to the UI thread; dropped when the loop no longer runs.
    audio_sources::UiPost post_to_ui;
    // UI steps of the readers' notices. Each runs on the UI thread only while its capture is
    // current and checks itself that the window still exists.
    std::function<void()> show_capture_interrupted;
    std::function<void()> show_no_permission;
    std::function<void()> show_capture_failed;
    // Empty: the system launcher and the device layer's follower.
    ChildStarter start_child;
    MeetingBusStarter start_meeting_bus;
};

// Owned by the source-control worker. Dropping it stops the running capture.
struct ListenCaptureState {
    explicit ListenCaptureState(OwnerCounter selection_counter);
    ~ListenCaptureState();
    ListenCaptureState(const ListenCaptureState&) = delete;
    ListenCaptureState& operator=(const ListenCaptureState&) = delete;

    std::unique_ptr<platform::ChildProcess> child;
    // The worker's shared selection counter.
    OwnerCounter selection;
    // Replaced by a fresh false flag at every switch; set by the current capture's readers.
    std::shared_ptr<std::atomic<bool>> interrupted = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<MeetingBusCapture> meeting_bus;
};

inline constexpr const char* kMissingIdentityText = "Windows process identity is missing; refresh the list";

// The host's arguments for a system or application capture: "--target" "system" or
// "pid:<pid>", "--exclude-pids" "<own pid>", and for an application "--expected-exe" "<exe>"
// "--expected-start" "<start time>". Error: kMissingIdentityText for an application without a
// start time. None for the sources the host does not capture.
Result<std::optional<std::vector<std::string>>, std::string> host_capture_arguments(const AudioSource& source,
                                                                                    std::uint32_t own_pid);

// Switches the capture to `source` for selection `selection`: stops the running capture first
// (unless the selection is no longer current, which answers not ready and changes nothing).
// Answers whether the new capture delivers (off and a program that is not running: false, no
// error) or an error text: the follower's, kMissingIdentityText, the system's text of a failed
// start, "capture helper startup wait: <error>", "capture helper exited during startup: <exit
// status>". A failed start keeps no child: one that may still run is killed and reaped before
// the answer. Source-control worker only.
Result<bool, std::string> start_listen_capture(ListenCaptureState& state, std::uint64_t selection,
                                               const AudioSource& source, const CaptureContext& context);

// Stops the meeting-bus capture and the host: the host is killed, reaped and reported as
// "ORVANE_TAP_CHILD reaped pid=<pid> status=Ok(exit status: N)" (or "Ok(signal: N)", or
// "Err(<error>)"). Source-control worker only.
void stop_listen_capture(ListenCaptureState& state);

}  // namespace orvane::workers
