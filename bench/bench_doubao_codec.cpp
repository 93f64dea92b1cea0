// Cost of the Doubao binary messages per audio message: building an audio request from PCM and
// reading a translated-speech reply back into an owned buffer, beside a bare base64 encode of the
// same bytes (what the JSON services pay before any JSON).
// Sizes: 3200 bytes = 100 ms of 16-bit mono at 16 kHz; 2560 bytes = the 80 ms frame Doubao uses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>

#include "orvane/core/base64.hpp"

#include "orvane/providers/doubao_codec.hpp"

namespace {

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

void BM_DoubaoAudioRequest(benchmark::State& state) {
    const auto pcm = test_pcm(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto request = orvane::doubao_audio_request(pcm);
        benchmark::DoNotOptimize(request.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Reading the reply and copying its audio into the buffer an audio event owns.
void BM_DoubaoSpeechReply(benchmark::State& state) {
    const auto reply = speech_reply(test_pcm(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        const auto read = orvane::read_doubao_reply(reply, "secret");
        const auto& speech = std::get<orvane::doubao_reply::TranslatedSpeech>(*read);
        std::vector<std::uint8_t> owned(speech.pcm.begin(), speech.pcm.end());
        benchmark::DoNotOptimize(owned.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Base64Baseline(benchmark::State& state) {
    const auto pcm = test_pcm(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto text = base64(pcm);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_DoubaoAudioRequest)->Arg(3200)->Arg(2560);
BENCHMARK(BM_DoubaoSpeechReply)->Arg(3200)->Arg(2560);
BENCHMARK(BM_Base64Baseline)->Arg(3200)->Arg(2560);

}  // namespace

BENCHMARK_MAIN();
