// The two hot spots of the "I hear" sources, each beside its reference in the same run:
// - the audio host's PCM path per 4096-byte read (decode, chunk, send into the capture
//   channel) beside decode_pcm16_chunk alone on the same bytes (goal: at most 2x);
// - the list run's parse of a 1 MiB process array (about 6000 rows) and the building of the
//   source list, beside a bare nlohmann parse of the same bytes (goal: at most 2x; it runs on
//   the UI thread at start-up).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "audio_sources/host_pcm_reader.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "workers/audio_process_list.hpp"
#include "workers/source_choices.hpp"

namespace {

using namespace orvane;

std::vector<std::uint8_t> tone_bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto sample = static_cast<std::int16_t>(std::lround(16000.0 * std::sin(static_cast<double>(i) * 0.03)));
        bytes[i] = static_cast<std::uint8_t>(sample & 0xff);
        bytes[i + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xff);
    }
    return bytes;
}

void BM_DecodePcm16Alone(benchmark::State& state) {
    const auto bytes = tone_bytes(4096);
    audio_sources::Pcm16Carry carry;
    for (auto _ : state) {
        auto samples = audio_sources::decode_pcm16_chunk(bytes, carry);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_DecodePcm16Alone);

void BM_HostPcmPathPerRead(benchmark::State& state) {
    const auto bytes = tone_bytes(4096);
    auto sender = CaptureSender::create(128);
    auto receiver = sender->renew();
    audio_sources::HostPcmReader context;
    context.capture_generation = std::make_shared<std::atomic<std::uint64_t>>(1);
    context.generation = 1;
    context.sender = sender;
    context.sample_rate = std::make_shared<std::atomic<std::uint32_t>>(48000);
    context.source_code = 2;
    CaptureDropCounter dropped("ORVANE_TAP");
    audio_sources::Pcm16Carry carry;
    std::size_t sent = 0;
    for (auto _ : state) {
        audio_sources::forward_host_pcm(bytes, carry, context, dropped);
        // The drive loop takes the chunks as they come; here every 64 reads.
        if (++sent % 64 == 0) {
            while (auto chunk = receiver.try_receive()) benchmark::DoNotOptimize(chunk->samples.data());
        }
    }
    if (dropped.dropped() != 0) state.SkipWithError("chunks were dropped");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_HostPcmPathPerRead);

// About 1 MiB: rows of distinct programs with realistic paths and labels.
std::string process_array() {
    std::string array = "[";
    for (int i = 0; array.size() < 1'040'000; ++i) {
        if (i > 0) array += ',';
        array += fmt::format(
            R"({{"id":"pid:{}","label":"Application Window Title Number {}","exe":"/opt/vendor{}/application-{}/bin/program","start_time":{},"active":{}}})",
            1000 + i, i, i % 97, i, 133000000000000000ull + static_cast<std::uint64_t>(i) * 10000, i % 2 == 0);
    }
    array += "]";
    return array;
}

void BM_ListRunParseAndBuild(benchmark::State& state) {
    const std::string bytes = process_array();
    std::size_t rows = 0;
    for (auto _ : state) {
        auto parsed = workers::parse_process_rows(bytes);
        if (!parsed) {
            state.SkipWithError(parsed.error().c_str());
            return;
        }
        rows = parsed->size();
        auto sources = workers::build_audio_source_list(std::move(*parsed), 1, true);
        benchmark::DoNotOptimize(sources.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ListRunParseAndBuild)->Unit(benchmark::kMillisecond);

void BM_ListRunParseOnly(benchmark::State& state) {
    const std::string bytes = process_array();
    for (auto _ : state) {
        auto parsed = workers::parse_process_rows(bytes);
        benchmark::DoNotOptimize(parsed->data());
    }
}
BENCHMARK(BM_ListRunParseOnly)->Unit(benchmark::kMillisecond);

void BM_ListRunBuildOnly(benchmark::State& state) {
    const auto parsed = *workers::parse_process_rows(process_array());
    for (auto _ : state) {
        auto sources = workers::build_audio_source_list(parsed, 1, true);  // a copy of the rows included
        benchmark::DoNotOptimize(sources.data());
    }
}
BENCHMARK(BM_ListRunBuildOnly)->Unit(benchmark::kMillisecond);

void BM_ListRunBareNlohmannParse(benchmark::State& state) {
    const std::string bytes = process_array();
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(bytes);
        benchmark::DoNotOptimize(parsed.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ListRunBareNlohmannParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
