// What a running Doubao direction pays for its messages, per 100 ms of 16 kHz mono audio
// (3200 bytes): the writer's side (framing into 2560-byte frames and building the audio
// requests) and the reader's side (one translated-speech reply read into an audio event that
// owns its bytes), each beside a bare base64 encode of the same 3200 bytes, the floor of every
// JSON service's audio message. The `ratio_to_base64` counter divides a benchmark's time per
// 100 ms by the base64 encode's, measured in the same run.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "orvane/core/base64.hpp"

#include "orvane/api/pcm_framing.hpp"
#include "orvane/providers/doubao_codec.hpp"
#include "orvane/providers/session.hpp"

// The reader's step is private to the providers library; the bench links it.
#include "../libs/providers/src/doubao_tasks.hpp"

namespace {

constexpr std::size_t kBytesPer100Ms = 3200;

std::vector<std::uint8_t> test_pcm(std::size_t bytes) {
    std::vector<std::uint8_t> pcm(bytes);
    for (std::size_t i = 0; i < bytes; ++i) pcm[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return pcm;
}

// A translated-speech reply as the service sends it: an empty meta, event 352, the audio.
std::vector<std::uint8_t> speech_reply(const std::vector<std::uint8_t>& pcm) {
    std::vector<std::uint8_t> reply = {0x0A, 0x00};
    orvane::protobuf_append_varint(reply, 2 << 3);
    orvane::protobuf_append_varint(reply, orvane::doubao_event::kTranslatedSpeech);
    orvane::protobuf_append_varint(reply, 3 << 3 | 2);
    orvane::protobuf_append_varint(reply, pcm.size());
    reply.insert(reply.end(), pcm.begin(), pcm.end());
    return reply;
}

// The plain RFC 4648 encode every JSON audio message pays before any JSON.
std::string base64(const std::vector<std::uint8_t>& bytes) { return orvane::base64_encode(bytes); }

// Nanoseconds of one base64 encode of `pcm`: the fastest of several batches, so a busy machine
// disturbs the baseline as little as possible.
double base64_ns(const std::vector<std::uint8_t>& pcm) {
    constexpr int kBatches = 9;
    constexpr int kRuns = 2000;
    double best = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i) {
            auto text = base64(pcm);
            benchmark::DoNotOptimize(text.data());
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        const double per_run = spent.count() / kRuns;
        if (batch == 0 || per_run < best) best = per_run;
    }
    return best;
}

// Times the loop by hand too, so the ratio uses the same clock as the baseline.
template <class Body>
void run_per_100ms(benchmark::State& state, const std::vector<std::uint8_t>& pcm, Body body) {
    const double baseline = base64_ns(pcm);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    const double per_message = spent.count() / static_cast<double>(state.iterations());
    state.counters["ns_per_100ms"] = per_message;
    state.counters["base64_ns"] = baseline;
    state.counters["ratio_to_base64"] = per_message / baseline;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pcm.size()));
}

// The writer: 100 ms of audio into the chunker, then one audio request per whole frame (over
// four iterations five frames leave, as 400 ms make five 80 ms frames).
void BM_DoubaoWriterPer100Ms(benchmark::State& state) {
    const auto pcm = test_pcm(kBytesPer100Ms);
    orvane::PcmFrameChunker chunker(orvane::kDoubaoFrameBytes);
    run_per_100ms(state, pcm, [&] {
        for (const orvane::PcmFrame& frame : chunker.push(pcm)) {
            auto request = orvane::doubao_audio_request(frame);
            benchmark::DoNotOptimize(request.data());
        }
        benchmark::ClobberMemory();
    });
}

// The reader: one reply carrying 100 ms of speech, read, its audio copied out of the message
// and wrapped into the event the engine receives.
void BM_DoubaoReaderPer100Ms(benchmark::State& state) {
    const auto pcm = test_pcm(kBytesPer100Ms);
    const auto reply = speech_reply(pcm);
    orvane::detail::DoubaoReaderState reader;
    run_per_100ms(state, pcm, [&] {
        auto event = orvane::detail::doubao_reader_step(reader, reply, "secret");
        benchmark::DoNotOptimize(event);
        benchmark::ClobberMemory();
    });
}

void BM_Base64Per100Ms(benchmark::State& state) {
    const auto pcm = test_pcm(kBytesPer100Ms);
    run_per_100ms(state, pcm, [&] {
        auto text = base64(pcm);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    });
}

BENCHMARK(BM_DoubaoWriterPer100Ms);
BENCHMARK(BM_DoubaoReaderPer100Ms);
BENCHMARK(BM_Base64Per100Ms);

}  // namespace

BENCHMARK_MAIN();
