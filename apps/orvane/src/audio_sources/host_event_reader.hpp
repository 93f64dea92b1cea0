// The reader of a running audio host's standard error: JSON event lines. It records the sample
// rate the host announces, and when the host reports that it cannot capture it stops the
// "I hear" direction and tells the user. Also the shared sample rate that this reader writes
// and the PCM reader of the same host reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/engine/command_channel.hpp"

namespace orvane::audio_sources {

// The PCM rate of one host capture: 48000 until the host announces its own. Only rates from
// 8000 to 192000 Hz (the range the audio code resamples) are taken; any other announcement keeps the rate and is reported once per
// capture as "ORVANE_TAP ignored sampleRate=N". Copies share the value. Any thread.
class SharedSampleRate {
public:
    static constexpr std::uint32_t kInitial = 48000;
    static constexpr std::uint32_t kMin = 8000;
    static constexpr std::uint32_t kMax = 192000;

    SharedSampleRate();

    std::uint32_t load() const { return value_->load(std::memory_order_acquire); }
    // The value itself, for readers that hold the atomic (always within the range above).
    const std::shared_ptr<std::atomic<std::uint32_t>>& value() const { return value_; }

    // Offers the value the host announced, as its JSON text (the decimal digits of an
    // integer). True when it became the rate.
    bool announce(std::string_view digits) const;

private:
    std::shared_ptr<std::atomic<std::uint32_t>> value_;
    std::shared_ptr<std::atomic<bool>> reported_;
};

// What one line of the host's standard error says. Each line is read as the JSON text it is:
// only a line that is one JSON object says anything, and only through its own top-level members,
// so neither a message quoting another event nor a line of some other kind (the capture
// statistics, a runtime's fault report) is taken for an event.
struct HostEventLine {
    enum class Kind : std::uint8_t {
        other,          // not an event the application acts on
        no_permission,  // "event" or "code" is "silent_no_permission"
        error,          // "event" is "error" (and the line is no no_permission line)
    };
    Kind kind = Kind::other;
    // The JSON text of a top-level "sampleRate" member as written (the digits of an integer),
    // for SharedSampleRate::announce; empty when the line has none.
    std::string sample_rate;

    friend bool operator==(const HostEventLine&, const HostEventLine&) = default;
};

// The longest line read as one; a longer one is cut here (the host's lines are far shorter).
inline constexpr std::size_t kHostEventMaxLine = 64 * 1024;

// Reads one line (without its line break). A line that is not one strict JSON object (valid
// UTF-8) is `other` without a rate; members it does not look at may repeat, while "event",
// "code" or "sampleRate" given twice says nothing.
HostEventLine read_host_event_line(std::string_view line);

// Hands a closure to the UI thread (dropped when the UI loop no longer runs). Any thread.
using UiPost = std::function<void(std::function<void()>)>;

// The context of one reader thread, made by the capture launcher with the host.
struct HostEventReader {
    // Read end of the host's standard error; the reader closes it when it ends.
    int fd = -1;
    // The capture's selection: current while the counter equals `selection`.
    OwnerCounter selection_counter;
    std::uint64_t selection = 0;
    // Set when the host reports that the capture failed or has no permission.
    std::shared_ptr<std::atomic<bool>> capture_failed;
    // The session command channel; its Listen counter is the direction's sequence number.
    std::optional<SessionCommands> commands;
    SharedSampleRate sample_rate;
    UiPost post_to_ui;
    // UI steps for the two notices; each runs on the UI thread only while the capture is still
    // current, and checks itself that the window still exists.
    std::function<void()> show_no_permission;
    std::function<void()> show_capture_failed;
};

inline constexpr std::string_view kNoPermissionNotice =
    "Zoom 进程音频无权限，已停止我听；请改选 OrvaneMeetingBus 会议扬声器";
inline constexpr std::string_view kCaptureFailedNotice = "对方音频采集失败；请重新选择来源或检查录制权限";

// The reader thread's body. Per line (read_host_event_line), while the capture is current: a
// no_permission line sets capture_failed, stops the Listen direction on its first such line
// and posts the no-permission notice on every one; an error line sets capture_failed, stops the
// Listen direction and posts the failure notice; a "sampleRate" announcement goes to the shared
// rate. Ends at the end of the stream, on a read error, or at the first line after the
// selection moved on.
void run_host_event_reader(HostEventReader context);

// Stops the Listen direction for a capture path that has lost its source, only while that
// capture is current: advances the Listen sequence from the value just read and sends Stop
// only when that advance succeeded, so concurrent attempts send at most one Stop per value.
// True when a Stop was sent.
bool stop_listen_if_current(const SessionCommands& commands, const OwnerCounter& selection_counter,
                            std::uint64_t selection);

}  // namespace orvane::audio_sources
