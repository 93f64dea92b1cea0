// The output follower on a private PulseAudio daemon: the "I hear" speech follows the chosen
// output, a removed output is reported and reopened when it comes back, and a bad preference
// is refused.
#include "devices/output_follower.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "audio_test_support.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/cable_driver.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/fakes/pulse_daemon.hpp"

namespace orvane::devices {
namespace {

using namespace std::chrono_literals;
using fakes::PulseDaemon;
using test::StderrCapture;
using test::wait_until;

class PulseOutputFollower : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        process_audio_controllers().replace(std::nullopt, [] { return AudioController::spawn(); });
        set_driver_tree(platform::system_driver_tree());
        ASSERT_TRUE(daemon->add_sink("Speakers", "Speakers"));
        ASSERT_TRUE(daemon->add_sink("TestPhones", "TestPhones"));
        ASSERT_EQ(daemon->pactl({"set-default-sink", "Speakers"}).status, 0);
    }
    void TearDown() override { process_audio_controllers().replace(std::nullopt); }

    std::vector<std::string> playing_on() { return daemon->sink_inputs_of(::getpid()); }

    std::unique_ptr<PulseDaemon> daemon;
    std::shared_ptr<PlaybackQueue> queue = PlaybackQueue::create(5760000);
};

// The follower's own status lines among everything written to standard error.
std::string state_lines(const std::string& text) {
    std::string lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("ORVANE_OUTPUT_STATE ")) lines += line + "\n";
    }
    return lines;
}

// The status lines from the `from`-th on, one per entry.
std::vector<std::string> state_lines_from(const std::string& text, std::size_t from) {
    std::vector<std::string> lines;
    std::istringstream in(state_lines(text));
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
    return lines;
}

// Whether the status lines from the `from`-th on end with `last`, and every one before it says
// that nothing plays. A pass that listed the device just before it went away tries to open it
// and reports the open's own error first ("selected device unavailable: ..."); a state that
// claims a device plays on the way is a fault.
bool settles_on(const std::vector<std::string>& lines, const std::string& last) {
    if (lines.empty() || lines.back() != last) return false;
    return std::all_of(lines.begin(), lines.end() - 1,
                       [](const std::string& line) { return line.starts_with("ORVANE_OUTPUT_STATE ready=false "); });
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line;
    return text;
}

TEST_F(PulseOutputFollower, FollowsThePreferenceAndTheDevice) {
    auto follower = spawn_output_follower(queue, "default", nullptr);
    ASSERT_TRUE(follower) << follower.error();
    auto status = read_output_status(*follower);
    ASSERT_TRUE(status.ready) << status.error.value_or("");
    EXPECT_EQ(status.device_id, "Speakers");
    EXPECT_EQ(status.preference, "default");
    ASSERT_TRUE(wait_until([&] { return playing_on() == std::vector<std::string>{"Speakers"}; }));

    StderrCapture err;
    ASSERT_TRUE(set_listen_output_preference(*follower, "uid:TestPhones"));
    ASSERT_TRUE(wait_until([&] { return read_output_status(*follower).device_id == "TestPhones"; }));
    ASSERT_TRUE(wait_until([&] { return playing_on() == std::vector<std::string>{"TestPhones"}; }));
    status = read_output_status(*follower);
    EXPECT_EQ(status.preference, "uid:TestPhones");
    EXPECT_EQ(status.rate, 48000u);
    EXPECT_EQ(status.version, 2u);
    // Passes without news print nothing.
    std::this_thread::sleep_for(900ms);
    const std::string moved = "ORVANE_OUTPUT_STATE ready=true device=TestPhones rate=48000 error=None\n";
    EXPECT_EQ(state_lines(err.text()), moved);

    // The loss is reported; then the return reopens the device.
    ASSERT_TRUE(daemon->remove_cable("TestPhones"));
    const std::string lost =
        "ORVANE_OUTPUT_STATE ready=false device=未找到 rate=0 error=Some(\"selected physical output unavailable: TestPhones\")\n";
    ASSERT_TRUE(wait_until([&] { return settles_on(state_lines_from(err.text(), 1), lost); }))
        << "the status lines after the move:\n" << joined(state_lines_from(err.text(), 1));
    status = read_output_status(*follower);
    EXPECT_FALSE(status.ready);
    EXPECT_EQ(status.device_name, "未找到");
    EXPECT_EQ(status.device_id, "");
    EXPECT_EQ(status.error, "selected physical output unavailable: TestPhones");
    const std::size_t seen = 1 + state_lines_from(err.text(), 1).size();

    ASSERT_TRUE(daemon->add_sink("TestPhones", "TestPhones"));
    ASSERT_TRUE(wait_until([&] { return settles_on(state_lines_from(err.text(), seen), moved); }))
        << "the status lines after the loss:\n" << joined(state_lines_from(err.text(), seen));
    ASSERT_TRUE(wait_until([&] { return playing_on() == std::vector<std::string>{"TestPhones"}; }));
    EXPECT_TRUE(read_output_status(*follower).ready);
}

TEST_F(PulseOutputFollower, InvalidPreferencesAreRefusedAndTheStoredOneStays) {
    for (const char* bad : {"uid:", "uid", "Default", "defaults", ""}) {
        SCOPED_TRACE(bad);
        const auto refused = spawn_output_follower(queue, bad, nullptr);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "invalid listen output preference");
    }
    auto follower = spawn_output_follower(queue, "uid:TestPhones", nullptr);
    ASSERT_TRUE(follower) << follower.error();
    ASSERT_TRUE(read_output_status(*follower).ready);
    const auto refused = set_listen_output_preference(*follower, "uid:");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid listen output preference");
    std::this_thread::sleep_for(100ms);
    const auto status = read_output_status(*follower);
    EXPECT_EQ(status.preference, "uid:TestPhones");
    EXPECT_TRUE(status.ready);
}

TEST_F(PulseOutputFollower, AMissingDeviceAtStartIsReportedAndOpenedOnceItAppears) {
    StderrCapture err;
    auto follower = spawn_output_follower(queue, "uid:LaterPhones", nullptr);
    ASSERT_TRUE(follower) << follower.error();
    auto status = read_output_status(*follower);
    EXPECT_FALSE(status.ready);
    EXPECT_EQ(status.error, "selected physical output unavailable: LaterPhones");
    EXPECT_EQ(status.preference, "uid:LaterPhones");
    ASSERT_TRUE(daemon->add_sink("LaterPhones", "Later Phones"));
    ASSERT_TRUE(wait_until([&] { return read_output_status(*follower).ready; }));
    EXPECT_EQ(read_output_status(*follower).device_name, "Later Phones");
    follower->stop();
    ASSERT_TRUE(wait_until([&] { return playing_on().empty(); }));
}

TEST(OutputStatus, NotFoundRecord) {
    const OutputDeviceStatus status = not_found_device_status();
    EXPECT_EQ(status.device_name, "未找到");
    EXPECT_EQ(status.preference, "");
    EXPECT_FALSE(status.ready);
    EXPECT_EQ(status.rate, 0u);
    EXPECT_EQ(status.error, std::nullopt);
}

}  // namespace
}  // namespace orvane::devices
