// The devices a user may choose: the controller's lists without virtual devices, cable ends,
// route endpoints and monitors; the default microphone and speaker; the listen-output
// preference; and the microphone capture by selector.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/cables/audio_devices.hpp"
#include "orvane/engine/device_filter.hpp"

namespace orvane {

// The user choices of one direction, as devices in the controller's order.
Result<std::vector<AudioDeviceInfo>, std::string> user_device_choices(bool is_input);

// The user choices of the inputs with the monitors of render endpoints kept (a mixer's or a
// speaker's monitor can be listened to), still without the virtual devices, cable ends and
// route endpoints: a monitor named after one of those is dropped with it.
Result<std::vector<AudioDeviceInfo>, std::string> capture_choices_with_monitors();

// The user choices as entries (uid = id). Errors: the controller's.
Result<std::vector<DeviceEntry>, std::string> list_input_devices();
Result<std::vector<DeviceEntry>, std::string> list_output_devices();
// On error: logs "ORVANE_DEVICES <error>" and returns an empty list.
std::vector<DeviceEntry> list_input_devices_or_log();
std::vector<DeviceEntry> list_output_devices_or_log();

// The first user choice marked default, else the first user choice; none on any error.
std::optional<AudioDeviceInfo> default_input_device();
std::optional<std::string> default_microphone_id();

// "default" or "uid:" followed by a non-empty id; else "invalid listen output preference".
Status<std::string> validate_listen_output_preference(std::string_view preference);

// The render device the preference names among the user choices. Errors (after listing, so a
// controller error wins): "no physical output available", "selected physical output
// unavailable: <id>", "invalid listen output preference".
Result<AudioDeviceInfo, std::string> resolve_listen_output(std::string_view preference);
// The id resolve_listen_output("default") gives; none on any error.
std::optional<std::string> default_listen_output();

// A capture stream on the user choice the selector names ("uid:<id>" by id, anything else by
// exact name) whose blocks go through a capture_forwarder to `sender`. Errors: "speak input
// unavailable: <id or selector>", the controller's. A failed listing is logged as
// "ORVANE_DEVICES <error>" and matches nothing.
Result<StreamHandle, std::string> open_capture_stream(std::string_view selector,
                                                      std::shared_ptr<CaptureSender> sender, OwnerCounter owner,
                                                      std::uint64_t token);
Result<StreamHandle, std::string> open_capture_stream_on(std::string_view selector,
                                                         std::shared_ptr<CaptureSender> sender, std::uint64_t token);

}  // namespace orvane
