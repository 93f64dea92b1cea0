/*
 * Exercises sealing and unsealing of user secrets, first with sealers that hold their key in
 * memory, then with ones that keep it in a file, and last the choice of that file's default
 * location. The key-file tests work inside their own temporary folder, removed when the test ends,
 * and build a new sealer for nearly every call, so the key can pass from one call to the next only
 * through the file. Refusals are checked by error kind and mostly also by the path the error
 * blames, because a bad key file, a missing key and a bad blob must stay distinguishable.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "key_file_sealer.hpp"
#include "orvane/platform/user_seal.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

// Owns a uniquely named folder for the length of a test. Declare it before anything that uses
// paths inside it, since its destructor deletes the whole tree.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "orvane-seal-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer and not a
        // temporary or a literal.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload reports a failed removal through its argument, so clean-up does
        // not throw a filesystem error out of the destructor.
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string read_bytes(const fs::path& path) {
    // Binary mode and the stream-buffer iterator keep every byte, whitespace included. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t mode_of(const fs::path& path) {
    // Zeroed first, because a failed EXPECT does not stop the function: when stat fails, the mode
    // returned is 0.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // Drops the file-type bits, so a regular file with mode 0100600 compares equal to 0600.
    return info.st_mode & 07777;
}

TEST(MemorySealer, RoundTripsAnyBytes) {
    const MemorySealer sealer;
    // The explicit length 10 (three control or high bytes plus the seven of " binary") is needed,
    // as a plain C string would stop at the leading zero byte.
    const std::string inputs[] = {"", "qwen = \"sk-123\"\n", std::string("\0\x01\xff binary", 10),
                                  std::string(70000, 'x')};
    for (const std::string& plain : inputs) {
        SCOPED_TRACE(plain.size());
        const auto sealed = sealer.seal(plain);
        ASSERT_TRUE(sealed) << sealed.error().display();
        const auto opened = sealer.unseal(*sealed);
        ASSERT_TRUE(opened) << opened.error().display();
        EXPECT_EQ(*opened, plain);
    }
}

TEST(MemorySealer, BlobsNeverCarryThePlainTextAndDifferEveryTime) {
    const MemorySealer sealer;
    const std::string secret = "sk-this-is-a-personal-key";
    const std::string first = *sealer.seal(secret);
    const std::string second = *sealer.seal(secret);
    EXPECT_EQ(first.find(secret), std::string::npos);
    EXPECT_NE(first, second);  // a fresh nonce per seal
}

TEST(MemorySealer, ABlobSealedUnderAnotherKeyDoesNotOpen) {
    const MemorySealer mine;
    const MemorySealer theirs;
    const auto opened = mine.unseal(*theirs.seal("their keys"));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, SealError::Kind::InvalidData);
}

TEST(MemorySealer, EveryDamagedOrTruncatedBlobIsRefused) {
    const MemorySealer sealer;
    const std::string blob = *sealer.seal("0123456789");
    // Flips the lowest bit of one byte at a time, so no position in the blob may go
    // unauthenticated.
    for (std::size_t i = 0; i < blob.size(); ++i) {
        SCOPED_TRACE(i);
        std::string damaged = blob;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        const auto opened = sealer.unseal(damaged);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, SealError::Kind::InvalidData);
    }
    // Tries each proper prefix, from no bytes at all up to one byte short of the whole blob.
    for (std::size_t length = 0; length < blob.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(sealer.unseal(blob.substr(0, length)));
    }
}

TEST(KeyFileSealer, FirstSealCreatesAPrivateKeyThatLaterSealersShare) {
    TempDir dir;
    const fs::path key = dir.path() / "data" / "orvane-seal" / "key";
    const std::string blob = *KeyFileSealer(key).seal("keys");

    ASSERT_TRUE(fs::exists(key));
    EXPECT_EQ(fs::file_size(key), 32u);
    EXPECT_EQ(mode_of(key), 0600u);
    EXPECT_EQ(mode_of(key.parent_path()), 0700u);
    // No temporary file is left beside the key.
    EXPECT_EQ(std::distance(fs::directory_iterator(key.parent_path()), fs::directory_iterator{}), 1);

    const auto opened = KeyFileSealer(key).unseal(blob);
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(*opened, "keys");
}

TEST(KeyFileSealer, AnotherUsersKeyCannotOpenTheBlobAndUnsealCreatesNoKey) {
    TempDir dir;
    const fs::path mine = dir.path() / "mine" / "orvane-seal" / "key";
    const fs::path theirs = dir.path() / "theirs" / "orvane-seal" / "key";
    const std::string blob = *KeyFileSealer(theirs).seal("their keys");

    // With no key file present, unsealing must report that and must not create one: a new key
    // could not open the blob anyway.
    const auto without_key = KeyFileSealer(mine).unseal(blob);
    ASSERT_FALSE(without_key);
    EXPECT_EQ(without_key.error().kind, SealError::Kind::InvalidData);
    EXPECT_EQ(without_key.error().key_file, fs::path()) << "no key is no fault of a key";
    EXPECT_TRUE(without_key.error().no_key) << "told apart from damaged data";
    EXPECT_FALSE(fs::exists(mine));

    // Sealing is what creates this user's key. The same blob now fails against an existing key,
    // which is a different error from having none.
    ASSERT_TRUE(KeyFileSealer(mine).seal("mine"));
    const auto other_key = KeyFileSealer(mine).unseal(blob);
    ASSERT_FALSE(other_key);
    EXPECT_EQ(other_key.error().kind, SealError::Kind::InvalidData);
    EXPECT_EQ(other_key.error().key_file, fs::path()) << "the blob is at fault, not the key";
    EXPECT_FALSE(other_key.error().no_key);
    EXPECT_EQ(other_key.error().key_in_doubt, mine) << "a key of the right size may be what changed";
    const auto garbage = KeyFileSealer(mine).unseal("not a sealed blob at all");
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().key_in_doubt, fs::path()) << "not in the sealed format: the data alone is at fault";
}

// Each refusal names what is at fault (the key file, or its folder), and moving that aside is
// a way to start over: the next seal makes a new key, and what the old one sealed stays closed.
TEST(KeyFileSealer, RefusesUnsafeKeyFilesNamesThemAndLeavesThemAlone) {
    // One way to spoil a good key file, with the refusal it must cause. The spoilers capture
    // nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*spoil)(const fs::path& key);
        SealError::Kind kind;
        bool folder_at_fault;
    };
    const Case cases[] = {
        {"readable by group", [](const fs::path& key) { fs::permissions(key, fs::perms(0640)); },
         SealError::Kind::PermissionDenied, false},
        {"readable by others", [](const fs::path& key) { fs::permissions(key, fs::perms(0604)); },
         SealError::Kind::PermissionDenied, false},
        {"too long", [](const fs::path& key) { std::ofstream(key, std::ios::binary | std::ios::app) << "x"; },
         SealError::Kind::InvalidData, false},
        {"cut short", [](const fs::path& key) { fs::resize_file(key, 7); }, SealError::Kind::InvalidData, false},
        {"empty", [](const fs::path& key) { fs::resize_file(key, 0); }, SealError::Kind::InvalidData, false},
        {"a folder", [](const fs::path& key) {
             // The file has to go first, since create_directory does not replace an existing file.
             fs::remove(key);
             fs::create_directory(key);
         },
         SealError::Kind::PermissionDenied, false},
        {"folder writable by others", [](const fs::path& key) { fs::permissions(key.parent_path(), fs::perms(0777)); },
         SealError::Kind::PermissionDenied, true},
        {"symbolic link",
         [](const fs::path& key) {
             // The link leads to the original, intact key in the same folder, so the link itself
             // is the only ground for refusal.
             fs::rename(key, key.parent_path() / "real");
             fs::create_symlink(key.parent_path() / "real", key);
         },
         SealError::Kind::PermissionDenied, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path key = dir.path() / "orvane-seal" / "key";
        const std::string blob = *KeyFileSealer(key).seal("keys");
        c.spoil(key);
        // is_regular_file follows links, so the symbolic link case compares the real key's bytes.
        // Only the folder case has no content to compare.
        const std::string before = fs::is_regular_file(key) ? read_bytes(key) : "";
        const fs::path at_fault = c.folder_at_fault ? key.parent_path() : key;

        const auto sealed = KeyFileSealer(key).seal("new");
        ASSERT_FALSE(sealed);
        EXPECT_EQ(sealed.error().kind, c.kind);
        EXPECT_EQ(sealed.error().key_file, at_fault);
        const auto opened = KeyFileSealer(key).unseal(blob);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, c.kind);
        EXPECT_EQ(opened.error().key_file, at_fault);
        if (fs::is_regular_file(key)) {
            EXPECT_EQ(read_bytes(key), before);
        }

        fs::path aside = at_fault;
        // Appends to the last path component without a separator: "key" becomes "key.damaged", and
        // a folder at fault is moved together with the key in it.
        aside += ".damaged";
        fs::rename(at_fault, aside);
        const auto fresh = KeyFileSealer(key).seal("new");
        ASSERT_TRUE(fresh) << fresh.error().display();
        EXPECT_EQ(*KeyFileSealer(key).unseal(*fresh), "new");
        // The replacement key is sound, so the old blob fails as bad data with no key file blamed.
        const auto old_blob = KeyFileSealer(key).unseal(blob);
        ASSERT_FALSE(old_blob);
        EXPECT_EQ(old_blob.error().kind, SealError::Kind::InvalidData);
        EXPECT_EQ(old_blob.error().key_file, fs::path());
        EXPECT_TRUE(fs::exists(aside)) << "moved aside, never removed";
    }
}

TEST(KeyFileSealer, RefusesAKeyFileOwnedByAnotherUser) {
    // Root can normally read the file whoever owns it, so the refusal below has to come from the
    // ownership check, not from a failed open.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
    TempDir dir;
    const fs::path key = dir.path() / "orvane-seal" / "key";
    ASSERT_TRUE(KeyFileSealer(key).seal("keys"));
    ASSERT_EQ(::chown(key.c_str(), 65534, 65534), 0);
    const auto sealed = KeyFileSealer(key).seal("new");
    ASSERT_FALSE(sealed);
    EXPECT_EQ(sealed.error().kind, SealError::Kind::PermissionDenied);
}

TEST(KeyFileSealer, ConcurrentFirstSealsAgreeOnOneKey) {
    TempDir dir;
    const fs::path key = dir.path() / "orvane-seal" / "key";
    constexpr int kThreads = 8;
    // Sized before the threads start, so each one writes its own element without a lock or a
    // reallocation.
    std::vector<std::string> blobs(kThreads);
    // Holds the threads back until all have been created, so their first seals overlap as much as
    // possible.
    std::atomic<bool> go{false};
    std::vector<orvane::test::BoundedThread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs.
        threads.push_back(orvane::test::BoundedThread([&, i] {
            while (!go.load()) std::this_thread::yield();
            auto sealed = KeyFileSealer(key).seal("blob " + std::to_string(i));
            blobs[static_cast<std::size_t>(i)] = sealed ? *sealed : "";
        }));
    }
    go = true;
    for (auto& t : threads) t.join();

    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        // Opens each blob with the key left on disk. A thread that had sealed under a key later
        // replaced by another's would fail here.
        const auto opened = KeyFileSealer(key).unseal(blobs[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(opened) << opened.error().display();
        EXPECT_EQ(*opened, "blob " + std::to_string(i));
    }
}

TEST(DefaultSealKeyFile, LivesUnderTheDataFolderNotTheConfigurationFolder) {
    using Vars = std::map<std::string, std::string, std::less<>>;
    EXPECT_EQ(*default_seal_key_file(MapEnvironment(Vars{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/ann"}})),
              fs::path("/data/orvane-seal/key"));
    // A relative XDG_DATA_HOME is ignored, and the path falls back to the folder under HOME.
    EXPECT_EQ(*default_seal_key_file(MapEnvironment(Vars{{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/ann"}})),
              fs::path("/home/ann/.local/share/orvane-seal/key"));
    // APPDATA plays no part here. Without HOME, the home folder given as the environment's second
    // argument is used.
    EXPECT_EQ(*default_seal_key_file(MapEnvironment(Vars{{"APPDATA", "/win"}}, "/home/db")),
              fs::path("/home/db/.local/share/orvane-seal/key"));
    // With neither variables nor a home folder, the answer is an error and not a guessed path.
    const auto none = default_seal_key_file(MapEnvironment(Vars{}, std::nullopt));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, SealError::Kind::NotFound);
}

}  // namespace
}  // namespace orvane::platform
