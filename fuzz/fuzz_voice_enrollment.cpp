// A reply of the voice creation services as their clients read it: the first byte picks the
// HTTP status, whether the request could have created a voice and which key was used, the rest
// is the body. The reply's reader (the "code" member, the status, the result-unknown flag) keeps
// its promises, and a reply it accepts goes through Qwen's and Doubao's readers for two scopes
// and two slots each, whose results keep theirs.
#include <array>

#include "fuzz_support.hpp"
#include "orvane/core/json_reader.hpp"
#include "orvane/providers/doubao_enrollment.hpp"
#include "orvane/providers/qwen_enrollment.hpp"
#include "orvane/providers/voice_enrollment.hpp"

namespace {

using namespace orvane;

// The personal key the request was sent with: made of code characters, so that a reply can
// echo it in its "code" (the dictionary holds it).
constexpr std::string_view kApiKey = "sk-fuzz0123456789";

constexpr std::array<unsigned, 16> kStatuses = {200, 201, 204, 299, 400, 401, 403, 404,
                                                429, 499, 500, 502, 503, 599, 302, 100};

bool is_2xx(unsigned status) { return status >= 200 && status <= 299; }
bool is_4xx(unsigned status) { return status >= 400 && status <= 499; }

bool speaker_id_ok(const std::string& id) {
    if (id.empty() || id.size() > 256) return false;
    for (const char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool safe_code_ok(const std::string& code, std::string_view key) {
    if (code.empty() || code.size() > 80 || key.empty() || code.find(key) != std::string::npos) return false;
    for (const char c : code) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// "code" absent, or the JSON integer 0 or 20000000.
bool code_means_success(const json::Value& reply) {
    if (!reply.is_object()) return true;
    const auto found = reply.find("code");
    if (found == reply.end()) return true;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>() == 0 || found->get<std::uint64_t>() == 20'000'000;
    if (found->is_number_integer()) return found->get<std::int64_t>() == 0 || found->get<std::int64_t>() == 20'000'000;
    return false;
}

void check_failure(const VoiceEnrollmentError& error, unsigned status, bool may_take_effect, std::string_view key) {
    const std::string display = error.display();
    fuzz::check(display.find(kApiKey) == std::string::npos, "a refusal's text never holds the key");
    if (const auto* invalid = std::get_if<VoiceEnrollmentError::InvalidResponse>(&error.value)) {
        fuzz::check(is_2xx(status), "only a success status with an unreadable body is an invalid response");
        fuzz::check(invalid->result_unknown == may_take_effect,
                    "an unreadable success reply leaves the result unknown exactly for a creating request");
        return;
    }
    const auto* rejected = std::get_if<VoiceEnrollmentError::Rejected>(&error.value);
    fuzz::check(rejected != nullptr, "a reply that arrived is refused as rejected or invalid, nothing else");
    fuzz::check(rejected->status == status, "a rejection names the reply's status");
    fuzz::check(!rejected->code || safe_code_ok(*rejected->code, key),
                "a rejection's code is 1-80 code characters without the key");
    fuzz::check(rejected->result_unknown == (may_take_effect && !is_2xx(status) && !is_4xx(status)),
                "a rejected creating request may have acted exactly when answered by neither 2xx nor 4xx");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned status = kStatuses[data[0] & 0x0F];
    const bool may_take_effect = (data[0] & 0x10) != 0;
    const std::string_view key = (data[0] & 0x20) != 0 ? std::string_view() : kApiKey;
    const std::string_view body = fuzz::as_text(data + 1, size - 1);
    // The HTTP client reads at most this much; a larger body never reaches the reader.
    if (body.size() > kEnrollmentReplyLimit) return 0;

    auto read = read_enrollment_reply(status, body, key, may_take_effect);
    if (!read) {
        check_failure(read.error(), status, may_take_effect, key);
        return 0;
    }
    const json::Value& reply = *read;
    fuzz::check(is_2xx(status), "only a success status gives the reply");
    fuzz::check(code_means_success(reply), "a reply whose code names a failure is never taken");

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
        const auto status_read = parse_doubao_voice_status(reply, slot, false);
        if (!status_read) {
            fuzz::check(status_read.error() == VoiceEnrollmentError{VoiceEnrollmentError::InvalidResponse{false}},
                        "a refused doubao reply is an invalid response");
            continue;
        }
        fuzz::check(speaker_id_ok(status_read->speaker_id), "a doubao speaker id is 1..256 of [A-Za-z0-9_.-]");
        if (slot.kind == DoubaoVoiceSlot::Kind::Prepaid) {
            fuzz::check(status_read->speaker_id == slot.id, "a prepaid slot's status names that slot");
        }
        fuzz::check(!status_read->demo_audio || status_read->demo_audio->size() <= 8192,
                    "a demo audio link is at most 8192 bytes");
        (void)status_read->to_cloned_voice();
    }
    return 0;
}
