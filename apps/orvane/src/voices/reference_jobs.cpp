#include "voices/reference_jobs.hpp"

#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "orvane/core/display_text.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane {

int reference_status_of(ReferenceAudioError error) {
    const auto code = static_cast<int>(reference_audio_error_code(error));
    if (code <= 7) return code + 1;
    if (code == 8) return kReferenceMicrophoneUnavailable;
    return kReferenceAudioLost;
}

std::optional<int> qwen_reference_check(const ReferenceAudio& audio) {
    const std::uint64_t rate = audio.sample_rate();
    const std::uint64_t frames = audio.sample_count();
    const std::uint64_t bytes = audio.bytes().size();
    if (rate < 24'000) return kReferenceQwenRate;
    if (frames < 3 * rate) return kReferenceQwenTooShort;
    if (frames > 60 * rate) return kReferenceQwenTooLong;
    if (22 + 4 * ((bytes + 2) / 3) >= 10'000'000) return kReferenceQwenDataUriTooLarge;
    return std::nullopt;
}

std::string reference_details_text(const ReferenceAudio& audio) {
    return fmt::format("{:.2f} s · {} Hz · PCM16 mono", static_cast<double>(audio.duration_ms()) / 1000.0,
                       audio.sample_rate());
}

std::string reference_elapsed_text(std::uint64_t elapsed_ms) {
    return fmt::format("{:02}:{:02}", elapsed_ms / 60'000, elapsed_ms / 1000 % 60);
}

std::string reference_display_name(const std::filesystem::path& path) {
    const std::string text = utf8::to_lossy(platform::path_text(path.filename()));
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = utf8::decode_at(text, at);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        kept.append(text, start, at - start);
    }
    // A file name is outside text: direction overrides must not reorder the page's line.
    const std::string shown = display_clean(kept);
    std::string name;
    std::size_t chars = 0;
    for (std::size_t at = 0; at < shown.size() && chars < 160; ++chars) {
        const std::size_t start = at;
        (void)utf8::decode_at(shown, at);
        name.append(shown, start, at - start);
    }
    return name;
}

namespace {

// The audio as the page keeps it, after the Qwen checks unless it is for Doubao.
std::variant<SharedReferenceAudio, int> accepted(ReferenceAudio audio, bool for_doubao) {
    if (!for_doubao) {
        if (const auto refused = qwen_reference_check(audio)) return *refused;
    }
    return std::make_shared<const ReferenceAudio>(std::move(audio));
}

}  // namespace

ReferenceJobMessage import_reference_file(const std::filesystem::path& path, bool for_doubao) {
    auto audio = read_reference_audio_file(platform::path_text(path));
    if (!audio) return {ReferenceJobMessage::Failed{reference_status_of(audio.error())}};
    auto checked = accepted(std::move(*audio), for_doubao);
    if (const int* refused = std::get_if<int>(&checked)) return {ReferenceJobMessage::Failed{*refused}};
    return {ReferenceJobMessage::Imported{reference_display_name(path), std::get<SharedReferenceAudio>(checked)}};
}

ReferenceJobMessage start_reference_recording_job(const std::string& microphone_preference) {
    auto recording = start_recording_from(microphone_preference);
    if (!recording) return {ReferenceJobMessage::Failed{reference_status_of(recording.error())}};
    return {ReferenceJobMessage::RecordingStarted{std::make_shared<VoiceRecording>(std::move(*recording))}};
}

ReferenceJobMessage finish_reference_recording_job(std::shared_ptr<VoiceRecording> recording, bool for_doubao) {
    if (!recording) return {ReferenceJobMessage::Failed{kReferenceAudioLost}};
    auto audio = std::move(*recording).finish();
    recording.reset();
    if (!audio) return {ReferenceJobMessage::Failed{reference_status_of(audio.error())}};
    auto checked = accepted(std::move(*audio), for_doubao);
    if (const int* refused = std::get_if<int>(&checked)) return {ReferenceJobMessage::Failed{*refused}};
    return {ReferenceJobMessage::Recorded{std::get<SharedReferenceAudio>(checked)}};
}

ReferenceJobMessage start_reference_preview_job(SharedReferenceAudio audio, const std::string& listen_output) {
    auto preview = spawn_reference_preview(std::move(audio), listen_output);
    if (!preview) return {ReferenceJobMessage::Failed{kReferenceSpeakerUnavailable}};
    return {ReferenceJobMessage::PreviewStarted{std::make_shared<ReferencePreview>(std::move(*preview))}};
}

Result<ChannelReceiver<ReferenceJobMessage>, std::string> start_reference_job(std::function<ReferenceJobMessage()> job) {
    auto [sender, receiver] = make_unbounded_channel<ReferenceJobMessage>();
    try {
        std::thread thread = spawn_named_thread(kReferenceJobThreadName,
                                                [job = std::move(job), sender = std::move(sender)] {
                                                    const DetachedJob running;
                                                    (void)sender.try_send(job());
                                                });
        thread.detach();
    } catch (const std::system_error& error) {
        return fail(std::string(error.what()));
    }
    return std::move(receiver);
}

}  // namespace orvane
