#include "orvane/engine/device_filter.hpp"

#include <algorithm>
#include <array>

namespace orvane {
namespace {

constexpr std::array<std::string_view, 3> kVirtualUids = {
    "OrvaneVirtualMic2ch_UID",
    "OrvaneMeetingBus2ch_UID",
    "RuvodoVirtualAudio2ch_UID",
};

// Matched case-sensitively: a name that only resembles ours in another case is a real device.
constexpr std::array<std::string_view, 3> kVirtualDeviceNames = {
    "OrvaneVirtualMic",
    "OrvaneMeetingBus",
    "RuvodoVirtualAudio",
};

constexpr std::array<std::string_view, 9> kVirtualNameWords = {
    "vb-audio", "virtual cable", "cable input", "cable output", "cable-a",
    "cable-b",  "voicemeeter",   "hi-fi cable", "hifi cable",
};

}  // namespace

bool is_virtual_device(std::string_view name, std::string_view uid) {
    if (std::find(kVirtualUids.begin(), kVirtualUids.end(), uid) != kVirtualUids.end()) return true;
    for (const std::string_view device : kVirtualDeviceNames) {
        if (name.find(device) != std::string_view::npos) return true;
    }
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    for (const std::string_view word : kVirtualNameWords) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

std::vector<DeviceEntry> filter_devices_by_name(std::span<const DeviceEntry> devices) {
    std::vector<DeviceEntry> kept;
    kept.reserve(devices.size());
    for (const DeviceEntry& device : devices) {
        if (!is_virtual_device(device.name, device.uid)) kept.push_back(device);
    }
    return kept;
}

}  // namespace orvane
