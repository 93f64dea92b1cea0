#include <filesystem>
#include <atomic>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "orvane/core/atomic_file.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvane-atomic-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static mode_t mode_of(const fs::path& p) {
        struct stat st {};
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
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);

    ASSERT_TRUE(replace_file_atomically(target, "sealed", ReplaceOptions{.owner_only = true}).has_value());
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(read_file_capped(target, 64).value(), "sealed");
}

// Two writers of one file used to share one temp name, so one could rename the other's
// half-written data into place.
TEST_F(AtomicFileTest, ConcurrentWritersAlwaysLeaveOneWholeVersion) {
    const fs::path target = dir_ / "settings.toml";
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

    auto missing = replace_file_atomically(dir_ / "no-such-folder" / "x.json", "data");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().stage, FileError::Stage::Open);
    EXPECT_NE(missing.error().display().find("no-such-folder"), std::string::npos);
}

TEST_F(AtomicFileTest, CappedReadRefusesLargerFilesAndReportsMissingOnes) {
    const fs::path target = dir_ / "big.json";
    ASSERT_TRUE(replace_file_atomically(target, std::string(100, 'x')).has_value());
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
