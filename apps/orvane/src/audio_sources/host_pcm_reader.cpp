/*
 * Reads the host's PCM stream until it ends or another capture takes over, and offers what each
 * read decodes to as one chunk. The carry lives in the thread's loop and goes through every
 * decode, so a sample split between two reads is not lost. A reader whose generation has passed
 * leaves without setting the ended flag, stopping Listen or posting to the UI, but it still closes
 * its descriptor.
 */
#include "audio_sources/host_pcm_reader.hpp"

#include "audio_sources/host_event_reader.hpp"

#include <algorithm>
#include <array>

#include "orvane/platform/files.hpp"

namespace orvane::audio_sources {

namespace {

constexpr std::size_t kReadBytes = 4096;
constexpr float kScale = 1.0f / 32768.0f;

// The cast to int16 restores the sign: the bytes 00 80 form 0x8000, which is -32768 and becomes
// -1.0, while FF 7F becomes 32767/32768.
float sample_of(std::uint8_t low, std::uint8_t high) {
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)))) * kScale;
}

bool reader_is_current(const HostPcmReader& context) {
    return context.capture_generation->load(std::memory_order_acquire) == context.generation;
}

}  // namespace

std::vector<float> decode_pcm16_chunk(std::span<const std::uint8_t> bytes, Pcm16Carry& carry) {
    std::vector<float> samples;
    if (bytes.empty()) return samples;
    // The extra one makes room for a pending byte: with it, three bytes give two samples.
    samples.reserve((bytes.size() + 1) / 2);
    std::size_t at = 0;
    if (carry.pending) {
        samples.push_back(sample_of(carry.low, bytes[0]));
        carry.pending = false;
        at = 1;
    }
    for (; at + 1 < bytes.size(); at += 2) samples.push_back(sample_of(bytes[at], bytes[at + 1]));
    if (at < bytes.size()) {
        carry.pending = true;
        carry.low = bytes[at];
    }
    return samples;
}

void forward_host_pcm(std::span<const std::uint8_t> bytes, Pcm16Carry& carry, const HostPcmReader& context,
                      CaptureDropCounter& dropped) {
    auto samples = decode_pcm16_chunk(bytes, carry);
    if (samples.empty()) return;
    const std::uint32_t rate = std::max<std::uint32_t>(context.sample_rate->load(std::memory_order_acquire), 1);
    CaptureChunk chunk{std::move(samples), 1, context.source_code, rate, CaptureTarget{}};
    dropped.record(
        context.sender->send_chunk(std::move(chunk), std::nullopt, context.capture_generation, context.generation));
}

void run_host_pcm_reader(HostPcmReader context) {
    std::array<std::uint8_t, kReadBytes> buffer;
    Pcm16Carry carry;
    CaptureDropCounter dropped("ORVANE_TAP");
    for (;;) {
        const platform::OsResult<std::size_t> n = platform::read_some(context.fd, buffer.data(), buffer.size());
        if (!n || *n == 0) break;
        // Tested after the read, so bytes that arrive once another capture is current are dropped.
        if (!reader_is_current(context)) break;
        forward_host_pcm(std::span(buffer.data(), *n), carry, context, dropped);
    }
    if (reader_is_current(context)) {
        context.ended->store(true, std::memory_order_release);
        // Exactly one Stop per ended stream, and none when another sender moved on meanwhile.
        if (context.commands) {
            (void)stop_listen_if_current(*context.commands, context.capture_generation, context.generation);
        }
        if (context.post_to_ui) {
            context.post_to_ui([generation = context.capture_generation, own = context.generation,
                                step = context.show_capture_interrupted] {
                // Tested again here because the selection may change between the post and its run.
                if (generation->load(std::memory_order_acquire) == own && step) step();
            });
        }
    }
    platform::close_descriptor(context.fd);
}

}  // namespace orvane::audio_sources
