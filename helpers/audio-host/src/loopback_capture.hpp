// Capture mode: the audio of one process tree (or of everything but the application's tree)
// as 32-bit float stereo at 48 kHz, through the capture pipeline, out as mono 16-bit PCM.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "host_command.hpp"
#include "host_output.hpp"
#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/platform/process_info.hpp"
#include "orvane/platform/process_loopback.hpp"

namespace orvane::audio_host {

inline constexpr std::uint32_t kCaptureRate = 48000;
inline constexpr std::uint16_t kCaptureChannels = 2;
inline constexpr auto kActivationTimeout = std::chrono::seconds(10);
inline constexpr auto kPacketWait = std::chrono::milliseconds(250);
inline constexpr std::size_t kMaxPacketsPerDrain = 64;
// Samples of the shared silence that silent packets are pushed from.
inline constexpr std::size_t kZeroSamples = 1024;

// What the capture's writer tells the pump. Written with sequential consistency, read with
// acquire ordering.
struct PcmOutputState {
    // Standard output can no longer be written: the capture ends normally.
    std::atomic<bool> output_failed{false};
    // A block that was not whole frames reached the writer: the capture ends with
    // "incomplete audio frame" (a fault of the capture, unlike a closed output).
    std::atomic<bool> frame_failed{false};
};

// The mono PCM of interleaved `samples`: per frame the channels' mean, clamped to [-1, 1],
// times 32767, truncated toward zero (NaN gives 0), two bytes little-endian. Fails with
// "incomplete audio frame" for 0 channels or a sample count that is not whole frames.
Result<std::vector<std::uint8_t>, HostFailure> write_mono_pcm16(std::span<const float> samples, std::uint16_t channels);

// The capture pipeline's consumer: converts one block and writes it whole to standard output.
// Skips blocks once output has failed. Capture worker thread.
void host_pcm_writer(CaptureSink chunk, PcmOutputState& state, HostStreams& streams);

// What a capture needs from the outside world.
struct CaptureServices {
    const platform::ProcessInfo& processes;
    platform::ProcessLoopback& loopback;
    HostStreams& streams;
    // Set by the stop handler (SIGINT, SIGTERM, SIGHUP).
    const std::atomic<bool>& stop_requested;
    // The stop handler's installation, which the program makes first of all (it only reports
    // the outcome here); fails with "console stop handler: ...".
    std::function<Status<HostFailure>()> install_stop_handler;
};

// Runs one capture from the checks to the teardown. Success for a normal end (the application
// exited, a stop was requested, standard output closed); otherwise the failure text.
// Writes the format line just before streaming starts. Main thread.
Status<HostFailure> run_process_loopback_capture(const CaptureCommand& command, CaptureServices& services);

// Everything the packet pump works with.
struct PumpContext {
    platform::LoopbackClient& client;
    std::uint32_t buffer_frames;
    CaptureWriter& writer;
    const platform::ProcessHandle& application;
    const platform::ProcessHandle* target;  // none for a system capture
    const std::atomic<bool>& stop_requested;
    const PcmOutputState& output;
    std::span<const float> zeros;  // at least kZeroSamples zero samples
};

// Moves packets from the loopback client into the pipeline until a stop condition or a
// failure. Allocates nothing. Main thread.
Status<HostFailure> pump_capture_packets(PumpContext& pump);

}  // namespace orvane::audio_host
