// The wake signal on real pipes: a reader's wait ends when the signal is raised, whatever else
// the pipe does.
#include "orvane/platform/wake_signal.hpp"

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "orvane/test/bounded_wait.hpp"

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        read_end.reset(ends[0]);
        write_end.reset(ends[1]);
    }
};

// Whether thread `id` of this process sleeps in a wait of the system.
bool asleep(pid_t id) {
    if (id == 0) return false;
    std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto after_name = line.rfind(") ");
    return after_name != std::string::npos && line.compare(after_name + 2, 1, "S") == 0;
}

// A reader asked to stop while nothing comes ends as it is asked: a wait without a limit on an
// idle pipe returns once another thread raises the signal, and leaves the pipe alone.
TEST(WakeSignal, ARaiseEndsAWaitWithoutALimit) {
    Pipe pipe;
    auto wake = WakeSignal::make();
    ASSERT_TRUE(wake) << wake.error();
    EXPECT_FALSE(wake->raised());
    std::atomic<pid_t> reader_id{0};
    std::optional<OsResult<std::optional<std::size_t>>> woken;
    test::BoundedThread reader(
        [&] {
            char byte = 0;
            reader_id.store(::gettid());
            woken = read_within(pipe.read_end.ref(), &byte, 1, std::nullopt, *wake);
        },
        "a read of an idle pipe without a limit");
    // Raised while the reader sleeps in its wait, not before it first looks at the signal.
    ASSERT_TRUE(test::wait_until([&] { return asleep(reader_id.load()); }, 10000ms, "the reader asleep in its wait"));
    wake->raise();
    reader.join();
    ASSERT_TRUE(woken && *woken) << (woken ? woken->error() : 0);
    EXPECT_EQ(**woken, std::nullopt) << "woken, not read";
    EXPECT_TRUE(wake->raised());
    EXPECT_TRUE(wake->wait_for(0ms));
}

// Data and the stream's end come through as with read_within while the signal is down; once it
// is raised every later wait returns at once, data or not, as a stopped reader needs.
TEST(WakeSignal, StaysRaisedForEveryLaterWait) {
    Pipe pipe;
    auto wake = WakeSignal::make();
    ASSERT_TRUE(wake) << wake.error();
    char byte = 0;
    EXPECT_EQ(read_within(pipe.read_end.ref(), &byte, 1, 1ms, *wake).value(), std::nullopt);
    EXPECT_FALSE(wake->wait_for(1ms));
    ASSERT_TRUE(write_all(pipe.write_end.get(), "xy", 2));
    EXPECT_EQ(read_within(pipe.read_end.ref(), &byte, 1, std::nullopt, *wake).value(), 1u);
    EXPECT_EQ(byte, 'x');
    wake->raise();
    wake->raise();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read_within(pipe.read_end.ref(), &byte, 1, std::nullopt, *wake).value(), std::nullopt) << "wait " << i;
    }
    pipe.write_end.reset();
    EXPECT_EQ(read_within(pipe.read_end.ref(), &byte, 1, std::nullopt, *wake).value(), std::nullopt) << "the end too";
    EXPECT_EQ(read_within(pipe.read_end.ref(), &byte, 1, 10000ms).value(), 1u) << "the data stays for a reader without the signal";
    EXPECT_EQ(byte, 'y');
}

}  // namespace
}  // namespace orvane::platform
