// Keeps virtual devices (the program's own, another program's, virtual cables and mixers) out
// of the physical microphone and speaker lists the user chooses from.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One device choice.
struct DeviceEntry {
    std::string id;
    std::string name;  // display name
    std::string uid;   // unique id; on this platform a copy of `id`
    std::uint32_t rate = 0;

    friend bool operator==(const DeviceEntry&, const DeviceEntry&) = default;
};

// True when the unique id is one of the virtual drivers' exact ids, or the name contains one of
// their device names (case as written), or the ASCII-lower-cased name names a virtual cable or
// mixer ("vb-audio", "virtual cable", "cable input", "voicemeeter", "hi-fi cable", ...).
bool is_virtual_device(std::string_view name, std::string_view uid);

// Copies of the entries that are not virtual devices, in input order.
std::vector<DeviceEntry> filter_devices_by_name(std::span<const DeviceEntry> devices);

}  // namespace orvane
