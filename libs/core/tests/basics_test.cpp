/*
 * Exercises the small building blocks under the rest of the library: results with early return, a
 * lock that remembers a panic, one-line logging and named threads. The lock tests throw while a
 * guard is alive and then look at the state its release left behind. The logging tests write into
 * a pipe and read it to its end, which needs the write end closed first. Values set on another
 * thread are compared after its join.
 */
#include <array>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "orvane/core/guarded.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/result.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

enum class ParseError { Empty, NotDigit };

// Looks at the first character only, so "12" would give 1. The empty check has to come first,
// because text[0] on an empty view is undefined.
Result<int, ParseError> parse_digit(std::string_view text) {
    if (text.empty()) return fail(ParseError::Empty);
    if (text[0] < '0' || text[0] > '9') return fail(ParseError::NotDigit);
    return text[0] - '0';
}

Result<int, ParseError> sum_two(std::string_view a, std::string_view b) {
    const int x = ORVANE_TRY(parse_digit(a));
    const int y = ORVANE_TRY(parse_digit(b));
    return x + y;
}

TEST(Result, TryPassesValuesAndReturnsTheFirstError) {
    EXPECT_EQ(sum_two("3", "4").value(), 7);
    // Both arguments are bad here, and Empty shows that the first one ended sum_two before the
    // second was parsed.
    EXPECT_EQ(sum_two("", "x").error(), ParseError::Empty);
    EXPECT_EQ(sum_two("1", "x").error(), ParseError::NotDigit);
}

TEST(Guarded, PanicInsideCriticalSectionPoisonsTheLock) {
    Guarded<std::vector<int>> shared;
    try {
        auto guard = shared.lock();
        ASSERT_TRUE(guard.has_value());
        (*guard)->push_back(1);
        // The exception destroys the guard while unwinding, and that release poisons the lock. The
        // pushed element is not rolled back, which is why the recovered vector has size 1.
        panic("half-way through an update");
    } catch (const Panic& p) {
        EXPECT_EQ(p.message(), "half-way through an update");
    }
    EXPECT_TRUE(shared.is_poisoned());
    EXPECT_FALSE(shared.lock().has_value());

    auto recovered = shared.lock_recover();
    EXPECT_TRUE(recovered.was_poisoned);
    EXPECT_EQ(recovered.guard->size(), 1u);
    recovered.guard->push_back(2);
    {
        // Moving the guard into this block releases the lock at its end; otherwise lock_recover
        // below would ask for a lock this thread still holds.
        auto moved = std::move(recovered.guard);
    }
    // The takeover is reported once; later users see a healthy lock with the value kept.
    auto again = shared.lock_recover();
    EXPECT_FALSE(again.was_poisoned);
    EXPECT_EQ(again.guard->size(), 2u);
}

TEST(Guarded, ALoggedRecoveryWritesOneLineOnlyForAPoisonedLock) {
    Guarded<int> shared(7);
    ::testing::internal::CaptureStderr();
    { auto healthy = lock_recover_logged(shared, "ORVANE_TEST", "the number"); }
    try {
        auto guard = shared.lock();
        panic("worker broke");
    } catch (const Panic&) {
    }
    {
        auto taken = lock_recover_logged(shared, "ORVANE_TEST", "the number");
        EXPECT_EQ(*taken, 7);
    }
    { auto again = lock_recover_logged(shared, "ORVANE_TEST", "the number"); }
    // The exact match covers all three recoveries: the healthy one and the one after the takeover
    // add nothing, and neither does the panic itself.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ORVANE_TEST recovering the number after a worker panic\n");
}

TEST(Guarded, OtherExceptionsAndNormalExitsDoNotPoison) {
    Guarded<int> shared(5);
    try {
        auto guard = shared.lock();
        throw std::runtime_error("library error converted elsewhere");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(shared.is_poisoned());
    // A guard taken while a panic is already being handled, and released normally, is fine.
    try {
        panic("outer");
    } catch (const Panic&) {
        // Inside the handler the panic is caught but still the current exception. The guard's
        // release must therefore depend on unwinding in progress, not on whether an exception is
        // being handled.
        auto guard = shared.lock();
        ASSERT_TRUE(guard.has_value());
        **guard = 6;
    }
    EXPECT_FALSE(shared.is_poisoned());
    EXPECT_EQ(**shared.lock(), 6);
}

TEST(Guarded, PanicOnAnotherThreadPoisonsForEveryone) {
    Guarded<int> shared(0);
    std::thread worker = spawn_named_thread("orvane-test-poison", [&] {
        auto guard = shared.lock();
        **guard = 1;
        panic("worker failed");
    });
    worker.join();
    // The refused lock() leaves the poison in place, so the recovery on the next line still
    // reports it.
    EXPECT_FALSE(shared.lock().has_value());
    EXPECT_TRUE(shared.lock_recover().was_poisoned);
}

class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(fds_.data(), O_CLOEXEC), 0); }
    ~Pipe() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    int write_end() const { return fds_[1]; }
    void close_write() {
        ::close(fds_[1]);
        // Marks the end as closed, so the destructor does not close a number that may by then
        // belong to another descriptor.
        fds_[1] = -1;
    }
    std::string read_all() {
        auto read = orvane::test::read_to_end(fds_[0], std::chrono::seconds(30));
        EXPECT_TRUE(read.ended) << "gave up after 30 s waiting for the writers to close the pipe";
        return std::move(read.text);
    }

