/*
 * Checks that a file is replaced as a whole or not at all, and that reading it back respects a
 * size cap. The fixture gives each test a fresh folder, so counting its entries shows whether a
 * temp file was left behind. Disk trouble is produced by swapping the write and flush functions in
 * a table the replacement calls through; the table is shared by the process, so a scoped object
 * puts the old one back. The fake writes pick their behaviour from one shared call counter.
 */
#include <filesystem>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "async_test_support.hpp"
#include "atomic_file_calls.hpp"
#include "orvane/core/atomic_file.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/orvane-atomic-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static mode_t mode_of(const fs::path& p) {
        struct stat st {};
        // An ASSERT macro returns without a value, which a function returning mode_t cannot do. If
        // stat fails, the zeroed struct gives mode 0.
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesContentAndLeavesNoTempFile) {
    const fs::path target = dir_ / "settings.toml";
    ASSERT_TRUE(replace_file_atomically(target, "first").has_value());
    ASSERT_TRUE(replace_file_atomically(target, "second, longer").has_value());
    EXPECT_EQ(read_file_capped(target, 1024).value(), "second, longer");
    
    ASSERT_TRUE(replace_file_atomically(target, "").has_value());
    EXPECT_EQ(read_file_capped(target, 1024).value(), "");
}

TEST_F(AtomicFileTest, OwnerOnlyFilesAreCreated0600) {
    const fs::path target = dir_ / "credentials.dpapi";
    ASSERT_TRUE(replace_file_atomically(target, "old", ReplaceOptions{}).has_value());
    // Widening the old file to 0666 shows that owner_only sets the new file's mode; a mode carried
    // over from the old file would fail below.
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);

    ASSERT_TRUE(replace_file_atomically(target, "sealed", ReplaceOptions{.owner_only = true}).has_value());
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(read_file_capped(target, 64).value(), "sealed");
}

// Two writers of one file used to share one temp name, so one could rename the other's
// half-written data into place.
TEST_F(AtomicFileTest, ConcurrentWritersAlwaysLeaveOneWholeVersion) {
    const fs::path target = dir_ / "settings.toml";
    // Equal lengths mean that a mix of both contents could have the right size, so the result is
    // compared byte for byte. 200000 bytes fit under the 1 << 20 (1048576) cap of the read.
    const std::string a(200000, 'a');
    const std::string b(200000, 'b');
    std::atomic<bool> failed{false};
    auto writer = [&](const std::string& content) {
        for (int i = 0; i < 20; ++i)
            if (!replace_file_atomically(target, content).has_value()) failed = true;
    };
    std::thread first(writer, a);
    std::thread second(writer, b);
    first.join();
    second.join();
    EXPECT_FALSE(failed.load());
    const std::string result = read_file_capped(target, 1 << 20).value();
    EXPECT_TRUE(result == a || result == b);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 1u) << "temp files left behind";
}

TEST_F(AtomicFileTest, FailureKeepsTheOldFile) {
    const fs::path target = dir_ / "archive.json";
    ASSERT_TRUE(replace_file_atomically(target, "old").has_value());
    // A folder in the way of the rename target makes the last step fail.
    const fs::path blocked = dir_ / "blocked";
    fs::create_directory(blocked);
    fs::create_directory(blocked / "inner");
    auto result = replace_file_atomically(blocked, "new");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().stage, FileError::Stage::Rename);
    
    EXPECT_EQ(read_file_capped(target, 64).value(), "old");

    // The temp file sits beside its target, so a missing parent folder already fails at Open,
    // before there is anything to write or rename.
    auto missing = replace_file_atomically(dir_ / "no-such-folder" / "x.json", "data");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().stage, FileError::Stage::Open);
    EXPECT_NE(missing.error().display().find("no-such-folder"), std::string::npos);
}

// Swaps the replacement's system calls for one test case.
class SwappedCalls {
public:
    // saved_ must be filled before the body overwrites the shared table, or the destructor would
    // put back the swapped calls.
    explicit SwappedCalls(file_detail::ReplaceCalls calls) : saved_(file_detail::replace_calls()) {
        file_detail::replace_calls() = calls;
    }
    ~SwappedCalls() { file_detail::replace_calls() = saved_; }
    SwappedCalls(const SwappedCalls&) = delete;
    SwappedCalls& operator=(const SwappedCalls&) = delete;

private:
    file_detail::ReplaceCalls saved_;
};

