/*
 * Brings a render and a capture endpoint to stereo 48 kHz and confirms the outcome.
 * apply_hifi_cable_format detects the routes, refuses a changed or incomplete pair and hands the
 * detection to a FormatRun. That either runs the engine check alone or saves both endpoints'
 * formats, picks one that both accept, writes it and verifies it. If a write or the verification
 * fails, the saved formats are written back before the error is returned. In the two-element
 * arrays, index 0 is the render endpoint and index 1 the capture endpoint.
 */
#include "orvane/cables/hifi_cable_format.hpp"

#include <fmt/format.h>

#include <array>
#include <vector>

namespace orvane {

namespace {

using namespace std::chrono_literals;
using platform::EndpointFormatPolicy;
using platform::FormatPolicyError;
using platform::WaveFormat;

constexpr std::uint32_t kTargetRate = 48000;
constexpr std::uint16_t kTargetChannels = 2;
// Wait between writing the formats and reading them back in verify().
constexpr auto kFormatSettleTime = 250ms;
constexpr auto kEngineRunTime = 100ms;
// AUDCLNT_E_DEVICE_INVALIDATED: a stream whose device went away while it ran.
constexpr std::uint32_t kStatusDeviceInvalidated = 0x88890004;

// The formats of one endpoint as they stood before any write. They are kept together because
// set_device_format() takes both, so restore() needs both.
struct EndpointFormats {
    WaveFormat device_format;
    WaveFormat mix_format;
};

bool is_stereo_48k(const WaveFormat& format) {
    return format.samples_per_sec() == kTargetRate && format.channels() == kTargetChannels;
}

// Changes the rate and the byte rate that follows from it; sample type, bit depth and channel
// count stay. With a block_align of 4 the byte rate becomes 4 * 48000 = 192000.
WaveFormat at_48k(WaveFormat format) {
    format.set_samples_per_sec(kTargetRate);
    format.set_avg_bytes_per_sec(static_cast<std::uint32_t>(format.block_align()) * kTargetRate);
    return format;
}

// True when every endpoint record with one of the ids is stereo 48 kHz.
bool listed_at_48k(const AudioDriverDetection& detection, const std::array<std::string, 2>& ids) {
    for (const auto& endpoint : detection.endpoints) {
        if (endpoint.id != ids[0] && endpoint.id != ids[1]) continue;
        if (endpoint.rate != kTargetRate || endpoint.channels != kTargetChannels) return false;
    }
    // An id without a record does not make the result false, so both callers also test
    // hifi_cable.is_ready().
    return true;
}

std::string read_error_text(const FormatPolicyError& error) {
    return fmt::format("Read audio format: HRESULT(0x{:08X})", error.status);
}

Result<WaveFormat, std::string> read_device_format(EndpointFormatPolicy& policy, const std::string& id) {
    auto format = policy.device_format(id);
    if (!format) return fail(read_error_text(format.error()));
    return std::move(*format);
}

Result<WaveFormat, std::string> read_mix_format(EndpointFormatPolicy& policy, const std::string& id) {
    auto format = policy.mix_format(id);
    if (!format) return fail(read_error_text(format.error()));
    return std::move(*format);
}

// One attempt on one endpoint pair. deps_ and policy_ are references, so both must outlive the
// object, while ids_ holds copies that stay usable after first_ has been moved out.
class FormatRun {
public:
    FormatRun(const HifiFormatDeps& deps, EndpointFormatPolicy& policy, AudioDriverDetection first)
        : deps_(deps), policy_(policy), first_(std::move(first)),
          ids_{first_.routes.listen_render_id, first_.routes.listen_capture_id} {}

    // Hands out first_ by move, so this can be called once per object.
    Result<AudioDriverDetection, std::string> engine_check_only() {
        if (auto checked = deps_.engine_check(policy_, ids_[0], ids_[1]); !checked) return fail(checked.error());
        return std::move(first_);
    }

