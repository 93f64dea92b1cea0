// The microphone level shown while a meeting waits for or hears the user's voice.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orvane {

// Windows of 250 ms: the samples of each window give one level and one text.
struct MicrophoneMeter {
    static constexpr std::chrono::milliseconds kWindow{250};

    std::chrono::steady_clock::time_point window_start{};
    double sum_of_squares = 0.0;
    std::uint64_t sample_count = 0;
    float level = 0.0f;  // 0..1: -60 dBFS and below is 0, 0 dBFS is 1

    // A fresh window from `now`, with sums and level at 0.
    void restart(std::chrono::steady_clock::time_point now);
};

// Adds `samples` to the meter's window. Once the window is 250 ms old: stores the level, starts
// a new window at `now` and returns "等待麦克风输入" when the RMS is below 0.0001, otherwise
// "麦克风输入 N dBFS" (N whole decibels). Otherwise none.
std::optional<std::string> waiting_for_microphone_text(MicrophoneMeter& meter, std::span<const float> samples,
                                                       std::chrono::steady_clock::time_point now);

}  // namespace orvane
