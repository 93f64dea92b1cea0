// The audio host's PCM stream as the application reads it: 16-bit little-endian mono in reads of
// any size (a pipe gives what is there). The input's first byte picks the read sizes; the rest
// is the stream.
//
// What the engine relies on: the samples are the stream's byte pairs in order whatever the
// reads, none lost, none made up, each within [-1, 1); an odd byte waits for its partner.
#include <cmath>
#include <cstring>

#include "audio_sources/host_pcm_reader.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    if (size == 0) return 0;
    const std::uint8_t pick = data[0];
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    audio_sources::Pcm16Carry carry;
    std::vector<float> samples;
    std::size_t at = 0;
    for (std::size_t read = 0; at < stream.size(); ++read) {
        // Reads of 1 to 16 bytes, or the pipe's usual 4096, in a pattern the first byte picks.
        const std::size_t want = (pick & 0x80) != 0 && read % 3 == 2 ? 4096 : 1 + (pick + read * 7) % 16;
        const std::size_t n = std::min(want, stream.size() - at);
        const std::vector<float> got = audio_sources::decode_pcm16_chunk(stream.subspan(at, n), carry);
        samples.insert(samples.end(), got.begin(), got.end());
        at += n;
    }
    fuzz::check(samples.size() == stream.size() / 2, "every byte pair is one sample");
    fuzz::check(carry.pending == (stream.size() % 2 == 1), "an odd last byte waits for its partner");
    if (carry.pending) fuzz::check(carry.low == stream.back(), "the waiting byte is the last one");
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::int16_t value = 0;
        const std::uint16_t bits = static_cast<std::uint16_t>(stream[2 * i] | (stream[2 * i + 1] << 8));
        std::memcpy(&value, &bits, sizeof value);
        fuzz::check(samples[i] == static_cast<float>(value) / 32768.0f, "a sample is its byte pair, low byte first");
        fuzz::check(samples[i] >= -1.0f && samples[i] < 1.0f, "a sample lies within [-1, 1)");
    }
    // The whole stream in one read gives the same samples.
    audio_sources::Pcm16Carry whole_carry;
    fuzz::check(audio_sources::decode_pcm16_chunk(stream, whole_carry) == samples, "the reads' sizes change nothing");
    return 0;
}
