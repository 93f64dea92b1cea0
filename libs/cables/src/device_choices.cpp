/*
 * Turns the raw device lists into the devices a user may choose, and resolves a selector back to
 * one of them. Each list passes through choices_of_kind, and the defaults, the listen output and
 * the speak input are all looked up in the filtered result, so a device the filters drop cannot be
 * reached through them. A selector is "uid:" followed by a device id; outputs also take the word
 * "default", and inputs a plain device name. Lists are read anew on each call, so a device can be
 * gone by the time its selector is resolved.
 */
#include "orvane/cables/device_choices.hpp"

#include <fmt/format.h>

#include "error_text.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/core/log.hpp"

namespace orvane {

namespace {

using cables_detail::as_text;

constexpr const char* kInvalidPreference = "invalid listen output preference";

DeviceEntry entry_of(const AudioDeviceInfo& device) { return DeviceEntry{device.id, device.name, device.id, device.rate}; }

std::vector<DeviceEntry> entries_of(const std::vector<AudioDeviceInfo>& devices) {
    std::vector<DeviceEntry> entries;
    entries.reserve(devices.size());
    for (const auto& device : devices) entries.push_back(entry_of(device));
    return entries;
}

// The default device rule: the first choice marked default, else the first choice.
const AudioDeviceInfo* default_choice(const std::vector<AudioDeviceInfo>& choices) {
    // The returned pointer refers into `choices`, so callers copy the device before their list
    // goes out of scope. Null means the list is empty.
    for (const auto& choice : choices) {
        if (choice.is_default) return &choice;
    }
    return choices.empty() ? nullptr : &choices.front();
}

// After this a failed listing looks the same as having no devices; the reason is found only in the
// log.
std::vector<DeviceEntry> or_log(Result<std::vector<DeviceEntry>, std::string> listed) {
    if (listed) return std::move(*listed);
    log_line(LogStream::Err, "ORVANE_DEVICES", listed.error());
    return {};
}

}  // namespace

namespace {

// Filters in two steps: the entry forms are filtered by name first, then `devices` is narrowed in
// place with the entries that passed. The entries must be built from the full list, before that
// second step changes it.
Result<std::vector<AudioDeviceInfo>, std::string> choices_of_kind(bool is_input, MonitorChoices monitors) {
    auto devices = ORVANE_TRY(as_text(list_devices_of_kind(is_input)));
    // The virtual-device filter judges each device by its entry form.
    const std::vector<DeviceEntry> entries = filter_devices_by_name(entries_of(devices));
    filter_choosable_devices(devices, entries, monitors);
    return devices;
}

}  // namespace

Result<std::vector<AudioDeviceInfo>, std::string> user_device_choices(bool is_input) {
    return choices_of_kind(is_input, MonitorChoices::Drop);
}

// Applies the same filters as user_device_choices(true), except that monitors are kept.
Result<std::vector<AudioDeviceInfo>, std::string> capture_choices_with_monitors() {
    return choices_of_kind(true, MonitorChoices::Keep);
}

Result<std::vector<DeviceEntry>, std::string> list_input_devices() {
    return entries_of(ORVANE_TRY(user_device_choices(true)));
}

Result<std::vector<DeviceEntry>, std::string> list_output_devices() {
    return entries_of(ORVANE_TRY(user_device_choices(false)));
}

std::vector<DeviceEntry> list_input_devices_or_log() { return or_log(list_input_devices()); }
std::vector<DeviceEntry> list_output_devices_or_log() { return or_log(list_output_devices()); }

// A failed listing and an empty one both give nullopt; a caller that needs the reason has to use
// user_device_choices.
std::optional<AudioDeviceInfo> default_input_device() {
    auto choices = user_device_choices(true);
    if (!choices) return std::nullopt;
    const AudioDeviceInfo* choice = default_choice(*choices);
    if (choice == nullptr) return std::nullopt;
    return *choice;
}

std::optional<std::string> default_microphone_id() {
    auto device = default_input_device();
    if (!device) return std::nullopt;
    return device->id;
}

// Checks the form only: "uid:x" passes even if no such device exists, while "uid:" alone, four
// characters long, is refused.
Status<std::string> validate_listen_output_preference(std::string_view preference) {
    if (preference == "default") return {};
    if (preference.size() > 4 && preference.starts_with("uid:")) return {};
    return fail(std::string(kInvalidPreference));
}

Result<AudioDeviceInfo, std::string> resolve_listen_output(std::string_view preference) {
    // Read before the preference is examined, so a listing failure is reported even when the
    // preference is invalid.
    const auto choices = ORVANE_TRY(user_device_choices(false));
    if (preference == "default") {
        const AudioDeviceInfo* choice = default_choice(choices);
        if (choice == nullptr) return fail(std::string("no physical output available"));
        return *choice;
    }
    if (preference.size() > 4 && preference.starts_with("uid:")) {
        const std::string_view id = preference.substr(4);
        for (const auto& choice : choices) {
            if (choice.id == id) return choice;
        }
        // A selected device that is absent is an error and does not fall back to the default, so
        // the caller learns that the choice could not be honoured.
        return fail(fmt::format("selected physical output unavailable: {}", id));
    }
    return fail(std::string(kInvalidPreference));
}

// Turns each failure of resolve_listen_output, a failed listing included, into nullopt.
std::optional<std::string> default_listen_output() {
    auto device = resolve_listen_output("default");
    if (!device) return std::nullopt;
    return device->id;
}

// Opens an input only if it is among the user's choices, then feeds its blocks to `sender` through
// capture_forwarder. Monitors are not among those choices, so they cannot be opened this way.
Result<StreamHandle, std::string> open_capture_stream(std::string_view selector,
                                                      std::shared_ptr<CaptureSender> sender, OwnerCounter owner,
                                                      std::uint64_t token) {
    auto listed = user_device_choices(true);
    // Logged, then treated as an empty list: the caller gets "speak input unavailable" and the
    // cause stands in the log.
    if (!listed) log_line(LogStream::Err, "ORVANE_DEVICES", listed.error());
    const std::vector<AudioDeviceInfo> choices = listed ? std::move(*listed) : std::vector<AudioDeviceInfo>{};
    const bool by_id = selector.size() > 3 && selector.starts_with("uid:");
    // "uid:mic1" is compared as "mic1" with the device ids, and "Desk Mic" as it stands with the
    // names. Both comparisons are exact, including case.
    const std::string_view wanted = by_id ? selector.substr(4) : selector;
    const bool found = std::any_of(choices.begin(), choices.end(), [&](const AudioDeviceInfo& choice) {
        return by_id ? choice.id == wanted : choice.name == wanted;
    });
    if (!found) return fail(fmt::format("speak input unavailable: {}", wanted));
    auto controller = ORVANE_TRY(as_text(audio_controller()));
    // Built from the same kind of key as the check above, so the controller looks for what was
    // just found in the list.
    DeviceSelector device = by_id ? DeviceSelector::id(std::string(wanted)) : DeviceSelector::name(std::string(wanted));
    auto stream = ORVANE_TRY(as_text(controller.open_capture_stream(
        std::move(device), capture_forwarder(std::move(sender), std::move(owner), token))));
    // This stream comes straight from the controller, so it has to be registered here to be marked
    // when its device is removed.
    watch_stream_device(stream);
    return stream;
}

// With a null owner the forwarder skips with_owner and passes on whatever the block itself reports
// as live; the token still goes along with each chunk.
Result<StreamHandle, std::string> open_capture_stream_on(std::string_view selector,
                                                         std::shared_ptr<CaptureSender> sender, std::uint64_t token) {
    return open_capture_stream(selector, std::move(sender), nullptr, token);
}

}  // namespace orvane