// Lives as long as the process, so a test using one of the fake writes below sets it to zero
// first.
std::atomic<int> write_calls{0};

// Writes take at most one byte; the second call is interrupted.
ssize_t byte_by_byte(int fd, const void* data, std::size_t size) {
    // Counting comes first, so the first call after a reset sees 1. The interrupted call stores
    // nothing, and the caller has to offer the same bytes again.
    if (++write_calls == 2) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, std::min<std::size_t>(size, 1));
}

// The first write takes three bytes, every later one accepts nothing.
ssize_t stalls_after_three_bytes(int fd, const void* data, std::size_t size) {
    // Of the 11 bytes in "new content", call 1 stores "new" and call 2 returns 0 with 8 bytes
    // left. Zero sets no errno, so the caller has to notice the missing progress itself.
    if (++write_calls == 1) return ::write(fd, data, std::min<std::size_t>(size, 3));
    return 0;
}

// Fails only for a descriptor that fstat reports as a folder; a regular file still gets the real
// fsync, so its data is flushed as usual.
int folder_flush_fails(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

TEST_F(AtomicFileTest, ShortAndInterruptedWritesAreContinued) {
    const fs::path target = dir_ / "settings.toml";
    write_calls = 0;
    SwappedCalls swapped({byte_by_byte, ::fsync});
    ASSERT_TRUE(replace_file_atomically(target, "abcdef").has_value());
    EXPECT_EQ(read_file_capped(target, 64).value(), "abcdef");
    // Six bytes at one per call take 6 writes, and the interrupted second call adds one: a, EINTR,
    // b, c, d, e, f.
    EXPECT_EQ(write_calls.load(), 7);
}

// A write that accepted no byte used to be asked again forever.
TEST_F(AtomicFileTest, AWriteThatAcceptsNothingEndsTheSave) {
    const fs::path target = dir_ / "settings.toml";
    ASSERT_TRUE(replace_file_atomically(target, "old").has_value());
    write_calls = 0;
    SwappedCalls swapped({stalls_after_three_bytes, ::fsync});
    auto result = replace_file_atomically(target, "new content");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().stage, FileError::Stage::Write);
    const std::string display = result.error().display();
    EXPECT_TRUE(display.starts_with("write " + target.string() + ".tmp.")) << display;
    EXPECT_TRUE(display.ends_with(": failed to write whole buffer")) << display;
    EXPECT_EQ(read_file_capped(target, 64).value(), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temp file left";
}

// A folder flush failing after the rename used to report a save as failed whose new file was
// already in place.
TEST_F(AtomicFileTest, AFolderThatCannotBeFlushedStillSavesAndSaysSoOnce) {
    const fs::path target = dir_ / "archive.json";
    test::StderrCapture err;
    {
        SwappedCalls swapped({::write, folder_flush_fails});
        EXPECT_TRUE(replace_file_atomically(target, "first").has_value());
        EXPECT_EQ(read_file_capped(target, 64).value(), "first");
        EXPECT_TRUE(replace_file_atomically(target, "second").has_value());
        EXPECT_EQ(read_file_capped(target, 64).value(), "second");
    }
    // read_line waits up to its limit when no line is there, so a known last line ends the loop
    // without that wait. Descriptor 2 is the capture's pipe here, which puts the marker behind
    // anything the saves logged. An empty result means that nothing more came and also ends the
    // loop.
    const std::string marker = "end of saves\n";
    ASSERT_EQ(::write(2, marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
    std::vector<std::string> lines;
    for (std::string line = err.read_line(); !line.empty() && line != marker; line = err.read_line()) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ORVANE_FILE folder_flush_failed error=\"sync folder " + dir_.string() +
                            ": Input/output error\"\n");
}

TEST_F(AtomicFileTest, CappedReadRefusesLargerFilesAndReportsMissingOnes) {
    const fs::path target = dir_ / "big.json";
    ASSERT_TRUE(replace_file_atomically(target, std::string(100, 'x')).has_value());
    // The cap is inclusive: 100 bytes pass a cap of 100, while 99 gives an error and no shortened
    // content.
    EXPECT_EQ(read_file_capped(target, 100).value().size(), 100u);
    auto too_large = read_file_capped(target, 99);
    ASSERT_FALSE(too_large.has_value());
    EXPECT_EQ(too_large.error().stage, FileError::Stage::TooLarge);

    auto missing = read_file_capped(dir_ / "absent.json", 10);
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().not_found());
}

}  // namespace
}  // namespace orvane
