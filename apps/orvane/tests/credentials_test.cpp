#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings/credentials.hpp"
#include "settings_test_support.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using platform::MemorySealer;
using test::lines_with_tag;
using test::read_file;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

class CredentialsTest : public ::testing::Test {
protected:
    fs::path file() const { return temp_.path() / "Orvane" / "credentials.dpapi"; }

    // Seals `plain` under `sealer` and puts it in place of the file.
    void write_sealed(const platform::UserDataSealer& sealer, const std::string& plain) const {
        write_file(file(), *sealer.seal(plain));
    }

    TempDir temp_;
    std::shared_ptr<const MemorySealer> sealer_ = std::make_shared<const MemorySealer>();
};

TEST(CredentialsText, KeysAreWrittenInServiceOrderAndAbsentOnesLeftOut) {
    Credentials credentials;
    EXPECT_EQ(*credentials_to_toml(credentials), "");
    credentials.qwen = "sk-q\"1\\";
    credentials.doubao = "";
    credentials.key(ProviderKind::OpenAiTranslate) = "sk-openai";
    EXPECT_EQ(*credentials_to_toml(credentials), "doubao = \"\"\nopenai = \"sk-openai\"\nqwen = \"sk-q\\\"1\\\\\"\n");
}

TEST(CredentialsText, ReadsTheFourKeysAndSkipsOthers) {
    const auto read = credentials_from_toml("later = { a = 1 }\ngemini = \"g\"\nQwen = \"not ours\"\n");
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(*read, (Credentials{std::nullopt, "g", std::nullopt, std::nullopt}));
}

