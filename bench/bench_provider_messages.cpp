// What a running JSON-service direction (OpenAI, Qwen, Gemini) pays for its messages, per
// 100 ms of 16 kHz mono audio (3200 bytes): building one audio message (base64 + JSON) on the
// writer's side, and reading one translated-audio message carrying the same bytes back into an
// event on the reader's side, each beside a bare base64 encode of the same bytes. The
// `ratio_to_base64` counter divides a benchmark's time per message by the bare encode's,
// measured in the same run. OpenAI's own frame (200 ms at 24 kHz, 9600 bytes) is measured too.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "orvane/core/base64.hpp"
#include "orvane/providers/gemini_session.hpp"
#include "orvane/providers/openai_session.hpp"
#include "orvane/providers/qwen_session.hpp"

namespace {

constexpr std::size_t kBytesPer100Ms = 3200;

std::vector<std::uint8_t> test_pcm(std::size_t bytes) {
    std::vector<std::uint8_t> pcm(bytes);
    for (std::size_t i = 0; i < bytes; ++i) pcm[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return pcm;
}

// Nanoseconds of one bare base64 encode of `pcm`, averaged over enough runs to be steady.
double base64_ns(const std::vector<std::uint8_t>& pcm) {
    constexpr int kRuns = 20000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) {
        auto text = orvane::base64_encode(pcm);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / kRuns;
}

// Times the loop by hand too, so the ratio uses the same clock as the baseline.
void run_per_message(benchmark::State& state, const std::vector<std::uint8_t>& pcm, const std::function<void()>& body) {
    const double baseline = base64_ns(pcm);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    const double per_message = spent.count() / static_cast<double>(state.iterations());
    state.counters["ns_per_message"] = per_message;
    state.counters["base64_ns"] = baseline;
    state.counters["ratio_to_base64"] = per_message / baseline;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pcm.size()));
}

template <std::string (*Build)(std::span<const std::uint8_t>)>
void BM_AudioMessage(benchmark::State& state) {
    const auto pcm = test_pcm(static_cast<std::size_t>(state.range(0)));
    run_per_message(state, pcm, [&] {
        auto text = Build(pcm);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    });
}

// The service's translated-audio message for `pcm`, as it arrives.
std::string openai_audio_event(const std::vector<std::uint8_t>& pcm) {
    return R"({"delta":")" + orvane::base64_encode(pcm) + R"(","item_id":"item_1","type":"session.output_audio.delta"})";
}
std::string qwen_audio_event(const std::vector<std::uint8_t>& pcm) {
    return R"({"delta":")" + orvane::base64_encode(pcm) + R"(","response_id":"resp_1","type":"response.audio.delta"})";
}
std::string gemini_audio_event(const std::vector<std::uint8_t>& pcm) {
    return R"({"serverContent":{"modelTurn":{"parts":[{"inlineData":{"data":")" + orvane::base64_encode(pcm) +
           R"(","mimeType":"audio/pcm;rate=24000"}}]}}})";
}

template <std::string (*Message)(const std::vector<std::uint8_t>&),
          std::optional<orvane::ProviderEvent> (*Parse)(std::string_view)>
void BM_AudioEvent(benchmark::State& state) {
    const auto pcm = test_pcm(static_cast<std::size_t>(state.range(0)));
    const std::string message = Message(pcm);
    if (!Parse(message)) state.SkipWithError("the message gave no event");
    run_per_message(state, pcm, [&] {
        auto event = Parse(message);
        benchmark::DoNotOptimize(event);
        benchmark::ClobberMemory();
    });
}

void BM_Base64(benchmark::State& state) {
    const auto pcm = test_pcm(static_cast<std::size_t>(state.range(0)));
    run_per_message(state, pcm, [&] {
        auto text = orvane::base64_encode(pcm);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    });
}

BENCHMARK(BM_Base64)->Arg(kBytesPer100Ms);
BENCHMARK(BM_AudioMessage<orvane::openai_audio_frame>)->Name("BM_OpenAiAudioMessage")->Arg(kBytesPer100Ms)->Arg(9600);
BENCHMARK(BM_AudioMessage<orvane::qwen_audio_frame>)->Name("BM_QwenAudioMessage")->Arg(kBytesPer100Ms);
BENCHMARK(BM_AudioMessage<orvane::gemini_realtime_input>)->Name("BM_GeminiAudioMessage")->Arg(kBytesPer100Ms);
BENCHMARK(BM_AudioEvent<openai_audio_event, orvane::parse_openai_event>)
    ->Name("BM_OpenAiAudioEvent")
    ->Arg(kBytesPer100Ms)
    ->Arg(9600);
BENCHMARK(BM_AudioEvent<qwen_audio_event, orvane::parse_qwen_event>)->Name("BM_QwenAudioEvent")->Arg(kBytesPer100Ms);
BENCHMARK(BM_AudioEvent<gemini_audio_event, orvane::parse_gemini_event>)->Name("BM_GeminiAudioEvent")->Arg(kBytesPer100Ms);

}  // namespace

BENCHMARK_MAIN();
