/*
 * Answers the questions the UI thread asks about device choices: which entry is selected, what
 * kind a listen source is, and whether an output plays where the setting asks. The source
 * predicates all rest on `listen_source_kind`, and the selected entries are all read through one
 * bounds-checked lookup.
 */
#include "startup/device_state.hpp"

#include "orvane/core/panic.hpp"

namespace orvane {
namespace {

template <class T>
const T& entry_at(const std::vector<T>& list, std::size_t index, std::string_view what) {
    // A stale index panics with a message such as "microphone index 3 outside a list of 2" instead
    // of reading past the end. An empty list panics for every index, 0 included. The returned
    // reference is valid only until the list changes.
    if (index >= list.size()) panic(fmt::format("{} index {} outside a list of {}", what, index, list.size()));
    return list[index];
}

}  // namespace

// Looks only at which alternative the choice holds; no device is queried.
bool is_present_microphone(const CaptureSourceSelector& choice) {
    return std::holds_alternative<CaptureSourceSelector::Device>(choice.value);
}

bool output_serves(bool ready, std::string_view device_id, std::string_view value) {
    // The device id never carries the "uid:" of the setting, so the setting is compared in its
    // own form; "default" counts as met by whatever device it resolved to.
    return ready && (value == "default" || (value.starts_with("uid:") && value.substr(4) == device_id));
}

ListenSourceKind listen_source_kind(const AudioSource& source) {
    using namespace audio_sources;
    if (std::holds_alternative<OffSource>(source.value)) return ListenSourceKind::Off;
    if (std::holds_alternative<MeetingBusSource>(source.value)) return ListenSourceKind::MeetingBus;
    if (std::holds_alternative<SystemSource>(source.value)) return ListenSourceKind::System;
    if (std::holds_alternative<RunningAppSource>(source.value)) return ListenSourceKind::RunningApp;
    // Whatever matched none of the tests above counts as a stopped application, so a new
    // alternative needs its own test before this line.
    return ListenSourceKind::StoppedApp;
}

bool taps_audio(const AudioSource& source) {
    const ListenSourceKind kind = listen_source_kind(source);
    return kind != ListenSourceKind::Off && kind != ListenSourceKind::StoppedApp;
}

bool is_meeting_bus(const AudioSource& source) { return listen_source_kind(source) == ListenSourceKind::MeetingBus; }

const CaptureSourceSelector& AudioDeviceChoices::microphone() const {
    return entry_at(microphones, microphone_index, "microphone");
}

const AudioSource& AudioDeviceChoices::listen_source() const {
    return entry_at(listen_sources, listen_source_index, "listen source");
}

const OutputDeviceChoice& AudioDeviceChoices::translation_output() const {
    return entry_at(translation_outputs, translation_output_index, "translation output");
}

}  // namespace orvane