// The display text is logged: it must never carry characters of the decrypted keys.
TEST(CredentialsText, ErrorsNameKindAndPositionOnly) {
    struct Case {
        std::string plain;
        std::string where;
    };
    const Case cases[] = {
        {"qwen = 12345678", "credentials key qwen does not hold a string (line 1, column 8)"},
        {"doubao = \"ok\"\nqwen = sk-SECRETSECRET", "not valid TOML (line 2"},
        {"qwen = \"sk-SECRETSECRET\"\nqwen = \"sk-SECRETSECRET\"", "not valid TOML (line 2"},
        {"qwen = \"sk-SECRET\xff\"", "not valid UTF-8 (byte offset 17)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const auto read = credentials_from_toml(c.plain);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, IoError::Kind::InvalidData);
        EXPECT_NE(read.error().display().find(c.where), std::string::npos) << read.error().display();
        EXPECT_EQ(read.error().display().find("SECRET"), std::string::npos) << read.error().display();
        EXPECT_EQ(read.error().display().find("12345678"), std::string::npos) << read.error().display();
    }
}

TEST_F(CredentialsTest, EveryRecordRoundTripsThroughTheSealedFile) {
    const Credentials records[] = {
        {},
        {"d", std::nullopt, std::nullopt, std::nullopt},
        {"doubao key", "gemini key", "sk-openai", "sk-qwen"},
        {std::nullopt, "  spaced  ", "", "密钥\t\"quoted\"\\"},
    };
    for (const Credentials& record : records) {
        ASSERT_TRUE(save_credentials_to(file(), record, *sealer_));
        const auto loaded = load_credentials_from(file(), *sealer_);
        ASSERT_TRUE(loaded) << loaded.error().display();
        EXPECT_EQ(*loaded, record);
    }
}

TEST_F(CredentialsTest, TheFileIsSealedAndPrivate) {
    ASSERT_TRUE(save_credentials_to(file(), {std::nullopt, std::nullopt, "sk-openai-secret", std::nullopt}, *sealer_));
    EXPECT_EQ(read_file(file()).find("sk-openai-secret"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CredentialsTest, NoFileGivesAnEmptyRecordAndSavingStaysAllowed) {
    testing::internal::CaptureStderr();
    CredentialsStore store = CredentialsStore::open(file(), sealer_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(store.file_unreadable());
    EXPECT_EQ(store.record(), Credentials{});
    EXPECT_FALSE(fs::exists(file().parent_path()));

    Credentials record;
    record.qwen = "sk-qwen";
    ASSERT_TRUE(store.save(record));
    EXPECT_EQ(*load_credentials_from(file(), *sealer_), record);
}

// A file from another user used to be replaced by a record lacking its keys.
TEST_F(CredentialsTest, AFileSealedUnderAnotherKeyBlocksSavingAndStaysByteIdentical) {
    const MemorySealer other_user;
    write_sealed(other_user, "qwen = \"sk-their-key\"\n");
    const std::string original = read_file(file());

    testing::internal::CaptureStderr();
    CredentialsStore store = CredentialsStore::open(file(), sealer_);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(store.file_unreadable());
    EXPECT_EQ(store.record(), Credentials{});
    const auto lines = lines_with_tag(log, "ORVANE_CREDENTIALS");
    ASSERT_EQ(lines.size(), 1u) << log;
    EXPECT_TRUE(lines[0].starts_with("ORVANE_CREDENTIALS file unreadable: ")) << lines[0];

    Credentials record;
    record.openai = "sk-mine";
    const auto saved = store.save(record);
    ASSERT_FALSE(saved);
    EXPECT_EQ(read_file(file()), original);
    EXPECT_TRUE(*other_user.unseal(read_file(file())) == "qwen = \"sk-their-key\"\n");
}

TEST_F(CredentialsTest, OnlyAMissingFileCountsAsEmpty) {
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& file, const platform::UserDataSealer& sealer);
        IoError::Kind kind;
    };
    const Case cases[] = {
        {"a folder in its place", [](const fs::path& f, const platform::UserDataSealer&) { fs::create_directories(f); },
         IoError::Kind::Other},
        {"damaged blob",
         [](const fs::path& f, const platform::UserDataSealer& s) {
             std::string blob = *s.seal("qwen = \"k\"");
             blob.back() = static_cast<char>(blob.back() ^ 1);
             write_file(f, blob);
         },
         IoError::Kind::InvalidData},
        {"not sealed at all", [](const fs::path& f, const platform::UserDataSealer&) { write_file(f, "qwen = \"k\""); },
         IoError::Kind::InvalidData},
        {"a number for a key",
         [](const fs::path& f, const platform::UserDataSealer& s) { write_file(f, *s.seal("qwen = 5")); },
         IoError::Kind::InvalidData},
        {"a path through a file",
         [](const fs::path& f, const platform::UserDataSealer&) { write_file(f.parent_path(), "x"); },
         IoError::Kind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        fs::path target = temp.path() / "Orvane" / "credentials.dpapi";
        if (std::string(c.name) == "a path through a file")
            target = temp.path() / "Orvane" / "blocker" / "credentials.dpapi";
        c.prepare(target, *sealer_);
        const auto loaded = load_credentials_from(target, *sealer_);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().kind, c.kind) << loaded.error().display();

        testing::internal::CaptureStderr();
        CredentialsStore store = CredentialsStore::open(target, sealer_);
        (void)testing::internal::GetCapturedStderr();
        EXPECT_TRUE(store.file_unreadable());
        EXPECT_FALSE(store.save(Credentials{"d", std::nullopt, std::nullopt, std::nullopt}));
    }
}

TEST_F(CredentialsTest, AKillBetweenWriteAndRenameLeavesThePreviousFileIntact) {
    const Credentials before{"d", std::nullopt, std::nullopt, "q"};
    ASSERT_TRUE(save_credentials_to(file(), before, *sealer_));
    const std::string previous = read_file(file());
    const FileReplacer killed = [](const fs::path& target, std::string_view bytes,
                                   ReplaceOptions) -> Status<FileError> {
        fs::path temp = target;
        temp += ".tmp";
        write_file(temp, std::string(bytes));
        return fail(FileError{FileError::Stage::Rename, target, EINTR});
    };
    ASSERT_FALSE(save_credentials_to(file(), Credentials{}, *sealer_, killed));
    EXPECT_EQ(read_file(file()), previous);
    EXPECT_EQ(*load_credentials_from(file(), *sealer_), before);
    ASSERT_TRUE(save_credentials_to(file(), Credentials{}, *sealer_));
    EXPECT_EQ(*load_credentials_from(file(), *sealer_), Credentials{});
}

TEST_F(CredentialsTest, ASaveFailureKeepsTheKeyInMemoryForThisRun) {
    const FileReplacer full_disk = [](const fs::path& target, std::string_view, ReplaceOptions) {
        return Status<FileError>(fail(FileError{FileError::Stage::Write, target, ENOSPC}));
    };
    CredentialsStore store = CredentialsStore::open(file(), sealer_, full_disk);
    Credentials record;
    record.gemini = "g";
    EXPECT_FALSE(store.save(record));
    EXPECT_EQ(store.record(), record);
    EXPECT_FALSE(fs::exists(file()));
}

// The real layer end to end: the key lives under XDG_DATA_HOME, the file in the configuration folder.
TEST_F(CredentialsTest, DefaultPathsUseTheUsersSealOutsideTheConfigurationFolder) {
    ScopedEnv env;
    env.set("APPDATA", (temp_.path() / "appdata").string())
        .set("XDG_DATA_HOME", (temp_.path() / "data").string())
        .set("USERPROFILE", std::nullopt);
    const Credentials record{"d", "g", "o", "q"};
    ASSERT_TRUE(save_credentials(record));
    EXPECT_TRUE(fs::exists(temp_.path() / "appdata" / "Orvane" / "credentials.dpapi"));
    EXPECT_TRUE(fs::exists(temp_.path() / "data" / "orvane-seal" / "key"));
    const auto loaded = load_credentials();
    ASSERT_TRUE(loaded) << loaded.error().display();
    EXPECT_EQ(*loaded, record);

    // Another user's key (another data folder) cannot open the file.
    env.set("XDG_DATA_HOME", (temp_.path() / "other-user").string());
    const auto foreign = load_credentials();
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().kind, IoError::Kind::InvalidData);
    EXPECT_FALSE(fs::exists(temp_.path() / "other-user" / "orvane-seal" / "key"));
}

}  // namespace
}  // namespace orvane
