// The two lists of choices that the user picks from and that are stored as short texts: the
// other party's audio source ("I hear") and the microphone ("I speak"). A stored choice whose
// program or device is absent stays in its list as a placeholder with the same stored text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "audio_sources/audio_source.hpp"
#include "orvane/core/result.hpp"
#include "orvane/engine/device_filter.hpp"
#include "workers/audio_process_list.hpp"

namespace orvane::workers {

using audio_sources::AudioSource;

// The process id in a row id: "pid:" then an optional sign and decimal digits that fit a
// signed 32-bit number, nothing else. Ids that name no process (0 or below) give none too.
std::optional<std::uint32_t> process_row_pid(std::string_view id);

// The source list: off, the meeting bus when `meeting_bus_listed`, system, then one entry per
// row of another process, sorted by lower-cased label (stably), leaving out every program
// whose lower-cased stored text occurs more than once.
// The rows' texts move into the entries.
std::vector<AudioSource> build_audio_source_list(std::vector<ProcessRow> rows, std::uint32_t own_pid,
                                                 bool meeting_bus_listed);

// The fixed entries alone, for when the host cannot list the processes.
std::vector<AudioSource> fallback_audio_source_list(bool meeting_bus_listed);

// Puts the meeting bus into a list that was built without it, where build_audio_source_list
// lists it: after the leading "off", ahead of "system" and the applications. A list that holds
// it already stays as it is.
void offer_meeting_bus(std::vector<AudioSource>& sources);

// Runs the host's list run and builds the source list from it. Errors: the list run's.
Result<std::vector<AudioSource>, std::string> list_audio_processes(const std::filesystem::path& host,
                                                                   std::uint32_t own_pid, bool meeting_bus_listed,
                                                                   const ProcessListOptions& options = {});

// "关闭", "会议扬声器 · Hi-Fi Cable（推荐）", "系统声音（所有应用）", "<label> (<pid>)", or
// "应用未运行 · <exe>".
std::string audio_source_label(const AudioSource& source);

// The position of the stored text in `sources`; a stored choice the list lacks is appended
// as a placeholder (an application not running, system, the meeting bus) and selected; any
// other text selects the meeting bus if listed, else system, else 0.
std::size_t audio_source_index(std::vector<AudioSource>& sources, std::string_view stored);

// Whether the listen direction has a source that can deliver: system and applications always,
// the meeting bus when it is listed, off and a program that is not running never.
bool audio_source_can_capture(const AudioSource& source, bool meeting_bus_listed);

// One microphone choice.
struct CaptureSourceSelector {
    struct Off {
        friend bool operator==(const Off&, const Off&) = default;
    };
    struct Device {
        std::string uid;
        std::string name;
        friend bool operator==(const Device&, const Device&) = default;
    };
    struct MissingUid {
        std::string uid;
        // The name the device was last listed under; empty when it was not listed in this run.
        std::string name{};
        friend bool operator==(const MissingUid&, const MissingUid&) = default;
    };
    struct MissingDevice {
        std::string name;
        friend bool operator==(const MissingDevice&, const MissingDevice&) = default;
    };
    std::variant<Off, Device, MissingUid, MissingDevice> value;
    friend bool operator==(const CaptureSourceSelector&, const CaptureSourceSelector&) = default;
};

// "off", "uid:<uid>" (a device or a missing uid), "device:<name>".
std::string capture_source_key(const CaptureSourceSelector& source);
// "关闭", the device's name, or "设备未连接 · " followed by the missing device's last name, else its
// uid or stored name.
std::string capture_source_label(const CaptureSourceSelector& source);
// A chosen microphone that the list lacks keeps the name it was listed under: when `entry` is a
// missing uid without a name and `before`, from an earlier list, has the same key and a name (a
// device, or a missing uid that kept one), `entry` takes that name. Nothing changes otherwise.
void keep_last_microphone_name(CaptureSourceSelector& entry, const CaptureSourceSelector& before);
// "uid:<uid>" for a present device; none for the others.
std::optional<std::string> capture_source_uid_key(const CaptureSourceSelector& source);

// Off, then one device per listed capture device in the listed order. Errors: the listing's.
Result<std::vector<CaptureSourceSelector>, std::string> capture_source_options(
    const Result<std::vector<DeviceEntry>, std::string>& listing);
// The same; on an error prints "ORVANE_DEVICES <error>" and returns off alone.
std::vector<CaptureSourceSelector> capture_source_options_or_off(
    const Result<std::vector<DeviceEntry>, std::string>& listing);

// The position of the stored mic_source text. "default" selects the device with
// `default_uid` (else 0), "off" 0; a stored choice the list lacks becomes a placeholder: a
// missing uid, or a device name that is absent or ambiguous; anything else 0.
std::size_t capture_source_index(std::vector<CaptureSourceSelector>& sources, std::string_view stored,
                                 const std::optional<std::string>& default_uid);
// As capture_source_index, asking `default_microphone` only for "default".
std::size_t capture_source_index_with_default(std::vector<CaptureSourceSelector>& sources, std::string_view stored,
                                              const std::function<std::optional<std::string>()>& default_microphone);

}  // namespace orvane::workers
