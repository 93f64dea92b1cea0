// A reply of the voice creation services, read as their clients read it (the strict reader
// with the replies' limits), then through Qwen's and Doubao's readers for two scopes and two
// slots each; what a reader accepts keeps its promises.
#include "fuzz_support.hpp"
#include "orvane/core/json_reader.hpp"
#include "orvane/providers/doubao_enrollment.hpp"
#include "orvane/providers/qwen_enrollment.hpp"
#include "orvane/providers/voice_enrollment.hpp"

namespace {

bool speaker_id_ok(const std::string& id) {
    if (id.empty() || id.size() > 256) return false;
    for (const char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    auto document = json::parse(fuzz::as_text(data, size),
                                json::ParseOptions{.max_bytes = kEnrollmentReplyLimit,
                                                   .depth_allowance = json::kDefaultDepthAllowance,
                                                   .duplicate_keys = json::DuplicateKeys::FailOnRead});
    if (!document) return 0;
    const json::Value& reply = document->value();

    // Qwen's creation reply carries the voice in "output"; the whole reply is tried as well.
    std::vector<const json::Value*> outputs{&reply};
    if (reply.is_object()) {
        if (const auto found = reply.find("output"); found != reply.end()) outputs.push_back(&*found);
    }
    for (const QwenVoiceScope& scope : {QwenVoiceScope{QwenRegion::Beijing, ""}, QwenVoiceScope{QwenRegion::Intl, "ws-01"}}) {
        for (const json::Value* output : outputs) {
            const auto voice = parse_qwen_enrollment_output(*output, scope, true);
            if (!voice) {
                fuzz::check(voice.error() == VoiceEnrollmentError{VoiceEnrollmentError::InvalidResponse{true}},
                            "a refused qwen reply is an invalid response whose result is unknown");
                continue;
            }
            fuzz::check(voice->scope == scope, "a created qwen voice belongs to the scope it was made for");
            fuzz::check(!voice->voice_id.empty(), "a created qwen voice has an id");
        }
    }

    for (const DoubaoVoiceSlot& slot : {DoubaoVoiceSlot::prepaid("S_slot01"), DoubaoVoiceSlot::postpaid("myvoice01")}) {
        const auto status = parse_doubao_voice_status(reply, slot, false);
        if (!status) {
            fuzz::check(status.error() == VoiceEnrollmentError{VoiceEnrollmentError::InvalidResponse{false}},
                        "a refused doubao reply is an invalid response");
            continue;
        }
        fuzz::check(speaker_id_ok(status->speaker_id), "a doubao speaker id is 1..256 of [A-Za-z0-9_.-]");
        if (slot.kind == DoubaoVoiceSlot::Kind::Prepaid) {
            fuzz::check(status->speaker_id == slot.id, "a prepaid slot's status names that slot");
        }
        fuzz::check(!status->demo_audio || status->demo_audio->size() <= 8192, "a demo audio link is at most 8192 bytes");
        (void)status->to_cloned_voice();
    }
    return 0;
}