    Result<AudioDriverDetection, std::string> run() {
        if (auto connected = policy_.connect(); !connected) {
            return fail("Automatic audio configuration is unavailable: " + connected.error().display());
        }
        // Both endpoints are read before anything is written: a read failure here changes nothing,
        // and apply() starts with a complete copy to go back to.
        for (std::size_t i = 0; i < 2; ++i) {
            saved_[i].device_format = ORVANE_TRY(read_device_format(policy_, ids_[i]));
            saved_[i].mix_format = ORVANE_TRY(read_mix_format(policy_, ids_[i]));
        }
        // at_48k() keeps the channel count, so a mono mix format would still be mono after the
        // write. Such endpoints are refused while nothing has been changed.
        for (const auto& saved : saved_) {
            if (saved.device_format.channels() != kTargetChannels || saved.mix_format.channels() != kTargetChannels) {
                return fail(std::string(kHifiNotStereoText));
            }
        }
        const bool all_48k = std::all_of(saved_.begin(), saved_.end(), [](const EndpointFormats& saved) {
            return is_stereo_48k(saved.device_format) && is_stereo_48k(saved.mix_format);
        });
        // Nothing has been written on this path, so a failed verify() is returned directly with
        // nothing to restore.
        if (all_48k) return verify();

        // Order is preference. The render endpoint's own format with the new rate comes first,
        // which keeps its sample layout if both ends accept it; plain PCM at 16, 24 and 32 bits
        // follows.
        const std::array<WaveFormat, 4> candidates{
            at_48k(saved_[0].device_format),
            WaveFormat::plain(platform::kWaveFormatPcm, kTargetChannels, kTargetRate, 16),
            WaveFormat::plain(platform::kWaveFormatPcm, kTargetChannels, kTargetRate, 24),
            WaveFormat::plain(platform::kWaveFormatPcm, kTargetChannels, kTargetRate, 32),
        };
        for (const auto& id : ids_) {
            if (auto activated = policy_.activate(id); !activated) return fail(activated.error().display());
        }
        // Points into candidates, which stays alive until apply() has returned.
        const WaveFormat* chosen = nullptr;
        for (const auto& candidate : candidates) {
            if (policy_.supports_exclusive(ids_[0], candidate) && policy_.supports_exclusive(ids_[1], candidate)) {
                chosen = &candidate;
                break;
            }
        }
        if (chosen == nullptr) return fail(std::string(kNoCommonFormatText));
        return apply(*chosen);
    }

private:
    // Both ends get the same device format, but each keeps its own mix format with the rate
    // changed. to_restore counts the endpoints to put back, starting at index 0; zero after the
    // loop means both writes succeeded.
    Result<AudioDriverDetection, std::string> apply(const WaveFormat& common) {
        std::string error;
        std::size_t to_restore = 0;
        for (std::size_t i = 0; i < 2; ++i) {
            auto written = policy_.set_device_format(ids_[i], common, at_48k(saved_[i].mix_format));
            if (!written) {
                error = "Set audio format: " + written.error().display();
                // The endpoint whose write failed counts as touched: a failure at i = 0 restores
                // one endpoint, a failure at i = 1 restores both.
                to_restore = i + 1;
                break;
            }
        }
        if (to_restore == 0) {
            deps_.pause(kFormatSettleTime);
            auto verified = verify();
            if (verified) return verified;
            error = std::move(verified).error();
            to_restore = 2;
        }
        // The later endpoint first: reloading the render end re-creates what depends on it.
        for (std::size_t i = to_restore; i-- > 0;) {
            // With to_restore = 2 this visits index 1, then 0. A failed restoration does not end
            // the loop; its text is appended, so the error that caused the rollback stays in
            // front.
            if (auto restored = restore(i); !restored) {
                error += fmt::format("; restoration failed for endpoint {}: {}", i, restored.error());
            }
        }
        return fail(std::move(error));
    }

    // Success means the saved formats were read back unchanged, not merely that the write reported
    // no error.
    Status<std::string> restore(std::size_t i) {
        const auto& saved = saved_[i];
        if (auto written = policy_.set_device_format(ids_[i], saved.device_format, saved.mix_format); !written) {
            return fail("Set audio format: " + written.error().display());
        }
        const auto device = ORVANE_TRY(read_device_format(policy_, ids_[i]));
        const auto mix = ORVANE_TRY(read_mix_format(policy_, ids_[i]));
        if (device != saved.device_format || mix != saved.mix_format) return fail(std::string(kOriginalReadbackText));
        return {};
    }

