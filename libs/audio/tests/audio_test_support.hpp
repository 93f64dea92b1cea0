// Helpers shared by the audio tests: waiting for a state, capturing diagnostics lines, and a
// controller over the in-memory library.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "orvane/audio/controller.hpp"
#include "orvane/audio/memory_backend.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::test {

using namespace std::chrono_literals;

// Polls `done` until it holds or the (generous) limit passes.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + scaled(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Sends standard error into a file for the lifetime of the object.
class StderrCapture {
public:
    StderrCapture() {
        char path[] = "/tmp/orvane-audio-stderr.XXXXXX";
        fd_ = ::mkstemp(path);
        path_ = path;
        saved_ = ::dup(2);
        ::dup2(fd_, 2);
    }
    ~StderrCapture() {
        restore();
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    void restore() {
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
    }

    std::string text() const {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }

    bool wait_for(const std::string& needle, std::chrono::milliseconds limit = 30s) const {
        return wait_until([&] { return contains(needle); }, limit);
    }

private:
    int fd_ = -1;
    int saved_ = -1;
    std::string path_;
};

inline MemoryDevice device(std::string id, std::string name, std::uint32_t channels = 2, std::uint32_t rate = 48000) {
    MemoryDevice d;
    d.id = std::move(id);
    d.name = std::move(name);
    d.channels = channels;
    d.rate = rate;
    return d;
}

// A controller over a fresh in-memory library with one stereo 48 kHz device each way:
// output "speakers" ("Speakers") and input "mic" ("Microphone").
class MemoryControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = MemoryAudio::create();
        audio->set_devices(StreamDirection::Output, {device("speakers", "Speakers")});
        audio->set_devices(StreamDirection::Input, {device("mic", "Microphone")});
        auto spawned = AudioController::spawn_with(audio->factory());
        ASSERT_TRUE(spawned) << spawned.error().display();
        controller.emplace(std::move(*spawned));
    }

    Result<StreamHandle, AudioError> open_output(const std::string& id, std::shared_ptr<PlaybackQueue> queue) {
        return controller->open_output_stream_default(DeviceSelector::id(id), std::move(queue));
    }

    Result<StreamHandle, AudioError> open_input(const std::string& id, CaptureConsumer consumer = [](CaptureSink) {}) {
        return controller->open_capture_stream(DeviceSelector::id(id), std::move(consumer));
    }

    std::shared_ptr<MemoryAudio> audio;
    std::optional<AudioController> controller;
};

}  // namespace orvane::test
