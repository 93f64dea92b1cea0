// The choices of the speaker pickers (where translated speech plays), the stored speaker found
// among them, and the stored form of a device list's selection. UI thread; pure.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/engine/device_filter.hpp"

namespace orvane::workers {

// One speaker picker entry: the stored value ("default", or "uid:" and a device id) and the
// label shown (Chinese; the window renders it in the interface language).
struct OutputDeviceChoice {
    std::string value;
    std::string label;

    friend bool operator==(const OutputDeviceChoice&, const OutputDeviceChoice&) = default;
};

inline constexpr std::string_view kDefaultOutputValue = "default";
// How the label of a stored speaker that the list lacks begins.
inline constexpr std::string_view kDisconnectedOutputPrefix = "设备未连接 · ";

// "default" first, labelled "系统默认 · <name>" after the render device whose id is the default
// one ("系统默认（未找到扬声器）" without such a device), then every render device in order as
// "uid:<id>" with its name.
std::vector<OutputDeviceChoice> output_device_choices(std::span<const DeviceEntry> render_devices,
                                                      const std::optional<std::string>& default_output_id);

// The index of the stored `value`: 0 for "default", the first entry with exactly this value,
// or, for "uid:<id>" naming no entry, a new entry {value, "设备未连接 · <id>"} appended so the
// stored speaker stays visible; 0 for anything else ("uid:" alone included).
std::size_t find_output_device_index(std::vector<OutputDeviceChoice>& choices, std::string_view value);

// A stored speaker that the list lacks keeps the name it was listed under: when `before` is the
// entry of the same "uid:" value from an earlier list, `entry`'s label becomes "设备未连接 · "
// followed by the name `before` showed (or `before`'s own label when it was missing too).
// Nothing changes for another value, the system default or an entry the list holds.
void keep_last_output_name(OutputDeviceChoice& entry, const OutputDeviceChoice& before);

// The device id of each entry (<id> of "uid:<id>"), none for the system default: the list
// whose selection selected_device_value gives in stored form.
std::vector<std::optional<std::string>> output_device_ids(std::span<const OutputDeviceChoice> choices);

// "uid:<id>" of the selected entry when the index is in range and the entry has a device id;
// none otherwise (the system default, or no selection).
std::optional<std::string> selected_device_value(std::span<const std::optional<std::string>> device_ids,
                                                 std::size_t selected_index);

}  // namespace orvane::workers
