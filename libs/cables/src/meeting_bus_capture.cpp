/*
 * Captures from the Listen cable and forwards the blocks to a bus target while the capture they
 * came from is still current. reopen_receive_cable_capture resolves the cable and opens the
 * stream, whose callback carries a BusForwarder with its generation number.
 * forward_bus_capture_chunk compares that number with a shared counter, so moving the counter or
 * setting the stop flag silences an older stream even before it is closed.
 */
#include "orvane/cables/meeting_bus_capture.hpp"

#include "error_text.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/windows_audio_routes.hpp"

namespace orvane {

using cables_detail::as_text;

// A callback opened as generation 3 gets false once the counter reads 4.
bool capture_generation_is_current(const std::atomic<bool>& stopped, const std::atomic<std::uint64_t>& counter,
                                   std::uint64_t generation) {
    if (stopped.load(std::memory_order_acquire)) return false;
    return counter.load(std::memory_order_acquire) == generation;
}

// Runs inside the capture callback. A block that fails the generation, live or ownership check is
// discarded without reaching target.dropped, which records the results of send_chunk().
void forward_bus_capture_chunk(const BusForwarder& forwarder, CaptureSink block) {
    const BusReopenContext& context = forwarder.context;
    if (!capture_generation_is_current(*context.stopped, *context.capture_generation, forwarder.generation)) return;
    if (!block.is_live()) return;
    const BusTarget& target = *context.target;
    if (!target.owner || target.owner->load(std::memory_order_acquire) != target.token) return;
    // The live flag may have been cleared meanwhile.
    if (!block.is_live()) return;
    block = std::move(block).with_owner(target.owner, target.token);
    const auto captured_at = block.captured_at;
    CaptureChunk chunk{std::move(block.samples), block.channels, 1, block.sample_rate, block.target};
    target.dropped->record(target.sender->send_chunk(std::move(chunk), captured_at, target.owner, target.token));
}

Result<StreamHandle, AudioError> open_cable_capture_stream(AudioController& controller, DeviceSelector selector,
                                                           BusForwarder forwarder) {
    auto stream = ORVANE_TRY(controller.open_capture_stream(
        std::move(selector),
        [forwarder = std::move(forwarder)](CaptureSink block) { forward_bus_capture_chunk(forwarder, std::move(block)); }));
    watch_stream_device(stream);
    return stream;
}

Result<StreamHandle, std::string> reopen_receive_cable_capture(const BusReopenContext& context,
                                                               std::uint64_t generation) {
    const auto routes = ORVANE_TRY(windows_audio_route_registry());
    if (routes.listen_capture_id.empty()) {
        return fail(std::string(
            "Hi-Fi Cable is not ready. Open Settings > Audio devices > Setup guide, check both endpoint formats and "
            "detect again; or select system/app capture"));
    }
    // The argument selects inputs: false lists outputs, true lists inputs. Listing anew on each
    // call ties the stored ids to devices present now.
    const auto outputs = ORVANE_TRY(as_text(list_devices_of_kind(false)));
    const auto inputs = ORVANE_TRY(as_text(list_devices_of_kind(true)));
    const auto pair = ORVANE_TRY(resolve_listen_cable(routes, inputs, outputs));
    // Tests for a mismatch, not for a particular rate.
    if (pair.render.rate != pair.capture.rate) {
        return fail(std::string(
            "Receive cable sample rates differ; set both ends to stereo 48 kHz or select system/app capture"));
    }
    auto controller = ORVANE_TRY(as_text(audio_controller()));
    return as_text(open_cable_capture_stream(controller, DeviceSelector::id(pair.capture.id),
                                             BusForwarder{context, generation}));
}

}  // namespace orvane
