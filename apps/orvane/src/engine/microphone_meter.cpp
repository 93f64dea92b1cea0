#include "engine/microphone_meter.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/engine_ui.hpp"

namespace orvane {

void MicrophoneMeter::restart(std::chrono::steady_clock::time_point now) {
    window_start = now;
    sum_of_squares = 0.0;
    sample_count = 0;
    level = 0.0f;
}

std::optional<std::string> waiting_for_microphone_text(MicrophoneMeter& meter, std::span<const float> samples,
                                                       std::chrono::steady_clock::time_point now) {
    for (const float sample : samples) meter.sum_of_squares += static_cast<double>(sample) * sample;
    meter.sample_count += samples.size();
    if (now - meter.window_start < MicrophoneMeter::kWindow) return std::nullopt;

    const double mean_square = meter.sum_of_squares / static_cast<double>(std::max<std::uint64_t>(meter.sample_count, 1));
    const double rms = std::sqrt(mean_square);
    const double dbfs = 20.0 * std::log10(rms);
    meter.level = (mean_square == 0.0 || !std::isfinite(rms))
                      ? 0.0f
                      : static_cast<float>(std::clamp((dbfs + 60.0) / 60.0, 0.0, 1.0));
    meter.sum_of_squares = 0.0;
    meter.sample_count = 0;
    meter.window_start = now;
    if (!(rms >= 0.0001)) return std::string(kWaitingForMicrophoneText);
    return fmt::format("麦克风输入 {:.0f} dBFS", dbfs);
}

}  // namespace orvane
