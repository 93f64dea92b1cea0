/*
 * Runs a capture on two threads joined by the pipeline. The calling thread pumps packets from the
 * loopback client into the CaptureWriter; the worker passes blocks to host_pcm_writer, which
 * converts them to mono PCM and writes them out. Trouble on the worker's side travels back through
 * the flags of PcmOutputState, which the pump reads on each round of its outer loop. Setup goes
 * from the process checks through activation, initialization and the worker to the start of the
 * client, and each step relies on the ones before it.
 */
#include "loopback_capture.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "orvane/capture/samples.hpp"
#include "orvane/platform/os_error.hpp"
#include "process_checks.hpp"

namespace orvane::audio_host {

namespace {

using platform::with_context;

HostFailure in_context(std::string_view context, const platform::LoopbackError& error) {
    return HostFailure{with_context(context, error.text)};
}

// Gives a taken packet back on every way out of the pump, so an early return never leaves
// the client waiting for a release.
class CapturePacketGuard {
public:
    CapturePacketGuard(platform::LoopbackClient& client, std::uint32_t frames) : client_(client), frames_(frames) {}
    ~CapturePacketGuard() {
        if (!released_) (void)client_.release_buffer(frames_);
    }
    CapturePacketGuard(const CapturePacketGuard&) = delete;
    CapturePacketGuard& operator=(const CapturePacketGuard&) = delete;

