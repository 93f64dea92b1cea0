// The venue's devices: the check of a session's devices against those that exist now, and the
// opening of its streams (one capture stream on the venue input, one playback stream per
// output on its own speaker). Both block, so they run on the venue runtime's blocking threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/audio/controller.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/audio/session_sequence.hpp"
#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/core/result.hpp"
#include "orvane/core/watch.hpp"

namespace orvane::venue {

inline constexpr std::string_view kVenueInputUnavailable = "所选会场麦克风不可用，请重新选择";
inline constexpr std::string_view kVenueSpeakerUnavailable = "selected venue speaker is unavailable";
inline constexpr std::string_view kVenueSpeakerTwice = "each venue output requires a different physical speaker";
inline constexpr std::string_view kSessionSuperseded = "session superseded";

// The device layer the venue uses; the system form is the audio controller's, tests bring
// their own. Every function blocks while the audio controller answers. Any thread.
struct VenueDevices {
    std::function<Result<std::vector<AudioDevice>, std::string>()> list_inputs;
    std::function<Result<std::vector<AudioDevice>, std::string>()> list_outputs;
    // A capture stream on the device the reference names, delivering its blocks to the consumer.
    std::function<Result<StreamHandle, std::string>(const std::string& reference, CaptureConsumer consumer)>
        open_capture;
    // A playback stream on the device `id` playing `queue`.
    std::function<Result<StreamHandle, std::string>(const std::string& id, std::shared_ptr<PlaybackQueue> queue)>
        open_playback;
    // The stream's output latency in frames.
    std::function<Result<std::uint32_t, std::string>(const StreamHandle& stream)> output_latency;
};

// The user's device choices of the process's audio controller: the speakers and the inputs
// without the program's own virtual devices, the virtual cables and the configured routes'
// endpoints (a mixer's or a speaker's monitor can still be the venue input), so a stored choice
// naming one of those is refused as unavailable; and its watched stream openers: a stream whose
// device disappears is marked device-changed at once.
VenueDevices system_venue_devices();

// One output's speaker and the queue that feeds it.
struct VenueSpeaker {
    std::string device_id;
    std::shared_ptr<PlaybackQueue> queue;
};

// The streams of a session. Releasing it closes every stream.
struct VenueStreams {
    std::optional<StreamHandle> capture;
    std::vector<StreamHandle> outputs;  // in output order
};

// A stream's label: its device's name, or its id when the device has none.
std::string stream_label(const StreamHandle& stream);

// "uid:" + id names the input device with that id; any other text the one with that name.
bool input_reference_matches(std::string_view reference, const AudioDevice& device);

// A start refused by the device check or by a stream that did not open: its text (the check's
// own words, below, or the system's; for the log, never for the page) and, for a speaker, the
// output it refused (1-based; 0 for the input or a listing error), its device id and, for a
// speaker another output already uses, that earlier output (1-based, else 0). `kind` says what
// was refused, where it was found; the page's notice is chosen by it.
struct VenueDeviceRefusal {
    enum class Kind : std::uint8_t {
        Other,               // nothing the page tells on its own (the start was superseded)
        ListFailed,          // a device list could not be read
        InputUnavailable,    // the venue input is not among the choices
        SpeakerUnavailable,  // an output's speaker is not among the choices
        SpeakerTwice,        // an output's speaker is an earlier output's
        OpenFailed,          // the stream on a checked device did not open (output 0: the capture)
    };
    std::string text;
    std::size_t output = 0;
    std::size_t earlier_output = 0;
    std::string device_id;
    Kind kind = Kind::Other;

    friend bool operator==(const VenueDeviceRefusal&, const VenueDeviceRefusal&) = default;
};

// Checks the input and the speakers against the devices that exist now, stopping at the first
// error: a listing error as it is; "所选会场麦克风不可用，请重新选择"; per output in order,
// "selected venue speaker is unavailable", else "each venue output requires a different
// physical speaker", each with the output it names. The one check of a venue start: the session
// runs it before anything starts (a first start and Retry alike) and open_venue_streams again
// before it opens the streams. Blocking.
Status<VenueDeviceRefusal> check_venue_devices(const VenueDevices& devices, const std::string& input_reference,
                                               const std::vector<VenueSpeaker>& speakers);

// Checks the devices (check_venue_devices), then opens the capture stream and the speakers'
// streams in order. Before each stream it gives up with "session superseded" once `generation`
// has left `session_generation` or `stop` holds true; a stream that does not open is refused
// (OpenFailed) with the opener's text, naming its output (0 for the capture stream) and device. What it
// opened is closed before any error returns. Blocking.
Result<VenueStreams, VenueDeviceRefusal> open_venue_streams(const VenueDevices& devices, const std::string& input_reference,
                                                     const std::vector<VenueSpeaker>& speakers,
                                                     CaptureConsumer capture, SequenceCounter generation,
                                                     std::uint64_t session_generation, WatchReceiver<bool> stop);

}  // namespace orvane::venue
