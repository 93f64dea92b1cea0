/*
 * Runs the capture path of the audio host against in-memory doubles, from the mixing of float
 * samples down to whole runs with scripted packets. A script of packets and faults is moved into a
 * rig. The run then passes the packets on towards the output as mono PCM, and the script's
 * callback ends the run, or causes the failure, once the packets are used up. Tests of full runs
 * compare the output bytes, the lines on standard error and the record the loopback double kept.
 * The last tests drive the packet pump alone, where the shared output state decides how it ends.
 */
#include "loopback_capture.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "capture_rig.hpp"
#include "host_output.hpp"

namespace orvane::audio_host {
namespace {

using namespace test;
using platform::MemoryProcessLoopback;
using Packet = MemoryProcessLoopback::Packet;
using Script = MemoryProcessLoopback::Script;

// One output block in bytes: 1920 stereo samples are 960 frames, mixed to 960 mono samples of two
// bytes each. That the float count of a stereo block is also 1920 is a coincidence of two channels
// and two bytes.
constexpr std::size_t kLoopbackBlockBytes = 1920;

std::string format_line() { return format_event_line(); }

// Each frame is averaged, limited to full scale, multiplied by 32767 and cut off toward zero. For
// 0.25 and 0.0 the mean is 0.125, and 0.125 x 32767 = 4095.875 becomes 4095; rounding would give
// 4096.
TEST(WriteMonoPcm16, AveragesClampsScalesAndTruncates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::uint16_t channels;
        std::vector<std::int16_t> expected;
    };
    // The first case also fixes the order of the steps: the mean of 1.5 and 0.5 is 1.0, so the
    // result is 32767, while limiting each sample before averaging would give 0.75 and 24575. NaN
    // needs its own row because it compares false with both limits, and converting it to an
    // integer is undefined in C++.
    const Case cases[] = {
        {"mean above full scale clamps", {1.5f, 0.5f}, 2, {32767}},
        {"full scale negative never reaches -32768", {-1.0f, -1.0f}, 2, {-32767}},
        {"truncation toward zero", {0.25f, 0.0f}, 2, {4095}},
        {"negative truncation toward zero", {-0.25f, 0.0f}, 2, {-4095}},
        {"NaN gives zero", {nan, nan}, 2, {0}},
        {"negative zeros give zero", {-0.0f, -0.0f}, 2, {0}},
        {"far below full scale clamps", {-8.0f, -8.0f}, 2, {-32767}},
        {"several frames in order", {0.5f, 0.5f, -0.5f, -0.5f, 0.0f, 1.0f}, 2, {16383, -16383, 16383}},
        {"mono passes through", {0.5f, -0.25f}, 1, {16383, -8191}},
        {"no samples, no bytes", {}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = write_mono_pcm16(c.samples, c.channels);
        ASSERT_TRUE(bytes.has_value());
        // The size is checked before the loop because the loop indexes the bytes directly; a short
        // result must end the test here.
        ASSERT_EQ(bytes->size(), c.expected.size() * 2);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            // Little-endian: low byte first.
            const auto bits = static_cast<std::uint16_t>(c.expected[i]);
            // The unsigned copy keeps the shift free of sign extension: -32767 is 0x8001, so the
            // bytes are 0x01 and then 0x80.
            EXPECT_EQ((*bytes)[2 * i], bits & 0xFF) << "sample " << i;
            EXPECT_EQ((*bytes)[2 * i + 1], bits >> 8) << "sample " << i;
        }
    }
}

TEST(WriteMonoPcm16, RefusesSamplesThatAreNotWholeFrames) {
    // Three samples on two channels leave half a frame, and the whole input is refused instead of
    // the first frame being converted. A channel count of zero gets the same error, as no frame
    // size exists to divide by.
    EXPECT_EQ(write_mono_pcm16(std::vector<float>{0.1f, 0.2f, 0.3f}, 2).error().message, "incomplete audio frame");
    EXPECT_EQ(write_mono_pcm16(std::vector<float>{0.1f}, 2).error().message, "incomplete audio frame");
    EXPECT_EQ(write_mono_pcm16(std::vector<float>{0.1f, 0.2f}, 0).error().message, "incomplete audio frame");
}

// The state outlives the single call and carries a failure to the next one. A malformed block sets
// both flags, so the pump can tell it from an output that was merely closed.
TEST(HostPcmWriter, WritesEachBlockWholeAndStopsAfterAFailure) {
    MemoryFile out;
    MemoryFile err;
    HostStreams streams(platform::FileRef(out.fd()), platform::FileRef(err.fd()));
    PcmOutputState state;
    CaptureSink block;
    block.samples.assign(1920, 0.5f);
    host_pcm_writer(block, state, streams);
    EXPECT_EQ(out.size(), kLoopbackBlockBytes);
    EXPECT_FALSE(state.output_failed.load());

    // A block that is not whole frames is a fault, not a normal end.
    CaptureSink broken;
    broken.samples.assign(1919, 0.5f);
    host_pcm_writer(broken, state, streams);
    EXPECT_TRUE(state.frame_failed.load());
    EXPECT_TRUE(state.output_failed.load());
    // A valid block after the failure leaves the size at 1920 bytes, which shows that the flag
    // stays set and is not cleared by good input.
    host_pcm_writer(block, state, streams);
    EXPECT_EQ(out.size(), kLoopbackBlockBytes) << "nothing is written after a failure";
    EXPECT_EQ(err.size(), 0u);
}

TEST(HostPcmWriter, AClosedOutputEndsTheOutputQuietly) {
    ::signal(SIGPIPE, SIG_IGN);
    // With the read end closed, a write to the pipe fails with EPIPE. SIGPIPE is ignored first
    // because its default action would end the whole test process before the writer could see that
    // error.
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ::close(pipe_fds[0]);
    MemoryFile err;
    HostStreams streams(platform::FileRef(pipe_fds[1]), platform::FileRef(err.fd()));
    PcmOutputState state;
    CaptureSink block;
    block.samples.assign(1920, 0.5f);
    host_pcm_writer(block, state, streams);
    EXPECT_TRUE(state.output_failed.load());
    // Only output_failed is set here. If frame_failed were set too, a reader that simply went away
    // would be reported as a fault of the capture.
    EXPECT_FALSE(state.frame_failed.load());
    ::close(pipe_fds[1]);
}

// ---- the whole capture run against the doubles ----

TEST(LoopbackCapture, StreamsPacketsAsMonoPcmAfterTheFormatLine) {
    Script script;
    // 4 x 480 frames = two blocks: a rising level, a silent packet, then a full-scale one.
    script.packets = {packet_of(480, 0.25f), packet_of(480, 0.5f), packet_of(480, 0.9f, platform::kLoopbackSilent),
                      packet_of(480, 1.0f)};
    // The callback has to be in the script before the rig exists, because the script is moved into
    // the rig's constructor. It therefore captures this pointer by reference, and the pointer must
    // be set before the run starts; the tests below use the same pattern.
    CaptureRig* rig_ptr = nullptr;
    script.on_exhausted = [&] {
        // Stopping only after 3840 bytes have arrived keeps the sample checks independent of how
        // quickly the blocks are written after the last packet is taken.
        EXPECT_TRUE(rig_ptr->out.wait_for_size(2 * kLoopbackBlockBytes));
        rig_ptr->stop = true;
    };
    CaptureRig rig(std::move(script));
    rig_ptr = &rig;
    ASSERT_TRUE(rig.run(CaptureRig::process_command()).has_value());

    EXPECT_EQ(rig.err_lines(), std::vector<std::string>{format_line()});
    const auto samples = pcm_samples(rig.out.contents());
    ASSERT_EQ(samples.size(), 1920u);
    // One entry per packet, and i / 480 picks it: sample 959 still belongs to entry 1, sample 960
    // to entry 2. The third packet carries 0.9 under its silent flag, so a zero there proves that
    // the flag wins over the data.
    const std::int16_t expected[] = {pcm_of(0.25f), pcm_of(0.5f), 0, 32767};
    for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], expected[i / 480]) << "sample " << i;

    const auto record = rig.loopback.record();
    ASSERT_TRUE(record.params.has_value());
    EXPECT_EQ(*record.params, (platform::LoopbackParams{kTargetPid, platform::LoopbackMode::IncludeTargetProcessTree}));
    EXPECT_EQ(record.timeout, std::chrono::milliseconds(10'000));
    EXPECT_EQ(record.format, (platform::LoopbackFormat{48000, 2}));
    // Each packet is given back with its full frame count, the silent one included, even though
    // its samples are not used.
    EXPECT_EQ(record.released_frames, (std::vector<std::uint32_t>{480, 480, 480, 480}));
    EXPECT_TRUE(record.stopped);
    EXPECT_TRUE(record.destroyed);
    EXPECT_EQ(rig.stop_handler_installs, 1);
}

// With no target to include, the capture takes the whole system minus the application's own
// process tree, so the process id in the parameters is the application's. The script has no
// packets, since only the activation parameters matter here.
TEST(LoopbackCapture, ASystemCaptureExcludesTheApplicationsTree) {
    Script script;
    CaptureRig* rig_ptr = nullptr;
    script.on_exhausted = [&] { rig_ptr->stop = true; };
    CaptureRig rig(std::move(script));
    rig_ptr = &rig;
    ASSERT_TRUE(rig.run(CaptureRig::system_command()).has_value());
    const auto record = rig.loopback.record();
    ASSERT_TRUE(record.params.has_value());
    EXPECT_EQ(*record.params,
              (platform::LoopbackParams{kApplicationPid, platform::LoopbackMode::ExcludeTargetProcessTree}));
}

TEST(LoopbackCapture, ASilentPacketBecomesZerosInPiecesAcrossBlocks) {
    Script script;
    // 1500 silent frames: 3000 zero samples pushed in pieces of at most 1024; with 420 more
    // frames they make two whole blocks.
    script.packets = {packet_of(1500, 0.7f, platform::kLoopbackSilent), packet_of(420, 0.5f)};
    // The buffer has to hold the largest packet, because a packet with more frames than the buffer
    // ends the run with an error.
    script.buffer_frames = 1500;
    CaptureRig* rig_ptr = nullptr;
    script.on_exhausted = [&] {
        EXPECT_TRUE(rig_ptr->out.wait_for_size(2 * kLoopbackBlockBytes));
        rig_ptr->stop = true;
    };
    CaptureRig rig(std::move(script));
    rig_ptr = &rig;
    ASSERT_TRUE(rig.run(CaptureRig::system_command()).has_value());
    const auto samples = pcm_samples(rig.out.contents());
    ASSERT_EQ(samples.size(), 1920u);
    // The switch at sample 1500 lies inside the second block: the first block is 960 zeros, the
    // second has 540 zeros and then 420 samples of 0.5. A piece lost or doubled while the silence
    // is pushed would move this border.
    for (std::size_t i = 0; i < 1500; ++i) ASSERT_EQ(samples[i], 0) << i;
    for (std::size_t i = 1500; i < 1920; ++i) ASSERT_EQ(samples[i], pcm_of(0.5f)) << i;
}

TEST(LoopbackCapture, ADiscontinuityDropsThePartlyFilledBlock) {
    Script script;
    // Without the mark, A and B would make the first block; with it A is dropped and the
    // block is B and C. D stays a partial block when the capture stops.
    script.packets = {packet_of(480, 0.1f), packet_of(480, 0.2f, platform::kLoopbackDiscontinuity),
                      packet_of(480, 0.3f), packet_of(480, 0.4f)};
    CaptureRig* rig_ptr = nullptr;
    script.on_exhausted = [&] {
        // Only one block is awaited, since two would never arrive: of 1920 captured frames, 480
        // are dropped and 480 stay unfinished.
        EXPECT_TRUE(rig_ptr->out.wait_for_size(kLoopbackBlockBytes));
        rig_ptr->stop = true;
    };
    CaptureRig rig(std::move(script));
    rig_ptr = &rig;
    ASSERT_TRUE(rig.run(CaptureRig::process_command()).has_value());
    const auto samples = pcm_samples(rig.out.contents());
    ASSERT_EQ(samples.size(), 960u);
    // Both ends of each half are checked. Had A been kept, the first sample would be that of 0.1
    // and the second half would hold 0.2.
    EXPECT_EQ(samples.front(), pcm_of(0.2f));
    EXPECT_EQ(samples[479], pcm_of(0.2f));
    EXPECT_EQ(samples[480], pcm_of(0.3f));
    EXPECT_EQ(samples.back(), pcm_of(0.3f));
}

// How a streaming run ends, set off when the scripted packets run out.
TEST(LoopbackCapture, EndsNormallyOrWithTheRightTextOnceStreaming) {
    // An empty failure stands for a normal end, and a text for the error the run must return.
    struct Case {
        const char* name;
        std::function<void(CaptureRig&)> end;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        {"a stop signal", [](CaptureRig& rig) { rig.stop = true; }, std::nullopt},
        {"the application exits", [](CaptureRig& rig) { rig.processes.exit(kApplicationPid); }, std::nullopt},
        {"the application exits as the target does",
         [](CaptureRig& rig) {
             // Both processes are gone by the time the pump looks again. The application's exit
             // has to win, otherwise closing the program together with the target would be
             // reported as a failure.
             rig.processes.exit(kApplicationPid);
             rig.processes.exit(kTargetPid);
         },
         std::nullopt},
        {"the target exits", [](CaptureRig& rig) { rig.processes.exit(kTargetPid); }, "selected process exited"},
        {"the target becomes a zombie", [](CaptureRig& rig) { rig.processes.mark_exited(kTargetPid); },
         "selected process exited"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.packets = {packet_of(480, 0.5f)};
        CaptureRig* rig_ptr = nullptr;
        // The ending is set off from inside the run, after the packet has been taken, so it meets
        // a capture that is already streaming and not the checks made before the start.
        script.on_exhausted = [&] { c.end(*rig_ptr); };
        CaptureRig rig(std::move(script));
        rig_ptr = &rig;
        const auto result = rig.run(CaptureRig::process_command());
        std::vector<std::string> expected_lines{format_line()};
        if (c.failure) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message, *c.failure);
        } else {
            EXPECT_TRUE(result.has_value()) << result.error().message;
        }
        // The failure text is only returned to the caller. If the run printed it as well, it would
        // show up here as a second line.
        EXPECT_EQ(rig.err_lines(), expected_lines) << "the run itself writes only the format line";
        EXPECT_TRUE(rig.loopback.record().stopped);
        EXPECT_TRUE(rig.loopback.record().destroyed);
    }
}

