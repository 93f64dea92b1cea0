// The test control channel: commands written into a FIFO run on the UI thread in order, answers
// carry the channel's prefix, and the FIFO is opened again after its last writer closed it.
#include "startup/test_control.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvane/platform/environment.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/window_commands.hpp"
#include "settings_test_support.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::startup {
namespace {

using namespace std::chrono_literals;

struct TestControlFixture {
    test::TempDir folder;
    std::string fifo = (folder.path() / "control").string();
    std::shared_ptr<ui::ManualUiLoop> loop = std::make_shared<ui::ManualUiLoop>();
    std::shared_ptr<ui::MainWindow> window = ui::MainWindow::create_headless();
    std::mutex mutex;
    std::vector<std::string> answers;

    TestControlFixture() { EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0); }

    TestControlChannel::AnswerSink sink() {
        return [this](std::string_view answer) {
            std::lock_guard lock(mutex);
            answers.emplace_back(answer);
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return answers.size();
    }
    // Writes the text as one writer that then closes the FIFO; the UI loop runs meanwhile.
    void write(const std::string& text) {
        orvane::test::BoundedThread writer([this, text] {
            std::ofstream out(fifo);
            out << text;
        });
        loop->run_until([&] { return false; }, 0ms);
        writer.join();
    }
    bool wait_answers(std::size_t n) {
        return loop->run_until([&] { return count() >= n; }, 10s);
    }
    // Waits for `n` answers while they keep coming: each within `stall` of the one before (a
    // lost command stops them for good), all of them within `all`.
    bool wait_answers_coming(std::size_t n, std::chrono::milliseconds stall, std::chrono::milliseconds all) {
        const auto deadline = std::chrono::steady_clock::now() + all;
        for (std::size_t seen = count(); seen < n; seen = count()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) return false;
            if (!loop->run_until([&] { return count() > seen; }, std::min(stall, left))) return false;
        }
        return true;
    }
};

// Ends the UI loop before the channel that is declared before it stops: a reader still waiting
// for the loop to run a command (a test that gave up early) is refused then instead of waiting
// for ever in the channel's end.
struct LoopEndsFirst {
    std::shared_ptr<ui::ManualUiLoop> loop;
    ~LoopEndsFirst() { loop->end(); }
};

TEST(TestControl, CommandsRunInOrderOnTheUiThreadWithPrefixedAnswers) {
    TestControlFixture f;
    std::vector<std::string> seen_by_handler;
    f.window->on_refresh_audio_devices([&] { seen_by_handler.push_back(ui::format_property_value(*f.window, ui::Prop::notice_text)); });
    TestControlChannel channel(f.fifo, f.window, f.loop, f.sink());
    const LoopEndsFirst ends{f.loop};
    orvane::test::BoundedThread writer([&] {
        std::ofstream out(f.fifo);
        out << "set notice_text hello\n"
               "invoke refresh_audio_devices\n"
               "print notice_text\n"
               "wait notice_text bye 50\n"
               "bogus command\n"
               "sleep 10\n"
               "print listen_source_ready";  // an unfinished last line runs at the writer's end
    });
    ASSERT_TRUE(f.wait_answers(4));
    writer.join();
    std::lock_guard lock(f.mutex);
    EXPECT_EQ(f.answers, (std::vector<std::string>{"notice_text=hello", "timeout notice_text=hello",
                                                   "error unknown command \"bogus\"", "listen_source_ready=false"}));
    EXPECT_EQ(seen_by_handler, std::vector<std::string>{"hello"});
}

TEST(TestControl, WaitSeesAValueSetLaterWithoutBlockingTheUiThread) {
    TestControlFixture f;
    TestControlChannel channel(f.fifo, f.window, f.loop, f.sink());
    const LoopEndsFirst ends{f.loop};
    orvane::test::BoundedThread writer([&] {
        std::ofstream out(f.fifo);
        out << "wait notice_text later 30000\nprint notice_text\n";
    });
    // The UI thread keeps running while the reader waits; the value changes meanwhile.
    f.loop->run_until([] { return false; }, 200ms);
    EXPECT_EQ(f.count(), 0u);
    f.window->set_notice_text("later");
    ASSERT_TRUE(f.wait_answers(1));
    writer.join();
    std::lock_guard lock(f.mutex);
    EXPECT_EQ(f.answers, std::vector<std::string>{"notice_text=later"});
}

TEST(TestControl, ReopensTheFifoAfterTheLastWriterClosedIt) {
    TestControlFixture f;
    TestControlChannel channel(f.fifo, f.window, f.loop, f.sink());
    const LoopEndsFirst ends{f.loop};
    f.write("set notice_text one\nprint notice_text\n");
    ASSERT_TRUE(f.wait_answers(1));
    f.write("set notice_text two\nprint notice_text\n");
    ASSERT_TRUE(f.wait_answers(2));
    std::lock_guard lock(f.mutex);
    EXPECT_EQ(f.answers, (std::vector<std::string>{"notice_text=one", "notice_text=two"}));
}

