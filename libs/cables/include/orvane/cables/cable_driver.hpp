// Which endpoints lie on one of the two virtual cable drivers, answered from the driver tree.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "orvane/audio/types.hpp"
#include "orvane/core/result.hpp"
#include "orvane/platform/driver_tree.hpp"

namespace orvane {

// Hardware ids of the Speak cable (VB-CABLE role) and the Listen cable (Hi-Fi Cable role).
inline constexpr std::string_view kSpeakCableHardwareId = "VBAudioVACWDM";
inline constexpr std::string_view kListenCableHardwareId = "VBAudioHFVAIO";

// A node's hardware ids are read into a buffer of this many bytes (UTF-16 multi-string); a
// longer property cannot be read and the node counts as having none.
inline constexpr std::size_t kHardwareIdBufferBytes = 4096;
// Nodes examined from an endpoint upwards: its own node and seven ancestors.
inline constexpr int kCableNodeDepth = 8;

// The tree every cable question reads: system_driver_tree() unless replaced (tests install a
// MemoryDriverTree). Any thread.
std::shared_ptr<platform::DriverTree> driver_tree();
void set_driver_tree(std::shared_ptr<platform::DriverTree> tree);

// One snapshot of the current tree, retried up to three times while the devices change.
// Errors: "Cannot enumerate Windows audio driver identities" (the tree cannot be read),
// "Audio devices changed during detection; refresh again" (changed three times in a row).
Result<platform::DriverTreeSnapshot, std::string> read_driver_tree();

// The node's hardware ids as the 4096-byte read gives them: empty when the property is longer.
std::span<const std::string> readable_hardware_ids(const platform::DriverTreeNode& node);

// Exactly 13 characters and equal to one of the two cable ids, ignoring ASCII case.
bool is_cable_hardware_id(std::string_view id);

// True when the endpoint's own node or one of its seven nearest ancestors carries a cable
// hardware id. An endpoint the tree does not know gives false.
bool endpoint_on_cable_driver(const platform::DriverTreeSnapshot& tree, std::string_view endpoint_id);
// The same on a fresh snapshot; false when the tree cannot be read.
bool endpoint_on_cable_driver(std::string_view endpoint_id);

// The Speak-cable end test that stands in for the Windows name test of VB-CABLE endpoints:
// the endpoint has the wanted direction, is not a monitor, is not a 16-channel variant, and
// lies on a node carrying the Speak cable's hardware id.
bool is_vb_cable_endpoint(const platform::DriverTreeSnapshot& tree, const AudioDevice& endpoint,
                          StreamDirection wanted);

}  // namespace orvane
