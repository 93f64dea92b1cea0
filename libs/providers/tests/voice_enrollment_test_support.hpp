// The enrollment clients against the fake enrollment services, reached through the built-in
// host names; requests run on a test I/O thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/core/async.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/fakes/fake_voice_enrollment.hpp"
#include "orvane/providers/voice_enrollment.hpp"

namespace orvane::test {

inline constexpr std::chrono::milliseconds kEnrollmentWait{20'000};

// `size` bytes that pass the cheap WAV check: "RIFF", a size, "WAVE", then zeros.
inline std::vector<std::uint8_t> wav_like(std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0);
    const char riff[] = "RIFF";
    const char wave[] = "WAVE";
    for (int i = 0; i < 4 && static_cast<std::size_t>(i) < size; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riff[i]);
    for (int i = 0; i < 4 && static_cast<std::size_t>(8 + i) < size; ++i) bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(wave[i]);
    return bytes;
}

class EnrollmentBench : public ::testing::Test {
protected:
    EnrollmentNetwork network(EnrollmentLimits limits = {}) const { return EnrollmentNetwork{fake_.client_config(), limits}; }

    template <class T>
    T run(boost::asio::awaitable<T> task) {
        auto outcome = spawn_joinable_task(io_.executor(), std::move(task), "enrollment").wait_for(kEnrollmentWait);
        if (!outcome) panic("enrollment request did not finish");
        if (!*outcome) panic(outcome->error().display());
        return std::move(**outcome);
    }

    fakes::FakeVoiceEnrollment fake_{{"ws-01.cn-beijing.maas.aliyuncs.com", "ws-01.ap-southeast-1.maas.aliyuncs.com"}};
    IoThread io_{"orvane-test-enrollment"};
};

}  // namespace orvane::test
