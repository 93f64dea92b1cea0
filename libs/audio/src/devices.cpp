/*
 * Turns the backend's raw device records into the program's AudioDevice list and finds the single
 * device that an open should use. Listing and resolving both enumerate afresh, drop unusable
 * devices through skip_device, then convert the rest with device_from_info. Resolving goes on to
 * match the selector, settle the sample rate and hand the collection over with the result, because
 * the device handle depends on it. The record of devices already reported lives in
 * ControllerState, so it carries over between calls.
 */
#include "devices.hpp"

#include <fmt/format.h>

#include "controller_state.hpp"
#include "orvane/core/display_text.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/quoted_text.hpp"

namespace orvane::audio_detail {

namespace {

// Both bounds are inclusive and are tested in resolve_device after a rate of 0 has been replaced:
// 8000 passes, 7999 fails.
constexpr std::uint32_t kMinRate = 8000;
constexpr std::uint32_t kMaxRate = 768000;

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is invalid. An
// invalid start is replaced by one U+FFFD for its longest prefix that could begin a valid
// sequence (the "maximal subpart" rule), so `bad` tells how many bytes that covers.
std::size_t utf8_sequence(std::string_view s, std::size_t& bad) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads the first byte unchecked, so `s` must not be empty; the loop in utf8_lossy guarantees
    // that.
    const unsigned char c = b(0);
    bad = 1;
    if (c < 0x80) return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        // The first continuation byte has a narrower range after some leads: E0 and F0 raise the
        // lower bound to shut out overlong forms, ED lowers the upper one to shut out surrogates,
        // and F4 lowers it to stop at U+10FFFF.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // Text that ends mid-sequence fails here with `bad` already covering the good bytes. For
        // E2 82 at the end, k = 1 sets bad to 2 and k = 2 stops, giving one replacement for both
        // bytes. For ED A0 80, A0 exceeds 9F at k = 1, so bad stays 1 and the three bytes are
        // replaced one by one.
        if (k >= s.size()) return 0;
        const unsigned char x = b(k);
        const unsigned char l = k == 1 ? lo : 0x80;
        const unsigned char h = k == 1 ? hi : 0xBF;
        if (x < l || x > h) return 0;
        bad = k + 1;
    }
    return need + 1;
}

bool has_id(const BackendDeviceInfo& info) { return info.device_id && !info.device_id->empty(); }

// Why a device is left out of every list and open of its direction, or nullptr when it is
// usable. One such device must not make the whole direction fail.
const char* skip_reason(const BackendDeviceInfo& info) {
    // These tests mirror the ones in device_from_info, so a device that passes here also converts.
    // A new failure there needs a matching reason here, or one odd device could fail the whole
    // call.
    if (!has_id(info)) return "no-stable-identifier";
    if (info.max_channels > 65535) return "invalid-channel-count";
    return nullptr;
}

// Leaves the device out when it must be, and reports it the first time it is seen.
bool skip_device(ControllerState& state, StreamDirection direction, const BackendDeviceInfo& info) {
    const char* reason = skip_reason(info);
    if (reason == nullptr) return false;
    // The key holds no device id, so devices with the same direction, reason and name share one
    // log line. A device that later fails for another reason is reported again.
    const std::string key =
        fmt::format("{}/{}/{}", direction_name(direction), reason, info.friendly_name.value_or(""));
    if (state.skipped_devices.insert(key).second) {
        log_line(LogStream::Err, "ORVANE_AUDIO",
                 fmt::format("skipped_device direction={} name={} reason={}", direction_name(direction),
                             orvane::quoted_text(utf8_lossy(info.friendly_name.value_or(""))), reason));
    }
    return true;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 1;
        const std::size_t n = utf8_sequence(bytes.substr(i), bad);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            // `bad` is at least 1, so the loop advances on every pass and ends.
            i += bad;
        }
    }
    return out;
}

