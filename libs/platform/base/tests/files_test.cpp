// The file calls on a real file system, in a fresh folder per case.
#include "orvane/platform/files.hpp"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "orvane/platform/this_process.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvane-platform-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write_text(const fs::path& path, std::string_view text) {
        auto file = create_new_file(path, true);
        ASSERT_TRUE(file) << file.error();
        ASSERT_TRUE(write_all(file->get(), text.data(), text.size()));
    }
    std::string read_text(const fs::path& path) {
        auto file = open_for_reading(path);
        if (!file) return "<" + std::to_string(file.error()) + ">";
        std::string text(64, '\0');
        const auto got = read_some(file->get(), text.data(), text.size());
        text.resize(got ? *got : 0);
        return text;
    }

    fs::path dir_;
};

TEST_F(FilesTest, ANewFileIsCreatedOnlyOnceAndReadBack) {
    const fs::path file = dir_ / "a.txt";
    write_text(file, "hello");
    EXPECT_EQ(read_text(file), "hello");
    EXPECT_EQ(create_new_file(file, false).error(), EEXIST);
    const auto status = path_status(file);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, FileStatus::Kind::regular);
    EXPECT_EQ(status->size, 5u);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(open_for_reading(dir_ / "absent").error(), ENOENT);
}

TEST_F(FilesTest, AFileKeepsItsStatusUnderAnotherNameAndAFilePutInItsPlaceHasAnother) {
    write_text(dir_ / "a", "same");
    const auto first = path_status(dir_ / "a");
    ASSERT_TRUE(first);
    EXPECT_NE(first->file_id, 0u);
    EXPECT_GT(first->modified_ns, 0);
    EXPECT_EQ(path_status(dir_ / "a"), first);
    ASSERT_TRUE(rename_file(dir_ / "a", dir_ / "b"));
    EXPECT_EQ(path_status(dir_ / "b"), first) << "the same file under another name";
    // Bytes of the same length put in its place, as an atomic replace does.
    write_text(dir_ / "new", "SAME");
    ASSERT_TRUE(rename_file(dir_ / "new", dir_ / "b"));
    const auto replaced = path_status(dir_ / "b");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->size, first->size);
    EXPECT_NE(replaced, first);
    ASSERT_TRUE(remove_file(dir_ / "b"));
    EXPECT_EQ(path_status(dir_ / "b").error(), ENOENT);
}

TEST_F(FilesTest, RenamingWithoutReplacingLeavesAnExistingTargetAlone) {
    write_text(dir_ / "from", "new");
    write_text(dir_ / "to", "old");
    EXPECT_EQ(rename_file_no_replace(dir_ / "from", dir_ / "to").error(), EEXIST);
    EXPECT_EQ(read_text(dir_ / "to"), "old");
    ASSERT_TRUE(rename_file_no_replace(dir_ / "from", dir_ / "free"));
    EXPECT_EQ(read_text(dir_ / "free"), "new");
    EXPECT_FALSE(fs::exists(dir_ / "from"));
    ASSERT_TRUE(rename_file(dir_ / "free", dir_ / "to"));
    EXPECT_EQ(read_text(dir_ / "to"), "new");
    ASSERT_TRUE(remove_file(dir_ / "to"));
    EXPECT_EQ(remove_file(dir_ / "to").error(), ENOENT);
}

TEST_F(FilesTest, SymbolicLinksAreFollowedOnlyWhenAsked) {
    write_text(dir_ / "target", "data");
    fs::create_symlink(dir_ / "target", dir_ / "link");
    EXPECT_EQ(read_text(dir_ / "link"), "data");
    EXPECT_EQ(open_for_reading(dir_ / "link", {.no_follow = true}).error(), ELOOP);
    EXPECT_EQ(path_status(dir_ / "link", true)->kind, FileStatus::Kind::regular);
    EXPECT_EQ(path_status(dir_ / "link", false)->kind, FileStatus::Kind::other);
}

TEST_F(FilesTest, FoldersAreMadeOneLevelAtATime) {
    EXPECT_TRUE(make_folder(dir_ / "one", true));
    EXPECT_EQ(make_folder(dir_ / "one", true).error(), EEXIST);
    EXPECT_EQ(make_folder(dir_ / "two" / "three", false).error(), ENOENT);
    EXPECT_EQ(path_status(dir_ / "one")->kind, FileStatus::Kind::folder);
    EXPECT_EQ(fs::status(dir_ / "one").permissions() & fs::perms::all, fs::perms::owner_all);
    const auto folder = open_folder(dir_ / "one");
    ASSERT_TRUE(folder);
    EXPECT_EQ(sync_once(folder->get()), 0);
}

TEST_F(FilesTest, AnAnonymousFileHasNoNameAndReadsFromAnyOffset) {
    const std::string before = std::to_string(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    ::setenv("TMPDIR", dir_.c_str(), 1);
    auto file = anonymous_temporary_file();
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(std::to_string(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())), before);
    ASSERT_TRUE(write_all(file->get(), "0123456789", 10));
    EXPECT_EQ(file_status(file->get())->size, 10u);
    char part[4] = {};
    ASSERT_EQ(read_at(file->get(), part, sizeof part, 6).value(), 4u);
    EXPECT_EQ(std::string(part, 4), "6789");
    EXPECT_EQ(read_at(file->get(), part, sizeof part, 10).value(), 0u);
    EXPECT_TRUE(file->close_checked());
    EXPECT_FALSE(*file);
}

TEST(Descriptors, WaitsSeeDataAndTimeOutWithout) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);
    char byte = 0;
    EXPECT_EQ(read_within(read_end.ref(), &byte, 1, std::chrono::milliseconds(1)).value(), std::nullopt);
    EXPECT_EQ(write_within(write_end.ref(), "x", 1, std::chrono::milliseconds(10000)).value(), 1u);
    EXPECT_EQ(read_within(read_end.ref(), &byte, 1, std::chrono::milliseconds(10000)).value(), 1u);
    EXPECT_EQ(byte, 'x');
    write_end.reset();
    EXPECT_EQ(read_within(read_end.ref(), &byte, 1, std::chrono::milliseconds(10000)).value(), 0u) << "the end counts";
    EXPECT_EQ(read_some(-1, &byte, 1).error(), EBADF);
}

TEST(ThisProcess, KnowsItsIdAndProgram) {
    EXPECT_EQ(current_process_id(), static_cast<std::uint32_t>(::getpid()));
    std::error_code error;
    const fs::path program = running_program_path(error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(program.filename(), "orvane_platform_base_tests");
}

}  // namespace
}  // namespace orvane::platform
