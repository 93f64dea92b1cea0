// A meeting session in the real program, end to end: a private PulseAudio daemon with the cables
// of orvane-driver-setup, a speaker and a microphone fed with a spoken sentence; the fake
// services on 127.0.0.1; a stored login and a personal Doubao key. The test presses Start
// through the control channel as the window does, hears the service's reply tone on the
// virtual microphone, stops, and reads the session's archive record.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <fstream>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "fake_services_program.hpp"
#include "process_test_support.hpp"
#include "program_meeting_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

// The recording as samples (mono float32 at 48 kHz).
std::vector<float> read_samples(const std::filesystem::path& file) {
    const std::string bytes = read_file(file);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

using platform::test::rms;
using platform::test::tone_amplitude;

// The loudest 400 ms of the recording, in 100 ms steps.
std::span<const float> loudest_window(const std::vector<float>& samples) {
    constexpr std::size_t kWindow = 19200;
    constexpr std::size_t kStep = 4800;
    std::span<const float> best;
    double best_rms = -1.0;
    for (std::size_t at = 0; at + kWindow <= samples.size(); at += kStep) {
        const std::span<const float> window(samples.data() + at, kWindow);
        if (const double level = rms(window); level > best_rms) {
            best_rms = level;
            best = window;
        }
    }
    return best;
}

// The frequency between 500 and 1200 Hz with the strongest component, to 1 Hz.
int peak_frequency(std::span<const float> samples) {
    int best = 0;
    double best_amplitude = -1.0;
    for (int frequency = 500; frequency <= 1200; ++frequency) {
        if (const double amplitude = tone_amplitude(samples, frequency); amplitude > best_amplitude) {
            best_amplitude = amplitude;
            best = frequency;
        }
    }
    return best;
}

// The pitch of the tone in `samples`: the median of the peak frequencies of its loud 40 ms
// pieces. One piece that holds a gap (an underrun of a busy machine, a piece the recorder lost)
// blurs its own peak only, where one long window's peak moves by several hertz.
int tone_pitch(std::span<const float> samples) {
    constexpr std::size_t kPiece = 1920;
    std::vector<int> peaks;
    for (std::size_t at = 0; at + kPiece <= samples.size(); at += kPiece) {
        const std::span<const float> piece = samples.subspan(at, kPiece);
        if (rms(piece) > 0.05) peaks.push_back(peak_frequency(piece));
    }
    if (peaks.empty()) return 0;
    std::nth_element(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(peaks.size() / 2), peaks.end());
    return peaks[peaks.size() / 2];
}

// What a recording holds, for a failure's message: its length, and the level, pitch and 700 Hz
// component of its loudest window.
std::string heard_on(const std::vector<float>& samples) {
    const auto loudest = loudest_window(samples);
    char text[200];
    std::snprintf(text, sizeof text,
                  "the recording holds %.2f s; its loudest 400 ms: rms %.3f, strongest pitch %d Hz, 700 Hz at %.3f",
                  static_cast<double>(samples.size()) / 48000.0, loudest.empty() ? 0.0 : rms(loudest),
                  loudest.empty() ? 0 : peak_frequency(loudest), loudest.empty() ? 0.0 : tone_amplitude(loudest, 700.0));
    return text;
}

using ProgramMeetingEndToEnd = MeetingProgramFixture;

TEST_F(ProgramMeetingEndToEnd, APersonalKeySessionTranslatesTheMicrophoneIntoTheVirtualMicrophone) {
    const auto recording_file = daemon->folder() / "virtual-mic.f32";
    auto recording = daemon->record("OrvaneVirtualMic.capture", recording_file);
    ASSERT_TRUE(recording) << recording.error();

    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    // The start button, pressed as the user presses it.
    control("wait signed_in true 30000\nprint account_status_text\nprint signed_in\n" + press_start());
    ASSERT_TRUE(run.wait_out("ORVANE_TEST signed_in=true\n")) << run.out() << run.err();
    ASSERT_TRUE(run.wait_out("ORVANE_CMD Speak DoubaoAst route=Live\n")) << run.out() << run.err();
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao start source=zh target=en\n"); }, 60s))
        << fake->out() << run.err();
    // Said after the start: what the microphone heard before it is never sent.
    speak();
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao reply 1\n"); }, 60s)) << fake->out()
                                                                                         << run.err();
    // The reply's 600 ms tone reaches the virtual microphone.
    ASSERT_TRUE(test::wait_until(
        [&] { return tone_amplitude(loudest_window(read_samples(recording_file)), 700.0) > 0.1; }, 30s))
        << heard_on(read_samples(recording_file)) << "\n"
        << run.err();
    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(60s));
    recording->stop();

    // The same start-up as without the services, with the fakes and the environment's key.
    expect_start_up_lines(run.out());
    const std::string err = run.err();
    EXPECT_NE(err.find("ORVANE_START phase=click mark_ms="), std::string::npos) << err;
    // The account check passes before the service's session is ready.
    const auto account = err.find("ORVANE_START phase=account elapsed_ms=");
    const auto ready = err.find("ORVANE_START phase=ready direction=Speak elapsed_ms=");
    ASSERT_NE(account, std::string::npos) << err;
    ASSERT_NE(ready, std::string::npos) << err;
    EXPECT_LT(account, ready) << err;
    EXPECT_NE(err.find(" mark_ms=", ready), std::string::npos) << err;

    const std::vector<float> samples = read_samples(recording_file);
    const std::span<const float> loudest = loudest_window(samples);
    EXPECT_NEAR(tone_pitch(loudest), 700, 5);
    EXPECT_GT(rms(loudest), 0.1);

    std::vector<std::filesystem::path> records;
    for (const auto& entry : std::filesystem::directory_iterator(config / "Orvane" / "sessions")) {
        if (entry.path().extension() == ".json") records.push_back(entry.path());
    }
    ASSERT_EQ(records.size(), 1u);
    const auto record = nlohmann::json::parse(read_file(records[0]));
    bool caption_found = false;
    for (const auto& caption : record.at("captions")) {
        caption_found = caption_found || (caption.value("mine", false) &&
                                          caption.value("original", "") == "fake doubao heard 1" &&
                                          caption.value("translation", "") == "fake doubao says 1");
    }
    EXPECT_TRUE(caption_found) << record.dump(2);
    ASSERT_FALSE(record.at("bills").empty()) << record.dump(2);
    EXPECT_TRUE(record.at("bills")[0].value("personal_api", false)) << record.dump(2);
    EXPECT_TRUE(record.contains("ended_at") && !record.at("ended_at").is_null()) << record.dump(2);
}

}  // namespace
}  // namespace orvane
