// The reader of a running audio host's standard output: raw 16-bit little-endian mono PCM
// turned into capture chunks for the "I hear" direction. When the current capture's output
// ends it stops the Listen direction once and tells the user.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "orvane/capture/capture_sender.hpp"
#include "orvane/engine/command_channel.hpp"

namespace orvane::audio_sources {

// The low byte of a sample whose high byte has not arrived yet.
struct Pcm16Carry {
    bool pending = false;
    std::uint8_t low = 0;
};

// Decodes one read: a pending byte and the first byte form one sample, then the bytes in
// little-endian pairs; each sample is value / 32768; an odd last byte is kept in `carry`.
std::vector<float> decode_pcm16_chunk(std::span<const std::uint8_t> bytes, Pcm16Carry& carry);

// Hands a closure to the UI thread (dropped when the UI loop no longer runs). Any thread.
using UiPoster = std::function<void(std::function<void()>)>;

// The context of one reader thread, made by the launcher together with the host.
struct HostPcmReader {
    // Read end of the host's standard output; the reader closes it when it ends.
    int fd = -1;
    // The listen capture's generation and this reader's own; current while they are equal.
    OwnerCounter capture_generation;
    std::uint64_t generation = 0;
    std::shared_ptr<CaptureSender> sender;
    // 48000 at start; the host's standard-error reader sets it from the format line.
    std::shared_ptr<std::atomic<std::uint32_t>> sample_rate;
    // Set (release) when the current capture's output ended.
    std::shared_ptr<std::atomic<bool>> ended;
    // The session command channel; its Listen counter is the direction's sequence number.
    std::optional<SessionCommands> commands;
    UiPoster post_to_ui;
    // The UI step run when the current capture ended: the notice "对方音频采集已中断；请重新选择来源"
    // and the listen source marked not ready (it checks that the window still exists).
    std::function<void()> show_capture_interrupted;
    // Copied into every chunk: 2 an application capture, 3 the system capture.
    std::uint8_t source_code = 3;
};

// The notice the UI step shows.
inline constexpr const char* kCaptureInterruptedNotice = "对方音频采集已中断；请重新选择来源";

// One read of the host's output: decoded with the carry of the reads before and offered as one
// mono chunk to the capture sender (no capture instant, generation test against the capture's
// own); a refusal for a full channel is counted. The reader's per-read work.
void forward_host_pcm(std::span<const std::uint8_t> bytes, Pcm16Carry& carry, const HostPcmReader& context,
                      CaptureDropCounter& dropped);

// The reader thread's body: returns when the output ends (read error or end of stream) or the
// reader is no longer current. Writes "ORVANE_TAP capture_queue_dropped_chunks=<n>" at counts
// 1, 2, 4, 8, ... of chunks lost to a full channel.
void run_host_pcm_reader(HostPcmReader context);

}  // namespace orvane::audio_sources