// The rows follow the set-up from the process checks through activation, format and stop handler
// to the start. Each row breaks one step and expects that step's text, so a step that swallowed
// its error or ran in the wrong place would show.
TEST(LoopbackCapture, ReportsEachStepOfTheSetUpThatFails) {
    struct Case {
        const char* name;
        // Two hooks are needed because they act at different times: this one changes the loopback
        // script before it is moved into the rig, and world changes the processes, or the stop
        // handler, of the finished rig.
        std::function<void(Script&)> script;
        std::function<void(CaptureRig&)> world;
        std::string failure;
        // True only for the failing start: the format line is written after all the earlier steps
        // have succeeded and just before the client is started.
        bool format_line;
    };
    const auto nothing = [](CaptureRig&) {};
    const auto plain = [](Script&) {};
    const Case cases[] = {
        {"the process table", plain, [](CaptureRig& rig) { rig.processes.fail_parent_map("process snapshot: E"); },
         "process snapshot: E", false},
        {"the host's parent", plain,
         [](CaptureRig& rig) { rig.processes.add(kHostPid, process_entry(1, "/host", 11)); },
         "excluded PID must be the helper's parent application", false},
        {"the application's identity", plain,
         [](CaptureRig& rig) {
             auto entry = process_entry(1, "/usr/bin/orvane", 10);
             entry.open_error = "open process: Operation not permitted (EPERM)";
             rig.processes.add(kApplicationPid, entry);
             rig.processes.add(kHostPid, process_entry(kApplicationPid, "/host", 11));
         },
         "open process: Operation not permitted (EPERM)", false},
        {"the target's identity", plain,
         [](CaptureRig& rig) {
             // The path and start time are the expected ones, so the failure can come only from
             // opening the process and not from a changed identity.
             auto entry = process_entry(1, kTargetExe, kTargetStart);
             entry.open_error = "process executable: Permission denied (EACCES)";
             rig.processes.add(kTargetPid, entry);
         },
         "process executable: Permission denied (EACCES)", false},
        {"a restarted target", plain,
         [](CaptureRig& rig) { rig.processes.add(kTargetPid, process_entry(1, kTargetExe, kTargetStart + 1)); },
         "selected process identity changed; refresh the process list", false},
        {"activation refused",
         [](Script& s) {
             // A refusal carries the system's text, which is appended to the name of the step. A
             // timeout, in the next row, has no text of its own and gets a fixed message.
             s.activation_error = platform::ActivationError{platform::ActivationError::Kind::Failed,
                                                            "Connection refused (pulse error 6)"};
         },
         nothing, "activate process loopback: Connection refused (pulse error 6)", false},
        {"activation without an answer",
         [](Script& s) {
             s.activation_error = platform::ActivationError{platform::ActivationError::Kind::TimedOut, ""};
         },
         nothing, "process-loopback activation timed out", false},
        {"the format", [](Script& s) { s.initialize_error = "Invalid argument (pulse error 3)"; }, nothing,
         "initialize float32 process capture: Invalid argument (pulse error 3)", false},
        {"the stop handler", plain,
         [](CaptureRig& rig) { rig.stop_handler_error = "console stop handler: Invalid argument (EINVAL)"; },
         "console stop handler: Invalid argument (EINVAL)", false},
        {"an application that ended before streaming", plain,
         [](CaptureRig& rig) { rig.processes.mark_exited(kApplicationPid); },
         "selected or parent process exited before capture", false},
        {"a target that ended before streaming", plain, [](CaptureRig& rig) { rig.processes.mark_exited(kTargetPid); },
         "selected or parent process exited before capture", false},
        {"the start", [](Script& s) { s.start_error = "Timeout (pulse error 7)"; }, nothing,
         "start process capture: Timeout (pulse error 7)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        // This has to come before the move below; afterwards the script belongs to the rig.
        c.script(script);
        CaptureRig rig(std::move(script));
        c.world(rig);
        const auto result = rig.run(CaptureRig::process_command());
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, c.failure);
        EXPECT_EQ(rig.err_lines(),
                  c.format_line ? std::vector<std::string>{format_line()} : std::vector<std::string>{});
        EXPECT_EQ(rig.out.size(), 0u);
        const auto record = rig.loopback.record();
        // Holds both for runs that never started the client and for the one whose start was
        // refused. It would fail only for a client left running.
        EXPECT_FALSE(record.started && !record.stopped) << "a started client is always stopped";
    }
}

