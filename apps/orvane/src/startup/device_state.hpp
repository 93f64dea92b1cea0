// The meeting's device choices and what the device threads publish about them, as the UI
// thread's timers, texts and start-up values read them.
//
// Thread contract: AudioDeviceChoices, the pending starts and the clocks are UI-thread objects;
// the status records are copies taken from the threads' own locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "orvane/core/guarded.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/result.hpp"
#include "audio_sources/audio_source.hpp"
#include "orvane/cables/cable_detection.hpp"
#include "orvane/engine/device_filter.hpp"
#include "settings/settings.hpp"
#include "workers/audio_catalog/output_choices.hpp"
#include "workers/source_choices.hpp"

namespace orvane {

using audio_sources::AudioSource;
using workers::CaptureSourceSelector;
using workers::OutputDeviceChoice;

// Whether a microphone choice is a device that is present now.
bool is_present_microphone(const CaptureSourceSelector& choice);

// Whether an output follower that reports `ready` on `device_id` plays where the output
// choice `value` ("default" or "uid:<id>") asks.
bool output_serves(bool ready, std::string_view device_id, std::string_view value);

// The kinds of listen source the handlers and timers tell apart.
enum class ListenSourceKind : std::uint8_t { Off, MeetingBus, System, RunningApp, StoppedApp };
ListenSourceKind listen_source_kind(const AudioSource& source);
// Whether a listen source captures anything: the meeting bus, the system or a running program.
bool taps_audio(const AudioSource& source);
bool is_meeting_bus(const AudioSource& source);

// An audio endpoint of the system with its label, as route labels name them.
struct AudioEndpoint {
    std::string id;
    std::string label;
};

// The meeting's device choices; one per program, shared by the start-up timers and the meeting
// handlers. Every index is a position in its list. The microphone choice is remembered in
// `mic_source` by workers::capture_source_key; an output entry's value ("default" or
// "uid:<id>") is what the output follower is told and what `listen_output` stores.
struct AudioDeviceChoices {
    std::vector<CaptureSourceSelector> microphones{CaptureSourceSelector{}};
    std::vector<AudioSource> listen_sources{AudioSource{}};
    std::vector<OutputDeviceChoice> translation_outputs{OutputDeviceChoice{"default", "系统默认"}};
    std::size_t microphone_index = 0;
    std::size_t listen_source_index = 0;
    std::size_t translation_output_index = 0;
    bool meeting_bus_listed = false;
    bool microphone_ready = false;          // the microphone capture is open (Speak)
    bool listen_source_ready = false;       // the capture of the other side is open (Listen)
    bool virtual_mic_ready = false;         // the output of Speak exists
    bool translation_output_ready = false;  // the device playing translated speech is open (Listen)
    bool meeting_bus_ready = false;         // the Hi-Fi Cable check passed in this run

    const CaptureSourceSelector& microphone() const;
    const AudioSource& listen_source() const;
    const OutputDeviceChoice& translation_output() const;
    bool speak_ready() const { return virtual_mic_ready && microphone_ready; }
    bool listen_ready() const { return translation_output_ready && listen_source_ready; }
    bool any_direction_ready() const { return speak_ready() || listen_ready(); }
};

// A UI-thread value with a borrow check: a second borrow while one is held is a programming
// error (a panic), so code that calls out of a borrow (raising a window callback) releases it
// first.
template <class T>
class UiCell {
public:
    class Borrow {
    public:
        Borrow(Borrow&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
        Borrow(const Borrow&) = delete;
        Borrow& operator=(const Borrow&) = delete;
        Borrow& operator=(Borrow&&) = delete;
        ~Borrow() { release(); }
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }
        void release() {
            if (cell_ != nullptr) std::exchange(cell_, nullptr)->borrowed_ = false;
        }

    private:
        friend class UiCell;
        explicit Borrow(UiCell* cell) : cell_(cell) {}
        UiCell* cell_;
    };

