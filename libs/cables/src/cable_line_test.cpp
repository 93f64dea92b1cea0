/*
 * Tests both cables by playing a tone into one at a time and measuring what arrives at both
 * capture ends. Two level meters run through the whole test; for each cable the code first checks
 * for silence, then plays the tone and requires it on that cable and not on the other. The first
 * failed step ends the test with a text for the caller.
 */
#include "orvane/cables/cable_line_test.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace orvane {

namespace {

using namespace std::chrono_literals;

constexpr auto kLineTestSettleTime = 250ms;
constexpr auto kQuietWindow = 350ms;
constexpr auto kToneWait = 1800ms;
constexpr auto kFirstBlockLimit = 3000ms;
constexpr auto kFirstBlockPoll = 10ms;
constexpr double kQuietLimit = 0.005;
// A sine of amplitude 0.2 has an RMS of 0.2 / √2, about 0.141. One second of it averaged over the
// 1.8 s wait gives about 0.105, so an undamped tone clears this limit with room for some loss.
constexpr double kSignalLimit = 0.04;
constexpr double kIsolationLimit = 0.01;
constexpr float kToneAmplitude = 0.2f;
// 2π × 440 in single precision.
constexpr float kToneRadiansPerSecond = 2764.6016f;

void reset(LevelMeter& meter) {
    std::lock_guard lock(meter.mutex);
    meter.sum_squares = 0.0;
    meter.samples = 0;
}

// None when the meter got no sample at all.
std::optional<double> quiet_level(LevelMeter& meter) {
    std::lock_guard lock(meter.mutex);
    if (meter.samples == 0) return std::nullopt;
    return std::sqrt(meter.sum_squares / static_cast<double>(meter.samples));
}

// Without samples this gives 0 / 1 = 0.0, which fails the signal limit but meets the isolation
// limit.
double tone_level(LevelMeter& meter) {
    std::lock_guard lock(meter.mutex);
    return std::sqrt(meter.sum_squares / static_cast<double>(std::max<std::uint64_t>(meter.samples, 1)));
}

std::vector<float> test_tone(std::uint32_t rate) {
    std::vector<float> tone(rate);
    for (std::uint32_t k = 0; k < rate; ++k) {
        tone[k] = kToneAmplitude *
                  std::sin(static_cast<float>(k) * kToneRadiansPerSecond / static_cast<float>(rate));
    }
    return tone;
}

}  // namespace

// Blocks the calling thread: the fixed sleeps add up to 2 × (250 + 350 + 1800) ms = 4.8 s, and
// waiting for the first blocks can add about 3 s.
Status<std::string> run_cable_line_test(const WindowsAudioRoutes& routes) {
    auto controller = audio_controller();
    if (!controller) return fail(controller.error().display());
    auto inputs = controller->list_devices(StreamDirection::Input);
    if (!inputs) return fail(inputs.error().display());
    auto outputs = controller->list_devices(StreamDirection::Output);
    if (!outputs) return fail(outputs.error().display());
    auto pairs = resolve_cable_pairs(routes, *inputs, *outputs);
    if (!pairs) return fail(pairs.error());
    if (pairs->listen.render.rate != pairs->listen.capture.rate) return fail(std::string(kListenRatesMustMatchText));

    // Same order as the meters, so one index means the same cable in both arrays. The pointers
    // refer into `pairs`, which must stay alive and unmoved.
    const std::array<const CablePair*, 2> cables{&pairs->speak, &pairs->listen};
    const std::array meters{std::make_shared<LevelMeter>(), std::make_shared<LevelMeter>()};
    // Declared after the meters: the streams close (in reverse order) before anything else goes.
    std::vector<StreamHandle> captures;
    for (std::size_t i = 0; i < 2; ++i) {
        // Both capture ends are opened before any tone is played, because each round also measures
        // the cable that should stay silent.
        auto opened = open_level_meter_capture(
            *controller, DeviceSelector{DeviceSelector::Kind::Id, cables[i]->capture.id}, meters[i]);
        if (!opened) return fail(opened.error().display());
        captures.push_back(std::move(*opened));
    }

    // A capture end that sat idle may deliver its first block only after the server's long
    // idle period (up to 2 s on PulseAudio): the streams count as open once both deliver.
    const auto first_block_deadline = std::chrono::steady_clock::now() + kFirstBlockLimit;
    // Running out of time is not an error here; a capture that still delivers nothing fails the
    // quiet check below.
    while (std::chrono::steady_clock::now() < first_block_deadline &&
           !std::all_of(meters.begin(), meters.end(), [](const auto& meter) { return quiet_level(*meter).has_value(); })) {
        std::this_thread::sleep_for(kFirstBlockPoll);
    }

    for (std::size_t index = 0; index < 2; ++index) {
        const AudioDeviceInfo& render = cables[index]->render;
        auto queue = PlaybackQueue::create(static_cast<std::size_t>(render.rate) * 3);
        auto output =
            controller->open_output_stream_default(DeviceSelector{DeviceSelector::Kind::Id, render.id}, queue);
        if (!output) return fail(output.error().display());
        watch_stream_device(*output);

        std::this_thread::sleep_for(kLineTestSettleTime);
        // Discards what arrived while the output was opening, so the quiet window measures only
        // the idle line.
        for (const auto& meter : meters) reset(*meter);
        std::this_thread::sleep_for(kQuietWindow);
        for (const auto& meter : meters) {
            const auto level = quiet_level(*meter);
            // A meter without samples fails as well, since a capture that delivers nothing does
            // not prove the line quiet.
            if (!level || *level > kQuietLimit) return fail(std::string(kCableBusyText));
        }
        // Drops the samples of the quiet window, which would pull down the average of the tone.
        for (const auto& meter : meters) reset(*meter);
        // Uses the rate the stream was opened with, because a tone computed for another rate would
        // play at the wrong pitch and length.
        const auto tone = test_tone(output->rate());
        queue->push(tone);
        std::this_thread::sleep_for(kToneWait);
        if (tone_level(*meters[index]) < kSignalLimit) return fail(std::string(kCableSignalFailedText));
        // In round 0 the speak meter must reach 0.04 while the listen meter, at index 1 - 0, may
        // not exceed 0.01; round 1 swaps them.
        if (tone_level(*meters[1 - index]) > kIsolationLimit) return fail(std::string(kCableSignalFailedText));
        // Closed before the next round, so that only one cable has an open output from this test
        // at a time.
        output->close();
    }
    for (auto& capture : captures) capture.close();
    return {};
}

}  // namespace orvane
