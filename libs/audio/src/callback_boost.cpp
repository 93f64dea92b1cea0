// Real-time scheduling for the audio library's callback threads. A stream's period is a few
// milliseconds of audio; on a machine whose processors are all busy, an ordinary thread can wait
// longer than that to run, and the sound server then plays silence in the middle of the speech.
#include <algorithm>

#include <fmt/format.h>

#include "controller_state.hpp"
#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/quoted_text.hpp"
#include "orvane/platform/os_error.hpp"
#include "orvane/platform/thread_priority.hpp"

namespace orvane {

namespace {

// Just below the sound server's own real-time priority (PulseAudio's default is 5), so a client
// never preempts the server it feeds.
constexpr int kCallbackThreadPriority = 4;

}  // namespace

CallbackThreadBoost realtime_callback_threads() {
    return [](std::uint64_t thread) {
        const auto granted = platform::request_realtime_scheduling(platform::SystemThreadId{thread},
                                                                   kCallbackThreadPriority);
        if (audio_diagnostics_enabled()) {
            log_line(LogStream::Err, "ORVANE_AUDIO_REALTIME",
                     granted ? fmt::format("thread={} granted=true priority={}", thread, *granted)
                             : fmt::format("thread={} granted=false error={}", thread,
                                           orvane::quoted_text(platform::errno_text(granted.error()))));
        }
        return granted.has_value();
    };
}

namespace audio_detail {

void boost_callback_threads(ControllerState& state) {
    std::vector<std::uint64_t> seen;
    for (const auto& [id, stream] : state.streams) {
        const std::uint64_t thread = stream->callback_thread();
        if (thread == 0 || thread == state.own_thread || std::ranges::find(seen, thread) != seen.end()) continue;
        seen.push_back(thread);
        if (std::ranges::find(state.boosted_threads, thread) != state.boosted_threads.end()) continue;
        if (state.boost) (void)state.boost(thread);
    }
    state.boosted_threads = std::move(seen);
}

}  // namespace audio_detail
}  // namespace orvane
