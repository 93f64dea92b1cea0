/*
 * Builds the speaker picker's entries and converts between stored values and list positions. Index
 * 0 is the system default and doubles as the fallback for values that cannot be resolved. A stored
 * device missing from the list is appended under a disconnected label, which keep_last_output_name
 * can then improve with the name from an earlier list. For device lists, output_device_ids strips
 * the "uid:" prefix and selected_device_value puts it back.
 */
#include "workers/audio_catalog/output_choices.hpp"

#include <algorithm>

namespace orvane::workers {
namespace {

constexpr std::string_view kUidPrefix = "uid:";

}  // namespace

std::vector<OutputDeviceChoice> output_device_choices(std::span<const DeviceEntry> render_devices,
                                                      const std::optional<std::string>& default_output_id) {
    std::vector<OutputDeviceChoice> choices;
    choices.reserve(render_devices.size() + 1);
    const DeviceEntry* default_device = nullptr;
    if (default_output_id) {
        // A default id that matches no render device ends up with the same label as having no
        // default id at all.
        const auto found = std::ranges::find_if(render_devices, [&](const DeviceEntry& device) {
            return device.id == *default_output_id;
        });
        if (found != render_devices.end()) default_device = &*found;
    }
    choices.push_back({std::string(kDefaultOutputValue),
                       default_device ? "系统默认 · " + default_device->name : std::string("系统默认（未找到扬声器）")});
    // The default device is not skipped: with id "abc" it appears both behind the first entry and
    // as "uid:abc".
    for (const DeviceEntry& device : render_devices) {
        choices.push_back({std::string(kUidPrefix) + device.id, device.name});
    }
    return choices;
}

std::size_t find_output_device_index(std::vector<OutputDeviceChoice>& choices, std::string_view value) {
    // Relies on the order made by output_device_choices, where the default entry comes first.
    if (value == kDefaultOutputValue) return 0;
    const auto found = std::ranges::find_if(choices, [&](const OutputDeviceChoice& choice) { return choice.value == value; });
    if (found != choices.end()) return static_cast<std::size_t>(found - choices.begin());
    // A bare "uid:" names no device and falls through to 0. The append may reallocate, so
    // references into choices do not survive this call; a second call with the same value finds
    // the appended entry.
    if (value.starts_with(kUidPrefix) && value.size() > kUidPrefix.size()) {
        choices.push_back({std::string(value), std::string(kDisconnectedOutputPrefix).append(value.substr(kUidPrefix.size()))});
        return choices.size() - 1;
    }
    return 0;
}

void keep_last_output_name(OutputDeviceChoice& entry, const OutputDeviceChoice& before) {
    if (entry.value != before.value || !entry.value.starts_with(kUidPrefix)) return;
    if (!entry.label.starts_with(kDisconnectedOutputPrefix)) return;
    // A label that already has the prefix is copied whole, so the prefix does not pile up over
    // repeated refreshes.
    entry.label = before.label.starts_with(kDisconnectedOutputPrefix)
                      ? before.label
                      : std::string(kDisconnectedOutputPrefix).append(before.label);
}

std::vector<std::optional<std::string>> output_device_ids(std::span<const OutputDeviceChoice> choices) {
    std::vector<std::optional<std::string>> ids;
    ids.reserve(choices.size());
    // Each choice yields exactly one element, empty or not, so an index into the picker is also an
    // index into the ids.
    for (const OutputDeviceChoice& choice : choices) {
        if (choice.value.starts_with(kUidPrefix) && choice.value.size() > kUidPrefix.size()) {
            ids.emplace_back(choice.value.substr(kUidPrefix.size()));
        } else {
            ids.emplace_back(std::nullopt);
        }
    }
    return ids;
}

std::optional<std::string> selected_device_value(std::span<const std::optional<std::string>> device_ids,
                                                 std::size_t selected_index) {
    if (selected_index >= device_ids.size() || !device_ids[selected_index]) return std::nullopt;
    return std::string(kUidPrefix) + *device_ids[selected_index];
}

}  // namespace orvane::workers
