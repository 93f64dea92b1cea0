// Device records, selectors and resolution, on the controller thread.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/audio/backend.hpp"
#include "orvane/audio/types.hpp"
#include "orvane/core/result.hpp"

namespace orvane::audio_detail {

struct ControllerState;

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// "device has no stable identifier" for a missing or empty id, "invalid channel count" above
// 65535.
Result<AudioDevice, AudioError> device_from_info(const BackendDeviceInfo& info, StreamDirection direction);

// Positions of the devices the selector names, in list order; byte-for-byte comparison.
std::vector<std::size_t> match_device_selector(std::span<const AudioDevice> devices, const DeviceSelector& selector);

// The enabled devices of a direction. A device without an id or with more than 65535
// channels is skipped and logged once.
Result<std::vector<AudioDevice>, AudioError> run_list_devices_command(ControllerState& state,
                                                                      StreamDirection direction);

// The one device an open will use, with the rate it will open at. The collection stays
// alive until the open has built its stream: `handle` points into it.
struct ResolvedDevice {
    std::unique_ptr<DeviceCollection> collection;
    AudioDevice device;
    const void* handle = nullptr;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
};

// Enumerates afresh (whatever the devices' states), matches the selector and resolves the
// rate (0 asks the library's preferred rate; 8000..768000 accepted).
Result<ResolvedDevice, AudioError> resolve_device(ControllerState& state, const DeviceSelector& selector,
                                                  StreamDirection direction);

}  // namespace orvane::audio_detail
