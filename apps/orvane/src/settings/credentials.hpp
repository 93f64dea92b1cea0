// The personal API keys, kept sealed for the current user in credentials.dpapi beside
// settings.toml.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/api/provider_kind.hpp"
#include "orvane/core/result.hpp"
#include "orvane/platform/user_seal.hpp"
#include "settings/file_util.hpp"
#include "settings/io_error.hpp"

namespace orvane {

// One optional key per service, in ProviderKind order; the field names are the TOML keys.
// Each text is held exactly as given: trimming is the key handler's business.
struct Credentials {
    std::optional<std::string> doubao;
    std::optional<std::string> gemini;
    std::optional<std::string> openai;
    std::optional<std::string> qwen;

    std::optional<std::string>& key(ProviderKind provider);
    const std::optional<std::string>& key(ProviderKind provider) const;

    friend bool operator==(const Credentials&, const Credentials&) = default;
};

inline constexpr char kCredentialsFileName[] = "credentials.dpapi";
// The most sealed bytes a load reads: far above four keys, so a larger file is not ours.
inline constexpr std::size_t kMaxCredentialsBytes = 1u << 20;

// The configuration folder joined with "credentials.dpapi".
std::filesystem::path credentials_file_path();

// The plain text that is sealed: top-level string keys in the order doubao, gemini, openai,
// qwen, absent keys left out (no key at all gives the empty text). Fails (kind Other) only for a
// key that is not valid UTF-8.
Result<std::string, IoError> credentials_to_toml(const Credentials& credentials);

// Reads the plain text: valid UTF-8 and TOML, the four keys matched exactly, each a string when
// present; other keys are skipped. Errors are of kind InvalidData and name only what went wrong
// and where (line and column), never any character of the text, which holds secrets.
Result<Credentials, IoError> credentials_from_toml(std::string_view text);

// Only a file that does not exist gives the empty record. Any other failure (no access, a
// folder in its place, sealed for another user, damaged, bad text) is an error: the file holds
// keys this run cannot see, and the caller must not overwrite it. Reads only; logs nothing.
Result<Credentials, IoError> load_credentials();
Result<Credentials, IoError> load_credentials_from(const std::filesystem::path& file,
                                                   const platform::UserDataSealer& sealer);

// Writes the whole record: folder created if missing, text sealed, file (mode 0600) replaced
// through a temporary file that is flushed before the rename, so credentials.dpapi holds the old
// or the new record, never a partial one.
Status<IoError> save_credentials(const Credentials& credentials);
Status<IoError> save_credentials_to(const std::filesystem::path& file, const Credentials& credentials,
                                    const platform::UserDataSealer& sealer,
                                    const FileReplacer& replace = default_file_replacer());

// What start-up keeps for the run and shares with the key handler (behind the caller's
// mutex): the record, and whether the file could not be read. Once the file could not be
// read, nothing is written for the rest of the run, so a record that lacks the file's keys
// never replaces it. Not thread-safe: the caller synchronises.
class CredentialsStore {
public:
    // Loads once. On an error writes "ORVANE_CREDENTIALS file unreadable: " and the error's
    // display text (kind and position only) on standard error and continues with an empty
    // record.
    static CredentialsStore open(std::filesystem::path file, std::shared_ptr<const platform::UserDataSealer> sealer,
                                 FileReplacer replace = default_file_replacer());
    // The real file and the user's seal.
    static CredentialsStore open_default();

    const Credentials& record() const { return record_; }
    bool file_unreadable() const { return file_unreadable_; }
    // While the file is unreadable because its sealing key cannot be used: that key (file or
    // folder). Empty otherwise.
    const std::filesystem::path& unusable_seal_key() const { return unusable_seal_key_; }
    // While the file is unreadable in a way its sealing key may also explain (the file does not
    // open under it): that key. Empty otherwise.
    const std::filesystem::path& seal_key_in_doubt() const { return seal_key_in_doubt_; }
    const std::filesystem::path& file() const { return file_; }

    // Saves `record` and keeps it. Refused with kind PermissionDenied, writing nothing, while
    // the file is unreadable; on a failed write the record is kept in memory for this run.
    Status<IoError> save(Credentials record);

private:
    CredentialsStore(std::filesystem::path file, std::shared_ptr<const platform::UserDataSealer> sealer,
                     FileReplacer replace)
        : file_(std::move(file)), sealer_(std::move(sealer)), replace_(std::move(replace)) {}

    std::filesystem::path file_;
    std::shared_ptr<const platform::UserDataSealer> sealer_;
    FileReplacer replace_;
    Credentials record_;
    bool file_unreadable_ = false;
    std::filesystem::path unusable_seal_key_;
    std::filesystem::path seal_key_in_doubt_;
};

}  // namespace orvane