// Once streaming, a packet that was handed out must be given back on the error paths too. The
// released count proves this, as the caller sees nothing but the error text.
TEST(LoopbackCapture, ReportsEachPacketStepThatFails) {
    using Step = MemoryProcessLoopback::Step;
    struct Case {
        const char* name;
        std::function<void(Script&)> script;
        std::string failure;
        std::size_t released;  // packets given back, by the pump or by its guard
    };
    const Case cases[] = {
        {"the event wait", [](Script& s) { s.wait_fails_when_empty = true; }, "capture event wait failed", 1},
        {"the packet size",
         [](Script& s) {
             // The 1 lets the first packet through, so one release is expected. In this row and
             // the next, the second packet was never handed out, so there is nothing more to give
             // back.
             s.fault = MemoryProcessLoopback::Fault{1, Step::NextPacket, "Connection terminated (pulse error 11)"};
         },
         "next capture packet: Connection terminated (pulse error 11)", 1},
        {"reading the packet",
         [](Script& s) {
             s.fault = MemoryProcessLoopback::Fault{1, Step::GetBuffer, "Bad state (pulse error 15)"};
         },
         "read capture packet: Bad state (pulse error 15)", 1},
        {"releasing the packet",
         [](Script& s) {
             s.fault = MemoryProcessLoopback::Fault{1, Step::ReleaseBuffer, "Invalid argument (pulse error 3)"};
         },
         "release capture packet: Invalid argument (pulse error 3)", 1},
        {"a packet beyond the buffer", [](Script& s) { s.packets[1] = packet_of(s.buffer_frames + 1, 0.5f); },
         "capture packet exceeded negotiated buffer", 2},
        {"a null sample pointer", [](Script& s) { s.packets[1].null_data = true; }, "invalid float capture buffer", 2},
        {"a misaligned sample pointer", [](Script& s) { s.packets[1].misaligned = true; },
         "invalid float capture buffer", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.packets = {packet_of(480, 0.5f), packet_of(480, 0.5f)};
        // The packets must be in place first, because some rows alter packets[1]. Those bad
        // packets have been handed out when the pump rejects them, which is why they count as
        // released and the total is 2.
        c.script(script);
        // A failing wait comes once the only packet is taken.
        if (script.wait_fails_when_empty) script.packets.resize(1);
        CaptureRig* rig_ptr = nullptr;
        // If the expected fault does not come, this ends the run normally, and the check for a
        // failure reports it instead of the test waiting forever.
        script.on_exhausted = [&] { rig_ptr->stop = true; };
        CaptureRig rig(std::move(script));
        rig_ptr = &rig;
        const auto result = rig.run(CaptureRig::system_command());
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, c.failure);
        EXPECT_EQ(rig.err_lines(), std::vector<std::string>{format_line()});
        const auto record = rig.loopback.record();
        EXPECT_EQ(record.released_packets, c.released);
        EXPECT_TRUE(record.stopped);
    }
}