    // Runs from the cheapest evidence to the broadest: device formats, engine check, then a new
    // detection. That detection must still name the same two endpoints, and it is what the caller
    // receives in place of first_.
    Result<AudioDriverDetection, std::string> verify() {
        for (const auto& id : ids_) {
            const auto format = ORVANE_TRY(read_device_format(policy_, id));
            if (!is_stereo_48k(format)) return fail(std::string(kDeviceReadbackText));
        }
        if (auto checked = deps_.engine_check(policy_, ids_[0], ids_[1]); !checked) return fail(checked.error());
        auto again = ORVANE_TRY(deps_.detect());
        if (again.routes.listen_render_id != ids_[0] || again.routes.listen_capture_id != ids_[1] ||
            !again.hifi_cable.is_ready() || !listed_at_48k(again, ids_)) {
            return fail(std::string(kHifiChangedDuringSetupText));
        }
        return again;
    }

    const HifiFormatDeps& deps_;
    EndpointFormatPolicy& policy_;
    // Must stay declared before ids_, which is initialised from it.
    AudioDriverDetection first_;
    std::array<std::string, 2> ids_;
    std::array<EndpointFormats, 2> saved_;
};

}  // namespace

// Opens an output stream on the render end and a capture stream on the capture end, lets them run
// together and fails if either has ended by itself.
Status<std::string> run_hifi_engine_check(EndpointFormatPolicy& policy, std::string_view render_id,
                                          std::string_view capture_id) {
    auto controller = audio_controller();
    if (!controller) return fail(controller.error().display());
    std::vector<StreamHandle> streams;
    const std::array<std::string_view, 2> ids{render_id, capture_id};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string id(ids[i]);
        if (auto activated = policy.activate(id); !activated) return fail(activated.error().display());
        auto mix = policy.mix_format(id);
        if (!mix) return fail(mix.error().display());
        if (!is_stereo_48k(*mix)) return fail(std::string(kEngineFormatText));
        const DeviceSelector selector{DeviceSelector::Kind::Id, id};
        // No audio is queued for playback and captured blocks are discarded; what counts is
        // whether the streams keep running.
        auto opened = i == 0 ? controller->open_output_stream_default(selector, PlaybackQueue::create(kTargetRate / 5))
                             : controller->open_capture_stream(selector, [](CaptureSink) {});
        if (!opened) return fail("Open audio stream: " + opened.error().display());
        watch_stream_device(*opened);
        streams.push_back(std::move(*opened));
    }
    std::this_thread::sleep_for(kEngineRunTime);
    for (auto& stream : streams) {
        if (stream.has_ended()) {
            return fail(FormatPolicyError{kStatusDeviceInvalidated, "The audio device was removed or reconfigured"}
                            .display());
        }
        stream.close();
    }
    return {};
}

// expected is the pair the caller relies on; without it that comparison is skipped. The result is
// the detection that describes the final state.
Result<AudioDriverDetection, std::string> apply_hifi_cable_format(const std::optional<WindowsAudioRoutes>& expected,
                                                                  const HifiFormatDeps& deps) {
    auto detection = ORVANE_TRY(deps.detect());
    if (expected && (detection.routes.listen_render_id != expected->listen_render_id ||
                     detection.routes.listen_capture_id != expected->listen_capture_id)) {
        return fail(std::string(kSelectedHifiChangedText));
    }
    if (detection.routes.listen_render_id.empty() || detection.routes.listen_capture_id.empty()) {
        return fail(std::string(kHifiEndpointsNotReadyText));
    }
    auto policy = deps.make_policy();
    // Must be worked out before the next statement moves detection into the run.
    const bool nothing_to_write =
        detection.hifi_cable.is_ready() &&
        listed_at_48k(detection, {detection.routes.listen_render_id, detection.routes.listen_capture_id});
    FormatRun run(deps, *policy, std::move(detection));
    if (nothing_to_write) return run.engine_check_only();
    return run.run();
}

}  // namespace orvane