Result<AudioDevice, AudioError> device_from_info(const BackendDeviceInfo& info, StreamDirection direction) {
    if (!has_id(info)) return fail(AudioError{"device has no stable identifier"});
    if (info.max_channels > 65535) return fail(AudioError{"invalid channel count"});
    AudioDevice device;
    // Selectors are compared with this converted id, not the raw bytes, so ids that differ only in
    // invalid bytes become equal and resolve as ambiguous.
    device.id = utf8_lossy(*info.device_id);
    // The sound server's description is what the pickers show.
    device.name = display_clean(info.friendly_name.value_or(""));
    // The check above keeps this narrowing exact: 65535 fits, and 65536 has already been refused.
    device.channels = static_cast<std::uint16_t>(info.max_channels);
    device.rate = info.default_rate;
    device.direction = direction;
    device.is_default = info.preferred_multimedia;
    return device;
}

// Returns every match instead of the first, so that resolve_device can tell an absent device from
// an ambiguous one. Two devices with the same name give two positions.
std::vector<std::size_t> match_device_selector(std::span<const AudioDevice> devices, const DeviceSelector& selector) {
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const std::string& field = selector.kind == DeviceSelector::Kind::Id ? devices[i].id : devices[i].name;
        if (field == selector.text) matches.push_back(i);
    }
    return matches;
}

Result<std::vector<AudioDevice>, AudioError> run_list_devices_command(ControllerState& state,
                                                                      StreamDirection direction) {
    auto collection = state.backend->enumerate_devices(direction);
    if (!collection) return fail(AudioError{fmt::format("cubeb enumerate: {}", library_error_name(collection.error()))});
    std::vector<AudioDevice> devices;
    for (const BackendDeviceInfo& info : (*collection)->devices()) {
        // Tested before skip_device, so a disabled or unplugged device is not logged from here.
        // resolve_device has no such test and can return a device in any state.
        if (info.state != DeviceState::Enabled) continue;
        if (skip_device(state, direction, info)) continue;
        devices.push_back(ORVANE_TRY(device_from_info(info, direction)));
    }
    return devices;
}

Result<ResolvedDevice, AudioError> resolve_device(ControllerState& state, const DeviceSelector& selector,
                                                  StreamDirection direction) {
    auto collection = state.backend->enumerate_devices(direction);
    if (!collection) return fail(AudioError{fmt::format("cubeb enumerate: {}", library_error_name(collection.error()))});
    std::vector<AudioDevice> devices;
    // Runs parallel to `devices`: both grow together after the skip, so one index serves both. The
    // pointers refer to records held by the collection.
    std::vector<const BackendDeviceInfo*> infos;
    for (const BackendDeviceInfo& info : (*collection)->devices()) {
        if (skip_device(state, direction, info)) continue;
        devices.push_back(ORVANE_TRY(device_from_info(info, direction)));
        infos.push_back(&info);
    }
    const std::vector<std::size_t> matches = match_device_selector(devices, selector);
    if (matches.empty()) return fail(AudioError{fmt::format("selected device unavailable: {}", selector.debug())});
    if (matches.size() > 1) {
        return fail(AudioError{
            fmt::format("ambiguous device selection: {}; choose a stable device id", selector.debug())});
    }
    const std::size_t chosen = matches.front();
    // A null handle would make the backend open the default device, so an explicit choice fails
    // here instead of opening something else.
    if (infos[chosen]->handle == nullptr) {
        return fail(AudioError{"explicit device resolved to default-device sentinel"});
    }
    std::uint32_t rate = devices[chosen].rate;
    // A device that reports no rate takes the backend's preferred one, which then has to pass the
    // same range check.
    if (rate == 0) {
        auto preferred = state.backend->preferred_sample_rate();
        if (!preferred) {
            return fail(AudioError{
                fmt::format("device client rate unavailable: {}", library_error_name(preferred.error()))});
        }
        rate = *preferred;
    }
    if (rate < kMinRate || rate > kMaxRate) return fail(AudioError{fmt::format("unsupported device rate {}", rate)});
    ResolvedDevice resolved;
    resolved.device = devices[chosen];
    resolved.device.rate = rate;
    resolved.handle = infos[chosen]->handle;
    resolved.rate = rate;
    resolved.channels = resolved.device.channels;
    // Moving the unique_ptr does not move the collection itself, so the handle copied above stays
    // valid for as long as the result is kept.
    resolved.collection = std::move(*collection);
    return resolved;
}

}  // namespace orvane::audio_detail