private:
    std::array<int, 2> fds_{-1, -1};
};

TEST(LogLine, WritesTagAndFieldsAsOneLine) {
    Pipe pipe;
    log_line_fd(pipe.write_end(), "ORVANE_ENGINE", "loop=running");
    log_line_fd(pipe.write_end(), "ORVANE_AUDIO", "");
    pipe.close_write();
    EXPECT_EQ(pipe.read_all(), "ORVANE_ENGINE loop=running\nORVANE_AUDIO\n");
}

// A field quoting a service's or a device's text: its break cannot forge a line of its own.
TEST(LogLine, AQuotedBreakOrControlCharacterStaysInsideTheLine) {
    Pipe pipe;
    // The explicit length of 32 keeps the bytes from the NUL onwards, where a C string would stop.
    // The line break becomes a space, while NUL, ESC and the three bytes of U+202E disappear.
    log_line_fd(pipe.write_end(), "ORVANE_AUTH", std::string_view("error=bad\nORVANE_FORGED x=1\0\x1B\xE2\x80\xAE", 32));
    pipe.close_write();
    EXPECT_EQ(pipe.read_all(), "ORVANE_AUTH error=bad ORVANE_FORGED x=1\n");
}

TEST(LogLine, ConcurrentWritersNeverInterleaveWithinALine) {
    Pipe pipe;
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::string reader_out;
    // The reader has to run alongside the writers: 4 threads times 200 lines of 313 bytes make
    // 250400 bytes, more than a Linux pipe holds by default, so the writers would block. It ends
    // only at end of file, hence the order below: join the writers, close the write end, join the
    // reader.
    orvane::test::BoundedThread reader([&] { reader_out = pipe.read_all(); });
    std::vector<orvane::test::BoundedThread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.push_back(orvane::test::BoundedThread([&, t] {
            const std::string payload(300, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) log_line_fd(pipe.write_end(), "ORVANE_TEST", payload);
        }));
    }
    for (auto& w : writers) w.join();
    pipe.close_write();
    reader.join();

    std::map<char, int> per_writer;
    size_t start = 0;
    while (start < reader_out.size()) {
        const size_t end = reader_out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = reader_out.substr(start, end - start);
        ASSERT_EQ(line.size(), 12u + 300u) << line;
        const char c = line.back();
        // The last character names the writer, and one foreign byte anywhere in the payload breaks
        // the comparison. The first 12 bytes are the tag and its space.
        EXPECT_EQ(line.substr(12), std::string(300, c));
        ++per_writer[c];
        start = end + 1;
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(per_writer[static_cast<char>('a' + t)], kLines);
}

TEST(NamedThread, KeepsFullNameAndCutsTheOsName) {
    struct Case {
        std::string name;
        std::string os_name;
    };
    // Linux keeps 15 bytes of a thread name plus the NUL. The last name has 16 bytes, 7 plus three
    // characters of 3 bytes; a cut at 15 would split the third character, so 13 bytes are
    // expected.
    const Case cases[] = {
        {"orvane-capture", "orvane-capture"},
        {"orvane-virtual-mic-follow", "orvane-virtual-m"},
        {"orvane-audio-control", "orvane-audio-co"},
        {"orvane-\xe5\xa3\xb0\xe9\x9f\xb3\xe9\x9f\xb3", "orvane-\xe5\xa3\xb0\xe9\x9f\xb3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen_full;
        std::array<char, 32> seen_os{};
        std::thread t = spawn_named_thread(c.name, [&] {
            seen_full = std::string(current_thread_name());
            pthread_getname_np(pthread_self(), seen_os.data(), seen_os.size());
        });
        t.join();
        EXPECT_EQ(seen_full, c.name);
        EXPECT_EQ(std::string(seen_os.data()), c.os_name.substr(0, 15));
        EXPECT_LE(std::string(seen_os.data()).size(), 15u);
    }
}

TEST(NamedThread, PanicEndsOnlyThatThreadAndIsReported) {
    std::atomic<bool> after_panic{false};
    std::thread t = spawn_named_thread("orvane-test-panic", [&] {
        // The first panic is caught inside the thread, which goes on to set the flag. The second
        // leaves the thread's body, and the join returning shows that the process survived it.
        EXPECT_FALSE(run_catching_panic([] { panic("inner task failed"); }));
        after_panic = true;
        panic("thread failed");
    });
    t.join();
    EXPECT_TRUE(after_panic.load());
}

}  // namespace
}  // namespace orvane
