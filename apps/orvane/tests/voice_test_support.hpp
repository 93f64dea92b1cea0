// WAV fixtures written by the tests, and a reference recording in memory.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/audio/reference_audio.hpp"
#include "orvane/core/panic.hpp"

namespace orvane::test {

struct WavSpec {
    std::uint32_t rate = 24000;
    std::uint16_t channels = 1;
    std::uint64_t frames = 72000;
    bool silent = false;
    // Added to the RIFF size field (a wrong size when not 0).
    std::int64_t riff_size_error = 0;
};

// A PCM16 WAV image: a 440 Hz tone (or zeros) with a 44-byte header.
inline std::vector<std::uint8_t> wav_bytes(const WavSpec& spec) {
    const std::uint64_t data_bytes = spec.frames * spec.channels * 2;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(44 + data_bytes), 0);
    std::size_t at = 0;
    auto put = [&](std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) bytes[at++] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    auto tag = [&](std::string_view text) {
        for (const char c : text) bytes[at++] = static_cast<std::uint8_t>(c);
    };
    tag("RIFF");
    put(static_cast<std::uint64_t>(static_cast<std::int64_t>(36 + data_bytes) + spec.riff_size_error), 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(spec.channels, 2);
    put(spec.rate, 4);
    put(static_cast<std::uint64_t>(spec.rate) * spec.channels * 2, 4);
    put(spec.channels * 2u, 2);
    put(16, 2);
    tag("data");
    put(data_bytes, 4);
    if (spec.silent) return bytes;
    for (std::uint64_t frame = 0; frame < spec.frames; ++frame) {
        const double phase = 2.0 * M_PI * 440.0 * static_cast<double>(frame) / spec.rate;
        const auto sample = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(phase)));
        for (std::uint16_t c = 0; c < spec.channels; ++c) put(static_cast<std::uint16_t>(sample), 2);
    }
    return bytes;
}

inline void write_wav(const std::filesystem::path& path, const WavSpec& spec) {
    const auto bytes = wav_bytes(spec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Frames of a mono file whose whole image is `total_bytes` long (header 44, two bytes a frame).
constexpr std::uint64_t frames_for_file_of(std::uint64_t total_bytes) { return (total_bytes - 44) / 2; }

inline std::shared_ptr<const ReferenceAudio> reference_audio(WavSpec spec = {}) {
    auto audio = parse_reference_wav(wav_bytes(spec));
    if (!audio) panic("fixture is not a valid reference");
    return std::make_shared<const ReferenceAudio>(std::move(*audio));
}

}  // namespace orvane::test