// The pump on its own, for the stop conditions the writer raises.
struct PumpRig {
    // Brings the client to the state the pump expects: activated, given its format and started, in
    // that order. The application is added before its identity is opened, since the result is
    // dereferenced without a check.
    explicit PumpRig(Script script) : processes(kHostPid), loopback(std::move(script)) {
        processes.add(kApplicationPid, process_entry(1, "/usr/bin/orvane", 10));
        application = std::move(*processes.open_identity(kApplicationPid));
        client = std::move(*loopback.activate({kApplicationPid, platform::LoopbackMode::ExcludeTargetProcessTree},
                                              kActivationTimeout));
        (void)client->initialize({kCaptureRate, kCaptureChannels});
        (void)client->start();
        auto pipeline = new_capture_pipeline(kCaptureChannels, kCaptureRate, kCaptureRingSlots);
        writer.emplace(std::move(pipeline->writer));
        // Nothing in this rig reads from the ring, so what the pump pushes stays there and a test
        // can count it.
        ring = pipeline->reader;
    }

    Status<HostFailure> pump() {
        // One static run of zeros serves every call, so it outlives each context that is built
        // with it.
        static const std::vector<float> zeros(kZeroSamples, 0.0f);
        PumpContext context{*client, client->buffer_frames(), *writer, *application.handle, nullptr, stop, output,
                            zeros};
        return pump_capture_packets(context);
    }