// A writer that opens the FIFO just as the reader has met the last writer's end finds a reader
// still there: every write goes through whole (none fails with a broken pipe, which without
// this process's SIGPIPE ignored would end it) and every command is answered, in order.
TEST(TestControl, AWriterRightAfterTheLastOneAlwaysFindsAReader) {
    TestControlFixture f;
    TestControlChannel channel(f.fifo, f.window, f.loop, f.sink());
    const LoopEndsFirst ends{f.loop};
    constexpr int kWriters = 300;
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::atomic<int> broken{0};
    orvane::test::BoundedThread writers([&] {
        for (int i = 0; i < kWriters; ++i) {
            const std::string line = "set notice_text " + std::to_string(i) + "\nprint notice_text\n";
            int fd = -1;
            // As a test's writer opens it: without blocking, again while no reader has it open.
            while ((fd = ::open(f.fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) std::this_thread::sleep_for(1ms);
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) broken.fetch_add(1);
            ::close(fd);
        }
    });
    // Every command takes two turns between the reader and the UI thread, which a loaded machine
    // makes slow; a lost writer instead stops the answers for good. All within the test's limit.
    const bool answered = f.wait_answers_coming(kWriters, 10s, 90s);
    writers.join();
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(broken.load(), 0);
    ASSERT_TRUE(answered) << f.count() << " of " << kWriters << " writers answered";
    std::lock_guard lock(f.mutex);
    for (int i = 0; i < kWriters; ++i) EXPECT_EQ(f.answers[static_cast<std::size_t>(i)], "notice_text=" + std::to_string(i));
}

TEST(TestControl, QuitEndsTheReader) {
    TestControlFixture f;
    TestControlChannel channel(f.fifo, f.window, f.loop, f.sink());
    const LoopEndsFirst ends{f.loop};
    f.write("quit\nprint notice_text\n");
    ASSERT_TRUE(f.loop->run_until([&] { return channel.quit_requested(); }, 10s));
    f.loop->run_until([] { return false; }, 100ms);
    EXPECT_EQ(f.count(), 0u);
}

#if defined(__x86_64__)
// The reader thread's system call as /proc shows it ("7 fds count timeout ..." for a poll), while
// the channel's reader thread exists.
std::optional<std::vector<std::string>> reader_system_call() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "orvane-test-con") continue;
        std::ifstream call(task.path() / "syscall");
        std::vector<std::string> fields;
        for (std::string field; call >> field;) fields.push_back(field);
        return fields;
    }
    return std::nullopt;
}

// A window closed while the channel waits for a writer ends at once: the reader sleeps in a wait
// without a time limit, which the channel's end wakes, instead of looking at a stop flag every
// 100 ms (a close then waited up to that long for the reader).
TEST(TestControl, TheChannelsEndWakesAReaderThatWaitsWithoutALimit) {
    TestControlFixture f;
    std::optional<TestControlChannel> channel;
    channel.emplace(f.fifo, f.window, f.loop, f.sink());
    f.write("print notice_text\n");
    ASSERT_TRUE(f.wait_answers(1));
    const auto waits_without_limit = [] {
        const auto call = reader_system_call();
        // The timeout argument is an int: -1 reads as 0xffffffff.
        return call && call->size() >= 4 && (*call)[0] == "7" &&
               ((*call)[3] == "0xffffffff" || (*call)[3] == "0xffffffffffffffff");
    };
    ASSERT_TRUE(test::wait_until(waits_without_limit, 10000ms, "the reader in a poll without a time limit"))
        << ::testing::PrintToString(reader_system_call());
    test::BoundedThread ending([&] { channel.reset(); }, "the channel's end");
    ending.join();
    EXPECT_FALSE(reader_system_call()) << "the reader has ended";
}
#endif

// The headless window draws nothing: dump says so and writes no file.
TEST(TestControl, DumpRefusesAWindowThatShowsNothingAndAMissingFolder) {
    TestControlFixture f;
    TestControlChannel channel(f.fifo, f.window, f.loop, f.sink());
    const LoopEndsFirst ends{f.loop};
    const auto folder = f.folder.path() / "dump";
    f.write("dump " + folder.string() + "\ndump\n");
    ASSERT_TRUE(f.wait_answers(2));
    std::lock_guard lock(f.mutex);
    EXPECT_EQ(f.answers, (std::vector<std::string>{"error the window shows nothing", "error dump needs a folder"}));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(TestControl, StartsOnlyWhenTheVariableNamesAPathInTheDevelopmentBuild) {
    TestControlFixture f;
    platform::MapEnvironment empty;
    EXPECT_EQ(start_test_control(empty, f.window, f.loop), nullptr);
    platform::MapEnvironment blank(std::map<std::string, std::string, std::less<>>{{"ORVANE_TEST_CONTROL", ""}});
    EXPECT_EQ(start_test_control(blank, f.window, f.loop), nullptr);
    platform::MapEnvironment named(std::map<std::string, std::string, std::less<>>{{"ORVANE_TEST_CONTROL", f.fifo}});
    const auto channel = start_test_control(named, f.window, f.loop);
#ifdef ORVANE_RELEASE
    EXPECT_EQ(channel, nullptr);
#else
    EXPECT_NE(channel, nullptr);
#endif
}

}  // namespace
}  // namespace orvane::startup
