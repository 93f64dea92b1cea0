// The background jobs of the reference-audio page: reading a chosen WAV file, starting and
// finishing an in-app recording, starting a preview. Each runs on a short-lived thread
// "orvane-reference-io" and sends exactly one ReferenceJobMessage. Also the page's checks and
// texts. Qt-free.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "orvane/audio/reference_audio.hpp"
#include "orvane/audio/voice_recording.hpp"
#include "orvane/cables/reference_preview.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

inline constexpr char kReferenceJobThreadName[] = "orvane-reference-io";

// The page's status codes (reference_audio_state). Append only: the page maps them to texts.
enum ReferenceStatus : int {
    kReferenceOk = 0,
    kReferenceUnreadable = 1,
    kReferenceTooLarge = 2,
    kReferenceInvalidWav = 3,
    kReferenceNotMono16 = 4,
    kReferenceSilent = 5,
    kReferenceQwenRate = 6,
    kReferenceQwenTooShort = 7,
    kReferenceQwenTooLong = 8,
    kReferenceMicrophoneUnavailable = 9,
    kReferenceAudioLost = 10,
    kReferenceSpeakerUnavailable = 11,
    kReferencePreviewInterrupted = 12,
    kReferenceJobFailed = 13,
    kReferenceQwenDataUriTooLarge = 14,
};

using SharedReferenceAudio = std::shared_ptr<const ReferenceAudio>;

// The one result of a job.
struct ReferenceJobMessage {
    struct Imported {
        std::string display_name;
        SharedReferenceAudio audio;
    };
    struct RecordingStarted {
        std::shared_ptr<VoiceRecording> recording;
    };
    struct Recorded {
        SharedReferenceAudio audio;
    };
    struct PreviewStarted {
        std::shared_ptr<ReferencePreview> preview;
    };
    struct Cancelled {};
    struct Failed {
        int status = kReferenceJobFailed;
    };

    std::variant<Imported, RecordingStarted, Recorded, PreviewStarted, Cancelled, Failed> value;
};

// The status code of an audio-engine error: codes 0-7 give code + 1, 8 gives 9, 9-12 give 10.
int reference_status_of(ReferenceAudioError error);

// The Qwen checks on rate r, frames n and byte length b, in order: r < 24000 gives 6; n < 3r gives
// 7; n > 60r gives 8; a Data URI of 22 + 4 * ceil(b / 3) characters of 10,000,000 or more gives
// 14. Exactly 3 s and exactly 60 s pass.
std::optional<int> qwen_reference_check(const ReferenceAudio& audio);

// "3.00 s · 24000 Hz · PCM16 mono".
std::string reference_details_text(const ReferenceAudio& audio);
// "MM:SS", each at least two digits.
std::string reference_elapsed_text(std::uint64_t elapsed_ms);
// The file-name part of the path as text (ill-formed bytes replaced), control characters and
// direction overrides removed, cut to 160 characters; empty when the path has none.
std::string reference_display_name(const std::filesystem::path& path);

// The job bodies (they block their thread).
ReferenceJobMessage import_reference_file(const std::filesystem::path& path, bool for_doubao);
ReferenceJobMessage start_reference_recording_job(const std::string& microphone_preference);
ReferenceJobMessage finish_reference_recording_job(std::shared_ptr<VoiceRecording> recording, bool for_doubao);
ReferenceJobMessage start_reference_preview_job(SharedReferenceAudio audio, const std::string& listen_output);

// Starts `job` on a new detached thread "orvane-reference-io" that sends its message on the
// returned channel (dropped with its contents when the receiver is gone). An error when the
// thread could not be started.
Result<ChannelReceiver<ReferenceJobMessage>, std::string> start_reference_job(std::function<ReferenceJobMessage()> job);

}  // namespace orvane