    // Members are destroyed in reverse order, so the client and the application's handle go before
    // the two doubles they were obtained from. Keep the doubles first.
    platform::MemoryProcessInfo processes;
    MemoryProcessLoopback loopback;
    platform::ProcessIdentity application;
    std::unique_ptr<platform::LoopbackClient> client;
    std::optional<CaptureWriter> writer;
    std::shared_ptr<CaptureRing> ring;
    // Stays false in both tests below, so their pump ends because of the output state and not
    // because of a stop request.
    std::atomic<bool> stop{false};
    PcmOutputState output;
};

// An incomplete frame once ended the capture like a closed output, with exit code 0 and no
// error line, hiding a fault of the capture.
TEST(PumpCapturePackets, AnIncompleteFrameEndsWithAFailureNotANormalStop) {
    Script script;
    script.packets = {packet_of(480, 0.5f)};
    PumpRig* rig_ptr = nullptr;
    // The malformed block goes through the real writer, which sets frame_failed and output_failed
    // together. The pump must therefore look at frame_failed before it takes output_failed as a
    // normal end. The files may vanish with the callback, as only the state is needed afterwards.
    script.on_exhausted = [&] {
        MemoryFile out;
        MemoryFile err;
        HostStreams streams(platform::FileRef(out.fd()), platform::FileRef(err.fd()));
        CaptureSink broken;
        broken.samples.assign(1919, 0.5f);
        host_pcm_writer(std::move(broken), rig_ptr->output, streams);
    };
    PumpRig rig(std::move(script));
    rig_ptr = &rig;
    const auto result = rig.pump();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "incomplete audio frame");
}

TEST(PumpCapturePackets, AFailedOutputEndsNormally) {
    Script script;
    script.packets = {packet_of(480, 0.5f)};
    PumpRig* rig_ptr = nullptr;
    // Sets output_failed alone, as a closed output does, and so forms the counterpart to the test
    // above: the same pump must now report success.
    script.on_exhausted = [&] { rig_ptr->output.output_failed.store(true); };
    PumpRig rig(std::move(script));
    rig_ptr = &rig;
    EXPECT_TRUE(rig.pump().has_value());
    // The packet reached the pipeline's ring before the stop.
    EXPECT_EQ(rig.ring->available(), 1u);
}

}  // namespace
}  // namespace orvane::audio_host