    UiCell() = default;
    explicit UiCell(T value) : value_(std::move(value)) {}
    UiCell(const UiCell&) = delete;
    UiCell& operator=(const UiCell&) = delete;

    Borrow borrow() {
        if (borrowed_) panic_already_borrowed();
        borrowed_ = true;
        return Borrow(this);
    }
    bool borrowed() const { return borrowed_; }

private:
    [[noreturn]] static void panic_already_borrowed();
    T value_{};
    bool borrowed_ = false;
};

template <class T>
void UiCell<T>::panic_already_borrowed() {
    panic("UI cell already borrowed");
}

// The provider index of meeting translation (0 Doubao, 1 Gemini, 2 OpenAI, 3 Qwen).
using SharedProviderIndex = std::shared_ptr<Guarded<int>>;


// The device threads' status records, as far as the timers read them. Each carries the
// thread's change counter; a record is only acted on when its counter moved.
struct OutputFollowerStatus {
    std::uint64_t revision = 0;
    bool ready = false;
    std::string device_id;
    std::string device_label;
    std::optional<std::string> error;
};
struct VirtualMicStatus {
    std::uint64_t revision = 0;
    std::uint64_t reopen_count = 0;
    bool ready = false;
    std::optional<std::string> error;
};
struct SourceControlStatus {
    std::uint64_t revision = 0;
    std::uint64_t selection = 0;
    std::uint64_t interruptions = 0;
    bool ready = false;
    AudioSource source;
    std::optional<std::string> error;
};
struct MicrophoneFollowerStatus {
    std::uint64_t revision = 0;
    bool running = false;
    std::optional<std::string> selection_key;
    std::optional<std::string> error;
};

// The device threads as the UI thread reaches them. A member left empty is a thread that did
// not start: its section of the timers is skipped and requests to it are not made.
struct DeviceThreads {
    std::function<OutputFollowerStatus()> output_status;
    // "default" or "uid:<id>"; the error text when the follower did not take it.
    std::function<Status<std::string>(std::string preference)> set_output_preference;
    std::function<VirtualMicStatus()> virtual_mic_status;
    std::function<MicrophoneFollowerStatus()> microphone_status;
    // The follower's new selection key (none: stop capturing).
    std::function<Status<std::string>(std::optional<std::string> key)> select_microphone;
    std::function<SourceControlStatus()> source_status;
    // The source to tap ("off" stops); the request's selection number or the error text.
    std::function<Result<std::uint64_t, std::string>(AudioSource source)> select_source;
};

// One reply of the audio catalog worker: the fresh lists, or why there are none.
struct AudioCatalog {
    std::vector<CaptureSourceSelector> microphones;  // present devices, without "off"
    std::optional<std::string> default_microphone_uid;
    std::vector<AudioSource> listen_sources;
    std::vector<DeviceEntry> outputs;  // render devices, without the default entry
    std::optional<std::string> default_output_id;
    AudioDriverDetection detection;
};
struct CatalogReply {
    std::uint64_t request = 0;
    std::variant<AudioCatalog, std::string> outcome;
};

// The audio catalog worker as the UI thread reaches it.
struct AudioCatalogPort {
    // Asks for a fresh catalog on behalf of `by` (who asked: "window", "device change",
    // "install watch"), which the log line of the request names; the error when the worker is
    // gone.
    std::function<Status<std::string>(std::string_view by)> request;
    // The newest current reply waiting, without waiting.
    std::function<std::optional<CatalogReply>()> take_latest;
};

// Takes a lock even when a thread that panicked left it poisoned, with one line
// "ORVANE_UI recovering <what> after a worker panic".
template <class T>
typename Guarded<T>::Guard lock_recovering(Guarded<T>& guarded, std::string_view what) {
    return lock_recover_logged(guarded, "ORVANE_UI", what);
}

}  // namespace orvane
