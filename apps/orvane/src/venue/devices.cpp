#include "venue/devices.hpp"

#include <algorithm>
#include <utility>

#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/device_choices.hpp"

namespace orvane::venue {

namespace {


Result<StreamHandle, std::string> as_text(Result<StreamHandle, AudioError> stream) {
    if (!stream) return fail(std::move(stream).error().text);
    return std::move(*stream);
}

bool superseded(const SequenceCounter& generation, std::uint64_t session_generation, const WatchReceiver<bool>& stop) {
    return current_sequence(generation) != session_generation || stop.get();
}

}  // namespace

VenueDevices system_venue_devices() {
    VenueDevices devices;
    devices.list_inputs = [] { return capture_choices_with_monitors(); };
    devices.list_outputs = [] { return user_device_choices(false); };
    devices.open_capture = [](const std::string& reference, CaptureConsumer consumer) {
        return as_text(open_capture_stream_into(reference, std::move(consumer)));
    };
    devices.open_playback = [](const std::string& id, std::shared_ptr<PlaybackQueue> queue) {
        return as_text(open_playback_stream_on(id, std::move(queue)));
    };
    devices.output_latency = [](const StreamHandle& stream) -> Result<std::uint32_t, std::string> {
        auto controller = audio_controller();
        if (!controller) return fail(controller.error().text);
        auto latency = controller->output_latency(stream);
        if (!latency) return fail(latency.error().text);
        return *latency;
    };
    return devices;
}

std::string stream_label(const StreamHandle& stream) {
    return stream.device().name.empty() ? stream.device().id : stream.device().name;
}

bool input_reference_matches(std::string_view reference, const AudioDevice& device) {
    if (reference.size() >= 4 && reference.starts_with("uid:")) return device.id == reference.substr(4);
    return device.name == reference;
}

Status<VenueDeviceRefusal> check_venue_devices(const VenueDevices& devices, const std::string& input_reference,
                                               const std::vector<VenueSpeaker>& speakers) {
    using Kind = VenueDeviceRefusal::Kind;
    const auto refused = [](Kind kind, std::string_view text, std::size_t output = 0, std::size_t earlier = 0,
                            std::string device_id = {}) {
        return fail(VenueDeviceRefusal{std::string(text), output, earlier, std::move(device_id), kind});
    };
    auto inputs = devices.list_inputs();
    if (!inputs) return refused(Kind::ListFailed, inputs.error());
    const bool input_found = std::any_of(inputs->begin(), inputs->end(), [&](const AudioDevice& device) {
        return input_reference_matches(input_reference, device);
    });
    if (!input_found) return refused(Kind::InputUnavailable, kVenueInputUnavailable, 0, 0, input_reference);
    auto outputs = devices.list_outputs();
    if (!outputs) return refused(Kind::ListFailed, outputs.error());
    for (std::size_t i = 0; i < speakers.size(); ++i) {
        const std::string& id = speakers[i].device_id;
        const bool exists = std::any_of(outputs->begin(), outputs->end(),
                                        [&](const AudioDevice& device) { return device.id == id; });
        if (!exists) return refused(Kind::SpeakerUnavailable, kVenueSpeakerUnavailable, i + 1, 0, id);
        const auto earlier = std::find_if(speakers.begin(), speakers.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const VenueSpeaker& speaker) { return speaker.device_id == id; });
        if (earlier != speakers.begin() + static_cast<std::ptrdiff_t>(i)) {
            return refused(Kind::SpeakerTwice, kVenueSpeakerTwice, i + 1,
                           static_cast<std::size_t>(earlier - speakers.begin()) + 1, id);
        }
    }
    return {};
}

Result<VenueStreams, VenueDeviceRefusal> open_venue_streams(const VenueDevices& devices,
                                                            const std::string& input_reference,
                                                            const std::vector<VenueSpeaker>& speakers,
                                                            CaptureConsumer capture, SequenceCounter generation,
                                                            std::uint64_t session_generation,
                                                            WatchReceiver<bool> stop) {
    const auto gone = [] { return fail(VenueDeviceRefusal{std::string(kSessionSuperseded), 0, 0, {}}); };
    ORVANE_TRY(check_venue_devices(devices, input_reference, speakers));
    if (superseded(generation, session_generation, stop)) return gone();
    // Closes whatever was opened when an error returns.
    VenueStreams streams;
    auto opened = devices.open_capture(input_reference, std::move(capture));
    using Kind = VenueDeviceRefusal::Kind;
    if (!opened) return fail(VenueDeviceRefusal{std::move(opened).error(), 0, 0, input_reference, Kind::OpenFailed});
    streams.capture.emplace(std::move(*opened));
    for (std::size_t i = 0; i < speakers.size(); ++i) {
        if (superseded(generation, session_generation, stop)) return gone();
        auto playing = devices.open_playback(speakers[i].device_id, speakers[i].queue);
        if (!playing) {
            return fail(VenueDeviceRefusal{std::move(playing).error(), i + 1, 0, speakers[i].device_id, Kind::OpenFailed});
        }
        streams.outputs.push_back(std::move(*playing));
    }
    return streams;
}

}  // namespace orvane::venue
