// One voice-creation attempt on its own thread, "orvane-voice-create", with its own
// single-threaded io_context, so the UI thread never waits for the service. The thread hands back
// exactly one CreationResult through a channel. Qt-free.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "orvane/audio/reference_audio.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/voice_enrollment.hpp"
#include "voices/creation_receipts.hpp"

namespace orvane {

inline constexpr char kVoiceCreationThreadName[] = "orvane-voice-create";

// What the creation thread receives; it owns its copies.
struct VoiceCreationRequest {
    CreationTarget target;
    std::string api_key;
    std::shared_ptr<const ReferenceAudio> reference_audio;
    std::string reference_text;  // trimmed, possibly empty
    bool english = false;        // the recording is in English (else Chinese)
};

// How the attempt reaches the service: the product's network from the environment when absent.
using EnrollmentNetworkChoice = std::optional<EnrollmentNetwork>;

// The creation task: the Qwen client for the key and the target's scope, then create_voice with
// the preferred name, the WAV, "en"/"zh" and the reference text. A created voice is the result;
// an enrollment error becomes a failure (creation_failure_of). A target that is not Qwen fails
// with notice 10 (nothing else starts an attempt).
boost::asio::awaitable<CreationResult> run_voice_creation(VoiceCreationRequest request, EnrollmentNetworkChoice network);

// The thread body: builds the runtime, runs the task to its end and sends the result. A runtime
// that cannot be built gives a failure with notice 10; when the receiver is gone the result is
// dropped.
void run_voice_creation_thread(VoiceCreationRequest request, EnrollmentNetworkChoice network,
                               ChannelSender<CreationResult> results);

// Starts the thread (not joined) and returns the receiving end of its one result, or an error
// text when the thread could not be started.
Result<ChannelReceiver<CreationResult>, std::string> start_voice_creation_thread(VoiceCreationRequest request,
                                                                                 EnrollmentNetworkChoice network);

}  // namespace orvane