    Status<platform::LoopbackError> release() {
        // Set before the call, so that after a failed release the destructor does not release the
        // same packet again.
        released_ = true;
        return client_.release_buffer(frames_);
    }

private:
    platform::LoopbackClient& client_;
    std::uint32_t frames_;
    bool released_ = false;
};

// Pushes `samples` zero samples in whole-frame pieces of at most kZeroSamples.
void push_silence(CaptureWriter& writer, std::span<const float> zeros, std::size_t samples) {
    // Rounded down to whole frames so that no write splits one: 2 channels give 1024, 3 channels
    // give 1024 - 1 = 1023. A stereo packet of 960 silent frames is 1920 samples and goes out as
    // 1024, then 896. The channel count must lie between 1 and kZeroSamples; a larger one makes
    // the piece 0 and the loop endless.
    const std::size_t piece = kZeroSamples - kZeroSamples % writer.channels();
    while (samples > 0) {
        const std::size_t n = std::min(piece, samples);
        (void)writer.write(zeros.data(), n);
        samples -= n;
    }
}

}  // namespace

Result<std::vector<std::uint8_t>, HostFailure> write_mono_pcm16(std::span<const float> samples,
                                                                std::uint16_t channels) {
    // The test for 0 channels comes first because it guards the modulo. An empty block counts as
    // whole frames and passes.
    if (channels == 0 || samples.size() % channels != 0) return fail(HostFailure{"incomplete audio frame"});
    const std::vector<std::int16_t> mono = f32_to_pcm16(downmix_to_mono(samples, channels));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(mono.size() * 2);
    for (const std::int16_t sample : mono) {
        // The unsigned type keeps the bit pattern, and the shift below then brings in zeros: -2
        // becomes 0xFFFE and goes out as FE, FF.
        const auto bits = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
    return bytes;
}

void host_pcm_writer(CaptureSink chunk, PcmOutputState& state, HostStreams& streams) {
    if (state.output_failed.load(std::memory_order_acquire)) return;
    auto pcm = write_mono_pcm16(chunk.samples, kCaptureChannels);
    if (!pcm) {
        state.frame_failed.store(true);
        // Set as well because the check at the top looks only at this flag; later blocks are then
        // skipped.
        state.output_failed.store(true);
        return;
    }
    // The raw pointer stays valid during the write because `chunk` holds `live` until this
    // function returns. Without a flag, write_out has no way to abandon a write that a reader
    // holds up.
    const std::atomic<bool>* live = chunk.target.live ? chunk.target.live.get() : nullptr;
    // While the reader does not take the block, the ring behind this worker overflows: the
    // statistics of what is lost are due then, not once the reader resumes.
    if (!streams.write_out(*pcm, live, report_capture_statistics_if_due)) state.output_failed.store(true);
}

Status<HostFailure> pump_capture_packets(PumpContext& pump) {
    for (;;) {
        // Checked first: a broken block is a fault even though it also stops the output.
        if (pump.output.frame_failed.load(std::memory_order_acquire))
            return fail(HostFailure{"incomplete audio frame"});
        // These normal ends are tested before the target, so if the application and the target are
        // both found gone in one round, the capture ends in success and not with "selected process
        // exited".
        if (pump.stop_requested.load(std::memory_order_acquire) ||
            pump.output.output_failed.load(std::memory_order_acquire) || pump.application.has_exited()) {
            return {};
        }
        if (pump.target != nullptr && pump.target->has_exited()) return fail(HostFailure{"selected process exited"});

        // The wait is bounded so that the conditions above are looked at again about every 250 ms
        // even while no packet arrives.
        const platform::LoopbackWait waited = pump.client.wait(kPacketWait);
        if (waited == platform::LoopbackWait::TimedOut) continue;
        if (waited != platform::LoopbackWait::Signalled) return fail(HostFailure{"capture event wait failed"});

        // One signal can stand for several packets, so they are taken until the client reports 0
        // frames. The limit leads back to the stop checks after 64 packets even if more keep
        // coming.
        for (std::size_t drained = 0; drained < kMaxPacketsPerDrain; ++drained) {
            auto next = pump.client.next_packet_frames();
            if (!next) return fail(in_context("next capture packet", next.error()));
            if (*next == 0) break;
            auto packet = pump.client.get_buffer();
            if (!packet) return fail(in_context("read capture packet", packet.error()));
            // Made directly after the packet is taken, so the failure returns below give it back
            // too. The destructor drops the release's own result, which leaves the first failure
            // as the one reported.
            CapturePacketGuard guard(pump.client, packet->frames);
            if (packet->frames > pump.buffer_frames) {
                return fail(HostFailure{"capture packet exceeded negotiated buffer"});
            }
            // The flag carries no count, so the gap is passed on as one frame, ahead of this
            // packet's own samples. The packet may be silent as well; both flags are then obeyed.
            if ((packet->flags & platform::kLoopbackDiscontinuity) != 0) pump.writer.skip_frames(1);
            const std::size_t samples = static_cast<std::size_t>(packet->frames) * kCaptureChannels;
            if ((packet->flags & platform::kLoopbackSilent) != 0) {
                // The data pointer is not looked at for a silent packet, so it may be null here.
                push_silence(pump.writer, pump.zeros, samples);
            } else if (packet->frames > 0) {
                const auto address = reinterpret_cast<std::uintptr_t>(packet->data);
                // Reading floats through a misaligned pointer is undefined behavior, so the
                // address is checked before the pipeline sees it.
                if (packet->data == nullptr || address % alignof(float) != 0) {
                    return fail(HostFailure{"invalid float capture buffer"});
                }
                (void)pump.writer.write(packet->data, samples);
            }
            // Released explicitly, because only this path can report a failed release.
            auto released = guard.release();
            if (!released) return fail(in_context("release capture packet", released.error()));
        }
    }
}

Status<HostFailure> run_process_loopback_capture(const CaptureCommand& command, CaptureServices& services) {
    // Held until this function returns: the pump works with references to these handles.
    CaptureProcesses processes = ORVANE_TRY(check_capture_processes(command, services.processes));

    platform::LoopbackParams params;
    if (const auto* target = std::get_if<ProcessTarget>(&command.target)) {
        params = {target->pid, platform::LoopbackMode::IncludeTargetProcessTree};
    } else {
        // The PID means the opposite here: it names the tree to leave out, not the one to capture.
        params = {command.excluded_pid, platform::LoopbackMode::ExcludeTargetProcessTree};
    }
    auto activated = services.loopback.activate(params, kActivationTimeout);
    if (!activated) {
        if (activated.error().kind == platform::ActivationError::Kind::TimedOut) {
            return fail(HostFailure{"process-loopback activation timed out"});
        }
        return fail(HostFailure{with_context("activate process loopback", activated.error().text)});
    }
    std::unique_ptr<platform::LoopbackClient> client = std::move(*activated);

    if (auto initialized = client->initialize({kCaptureRate, kCaptureChannels}); !initialized) {
        return fail(in_context("initialize float32 process capture", initialized.error()));
    }
    const std::uint32_t buffer_frames = client->buffer_frames();

    // Declared before the worker because the worker's callback keeps a reference to it.
    PcmOutputState output;
    auto worker = spawn_capture_worker(kCaptureChannels, kCaptureRate, [&output, &services](CaptureSink chunk) {
        host_pcm_writer(std::move(chunk), output, services.streams);
    });
    if (!worker) return fail(HostFailure{worker.error().display()});
    std::optional<CaptureWriter> writer = worker->take_writer();

    // From here on every way out stops the client first and then the pipeline, so the writer
    // thread is joined before `output` and the streams go out of scope.
    const auto teardown = [&] {
        // Runs at most once per capture: it leaves `client` null, so a second call would go
        // through a null pointer.
        client->stop();
        client.reset();
        writer.reset();
        worker->stop();
    };

    if (auto installed = services.install_stop_handler(); !installed) {
        teardown();
        return fail(std::move(installed).error());
    }
    // Activation alone may take up to 10 seconds, so the processes are looked at again. An ended
    // application is a failure here, whereas in the pump it is a normal end.
    if (processes.application.handle->has_exited() || (processes.target && processes.target->handle->has_exited())) {
        teardown();
        return fail(HostFailure{"selected or parent process exited before capture"});
    }

    // A start that fails below therefore leaves two lines on standard error, this one and then the
    // error line.
    services.streams.write_err_line(format_event_line());

    if (auto started = client->start(); !started) {
        teardown();
        return fail(in_context("start process capture", started.error()));
    }

    static constexpr std::array<float, kZeroSamples> kZeros{};
    PumpContext pump{*client,
                     buffer_frames,
                     *writer,
                     *processes.application.handle,
                     processes.target ? processes.target->handle.get() : nullptr,
                     services.stop_requested,
                     output,
                     kZeros};
    auto pumped = pump_capture_packets(pump);
    // The result is kept until the worker has stopped, so the caller writes no error line while
    // PCM is still going out.
    teardown();
    return pumped;
}

}  // namespace orvane::audio_host
