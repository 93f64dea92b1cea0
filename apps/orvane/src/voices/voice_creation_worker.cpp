#include "voices/voice_creation_worker.hpp"

#include <exception>
#include <future>
#include <system_error>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "orvane/core/thread.hpp"
#include "orvane/providers/qwen_enrollment.hpp"

namespace orvane {

boost::asio::awaitable<CreationResult> run_voice_creation(VoiceCreationRequest request, EnrollmentNetworkChoice network) {
    const auto* qwen = std::get_if<CreationTarget::Qwen>(&request.target.value);
    if (qwen == nullptr || !request.reference_audio) co_return CreationResult{CreationFailure{"", 10, false}};
    auto client = QwenEnrollmentClient::create(request.api_key, qwen->scope, std::move(network));
    if (!client) co_return CreationResult{creation_failure_of(client.error())};
    auto created = co_await client->create_voice(qwen->preferred_name, request.reference_audio->bytes(),
                                                 request.english ? "en" : "zh", request.reference_text);
    if (!created) co_return CreationResult{creation_failure_of(created.error())};
    co_return CreationResult{std::move(*created)};
}

void run_voice_creation_thread(VoiceCreationRequest request, EnrollmentNetworkChoice network,
                               ChannelSender<CreationResult> results) {
    CreationResult result{CreationFailure{"", 10, false}};
    try {
        boost::asio::io_context runtime(1);
        auto done = boost::asio::co_spawn(runtime, run_voice_creation(std::move(request), std::move(network)),
                                          boost::asio::use_future);
        runtime.run();
        result = done.get();
    } catch (const std::system_error&) {
        // The runtime could not be built: the attempt never reached the service.
    }
    (void)results.try_send(std::move(result));
}

Result<ChannelReceiver<CreationResult>, std::string> start_voice_creation_thread(VoiceCreationRequest request,
                                                                                 EnrollmentNetworkChoice network) {
    auto [sender, receiver] = make_unbounded_channel<CreationResult>();
    try {
        std::thread thread = spawn_named_thread(
            kVoiceCreationThreadName,
            [request = std::move(request), network = std::move(network), sender = std::move(sender)]() mutable {
                const DetachedJob job;
                run_voice_creation_thread(std::move(request), std::move(network), std::move(sender));
            });
        thread.detach();
    } catch (const std::system_error& error) {
        return fail(std::string(error.what()));
    }
    return std::move(receiver);
}

}  // namespace orvane
