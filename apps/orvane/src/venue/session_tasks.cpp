/*
 * Coroutines around the session driver: one runs it and settles the shared state afterwards, one
 * filters captured blocks on their way to the engine, and one per output turns transcript updates
 * into caption rows. They report through VenueShared and pass the generation along, so an update
 * can be told from one of a newer session. The capture and caption tasks end when their input
 * channel closes.
 */
#include "venue/session_tasks.hpp"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "orvane/core/panic.hpp"

namespace orvane::venue {

using boost::asio::awaitable;

awaitable<void> venue_session_task(VenueStartRequest request, VenueShared shared, WatchReceiver<bool> stop,
                                   std::uint64_t generation, std::shared_ptr<const VenueRuntime> runtime) {
    // shared is passed as a copy because it is needed again after the driver returns.
    std::optional<VenueFailure> error =
        co_await run_venue_session(std::move(request), shared, std::move(stop), generation, std::move(runtime));
    if (error) shared.clear_playback();
    {
        // Done after every end, with or without an error. The scope releases the lock before
        // finish_session runs.
        auto extra = shared.extra_playback->lock();
        if (!extra) panic("venue extra playback");
        (*extra)->clear();
    }
    shared.finish_session(generation, std::move(error));
}

float venue_input_level(std::span<const float> samples) noexcept {
    // Four groups of eight running float sums, one group per step of eight samples: the
    // compiler keeps each group in vector registers, and with four independent chains of
    // additions the sum runs at the speed of the loads instead of the adder's latency, below
    // the cost of copying the block. A block is 20 ms at most, far too short for float sums to
    // lose the meter's precision.
    constexpr std::size_t kGroup = 8;
    float a[kGroup] = {}, b[kGroup] = {}, c[kGroup] = {}, d[kGroup] = {};
    const float* x = samples.data();
    std::size_t i = 0;
    // Takes 32 samples a round while a full round remains: of 100 samples, three rounds take 96
    // and the loop below adds the last 4 to a[0].
    for (; i + 4 * kGroup <= samples.size(); i += 4 * kGroup) {
        for (std::size_t k = 0; k < kGroup; ++k) a[k] += x[i + k] * x[i + k];
        for (std::size_t k = 0; k < kGroup; ++k) b[k] += x[i + kGroup + k] * x[i + kGroup + k];
        for (std::size_t k = 0; k < kGroup; ++k) c[k] += x[i + 2 * kGroup + k] * x[i + 2 * kGroup + k];
        for (std::size_t k = 0; k < kGroup; ++k) d[k] += x[i + 3 * kGroup + k] * x[i + 3 * kGroup + k];
    }
    for (; i < samples.size(); ++i) a[0] += x[i] * x[i];
    double sum = 0.0;
    for (std::size_t k = 0; k < kGroup; ++k) sum += (static_cast<double>(a[k]) + b[k]) + (static_cast<double>(c[k]) + d[k]);
    // An empty block divides by 1 and gives level 0. Otherwise the result is the root mean square
    // over all samples, whatever their channel: 0.5 and -0.5 give sqrt(0.5 / 2) = 0.5.
    const double count = samples.empty() ? 1.0 : static_cast<double>(samples.size());
    return static_cast<float>(std::sqrt(sum / count));
}

awaitable<void> venue_capture_task(VenueShared shared, std::uint64_t generation, ChannelReceiver<CaptureSink> capture,
                                   CaptureStartedAt capture_started_at, std::shared_ptr<VenueInputGate> gate,
                                   ChannelSender<VenueAudioChunk> engine_input) {
    for (;;) {
        std::optional<CaptureSink> block = co_await capture.receive();
        if (!block) co_return;
        // Skips instead of returning, so stale blocks keep being taken out of the channel.
        if (!block->is_live() || shared.current_generation() != generation) continue;
        // Comes before the start and gate tests, so the meter also moves for blocks the engine
        // won't get, and before the samples are moved into the chunk.
        shared.record_input_level(generation, venue_input_level(block->samples), block->samples.size(),
                                  block->channels);
        bool after_start = false;
        {
            // The lock lives only in this scope and isn't held across the co_await below.
            auto started_at = capture_started_at->lock();
            if (!started_at) panic("venue capture start");
            after_start = (*started_at)->has_value() && block->captured_at >= **started_at;
        }
        if (!after_start || !gate->is_open_at(block->captured_at)) continue;
        VenueAudioChunk chunk{std::move(block->samples), block->sample_rate, block->channels};
        // Waits while the engine input is full; a false result means that the engine no longer
        // reads.
        if (!co_await engine_input.send(std::move(chunk))) co_return;
    }
}

VenueCaptionRow venue_caption_row(const ChatLog& log, std::string_view target_language, std::size_t output_count) {
    VenueCaptionRow row;
    row.display_lines = log.caption_rows(true);
    row.archive_lines = log.caption_rows(false);
    row.display_texts.reserve(row.display_lines.size());
    // Holds the time text of each display line, at the same index, not its caption.
    for (const auto& line : row.display_lines) row.display_texts.emplace_back(line.time.view());
    // With several outputs the target tells the rows apart: "Hello" for "en" becomes "[en] Hello",
    // on display and in the archive.
    if (output_count > 1) {
        for (auto* lines : {&row.display_lines, &row.archive_lines}) {
            for (auto& line : *lines) line.translation = fmt::format("[{}] {}", target_language, line.translation);
        }
    }
    return row;
}

awaitable<void> venue_caption_task(std::string source_label, std::string target_language,
                                   ChannelReceiver<CaptionItem> transcripts, VenueShared shared,
                                   std::size_t output_count, std::uint64_t generation, std::size_t output_index) {
    // Kept for the task's whole life: each update goes into the log, and the full row is rebuilt
    // from it.
    ChatLog log;
    for (;;) {
        std::optional<CaptionItem> item = co_await transcripts.receive();
        if (!item) co_return;
        log.push_row_pair(source_label, target_language, item->update);
        shared.update_output_captions(generation, output_index, venue_caption_row(log, target_language, output_count));
    }
}

}  // namespace orvane::venue
